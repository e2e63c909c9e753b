/*
 * Builds the scene in which the separate controllers can be tried side by side: the lane runner,
 * the pushed ball, the jumping block and the tilt slider. The builder functions make each station
 * and return its main object; buildPlayground then connects those objects to the coin timer and to
 * the display component, which also writes their positions to the trace. Small components on a
 * shared rules object handle leaving the scene, replaying the mouse as a touch and bringing coins
 * back. The meshes and materials come from one shared kit, made on first use.
 */
#include "game/playground/playground_scene.h"

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "engine/app.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "game/content/coin_emblems.h"
#include "game/content/ui_art.h"
#include "game/menus/phrases.h"
#include "game/menus/ui_manager.h"
#include "game/player/swipe_manager.h"
#include "game/playground/accelerometer_input.h"
#include "game/playground/example.h"
#include "game/playground/player.h"
#include "game/playground/player_controller.h"
#include "game/playground/swipe_test.h"
#include "game/services/audio_manager.h"
#include "game/services/colour_hex.h"
#include "game/services/layers.h"
#include "game/track/tile_anatomy.h"

namespace game::playground {
namespace {

using engine::App;
using engine::Color;
using engine::GameObject;
using engine::Material;
using engine::Shader;

constexpr float kCoinRearmSeconds = 2.0F;
// The coin's radius 0.45 and the runner's 0.4 add up to 0.85, so at more than 1.2 across a
// returning coin cannot already touch the runner. The middle lane, 2 units away, is far enough.
constexpr float kCoinClearance = 1.2F;  // how far across the runner must be from a coin's lane

// The back key (Escape, Backspace, a game controller's B) returns to the main menu, as it does
// from the roster.
class PlaygroundExit : public engine::ComponentOf<PlaygroundExit> {
 public:
  void onFrame() override {
    App& app = App::current();
    if (!app.input().backKeyDown()) return;
    if (AudioManager* board = AudioManager::instance) board->SplashBool = false;
    app.loadScene(UIManager::kMenuScene);
    app.unloadUnusedAssets();
  }
};

// A desktop has no touch screen: a drag with mouse button 0 is replayed as touch 0, one frame
// later, so the runner's touch steering can be tried with a mouse.
class MouseAsTouch : public engine::ComponentOf<MouseAsTouch> {
 public:
  void onFrame() override {
    engine::Input& in = App::current().input();
    for (const engine::PointerEdge& e : in.pointerEdges()) {
      // Edges from other devices are skipped, so a real touch is not replayed as a second one.
      if (e.device != engine::PointerEdge::Device::Mouse || e.id != 0) continue;
      // down_ pairs the two calls: a release whose press this component never saw, such as one
      // that began before it existed, ends no touch.
      if (e.pressed && !down_) {
        in.touchBegan(0, e.position);
        down_ = true;
      } else if (!e.pressed && down_) {
        in.touchEnded(0, e.position);
        down_ = false;
      }
    }
  }

 private:
  bool down_ = false;
};

// Coins the runner took come back a little later, once it has left their lane, so the strip
// never runs out of them and one stay in a lane takes its coin once.
class CoinRearm : public engine::ComponentOf<CoinRearm> {
 public:
  std::array<engine::Ref<GameObject>, 2> coins;
  engine::Ref<GameObject> runner;

  // Each coin has its own clock, started in the first frame the coin is seen switched off. A coin
  // first seen off at 10.0 returns at 12.0 if the runner has left by then; if the runner stays
  // until 15.0, it returns as soon as the distance is large enough.
  void onFrame() override {
    const double now = App::current().time().time;
    for (std::size_t i = 0; i < coins.size(); ++i) {
      GameObject* coin = coins[i].get();
      // An active coin keeps its clock cleared, so the next time it is taken the full wait starts
      // again.
      if (!coin || coin->activeSelf()) {
        takenAt_[i] = -1.0;
        continue;
      }
      if (takenAt_[i] < 0.0) takenAt_[i] = now;
      const GameObject* r = runner.get();
      // Only the distance across the lanes counts, so hopping on the spot does not bring the coin
      // back. Without a runner the wait alone decides.
      const bool away = !r || std::abs(r->transform().position().x - coin->transform().position().x) > kCoinClearance;
      if (away && now - takenAt_[i] >= static_cast<double>(kCoinRearmSeconds)) coin->setActive(true);
    }
  }

