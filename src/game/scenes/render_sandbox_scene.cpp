/*
 * Builds a demonstration scene: a runner that stands still while a looping track slides past, with
 * particle effects, coins, fog, a themed sky and a screen of controls over it. Registration hands
 * over one builder, which makes the world and then the UI; from there the components do the work
 * in their own start and frame callbacks. Meshes, materials and textures come from one shared kit,
 * so a change to a shared material shows on every object that uses it. Themes rest on that: the
 * theme button reaches the HUD, which swaps the sky, the fog colour and the shared floor's texture
 * together.
 */
#include "game/scenes/render_sandbox_scene.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/particle_system.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "game/content/coin_emblems.h"
#include "game/content/ui_art.h"
#include "game/services/colour_hex.h"
#include "game/track/tile_anatomy.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::Shader;

constexpr float kTileLength = 48.0F;
// A tile's origin is its near edge, so the first tile covers z -12 to 36. That puts floor under
// both the runner at 0 and the camera at -7.5 from the first frame.
constexpr float kFirstTileZ = -12.0F;
const Color kYellowCoin = colourFromHex(kYellowCoinHex);
const Color kBlueCoin = colourFromHex(kBlueCoinHex);

// One theme. The floor and line colours are baked into a texture; zenith and horizon colour the
// sky, and the horizon is also the fog colour.
struct Palette {
  const char* name;
  glm::vec3 floor, lines, zenith, horizon;
};
// The kit's floor and sky arrays have a fixed size of three and are filled by looping over this
// one, so a new palette means enlarging those arrays too.
constexpr std::array<Palette, 3> kPalettes = {{
    {"Dusk", {0.30F, 0.22F, 0.42F}, {0.98F, 0.62F, 0.30F}, {0.16F, 0.10F, 0.34F}, {0.93F, 0.55F, 0.45F}},
    {"Glacier", {0.55F, 0.70F, 0.80F}, {0.95F, 0.98F, 1.00F}, {0.20F, 0.45F, 0.80F}, {0.78F, 0.90F, 0.98F}},
    {"Ember", {0.45F, 0.28F, 0.18F}, {1.00F, 0.80F, 0.25F}, {0.35F, 0.10F, 0.08F}, {0.85F, 0.42F, 0.18F}},
}};

// A floor the width of the three lanes: panels, two lane lines, bright edges.
std::shared_ptr<engine::Texture> floorTexture(const Palette& p) {
  constexpr int kSize = 128;
  auto t = engine::Texture::create(kSize, kSize, std::string(p.name) + " sandbox floor");
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      // Sampled at pixel centres, so the pattern is even from edge to edge: x 0 gives u 0.0039 and
      // x 127 gives 0.9961.
      const float u = (static_cast<float>(x) + 0.5F) / kSize;
      const float v = (static_cast<float>(y) + 0.5F) / kSize;
      // Panels are 16 pixels square, eight to a side, and alternate between full and 90%
      // brightness.
      glm::vec3 c = p.floor * (((x / 16 + y / 16) % 2 == 0) ? 1.0F : 0.9F);
      // Distance to the nearer of the two lane borders at one and two thirds of the width. The
      // 0.012 limit makes each line three pixels wide: columns 41 to 43 and 84 to 86.
      const float lane = std::min(std::abs(u - 1.0F / 3.0F), std::abs(u - 2.0F / 3.0F));
      if (lane < 0.012F) c = glm::mix(c, p.lines, 0.9F);
      if (u < 0.04F || u > 0.96F) c = glm::mix(c, p.lines, 0.6F);
      // Four dark seams across the floor, each one pixel row: v * 4 is (y + 0.5) / 32, whose
      // fraction is below 0.03 only at y 0, 32, 64 and 96. This comes last so that the seams
      // darken the lane lines and edges as well.
      if (std::fmod(v * 4.0F, 1.0F) < 0.03F) c *= 0.75F;
      t->setPixel(x, y, glm::vec4(c, 1.0F));
    }
  }
  // Called once after all pixels are set, not for each pixel.
  t->apply();
  return t;
}

