/*
 * Turns a character's index into scene objects in two stages: reading its files into shared data,
 * then hanging primitive meshes on the bones of an armature. Data is read on first demand and kept
 * per index, so building the same character again reads no files. A skeleton that is refused
 * leaves null data, and the builder answers that with a capsule. Meshes and materials come from
 * process-wide caches keyed by their values, so a change made to one of them shows on every piece
 * that shares it.
 */
#include "game/content/characters.h"

#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <tuple>
#include <utility>

#include "engine/log.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "platform/data_dir.h"

namespace game::content {
namespace {

constexpr std::array<CharacterInfo, kCharacterCount> kCharacters{{
    {"Fox", "fox", {1.0F, 0.55F, 0.15F, 1.0F}},
    {"Bolt", "robot", {0.35F, 0.85F, 1.0F, 1.0F}},
    {"Stilts", "bird", {1.0F, 0.45F, 0.7F, 1.0F}},
    {"Sir Dash", "knight", {0.95F, 0.2F, 0.2F, 1.0F}},
    {"Mochi", "blob", {0.5F, 1.0F, 0.55F, 1.0F}},
}};

constexpr std::array<const char*, 5> kShapes{"box", "sphere", "cylinder", "capsule", "cone"};

bool knownShape(const std::string& shape) {
  for (const char* s : kShapes) {
    if (shape == s) return true;
  }
  return false;
}

// The pieces share meshes and materials across characters and scenes, like the track's kit:
// a piece costs an object and a renderer, and pieces of one shape draw in one call.
std::shared_ptr<engine::Mesh> meshFor(const std::string& shape, glm::vec3 size) {
  // An unknown shape would leave a null mesh in the cache, so names need to have passed knownShape
  // first.
  static std::map<std::pair<std::string, float>, std::shared_ptr<engine::Mesh>> cache;
  // A capsule keeps round ends only when scaled evenly across, so each proportion gets its own
  // mesh of diameter 1; the other shapes are unit meshes stretched by the piece's size.
  const float aspect = shape == "capsule" ? size.y / std::max(size.x, 1e-3F) : 0.0F;
  auto& mesh = cache[{shape, aspect}];
  if (!mesh) {
    if (shape == "box") mesh = engine::Mesh::box();
    if (shape == "sphere") mesh = engine::Mesh::sphere(0.5F, 12, 18);
    if (shape == "cylinder") mesh = engine::Mesh::cylinder(0.5F, 1.0F, 16);
    if (shape == "cone") mesh = engine::Mesh::cone(0.5F, 1.0F, 16);
    // The height is in units of the diameter: a piece 0.2 wide and 0.6 high has aspect 3, and
    // scaling by 0.2 brings it back to 0.6. A piece lower than it is wide is held at aspect 1.
    if (shape == "capsule") mesh = engine::Mesh::capsule(0.5F, std::max(aspect, 1.0F), 16);
  }
  return mesh;
}

// Has to match meshFor: a capsule's height is already in its mesh, so y is scaled by the width;
// using size.y would apply the height twice.
glm::vec3 scaleFor(const std::string& shape, glm::vec3 size) {
  return shape == "capsule" ? glm::vec3(size.x, size.x, size.z) : size;
}

std::shared_ptr<engine::Material> materialFor(glm::vec4 colour, float glow) {
  static std::map<std::tuple<float, float, float, float, float>, std::shared_ptr<engine::Material>> cache;
  auto& m = cache[{colour.r, colour.g, colour.b, colour.a, glow}];
  if (!m) {
    m = engine::Material::create(engine::Shader::Lit, colour, "character");
    // Glow multiplies the colour only: (1.0, 0.5, 0.2) at glow 0.5 emits (0.5, 0.25, 0.1), and
    // glow 0 emits black.
    m->emission = glm::vec4(glm::vec3(colour) * glow, 1.0F);
  }
  return m;
}

engine::GameObject& childOf(engine::App& app, engine::GameObject& parent, const std::string& name) {
  engine::GameObject& o = app.createObject(name);
  o.setParent(&parent, false);
  // The layer is read at this moment, so the parent's layer has to be set before its children are
  // made.
  o.setLayer(parent.layer());
  return o;
}

}  // namespace

// The index counts from 0 and the name from 1: kFlyClip with index 2 gives "Player_Fly_003".
std::string clipName(const char* prefix, int index) { return prefix + std::to_string(index + 1); }

const CharacterInfo& characterInfo(int index) {
  return kCharacters[index >= 0 && index < kCharacterCount ? static_cast<std::size_t>(index) : 0U];
}

CharacterData loadCharacter(const std::filesystem::path& folder) {
  CharacterData data;
  const std::filesystem::path skeletonFile = folder / "skeleton.json";
  engine::anim::SkeletonLoad skeleton = engine::anim::loadSkeleton(skeletonFile);
  if (!skeleton.ok()) return data;
  // One bad shape refuses the whole character: data.skeleton is still null here, so the early
  // return hands back empty data.
  for (std::size_t i = 0; i < skeleton.skeleton->parts.size(); ++i) {
    const std::string& shape = skeleton.skeleton->parts[i].shape;
    if (!knownShape(shape)) {
      engine::log("anim: skeleton " + skeletonFile.string() + " refused: part " + std::to_string(i + 1) +
                  " has shape \"" + shape + "\"; the shapes are box, sphere, cylinder, capsule and cone");
      return data;
    }
  }
  data.skeleton = skeleton.skeleton;
  data.clips = engine::anim::loadClips(folder / "clips.json", *data.skeleton).clips;
  return data;
}

const CharacterData& characterData(int index) {
  // An empty optional means not tried yet; a failed load is stored as empty data, so it is not
  // tried again.
  static std::array<std::optional<CharacterData>, kCharacterCount> loaded;
  static const CharacterData kNone;
  if (index < 0 || index >= kCharacterCount) return kNone;
  auto& slot = loaded[static_cast<std::size_t>(index)];
  if (!slot) {
    const std::filesystem::path& data = platform::dataDir();
    slot = data.empty() ? CharacterData{} : loadCharacter(data / "characters" / characterInfo(index).folder);
  }
  return *slot;
}

CharacterLook buildCharacterLook(engine::App& app, engine::GameObject& parent, const CharacterData& data,
                                 const char* name) {
  CharacterLook look;
  engine::GameObject& root = childOf(app, parent, name);
  look.root = &root;
  if (!data.skeleton) {
    // The runner's old look: a capsule of the body's size, standing on the feet's origin.
    engine::GameObject& stand = childOf(app, root, "Stand-in");
    stand.transform().setLocalPosition({0.0F, 0.6F, 0.0F});
    stand.addComponent<engine::MeshRenderer>(engine::Mesh::capsule(0.5F, 1.2F),
                                             materialFor({0.95F, 0.85F, 0.25F, 1.0F}, 0.0F));
    return look;
  }
  auto& armature = root.addComponent<engine::anim::Armature>();
  armature.build(app, data.skeleton, data.clips);
  look.armature = &armature;
  for (const engine::anim::Part& part : data.skeleton->parts) {
    engine::GameObject* bone = armature.bone(static_cast<std::size_t>(part.bone));
    // A part without a bone is left out and the rest of the character is still built.
    if (!bone) continue;
    engine::GameObject& piece =
        childOf(app, *bone, data.skeleton->bones[static_cast<std::size_t>(part.bone)].name + ".piece");
    piece.transform().setLocalPosition(part.position);
    piece.transform().setLocalRotation(part.rotation);
    piece.transform().setLocalScale(scaleFor(part.shape, part.size));
    piece.addComponent<engine::MeshRenderer>(meshFor(part.shape, part.size), materialFor(part.colour, part.glow));
  }
  return look;
}

CharacterLook buildCharacterLook(engine::App& app, engine::GameObject& parent, int index) {
  return buildCharacterLook(app, parent, characterData(index), characterInfo(index).name);
}

}  // namespace game::content