 private:
  // A negative time means the coin is not known to be taken; the scene's clock does not go below
  // 0.
  std::array<double, 2> takenAt_{-1.0, -1.0};
};

// The coin count on screen, and the scene's section of the trace.
class PlaygroundHud : public engine::ComponentOf<PlaygroundHud> {
 public:
  engine::Ref<engine::Label> score;
  engine::Ref<engine::Label> swipe;
  engine::Ref<GameObject> runner, ball, jumper, slider;

  void onStart() override {
    // The lambda holds a plain pointer to this component, so the section must not be written after
    // the component is gone.
    App::current().trace().addSection(handle(), "playground", [this](engine::JsonWriter& w) { write(w); });
  }

  void onFrame() override {
    const PlayerController* pc = PlayerController::Instance();
    const int now = pc ? pc->score : 0;
    engine::Label* label = score.get();
    // The text is rebuilt only when the count changes. shown_ starts at -1, so a count of 0 is
    // also written once at the start. While the label is missing, shown_ stays as it is and the
    // text is written when a label appears.
    if (!label || now == shown_) return;
    shown_ = now;
    label->text = phrase("PlaygroundScore", std::to_string(now));
  }

 private:
  // A missing object is written as 0, 0, 0, which keeps the array at three numbers for whoever
  // reads the trace.
  static void position(engine::JsonWriter& w, const char* key, const engine::Ref<GameObject>& o) {
    const GameObject* g = o.get();
    const glm::vec3 p = g ? g->transform().position() : glm::vec3(0.0F);
    w.key(key).beginArray().value(p.x).value(p.y).value(p.z).endArray();
  }

  // The keys are the same whether or not the objects exist: without a controller the lane is
  // "none", jumping is false and the score is 0. Every branch must keep the object complete,
  // because the writer is fed key by key.
  void write(engine::JsonWriter& w) const {
    const PlayerController* pc = PlayerController::Instance();
    const char* lane = "none";
    if (pc) lane = pc->left ? "left" : (pc->right ? "right" : "center");
    const engine::Label* s = swipe.get();
    w.beginObject().key("lane").value(lane).key("jumping").value(pc && pc->isJumping);
    w.key("score").value(pc ? pc->score : 0);
    position(w, "runner", runner);
    position(w, "ball", ball);
    position(w, "jumper", jumper);
    position(w, "slider", slider);
    w.key("swipe").value(s ? s->text : std::string()).endObject();
  }