// Shared by every tile; one instanced draw for all floors.
struct Kit {
  std::shared_ptr<engine::Mesh> box = engine::Mesh::box();
  std::shared_ptr<engine::Mesh> coinMesh = engine::Mesh::coin(0.5F, 0.12F);
  std::shared_ptr<engine::Mesh> capsule = engine::Mesh::capsule(0.4F, 1.6F);
  std::shared_ptr<engine::Mesh> sphere = engine::Mesh::sphere(0.5F);
  // Has no texture until SandboxHud::applyTheme gives it one. Every floor uses this same material,
  // so that single assignment changes all tiles.
  std::shared_ptr<Material> floor = Material::create(Shader::Lit, Color(1.0F), "sandbox floor");
  std::shared_ptr<Material> rail = Material::create(Shader::Lit, {0.85F, 0.86F, 0.92F, 1.0F}, "sandbox rail");
  std::shared_ptr<Material> plainCube = Material::create(Shader::Lit, {0.85F, 0.20F, 0.22F, 1.0F}, "plain cube");
  std::shared_ptr<Material> fallingCube = Material::create(Shader::Lit, {0.98F, 0.58F, 0.12F, 1.0F}, "falling cube");
  std::shared_ptr<Material> risingCube = Material::create(Shader::Lit, {0.25F, 0.80F, 0.38F, 1.0F}, "rising cube");
  std::shared_ptr<Material> eye = Material::create(Shader::Unlit, {0.05F, 0.05F, 0.08F, 1.0F}, "eye");
  std::shared_ptr<Material> coin = Material::create(Shader::Coin, kYellowCoin, "coin");
  std::shared_ptr<Material> runner = Material::create(Shader::Lit, {0.92F, 0.92F, 0.96F, 1.0F}, "runner");
  std::shared_ptr<Material> sparkle = Material::create(Shader::Additive, {1.0F, 1.0F, 1.0F, 1.0F}, "sparkle");
  std::shared_ptr<Material> dust = Material::create(Shader::Particle, {1.0F, 1.0F, 1.0F, 0.8F}, "dust");
  std::shared_ptr<Material> trail = Material::create(Shader::Additive, {0.45F, 0.75F, 1.0F, 1.0F}, "trail");
  std::array<std::shared_ptr<engine::Texture>, 3> floors;
  std::array<std::shared_ptr<Material>, 3> skies;
};

// Made on the first call and kept until the program ends. A rebuilt scene therefore gets the same
// materials back, including the floor texture of the last theme, until the HUD starts and applies
// its own.
Kit& kit() {
  static Kit k = [] {
    Kit made;
    // Set before the kit is handed out, so that the material copies the coins take for their
    // colours already carry the emblems.
    made.coin->mainTexture = content::coinEmblems();
    for (std::size_t i = 0; i < kPalettes.size(); ++i) {
      made.floors[i] = floorTexture(kPalettes[i]);
      made.skies[i] =
          Material::create(Shader::Sky, Color(kPalettes[i].zenith, 1.0F), std::string(kPalettes[i].name) + " sky");
      made.skies[i]->horizonColor = Color(kPalettes[i].horizon, 1.0F);
    }
    return made;
  }();
  return k;
}

// Position and scale are local to the parent, so a part moves with its tile, and a part under a
// scaled parent is scaled with it.
GameObject& part(App& app, GameObject& parent, std::string name, std::shared_ptr<engine::Mesh> mesh,
                 std::shared_ptr<Material> material, glm::vec3 position, glm::vec3 scale) {
  GameObject& o = app.createObject(std::move(name));
  o.setParent(&parent, false);
  o.transform().setLocalPosition(position);
  o.transform().setLocalScale(scale);
  o.addComponent<engine::MeshRenderer>(std::move(mesh), std::move(material));
  return o;
}

// A falling or rising cube's figure: a body with two eyes, so the three looks differ in shape
// as well as colour.
void figure(App& app, GameObject& parent, const std::shared_ptr<Material>& body, float lane, float z, float y) {
  // The body's scale of 1.3 also applies to the eyes, so an eye of 0.16 ends up 0.208 across.
  // Their offset is about 0.47 from the centre of a sphere of radius 0.5, which leaves them half
  // sunk in its surface, and the negative z turns them to the camera.
  GameObject& f = part(app, parent, "Figure", kit().sphere, body, {lane, y, z}, glm::vec3(1.3F));
  part(app, f, "EyeL", kit().sphere, kit().eye, {-0.18F, 0.12F, -0.42F}, glm::vec3(0.16F));
  part(app, f, "EyeR", kit().sphere, kit().eye, {0.18F, 0.12F, -0.42F}, glm::vec3(0.16F));
}

