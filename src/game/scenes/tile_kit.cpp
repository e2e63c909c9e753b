/*
 * Builds the parts from which tile templates are put together. A template starts with
 * makeTileRoot, and the add functions then hang children on it, each placed in the tile's space
 * and made as a stored asset like the root. Meshes and materials come from one kit built on first
 * use, so tiles share them and a change to a kit material shows on everything that draws it.
 * Behaviour comes from the components attached here, while tags and layers tell other code what a
 * piece is.
 */
#include "game/scenes/tile_kit.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/content/coin_emblems.h"
#include "game/content/themes.h"
#include "game/scenes/cube_parts.h"
#include "game/scenes/see_through.h"
#include "game/services/layers.h"
#include "game/track/scenery.h"
#include "game/track/tile_components.h"

namespace game::scenes {
namespace {

TileKit makeKit() {
  using engine::Material;
  using engine::Shader;
  TileKit k;
  k.floor = Material::create(Shader::Lit, {1.0F, 1.0F, 1.0F, 1.0F}, "floor");
  // Floor meshes carry their own picture coordinates (floorMesh), repeating along the track.
  k.trim = Material::create(Shader::Lit, {0.85F, 0.85F, 0.9F, 1.0F}, "trim");
  k.block = Material::create(Shader::Lit, {0.55F, 0.12F, 0.16F, 1.0F}, "block");
  k.coin = Material::create(Shader::Coin, {0.57F, 0.48F, 0.01F, 1.0F}, "coin");
  k.coin->mainTexture = content::coinEmblems();
  k.cube = Material::create(Shader::Lit, {0.85F, 0.22F, 0.20F, 1.0F}, "cube");
  k.falling = Material::create(Shader::Lit, {0.95F, 0.55F, 0.10F, 1.0F}, "falling cube");
  k.rising = Material::create(Shader::Lit, {0.30F, 0.85F, 0.35F, 1.0F}, "rising cube");
  k.wing = Material::create(Shader::Unlit, {0.95F, 0.95F, 1.0F, 1.0F}, "wing");
  k.wing->emission = {0.5F, 0.5F, 0.6F, 1.0F};
  k.glow = Material::create(Shader::Additive, {0.55F, 0.85F, 1.0F, 1.0F}, "glow");
  k.glow->tintColor = {1.0F, 1.0F, 1.0F, 1.0F};  // the pulse needs a starting alpha of 0.9 or more
  // SeeThroughWhenPassed finds a renderer's look by comparing material pointers, so these pairs
  // must hold the very materials the obstacles draw. An obstacle material missing from this list
  // would never turn see-through. The copies take colour, emission and texture as they are now, so
  // this has to follow the setup above.
  for (const auto& m : {k.block, k.cube, k.falling, k.rising, k.trim})
    k.passedLooks.emplace_back(m, seeThroughCopy(*m));
  k.unitBox = engine::Mesh::box();
  k.rail = engine::Mesh::box({0.2F, 0.4F, kTileLength});
  // The patterned rail: a row of posts instead of a bar.
  k.patternedRail = std::make_shared<engine::Mesh>("patterned rail");
  // Twelve posts, 4 apart, with centres from z = -24 + 2 = -22 to 22. Each is 1.2 long, so the row
  // ends at 22.6, inside the tile's 24. Raised by 0.15, a post 0.7 high has its foot at -0.2,
  // level with the underside of the 0.4 high bar it replaces.
  for (int i = 0; i < 12; ++i) {
    const float z = -kTileLength * 0.5F + 2.0F + static_cast<float>(i) * 4.0F;
    k.patternedRail->append(*engine::Mesh::box({0.3F, 0.7F, 1.2F}), glm::translate(glm::mat4(1.0F), {0.0F, 0.15F, z}));
  }
  k.patternedRail->apply();
  k.coinMesh = engine::Mesh::coin(0.45F, 0.08F);
  return k;
}

engine::GameObject& child(engine::GameObject& parent, std::string name, glm::vec3 localPosition) {
  engine::App& app = engine::App::current();
  engine::GameObject& o = app.createAsset(std::move(name));
  // The parent comes first, without keeping the world place, so the position set next counts from
  // the tile's root.
  o.setParent(&parent, false);
  o.transform().setLocalPosition(localPosition);
  return o;
}

}  // namespace

const TileKit& tileKit() {
  // Built on the first call and kept until the process ends, so callers may hold the reference.
  static const TileKit kit = makeKit();
  return kit;
}

// The shift is baked into the vertices and the object's own position stays as it is, so a collider
// on the same object needs the same centre set separately.
std::shared_ptr<engine::Mesh> offsetBox(glm::vec3 size, glm::vec3 centre) {
  auto mesh = std::make_shared<engine::Mesh>("box");
  mesh->append(*engine::Mesh::box(size), glm::translate(glm::mat4(1.0F), centre));
  mesh->apply();
  return mesh;
}

std::shared_ptr<engine::Mesh> floorMesh(glm::vec3 size, glm::vec3 centre, glm::vec3 origin, bool pitBelow) {
  auto mesh = std::make_shared<engine::Mesh>("floor");
  const glm::vec3 h = size * 0.5F;
  // The corners must go round the face in order, since the two triangles share the diagonal from
  // corner 0 to corner 2. Each face gets four vertices of its own, because neighbouring faces
  // differ in normal and picture coordinates.
  auto quad = [&](const glm::vec3(&corner)[4], glm::vec3 normal, auto uvOf) {
    const auto first = static_cast<std::uint32_t>(mesh->vertices.size());
    for (const glm::vec3& p : corner) mesh->vertices.push_back({p, normal, uvOf(p)});
    // Counter-clockwise around the outward normal, whichever order the corners came in.
    const bool flip = glm::dot(glm::cross(corner[1] - corner[0], corner[2] - corner[0]), normal) < 0.0F;
    const std::uint32_t order[6] = {0, 1, 2, 0, 2, 3};
    // Read backwards, the indices give the triangles 3, 2, 0 and 2, 1, 0, which wind the other
    // way.
    for (int i = 0; i < 6; ++i) mesh->indices.push_back(first + order[flip ? 5 - i : i]);
  };
  // The top: u across the track's width, v along the track, both from the place in the tile.
  auto onTrack = [&](glm::vec3 p) {
    // The place in the tile decides the coordinates, not the place in the piece: the middle of a
    // piece at x = 1.5 gets (1.5 + 3) / 6 = 0.75 of the track's share of u, just as a full-width
    // floor has there.
    const glm::vec3 inTile = p + origin;
    return glm::vec2(content::kFloorTrackU * (inTile.x + kTileWidth * 0.5F) / kTileWidth,
                     inTile.z / content::kFloorRepeat);
  };
  // One fixed point of the picture for all corners, so the whole face takes a single colour.
  auto side = [](glm::vec3) { return glm::vec2(content::kFloorSideU, 0.5F); };
  auto pit = [](glm::vec3) { return glm::vec2(content::kFloorPitU, 0.5F); };
  const glm::vec3 lo = centre - h;
  const glm::vec3 hi = centre + h;
  // Picks a corner of the box: 0 is the low end of an axis, 1 the high end.
  auto at = [&](int x, int y, int z) { return glm::vec3(x ? hi.x : lo.x, y ? hi.y : lo.y, z ? hi.z : lo.z); };
  quad({at(0, 1, 0), at(0, 1, 1), at(1, 1, 1), at(1, 1, 0)}, {0, 1, 0}, onTrack);
  quad({at(0, 0, 0), at(1, 0, 0), at(1, 0, 1), at(0, 0, 1)}, {0, -1, 0}, side);
  quad({at(0, 0, 0), at(0, 1, 0), at(1, 1, 0), at(1, 0, 0)}, {0, 0, -1}, side);
  quad({at(0, 0, 1), at(1, 0, 1), at(1, 1, 1), at(0, 1, 1)}, {0, 0, 1}, side);
  quad({at(0, 0, 0), at(0, 0, 1), at(0, 1, 1), at(0, 1, 0)}, {-1, 0, 0}, side);
  quad({at(1, 0, 0), at(1, 1, 0), at(1, 1, 1), at(1, 0, 1)}, {1, 0, 0}, side);
  if (pitBelow) {
    // A trough under the whole tile, in the tile's space: a bottom and two inner walls up to
    // just under the floor's top. Every tile has one, so a look through a gap at any angle meets
    // the trough of this tile or the next; seen from outside the walls face away and are not drawn.
    const float top = -0.05F - origin.y;
    // Taking `origin` away turns tile coordinates into the object's own. For a root it is zero, so
    // the trough spans y -4 to -0.05, x -3 to 3 and z -24 to 24.
    const float y = -kPitDepth - origin.y;
    const float x0 = -kTileWidth * 0.5F - origin.x;
    const float x1 = kTileWidth * 0.5F - origin.x;
    const float z0 = -kTileLength * 0.5F - origin.z;
    const float z1 = kTileLength * 0.5F - origin.z;
    // The two ends at z0 and z1 get no wall, which lets the troughs of neighbouring tiles join.
    quad({{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}}, {0, 1, 0}, pit);
    quad({{x0, y, z0}, {x0, top, z0}, {x0, top, z1}, {x0, y, z1}}, {1, 0, 0}, pit);
    quad({{x1, y, z0}, {x1, y, z1}, {x1, top, z1}, {x1, top, z0}}, {-1, 0, 0}, pit);
  }
  mesh->apply();
  return mesh;
}

// `kind` is cast to PoolType unchecked, so it must be one of that enum's values. The root stays at
// the tile's origin wherever its floor lies, so mesh and collider both take floorCentre: a floor 1
// thick needs centre y -0.5 to have its top at 0.
engine::GameObject& makeTileRoot(engine::App& app, int kind, glm::vec3 floorCentre, glm::vec3 floorSize) {
  engine::GameObject& root = app.createAsset("Tile_" + std::to_string(kind));
  root.setTag("Box");
  root.setLayer(layers::kTrack);
  root.addComponent<engine::MeshRenderer>(floorMesh(floorSize, floorCentre, glm::vec3(0.0F), true), tileKit().floor);
  auto& box = root.addComponent<engine::BoxCollider>();
  box.setCenter(floorCentre);
  box.setSize(floorSize);
  root.addComponent<BlockScript>().poolType = static_cast<PoolType>(kind);
  root.addComponent<Platform_Movement>();
  return root;
}

engine::GameObject& addFloor(engine::GameObject& tile, std::string name, glm::vec3 centre, glm::vec3 size) {
  engine::GameObject& o = child(tile, std::move(name), centre);
  o.setTag("Box");
  // The object itself stands at `centre`, so the mesh is built around zero and `centre` goes in as
  // the origin for the picture. The collider needs no centre for the same reason.
  o.addComponent<engine::MeshRenderer>(floorMesh(size, glm::vec3(0.0F), centre), tileKit().floor);
  o.addComponent<engine::BoxCollider>().setSize(size);
  // The track generator themes the root's floor only; a further piece takes the theme itself.
  auto& themed = o.addComponent<RandTexture>();
  for (const content::Theme& t : content::themes()) themed.materials.push_back(t.floorMaterial);
  return o;
}

engine::GameObject& addDecor(engine::GameObject& tile, std::string name, glm::vec3 centre, glm::vec3 size) {
  engine::GameObject& o = child(tile, std::move(name), centre);
  o.addComponent<engine::MeshRenderer>(offsetBox(size, glm::vec3(0.0F)), tileKit().trim);
  return o;
}

engine::GameObject& addRail(engine::GameObject& tile, std::string name, float x) {
  const TileKit& kit = tileKit();
  engine::GameObject& o = child(tile, std::move(name), {x, 0.1F, 0.0F});
  o.addComponent<engine::MeshRenderer>(kit.rail, kit.trim);
  auto& themed = o.addComponent<RandTexture>();
  for (const content::Theme& t : content::themes()) {
    // An empty texture entry for each theme keeps this list in step with `materials`, both in
    // theme order.
    themed.texture.push_back(nullptr);
    themed.materials.push_back(t.trim);
  }
  o.addComponent<ChangePatterbScript>().NewMesh = kit.patternedRail;
  return o;
}

engine::GameObject& addGlow(engine::GameObject& tile, std::string name, glm::vec3 centre, glm::vec3 size) {
  engine::GameObject& o = child(tile, std::move(name), centre);
  o.setTag("Box");
  o.addComponent<engine::MeshRenderer>(offsetBox(size, glm::vec3(0.0F)), tileKit().glow);
  // An ordinary collider, not a trigger, so it can carry the runner when enabled.
  o.addComponent<engine::BoxCollider>().setSize(size);
  o.addComponent<PatternGlowScript>();
  return o;
}

engine::GameObject& addCoin(engine::GameObject& tile, glm::vec3 localPosition) {
  engine::GameObject& o = child(tile, "Coin", localPosition);
  o.setTag("PickUp");
  o.setLayer(layers::kPickUp);
  o.addComponent<engine::MeshRenderer>(tileKit().coinMesh, tileKit().coin);
  auto& trigger = o.addComponent<engine::SphereCollider>();
  trigger.setRadius(0.6F);
  // A trigger reports the overlap without stopping or pushing the runner.
  trigger.setIsTrigger(true);
  return o;
}

engine::GameObject& addBlock(engine::GameObject& tile, std::string name, glm::vec3 centre, glm::vec3 size) {
  engine::GameObject& o = child(tile, std::move(name), centre);
  o.setTag("Hurdle_cube");
  o.addComponent<engine::MeshRenderer>(offsetBox(size, glm::vec3(0.0F)), tileKit().block);
  // Kinematic, so gravity and collisions don't move the block.
  o.addComponent<engine::Rigidbody>().setIsKinematic(true);
  o.addComponent<engine::BoxCollider>().setSize(size);
  addCubeContact(engine::App::current(), o);  // a touch ends the run in a blast
  // Only the footprint matters here, x across and z along: a block of size {2, 1, 1} gets half
  // width 1 and half length 0.5.
  addSeeThrough(o, {size.x, size.z});
  return o;
}

}  // namespace game::scenes