  int shown_ = -1;
};

// The meshes and materials the stations share. Some sizes are repeated on the physics side and
// must change together: the capsule's 0.4 and 1.6 are the runner body's radius and height,
// kBallRadius is also the ball collider's, and the coin's 0.45 is its trigger's radius.
struct Kit {
  std::shared_ptr<engine::Mesh> box = engine::Mesh::box();
  std::shared_ptr<engine::Mesh> capsule = engine::Mesh::capsule(0.4F, 1.6F);
  std::shared_ptr<engine::Mesh> ball = engine::Mesh::sphere(kBallRadius);
  std::shared_ptr<engine::Mesh> coin = engine::Mesh::coin(0.45F, 0.1F);
  std::shared_ptr<Material> strip = Material::create(Shader::Lit, {0.32F, 0.36F, 0.52F, 1.0F}, "playground strip");
  std::shared_ptr<Material> line = Material::create(Shader::Lit, {0.95F, 0.85F, 0.55F, 1.0F}, "playground line");
  std::shared_ptr<Material> ballFloor = Material::create(Shader::Lit, {0.30F, 0.55F, 0.42F, 1.0F}, "ball floor");
  std::shared_ptr<Material> wall = Material::create(Shader::Lit, {0.85F, 0.86F, 0.92F, 1.0F}, "playground wall");
  std::shared_ptr<Material> runner = Material::create(Shader::Lit, {0.95F, 0.55F, 0.25F, 1.0F}, "playground runner");
  std::shared_ptr<Material> ballLook = Material::create(Shader::Lit, {0.90F, 0.25F, 0.30F, 1.0F}, "playground ball");
  std::shared_ptr<Material> jumper = Material::create(Shader::Lit, {0.35F, 0.75F, 0.95F, 1.0F}, "playground jumper");
  std::shared_ptr<Material> slider = Material::create(Shader::Lit, {0.80F, 0.45F, 0.90F, 1.0F}, "playground slider");
  std::shared_ptr<Material> coinLook = Material::create(Shader::Coin, colourFromHex(kYellowCoinHex), "playground coin");
  std::shared_ptr<Material> sky = Material::create(Shader::Sky, {0.22F, 0.35F, 0.70F, 1.0F}, "playground sky");
};

// The static is filled on the first call, so the coin texture is fetched while a scene is being
// built and not at program start. Later builds reuse the same materials, so a change made to one
// of them carries over to the next visit.
Kit& kit() {
  static Kit k = [] {
    Kit made;
    made.coinLook->mainTexture = content::coinEmblems();
    made.sky->horizonColor = {0.85F, 0.88F, 0.95F, 1.0F};
    return made;
  }();
  return k;
}

// Makes a visible object without any collider; whatever needs to be solid or to move by physics
// gets its components from the caller.
GameObject& block(App& app, std::string name, const std::shared_ptr<engine::Mesh>& mesh,
                  const std::shared_ptr<Material>& material, glm::vec3 position, glm::vec3 scale) {
  GameObject& o = app.createObject(std::move(name));
  o.transform().setPosition(position);
  o.transform().setLocalScale(scale);
  o.addComponent<engine::MeshRenderer>(mesh, material);
  return o;
}

// A solid box: drawn by the unit box mesh at `size`, collided by a unit box collider.
GameObject& solid(App& app, std::string name, const std::shared_ptr<Material>& material, glm::vec3 centre,
                  glm::vec3 size, int layer = layers::kDefault) {
  GameObject& o = block(app, std::move(name), kit().box, material, centre, size);
  // The layer decides whether Player's ground test sees the box, since its ray looks at a single
  // layer.
  o.setLayer(layer);
  o.addComponent<engine::BoxCollider>();
  return o;
}

// Builds the runner's station and puts its coins into rearm; the caller still has to set
// rearm.runner.
GameObject& runnerStrip(App& app, CoinRearm& rearm) {
  // Three lanes at x = -2, 0 and 2; the floor's top at y = 0.
  solid(app, "Strip", kit().strip, {0.0F, -0.25F, 1.5F}, {6.4F, 0.5F, 9.0F});
  // The lines lie halfway between the lanes. They are 0.01 thick with their centre at 0.005, so
  // they rest on the floor's top, and having no collider they cannot catch the runner.
  for (float x : {-1.0F, 1.0F}) {
    block(app, "LaneLine", kit().box, kit().line, {x, 0.005F, 1.5F}, {0.06F, 0.01F, 9.0F});
  }
  // Half the capsule's height is 0.8; the extra 0.02 starts the runner just above the floor
  // instead of overlapping it.
  GameObject& runner = block(app, "Runner", kit().capsule, kit().runner, {0.0F, 0.8F + 0.02F, 0.0F}, glm::vec3(1.0F));
  runner.setLayer(layers::kPlayer);
  auto& body = runner.addComponent<engine::CharacterController>();
  body.setRadius(0.4F);
  body.setHeight(1.6F);
  runner.addComponent<PlayerController>();
  // Coins lie in the outer lanes only, so the runner, which starts in the middle, has to hop to
  // take one. There must not be more lanes here than rearm.coins has places, which is two.
  const std::array<float, 2> lanes{-2.0F, 2.0F};
  for (std::size_t i = 0; i < lanes.size(); ++i) {
    GameObject& coin = block(app, "PickUp", kit().coin, kit().coinLook, {lanes[i], 1.0F, 0.0F}, glm::vec3(1.0F));
    // PlayerController counts an object by this tag and ignores other triggers.
    coin.setTag("PickUp");
    coin.setLayer(layers::kPickUp);
    auto& trigger = coin.addComponent<engine::SphereCollider>();
    trigger.setRadius(0.45F);
    // As a trigger the coin reports the contact without blocking the runner's move.
    trigger.setIsTrigger(true);
    rearm.coins[i] = &coin;
  }
  return runner;
}

GameObject& ballCourse(App& app) {
  // The floor lies so that the ball rests with its centre at exactly Player::kRestHeight.
  const float floorTop = Player::kRestHeight - kBallRadius;
  const glm::vec3 centre(8.5F, 0.0F, 1.5F);
  const glm::vec2 size(6.0F, 5.0F);
  solid(app, "BallFloor", kit().ballFloor, {centre.x, floorTop - 0.5F, centre.z}, {size.x, 1.0F, size.y},
        Player::kCollisionLayer);
  // The walls are 0.8 high, so a centre 0.4 above the floor stands them on it.
  const float wallY = floorTop + 0.4F;
  for (float side : {-1.0F, 1.0F}) {
    // For the 6 unit wide floor the side walls are centred 3.2 from its middle, with their inner
    // faces exactly at its edge, 3.0. They are 0.8 longer than the floor is deep, which closes the
    // corners. The walls stay on the default layer, so touching one does not count as ground.
    solid(app, "BallWall", kit().wall, {centre.x + side * (size.x + 0.4F) * 0.5F, wallY, centre.z},
          {0.4F, 0.8F, size.y + 0.8F});
    solid(app, "BallWall", kit().wall, {centre.x, wallY, centre.z + side * (size.y + 0.4F) * 0.5F},
          {size.x, 0.8F, 0.4F});
  }
  GameObject& ball =
      block(app, "Ball", kit().ball, kit().ballLook, {centre.x, Player::kRestHeight, centre.z}, glm::vec3(1.0F));
  auto& rb = ball.addComponent<engine::Rigidbody>();
  rb.setMass(2.5F);
  rb.setDrag(0.4F);
  rb.setAngularDrag(0.8F);
  ball.addComponent<engine::SphereCollider>().setRadius(kBallRadius);
  ball.addComponent<Player>();
  return ball;
}

// The floor's top is at 0 and the block is 0.8 high, so a centre at 0.4 sets it down exactly on
// the floor.
GameObject& jumpingBlock(App& app) {
  solid(app, "JumperFloor", kit().wall, {-6.5F, -0.25F, 1.5F}, {3.0F, 0.5F, 3.0F});
  GameObject& jumper = block(app, "Jumper", kit().box, kit().jumper, {-6.5F, 0.4F, 1.5F}, glm::vec3(0.8F));
  auto& rb = jumper.addComponent<engine::Rigidbody>();
  // Only the vertical movement stays free, so the block lands where it jumped and does not tip
  // over.
  rb.setConstraints(engine::kFreezeRotation | engine::kFreezePositionX | engine::kFreezePositionZ);
  jumper.addComponent<engine::BoxCollider>();
  auto& example = jumper.addComponent<EXAMPLE>();
  // The script pushes the body of the object named here, in this case its own. It looks the body
  // up in onStart, so this must be set before then.
  example.Player = &jumper;
  return jumper;
}

// The slider has no body or collider and is moved by translation alone; the rail is only drawn.
// The slider's underside is at 2.65 and the rail's top at 2.64, so the two do not overlap.
GameObject& tiltSlider(App& app) {
  block(app, "SliderRail", kit().box, kit().wall, {0.0F, 2.6F, 7.5F}, {22.0F, 0.08F, 0.2F});
  GameObject& slider = block(app, "Slider", kit().box, kit().slider, {0.0F, 2.9F, 7.5F}, {1.2F, 0.5F, 0.5F});
  slider.addComponent<AccelerometerInput>();
  return slider;
}

// The key serves both as the object's name and as the phrase to show. The label is made empty
// because PhraseLabel is given the key.
engine::Label& phraseLine(App& app, GameObject& parent, const char* key, glm::vec2 anchor, glm::vec2 position,
                          glm::vec2 size, int fontSize, engine::TextAnchor alignment) {
  engine::Label& l = engine::addUiLabel(app, parent, key, anchor, position, size, "", fontSize, Color(1.0F), alignment);
  l.raycastTarget = false;
  l.gameObject().addComponent<PhraseLabel>(key);
  return l;
}

// The stations are built before the canvas because the display component at the end needs
// references to their objects.
void buildPlayground(App& app) {
  engine::RenderSettings& look = engine::RenderWorld::of(app).settings();
  look.skybox = kit().sky;
  look.fog = false;

  GameObject& camera = app.createObject("Main Camera");
  camera.setTag("MainCamera");
  // The camera looks down at 32 degrees from a height of 9, so the middle of the view meets the
  // floor about 14.4 units ahead, near z = 1.9. The runner's strip, the ball's floor and the
  // jumper are centred at z = 1.5.
  camera.transform().setLocalPosition({1.0F, 9.0F, -12.5F});
  camera.transform().setLocalEulerAngles({32.0F, 0.0F, 0.0F});
  camera.addComponent<engine::Camera>();

  GameObject& sun = app.createObject("Sun");
  sun.transform().setLocalEulerAngles({55.0F, -30.0F, 0.0F});
  sun.addComponent<engine::Light>();

  GameObject& rules = app.createObject("Playground");
  // This component supplies the detector's settings and, when created, its screen density.
  rules.addComponent<SwipeManager>();
  rules.addComponent<PlaygroundExit>();
  rules.addComponent<MouseAsTouch>();
  auto& rearm = rules.addComponent<CoinRearm>();

  GameObject& runner = runnerStrip(app, rearm);
  rearm.runner = &runner;
  GameObject& ball = ballCourse(app);
  GameObject& jumper = jumpingBlock(app);
  GameObject& slider = tiltSlider(app);

  engine::Canvas& canvas = engine::makeCanvas(app, "Canvas");
  GameObject& root = canvas.gameObject();
  const Color panel{0.05F, 0.06F, 0.12F, 0.6F};
  const auto left = engine::TextAnchor::MiddleLeft;

  phraseLine(app, root, "PlaygroundTitle", {0.5F, 1.0F}, {0.0F, -34.0F}, {600.0F, 48.0F}, 32,
             engine::TextAnchor::MiddleCenter)
      .bold = true;
  engine::addUiImage(app, root, "ScorePanel", {0.0F, 1.0F}, {140.0F, -40.0F}, {250.0F, 56.0F}, panel,
                     content::roundedPanel());
  // Left empty here; PlaygroundHud writes the text in its first frame.
  engine::Label& score = engine::addUiLabel(app, root, "Score", {0.0F, 1.0F}, {150.0F, -40.0F}, {220.0F, 48.0F}, "", 28,
                                            Color(1.0F), left);

  // The swipe label under its caption, so captions of any length fit.
  engine::addUiImage(app, root, "SwipePanel", {1.0F, 1.0F}, {-170.0F, -56.0F}, {310.0F, 92.0F}, panel,
                     content::roundedPanel());
  phraseLine(app, root, "PlaygroundSwipeCaption", {1.0F, 1.0F}, {-170.0F, -32.0F}, {290.0F, 34.0F}, 20,
             engine::TextAnchor::MiddleCenter);
  engine::Label& swipeText = engine::addUiLabel(app, root, "SwipeText", {1.0F, 1.0F}, {-170.0F, -70.0F},
                                                {290.0F, 44.0F}, "", 26, {1.0F, 0.9F, 0.45F, 1.0F});
  root.addComponent<SwipeTest>().SwipeText = &swipeText;

  // The legend: one line a controller, and the way out.
  const std::array<const char*, 6> legend = {"PlaygroundKeysRunner", "PlaygroundKeysBall",  "PlaygroundKeysJump",
                                             "PlaygroundKeysTilt",   "PlaygroundKeysSwipe", "PlaygroundKeysBack"};
  constexpr float kLine = 30.0F;
  // Six lines of 30 plus a margin of 10 above and below give a height of 200. The panel's centre
  // is then at 116, so it reaches from 16 to 216 above the screen's bottom edge.
  const float height = kLine * static_cast<float>(legend.size()) + 20.0F;
  engine::addUiImage(app, root, "LegendPanel", {0.0F, 0.0F}, {466.0F, height * 0.5F + 16.0F}, {900.0F, height}, panel,
                     content::roundedPanel());
  for (std::size_t i = 0; i < legend.size(); ++i) {
    // Counts down from the panel's top, less the margin, to the middle of each line: the first
    // line is at 191 and the sixth at 41. Adding a key to legend makes the panel taller and moves
    // the lines with it.
    const float y = 16.0F + height - 10.0F - kLine * (static_cast<float>(i) + 0.5F);
    phraseLine(app, root, legend[i], {0.0F, 0.0F}, {471.0F, y}, {870.0F, kLine}, 19, left);
  }

  auto& hud = root.addComponent<PlaygroundHud>();
  hud.score = &score;
  hud.swipe = &swipeText;
  hud.runner = &runner;
  hud.ball = &ball;
  hud.jumper = &jumper;
  hud.slider = &slider;
}

}  // namespace

// Makes the controllers' tuning values known by class and field name, then hands over the scene's
// builder. The builder is passed, not called, so no object is created here.
void registerPlayground(App& app) {
  auto& fields = app.fields();
  fields.add("PlayerController", "moveSpeed", &PlayerController::moveSpeed, 0.0F, 10.0F);
  fields.add("PlayerController", "gravity", &PlayerController::gravity, 0.0F, 1000.0F);
  fields.add("PlayerController", "jumpForce", &PlayerController::jumpForce, 0.0F, 1000.0F);
  fields.add("PlayerController", "minSwipeDistX", &PlayerController::minSwipeDistX, 0.0F, 10000.0F);
  fields.add("PlayerController", "minSwipeDistY", &PlayerController::minSwipeDistY, 0.0F, 10000.0F);
  fields.add("Player", "MaxSpeed", &Player::MaxSpeed, 0.0F, 1000.0F);
  fields.add("Player", "JumpStrength", &Player::JumpStrength, 0.0F, 100000.0F);
  app.registerScene(kPlaygroundScene, buildPlayground);
}

}  // namespace game::playground