// Lays the tiles and moves them towards the runner, each wrapping ahead once it is behind.
class SandboxTrack : public engine::ComponentOf<SandboxTrack> {
 public:
  // Read once, in onStart; a later change adds or removes no tiles. The speed below is read on
  // every frame.
  int tiles = 8;
  float speed = 30.0F;

  void onStart() override {
    App& app = App::current();
    for (int i = 0; i < tiles; ++i) {
      GameObject& tile = app.createObject("Tile" + std::to_string(i));
      tile.setTag("Box");
      tile.transform().setLocalPosition({0.0F, 0.0F, kFirstTileZ + kTileLength * static_cast<float>(i)});
      // The floor is centred half a tile ahead of the origin and is 0.4 short of the full length,
      // so it runs from 0.2 to 47.8 and leaves a narrow gap to the next tile. Being 0.4 thick and
      // centred at -0.2, it has its top at y 0, the height the other parts are placed from.
      part(app, tile, "Floor", kit().box, kit().floor, {0.0F, -0.2F, kTileLength * 0.5F},
           {6.2F, 0.4F, kTileLength - 0.4F});
      // The rails are 0.3 wide and centred at 3.25, so their inner sides meet the floor's edges at
      // 3.1.
      part(app, tile, "RailL", kit().box, kit().rail, {-3.25F, 0.0F, kTileLength * 0.5F},
           {0.3F, 0.5F, kTileLength - 0.4F});
      part(app, tile, "RailR", kit().box, kit().rail, {3.25F, 0.0F, kTileLength * 0.5F},
           {0.3F, 0.5F, kTileLength - 0.4F});
      // The three looks of a cube, in changing lanes.
      auto lane = [i](int shift) { return laneX((i + shift) % kLaneCount); };
      // With three lanes, tile 0 puts the plain, falling and rising looks in lanes 0, 1 and 2, and
      // tile 1 in lanes 1, 2 and 0. The obstacles are 12 units apart along the tile, so they don't
      // overlap.
      part(app, tile, "PlainCube", kit().box, kit().plainCube, {lane(0), 0.6F, 20.0F}, glm::vec3(1.2F));
      figure(app, tile, kit().fallingCube, lane(1), 32.0F, 2.2F);
      figure(app, tile, kit().risingCube, lane(2), 44.0F, 0.7F);
      // A coin per tile, every third one blue: each coin's own material copy takes its colour.
      GameObject& coin = part(app, tile, "Coin", kit().coinMesh, kit().coin, {lane(2), 1.0F, 26.0F}, glm::vec3(1.0F));
      // Writing to the kit's coin material instead would recolour every coin that shares it. With
      // eight tiles, tiles 2 and 5 get the blue coin.
      coin.getComponent<engine::MeshRenderer>()->material().color = i % 3 == 2 ? kBlueCoin : kYellowCoin;
      tiles_.push_back(&tile);
    }
  }

  void onFrame() override {
    const float dz = speed * App::current().time().deltaTime;
    // The length of the whole loop, 384 for eight tiles. It counts the tiles laid, even if one has
    // since gone, so the others keep their spacing and a missing tile leaves a hole.
    const float wrap = kTileLength * static_cast<float>(tiles_.size());
    for (const engine::Ref<GameObject>& t : tiles_) {
      GameObject* tile = t.get();
      if (!tile) continue;
      glm::vec3 p = tile->transform().localPosition();
      p.z -= dz;
      // A tile wraps once its origin is below -60, when its far end is behind z -12 and so behind
      // the camera. Adding the loop length rather than setting a fixed position keeps the
      // overshoot: a tile at -60.3 goes to 323.7, exactly one tile behind the one before it. One
      // wrap is made per frame, so a step must stay shorter than the loop.
      if (p.z < kFirstTileZ - kTileLength) p.z += wrap;
      tile->transform().setLocalPosition(p);
    }
  }

 private:
  std::vector<engine::Ref<GameObject>> tiles_;
};

// Turns a coin about y, back and forth, so its face and rim both show.
class SandboxWobble : public engine::ComponentOf<SandboxWobble> {
 public:
  // In radians. Coins with different phases don't turn in step.
  float phase = 0.0F;
  void onFrame() override {
    const auto t = static_cast<float>(App::current().time().time);
    // The angle is worked out from the clock rather than added up, so it can't drift. It swings 28
    // degrees either way in about 3.7 seconds.
    transform().setLocalEulerAngles({0.0F, 28.0F * std::sin(t * 1.7F + phase), 0.0F});
  }
};

// The score counts frames; the theme button cycles the palettes.
class SandboxHud : public engine::ComponentOf<SandboxHud> {
 public:
  engine::Ref<engine::Label> score;
  engine::Ref<engine::Label> themeName;
  engine::Ref<engine::RectTransform> meterMask;
  int theme = 0;

  // Gives the floor its first texture and the scene its sky, fog colour and theme name; buildWorld
  // leaves these unset.
  void onStart() override { applyTheme(); }

  void onFrame() override {
    const std::uint64_t frame = App::current().time().frameCount;
    if (engine::Label* s = score.get()) s->text = "Score " + std::to_string(frame * 5);
    // The meter fills and empties over four seconds.
    if (engine::RectTransform* m = meterMask.get()) {
      // A raised cosine with a period of four seconds: 0 at 0 s, 0.5 at 1 s and 1 at 2 s. The
      // mask's height then goes from 20 to 130 to 240, the last being the full height of the fill.
      // Its width is left as it was.
      const float f = 0.5F - 0.5F * std::cos(static_cast<float>(App::current().time().time) * 1.5707963F);
      m->setSizeDelta({m->sizeDelta().x, 20.0F + 220.0F * f});
    }
  }

  void nextTheme() {
    // Wraps round: 0, 1, 2, then 0 again.
    theme = (theme + 1) % static_cast<int>(kPalettes.size());
    applyTheme();
  }

  void applyTheme() {
    // The index goes unchecked into three arrays, so theme must stay between 0 and 2.
    const auto i = static_cast<std::size_t>(theme);
    engine::RenderSettings& look = engine::RenderWorld::of(App::current()).settings();
    look.skybox = kit().skies[i];
    // Fog takes the horizon's colour so that far tiles melt into the sky and their arrival after a
    // wrap can't be seen.
    look.fogColor = Color(kPalettes[i].horizon, 1.0F);
    kit().floor->mainTexture = kit().floors[i];
    if (engine::Label* l = themeName.get()) l->text = std::string("Theme: ") + kPalettes[i].name;
  }
};

std::shared_ptr<engine::AnimatorController> popupController() {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->name = "Show";
  clip->length = 0.6F;
  // The text grows from a fifth of its size to 1.15 at 0.35 s and settles at 1 by 0.6 s, while it
  // fades in during the first 0.2 s.
  clip->track(
      "", engine::AnimatedProperty::LocalScale,
      {{0.0F, {0.2F, 0.2F, 1.0F, 0.0F}}, {0.35F, {1.15F, 1.15F, 1.0F, 0.0F}}, {0.6F, {1.0F, 1.0F, 1.0F, 0.0F}}});
  clip->track("", engine::AnimatedProperty::GraphicAlpha, {{0.0F, glm::vec4(0.0F)}, {0.2F, glm::vec4(1.0F)}});
  auto idle = std::make_shared<engine::AnimationClip>();
  idle->name = "Idle";
  // Hides the text by alpha alone. The scale needs no reset, as Show begins with its own scale
  // key.
  idle->track("", engine::AnimatedProperty::GraphicAlpha, {{0.0F, glm::vec4(0.0F)}});
  auto c = std::make_shared<engine::AnimatorController>();
  c->addState("Idle", idle);
  c->addState("Show", clip);
  // Each state has a trigger of the same name, which SandboxPopup sets, so the trigger alone
  // decides what plays.
  c->addTransition("*", "Show", {"Show"});
  c->addTransition("*", "Idle", {"Idle"});
  return c;
}

std::shared_ptr<engine::AnimatorController> bobController() {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->name = "Bob";
  clip->length = 1.0F;
  clip->loop = true;
  // The first and last keys are equal, so the loop has no jump. The keys hold whole positions, not
  // offsets: x 2 and z 9 repeat the arrow's placement in buildWorld, and moving the arrow means
  // changing both.
  clip->track("", engine::AnimatedProperty::LocalPosition,
              {{0.0F, {2.0F, 2.4F, 9.0F, 0.0F}}, {0.5F, {2.0F, 2.9F, 9.0F, 0.0F}}, {1.0F, {2.0F, 2.4F, 9.0F, 0.0F}}});
  auto c = std::make_shared<engine::AnimatorController>();
  c->addState("Bob", clip);
  return c;
}

// Shows the popup one second in, and again each time the score passes a thousand.
class SandboxPopup : public engine::ComponentOf<SandboxPopup> {
 public:
  void onStart() override { startRoutine(cycle()); }

 private:
  engine::Routine cycle() {
    // Runs on waits alone with a period of four seconds: shown at 1 s, hidden at 4 s, shown again
    // at 5 s.
    for (;;) {
      co_await engine::WaitForSeconds{1.0F};
      // The animator is looked up again after each wait, since it may have been removed in the
      // meantime; the loop then carries on without it.
      if (auto* a = gameObject().getComponent<engine::Animator>()) a->setTrigger("Show");
      co_await engine::WaitForSeconds{3.0F};
      if (auto* a = gameObject().getComponent<engine::Animator>()) a->setTrigger("Idle");
    }
  }
};

void buildWorld(App& app) {
  engine::RenderSettings& look = engine::RenderWorld::of(app).settings();
  look.fog = true;
  look.fogMode = engine::FogMode::Linear;
  // Fog is absent up to 40, half strength at 135 and complete at 230. With eight tiles a wrapped
  // tile lands near z 324, well past that.
  look.fogStartDistance = 40.0F;
  look.fogEndDistance = 230.0F;

  GameObject& camera = app.createObject("Main Camera");
  camera.setTag("MainCamera");
  camera.transform().setLocalPosition({0.0F, 4.2F, -7.5F});
  camera.transform().setLocalEulerAngles({14.0F, 0.0F, 0.0F});
  auto& cam = camera.addComponent<engine::Camera>();
  // Eight tiles reach at most z 372, 379.5 ahead of the camera, so the whole track fits within
  // this.
  cam.farClipPlane = 400.0F;

  GameObject& sun = app.createObject("Sun");
  sun.transform().setLocalEulerAngles({50.0F, -25.0F, 0.0F});
  sun.addComponent<engine::Light>();

  GameObject& track = app.createObject("Track");
  track.addComponent<SandboxTrack>();

  // The runner's stand-in, with a trail of stretched particles and dust at its feet.
  GameObject& runner = app.createObject("Player");
  runner.setTag("Player");
  runner.transform().setLocalPosition({0.0F, 0.8F, 0.0F});
  runner.addComponent<engine::MeshRenderer>(kit().capsule, kit().runner);
  GameObject& trail = app.createObject("Trail");
  trail.setParent(&runner, false);
  trail.transform().setLocalPosition({0.0F, -0.2F, -0.3F});
  // Turned round so that the particles stream towards the camera. The runner never moves forward,
  // so their own speed makes the trail: 14 units a second for 0.25 s is 3.5 units long.
  trail.transform().setLocalEulerAngles({0.0F, 180.0F, 0.0F});
  auto& trailPs = engine::addParticleSystem(trail, kit().trail);
  trailPs.simulationSpace = engine::SimulationSpace::World;
  trailPs.rateOverTime = 60.0F;
  trailPs.startLifetime = 0.25F;
  trailPs.startSpeed = 14.0F;
  trailPs.startSize = 0.22F;
  trailPs.shapeAngle = 6.0F;
  trailPs.shapeRadius = 0.2F;
  trailPs.colorOverLifetimeEnd = {1.0F, 1.0F, 1.0F, 0.0F};
  auto* trailRenderer = trail.getComponent<engine::ParticleSystemRenderer>();
  trailRenderer->renderMode = engine::ParticleRenderMode::Stretch;
  trailRenderer->lengthScale = 1.0F;
  trailRenderer->velocityScale = 0.06F;

  GameObject& dust = app.createObject("Dust");
  dust.setParent(&runner, false);
  // Puts the dust at y 0.05, just above the floor's top.
  dust.transform().setLocalPosition({0.0F, -0.75F, 0.0F});
  auto& dustPs = engine::addParticleSystem(dust, kit().dust);
  dustPs.shape = engine::ParticleShape::Hemisphere;
  dustPs.rateOverTime = 25.0F;
  dustPs.startLifetime = engine::ValueRange(0.5F, 0.9F);
  dustPs.startSpeed = engine::ValueRange(0.5F, 1.5F);
  dustPs.startSize = engine::ValueRange(0.2F, 0.45F);
  dustPs.startColor = {0.85F, 0.8F, 0.75F, 0.7F};
  dustPs.colorOverLifetimeEnd = {1.0F, 1.0F, 1.0F, 0.0F};
  // Each puff doubles in size while it fades out.
  dustPs.sizeOverLifetimeEnd = 2.0F;

  // The two coins up front: yellow left, blue right. Told apart by their emblems too.
  for (int i = 0; i < 2; ++i) {
    GameObject& coin = app.createObject(i == 0 ? "CoinYellow" : "CoinBlue");
    coin.setTag("PickUp");
    // These two belong to no tile, so they stay in view while the track passes beneath them.
    coin.transform().setLocalPosition({i == 0 ? -2.0F : 2.0F, 1.1F, 4.0F});
    auto& r = coin.addComponent<engine::MeshRenderer>(kit().coinMesh, kit().coin);
    r.material().color = i == 0 ? kYellowCoin : kBlueCoin;
    coin.addComponent<SandboxWobble>().phase = static_cast<float>(i) * 1.3F;
  }
  GameObject& sparkle = app.createObject("Sparkle");
  // Around the blue coin and 0.2 behind it. At 14 a second, each living 0.6 s, about eight
  // sparkles show at once.
  sparkle.transform().setLocalPosition({2.0F, 1.1F, 4.2F});
  auto& sparklePs = engine::addParticleSystem(sparkle, kit().sparkle);
  sparklePs.shape = engine::ParticleShape::Sphere;
  sparklePs.shapeRadius = 0.7F;
  sparklePs.rateOverTime = 14.0F;
  sparklePs.startLifetime = 0.6F;
  sparklePs.startSpeed = 0.4F;
  sparklePs.startSize = engine::ValueRange(0.08F, 0.18F);
  sparklePs.startColor = {0.55F, 0.85F, 1.0F, 1.0F};
  sparklePs.colorOverLifetimeEnd = {1.0F, 1.0F, 1.0F, 0.0F};

  // A swipe hint over the right lane, bobbing.
  GameObject& arrow = app.createObject("TutArrow");
  arrow.transform().setLocalPosition({2.0F, 2.4F, 9.0F});
  arrow.transform().setLocalEulerAngles({0.0F, 0.0F, -90.0F});
  auto& sprite = arrow.addComponent<engine::SpriteRenderer>();
  sprite.sprite = content::arrowIcon();
  sprite.color = {1.0F, 1.0F, 1.0F, 0.9F};
  arrow.addComponent<engine::Animator>(bobController());
}

void buildUi(App& app) {
  engine::Canvas& canvas = engine::makeCanvas(app, "Canvas");
  GameObject& root = canvas.gameObject();
  const Color panel{0.05F, 0.06F, 0.12F, 0.55F};

  engine::addUiLabel(app, root, "Title", {0.5F, 1.0F}, {0.0F, -36.0F}, {640.0F, 48.0F}, "Laneshift render sandbox", 30)
      .bold = true;

  engine::addUiImage(app, root, "ScorePanel", {0.0F, 1.0F}, {150.0F, -40.0F}, {270.0F, 56.0F}, panel,
                     content::roundedPanel());
  engine::Label& score = engine::addUiLabel(app, root, "Score", {0.0F, 1.0F}, {150.0F, -40.0F}, {250.0F, 48.0F},
                                            "Score 0", 28, Color(1.0F), engine::TextAnchor::MiddleLeft);
  engine::addUiImage(app, root, "CoinPanel", {0.0F, 1.0F}, {150.0F, -104.0F}, {270.0F, 56.0F}, panel,
                     content::roundedPanel());
  engine::addUiImage(app, root, "CoinIcon", {0.0F, 1.0F}, {48.0F, -104.0F}, {40.0F, 40.0F}, Color(1.0F),
                     content::coinIcon());
  engine::addUiLabel(app, root, "Coin", {0.0F, 1.0F}, {170.0F, -104.0F}, {200.0F, 48.0F}, "12", 28,
                     {1.0F, 0.9F, 0.45F, 1.0F}, engine::TextAnchor::MiddleLeft);

  // The power meter: a frame, then a mask whose height is the level, holding the fill.
  engine::addUiImage(app, root, "MeterFrame", {0.0F, 0.5F}, {50.0F, -40.0F}, {56.0F, 260.0F}, panel,
                     content::roundedPanel());
  // The pivot is at the bottom edge, so a change of height moves only the top. The bottom stays at
  // -160 and a full mask ends at 80, which leaves 10 units to the frame at either end, as the
  // frame spans -170 to 90.
  GameObject& mask =
      engine::addUiRect(app, root, "PowerUPMask", {0.0F, 0.5F}, {50.0F, -160.0F}, {44.0F, 20.0F}, {0.5F, 0.0F});
  mask.addComponent<engine::RectMask>();
  // Fixed to the mask's bottom edge and centred 120 above it, the fill covers 0 to 240 whatever
  // the mask's height. A growing mask therefore uncovers it rather than stretching or sliding it.
  GameObject& fill = engine::addUiImage(app, mask, "MeterFill", {0.5F, 0.0F}, {0.0F, 120.0F}, {44.0F, 240.0F},
                                        {0.25F, 0.65F, 1.0F, 0.95F}, content::roundedPanel())
                         .gameObject();
  fill.getComponent<engine::RectTransform>()->setPivot({0.5F, 0.5F});
  engine::addUiImage(app, root, "Bolt", {0.0F, 0.5F}, {50.0F, 112.0F}, {40.0F, 40.0F}, {1.0F, 0.95F, 0.6F, 1.0F},
                     content::boltIcon());

  engine::Button& pause = engine::addUiButton(app, root, "PauseButton", {1.0F, 1.0F}, {-52.0F, -52.0F}, {72.0F, 72.0F},
                                              panel, content::roundedPanel(), [](engine::Button&) {
                                                App& a = App::current();
                                                // Pausing forgets the earlier time scale: any scale
                                                // above 0 becomes 0, and resuming gives 1.
                                                a.setTimeScale(a.time().timeScale > 0.0F ? 0.0F : 1.0F);
                                              });
  // Takes no pointer hits, so a press on the icon reaches the button beneath. The theme's name
  // does the same for its button.
  engine::addUiImage(app, pause.gameObject(), "PauseIcon", {0.5F, 0.5F}, {0.0F, 0.0F}, {44.0F, 44.0F}, Color(1.0F),
                     content::pauseIcon())
      .raycastTarget = false;

  engine::Button& themeButton =
      engine::addUiButton(app, root, "ThemeButton", {0.5F, 0.0F}, {0.0F, 50.0F}, {300.0F, 64.0F},
                          {0.95F, 0.55F, 0.2F, 0.9F}, content::roundedPanel());
  engine::Label& themeName = engine::addUiLabel(app, themeButton.gameObject(), "ThemeName", {0.5F, 0.5F}, {0.0F, 0.0F},
                                                {280.0F, 56.0F}, "Theme", 28);
  themeName.raycastTarget = false;

  // The colour starts with alpha 0, so the text is unseen before its animator first runs.
  engine::Label& popup = engine::addUiLabel(app, root, "HighScoreAniImage", {0.5F, 0.5F}, {0.0F, 90.0F},
                                            {520.0F, 90.0F}, "NEW BEST!", 64, {1.0F, 0.85F, 0.25F, 0.0F});
  popup.bold = true;
  // The text is invisible part of the time and must not catch presses in the middle of the screen.
  popup.raycastTarget = false;
  popup.gameObject().addComponent<engine::Animator>(popupController());
  popup.gameObject().addComponent<SandboxPopup>();

  auto& hud = root.addComponent<SandboxHud>();
  // The HUD's references are filled in after the component is added, so onStart has to come later
  // than this; otherwise the first theme would be applied without its name being shown.
  hud.score = &score;
  hud.themeName = &themeName;
  hud.meterMask = mask.getComponent<engine::RectTransform>();
  themeButton.addOnClick([](engine::Button& b) {
    // The HUD is looked up at each press instead of being captured, so the handler holds no
    // pointer that could outlive it. Without a HUD the press does nothing.
    if (auto* h = App::current().findObjectOfType<SandboxHud>()) h->nextTheme();
    (void)b;
  });
}

void buildRenderSandbox(App& app) {
  buildWorld(app);
  buildUi(app);
}

}  // namespace

void registerRenderSandbox(App& app) {
  auto& fields = app.fields();
  // Makes the track's two settings available by name, with their limits. Speed starts at 0, which
  // holds the track still; a negative one would send tiles away ahead, where onFrame has no wrap
  // for them.
  fields.add("SandboxTrack", "tiles", &SandboxTrack::tiles, 1, 1000);
  fields.add("SandboxTrack", "speed", &SandboxTrack::speed, 0.0F, 1000.0F);
  app.registerScene("RenderSandbox", buildRenderSandbox);
}

}  // namespace game::scenes
