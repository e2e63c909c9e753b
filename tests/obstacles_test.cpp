// Obstacle cubes on a real plain tile (the run scene's template), with a character of the test's
// own: the look-to-pattern table, the slide window and its freezes, the fall and the rise, the
// landing, the harmless modes and their layers, blast against spark, the counter's bound and the
// blast's one push.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "game/obstacles/cube_animation_script.h"
#include "game/obstacles/cube_blast_script.h"
#include "game/obstacles/cube_movement.h"
#include "game/obstacles/cubes_script.h"
#include "game/obstacles/sphere_rotation.h"
#include "game/player/jump_script.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/score_script.h"
#include "game/scenes/effect_templates.h"
#include "game/scenes/plain_tile.h"
#include "game/services/audio_manager.h"
#include "game/services/layers.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;
using game::scenes::kCubeZ;

enum class Pattern { Slide, Stand, Fall, Rise };

// Counts the character's contacts with obstacles: a harmless cube must not touch it at all.
class ObstacleContacts : public engine::ComponentOf<ObstacleContacts> {
 public:
  int count = 0;
  void onContactEnter(const engine::Collision& c) override {
    if (c.gameObject && c.gameObject->compareTag("Hurdle_cube")) ++count;
  }
};

class Obstacles : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogSink([this](std::string_view line) { logs.emplace_back(line); });
    engine::App& app = game.app();
    app.createObject("SoundBoard").addComponent<AudioManager>();
    tm = &app.createObject("TileManager").addComponent<TileManager>();
    // Ground of the test's own (not a track tile), so moving the tile never leaves the
    // character without a floor.
    GameObject& ground = app.createObject("Ground");
    ground.transform().setPosition({0.0F, -0.5F, 0.0F});
    ground.addComponent<engine::BoxCollider>().setSize({20.0F, 1.0F, 400.0F});
    player = &app.createObject("Player");
    player->setTag("Player");
    player->setLayer(game::layers::kPlayer);
    player->transform().setPosition({0.0F, 0.6F, 0.0F});
    auto& rb = player->addComponent<engine::Rigidbody>();
    rb.setMass(5.0F);
    rb.setConstraints(engine::kFreezePositionZ | engine::kFreezeRotation);
    auto& capsule = player->addComponent<engine::CapsuleCollider>();
    capsule.setRadius(0.5F);
    capsule.setHeight(1.2F);
    js = &player->addComponent<JumpScript>();
    contacts = &player->addComponent<ObstacleContacts>();
    tile = app.instantiate(game::scenes::buildPlainTile(app));
    game::coinOf(*tile)->setActive(false);  // no coin in the way
    game.frames(1);
  }

  void TearDown() override { engine::setLogSink({}); }

  GameObject& cube(int i) const { return *game::cubeOf(*tile, i); }
  CubeMovement& movement(int i) const { return *cube(i).getComponent<CubeMovement>(); }
  engine::Rigidbody& body(int i) const { return *cube(i).getComponent<engine::Rigidbody>(); }
  // Only cube i stays on the tile, showing this look at local x.
  void only(int i, bool bodyOn, bool drop, bool rise, float x = 0.0F) {
    for (int k = 0; k < game::kCubeCount; ++k) cube(k).setActive(k == i);
    GameObject& c = cube(i);
    c.getComponent<engine::MeshRenderer>()->setEnabled(bodyOn);
    game::dropPartOf(c)->setActive(drop);
    game::risePartOf(c)->setActive(rise);
    const bool hanging = !bodyOn && drop && !rise;
    c.transform().setLocalPosition({x, hanging ? game::kCubeHangingY : game::kCubeRestingY, kCubeZ[i]});
    c.getComponent<engine::Rigidbody>()->setIsKinematic(true);  // as the placement leaves it
  }
  // Moves the tile so cube i stands at world z.
  void cubeAtZ(int i, float z) { tile->transform().setPosition({0.0F, 0.0F, z - kCubeZ[i]}); }
  std::size_t count(const std::string& needle) { return game.lines(needle).size(); }
  // Brings cube i toward the character at track speed until the run ends or `frames` pass.
  void approach(int frames = 40) {
    Platform_Movement::pSpeed = 30.0F;
    for (int f = 0; f < frames && !js->isGameOver; ++f) game.frames(1);
  }

  bool logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }

  test::GameApp game;
  std::vector<std::string> logs;
  TileManager* tm = nullptr;
  GameObject* player = nullptr;
  JumpScript* js = nullptr;
  ObstacleContacts* contacts = nullptr;
  GameObject* tile = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Motion

struct LookCase {
  const char* name;
  bool body, drop, rise, staticCubes;
  Pattern expected;
};

class LookToPattern : public Obstacles, public ::testing::WithParamInterface<LookCase> {};

TEST_P(LookToPattern, TheLookAloneChoosesTheMotion) {
  const LookCase& c = GetParam();
  tm->staticCubeBool = c.staticCubes;
  only(0, c.body, c.drop, c.rise);
  cubeAtZ(0, 100.0F);  // armed, target drawn
  game.frames(1);
  cubeAtZ(0, 38.0F);
  const glm::vec3 before = cube(0).transform().position();
  game.frames(50);
  const glm::vec3 after = cube(0).transform().position();
  const auto* rise = game::risePartOf(cube(0))->getComponent<engine::Animator>();
  switch (c.expected) {
    case Pattern::Slide:
      EXPECT_EQ(std::abs(after.x), 2.0F) << "a centre cube slides into a side lane";
      EXPECT_EQ(count("CubeSlide"), 1u);
      break;
    case Pattern::Stand:
      EXPECT_EQ(after, before);
      EXPECT_TRUE(body(0).isKinematic());
      EXPECT_EQ(count("CubeSlide") + count("alien_from_down"), 0u);
      break;
    case Pattern::Fall:
      EXPECT_FALSE(body(0).isKinematic());
      EXPECT_TRUE(body(0).useGravity());
      EXPECT_LT(after.y, before.y - 1.0F) << "handed to gravity";
      EXPECT_NEAR(after.x, before.x, 1e-3F);
      break;
    case Pattern::Rise:
      EXPECT_EQ(count("alien_from_down"), 1u) << "once per pass, though the rise step runs every frame";
      EXPECT_TRUE(rise->isInState("ShootUp"));
      EXPECT_TRUE(body(0).isKinematic());
      EXPECT_EQ(after, before) << "the rise is the rise part's animation, not the cube's";
      break;
  }
}

void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Table, LookToPattern,
                         ::testing::Values(LookCase{"PlainMoving", true, false, false, false, Pattern::Slide},
                                           LookCase{"PlainStatic", true, false, false, true, Pattern::Stand},
                                           LookCase{"Falling", false, true, false, false, Pattern::Fall},
                                           LookCase{"FallingInStaticStage", false, true, false, true, Pattern::Fall},
                                           LookCase{"Rising", false, false, true, false, Pattern::Rise},
                                           LookCase{"RisingInStaticStage", false, false, true, true, Pattern::Rise},
                                           LookCase{"BodyAndDrop", true, true, false, false, Pattern::Stand},
                                           LookCase{"BodyAndRise", true, false, true, false, Pattern::Stand},
                                           LookCase{"DropAndRise", false, true, true, false, Pattern::Stand},
                                           LookCase{"Nothing", false, false, false, false, Pattern::Stand}),
                         [](const auto& tc) { return std::string(tc.param.name); });

struct SlideCase {
  const char* name;
  float x;       // local x of the cube
  float armZ;    // where it is first seen (beyond 80 picks the target)
  float enterZ;  // then where it stands
  bool slides;
  float endX;  // x after the slide (NAN: either side lane)
};

class SlideWindow : public Obstacles, public ::testing::WithParamInterface<SlideCase> {};

TEST_P(SlideWindow, StartsBetween40And35AndEndsExactlyOnTarget) {
  const SlideCase& c = GetParam();
  only(0, true, false, false, c.x);
  cubeAtZ(0, c.armZ);
  game.frames(1);
  cubeAtZ(0, c.enterZ);
  // 1 / speed = 0.625 s: 37 frames of 1/60 s are not enough, the 38th ends it.
  game.frames(37);
  if (!c.slides) {
    EXPECT_EQ(cube(0).transform().position().x, c.x);
    EXPECT_FALSE(movement(0).moving());
    return;
  }
  EXPECT_TRUE(movement(0).moving());
  game.frames(1);
  EXPECT_FALSE(movement(0).moving());
  const float x = cube(0).transform().position().x;
  if (std::isnan(c.endX)) {
    EXPECT_EQ(std::abs(x), 2.0F);
  } else {
    EXPECT_EQ(x, c.endX);
  }
  game.frames(30);
  EXPECT_EQ(cube(0).transform().position().x, x) << "once per pass";
}

void PrintTo(const SlideCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Table, SlideWindow,
                         ::testing::Values(SlideCase{"CentreGoesToASide", 0.0F, 100.0F, 40.0F, true, NAN},
                                           SlideCase{"LeftGoesToCentre", -2.0F, 100.0F, 36.0F, true, 0.0F},
                                           SlideCase{"RightGoesToCentre", 2.0F, 100.0F, 35.0F, true, 0.0F},
                                           SlideCase{"NearerThan35Stands", 0.0F, 100.0F, 34.9F, false, 0.0F},
                                           SlideCase{"FartherThan40Waits", 0.0F, 100.0F, 40.1F, false, 0.0F},
                                           // Enabled nearer than 80: armed, its slide drawn from where it
                                           // stands when it starts.
                                           SlideCase{"NeverSeenFarSlidesToZero", -2.0F, 60.0F, 38.0F, true, 0.0F}),
                         [](const auto& tc) { return std::string(tc.param.name); });

enum class Missed { StaticStage, Blink, EnabledNear };

struct MissedCase {
  const char* name;
  Missed how;  // why the cube did not draw its slide beyond 80 in this pass
};

class SlideFromWhereItStands : public Obstacles, public ::testing::WithParamInterface<MissedCase> {};

// An earlier use of the tile left a slide from the left lane to the centre behind; the tile comes
// back with the cube in the right lane and passes 80 without drawing a slide. Once it may slide,
// it slides from where it stands, never faster than its slide speed.
TEST_P(SlideFromWhereItStands, NeverFasterThanItsSlide) {
  only(0, true, false, false, -2.0F);
  cubeAtZ(0, 100.0F);
  game.frames(1);
  cubeAtZ(0, 38.0F);
  game.frames(40);
  ASSERT_EQ(cube(0).transform().position().x, 0.0F);

  tile->setActive(false);
  tile->setActive(true);
  only(0, true, false, false, 2.0F);
  const Missed how = GetParam().how;
  if (how == Missed::StaticStage) tm->staticCubeBool = true;
  if (how == Missed::Blink) js->BlinkBool = true;
  cubeAtZ(0, how == Missed::EnabledNear ? 60.0F : 100.0F);
  game.frames(1);
  cubeAtZ(0, 60.0F);
  game.frames(1);
  tm->staticCubeBool = false;
  js->BlinkBool = false;
  cubeAtZ(0, 39.0F);
  const float perFrame = movement(0).speed * 2.0F / 60.0F;  // two units in 1 / speed seconds
  float x = cube(0).transform().position().x;
  float fastest = 0.0F;
  for (int f = 0; f < 50; ++f) {
    game.frames(1);
    const float now = cube(0).transform().position().x;
    fastest = std::max(fastest, std::abs(now - x));
    x = now;
  }
  EXPECT_LE(fastest, perFrame * 1.01F);
  EXPECT_EQ(x, 0.0F) << "from the right lane to the centre";
  EXPECT_EQ(count("CubeSlide"), 2u);
}

INSTANTIATE_TEST_SUITE_P(Table, SlideFromWhereItStands,
                         ::testing::Values(MissedCase{"StaticStage", Missed::StaticStage},
                                           MissedCase{"Blinking", Missed::Blink},
                                           MissedCase{"EnabledNearerThan80", Missed::EnabledNear}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Obstacles, ACentreCubeGoesLeftOrRightAtRandom) {
  std::vector<float> ends;
  for (int pass = 0; pass < 12; ++pass) {
    tile->setActive(false);  // as the pool does: re-enabling re-arms
    tile->setActive(true);
    only(0, true, false, false);
    cubeAtZ(0, 100.0F);
    game.frames(1);
    cubeAtZ(0, 38.0F);
    game.frames(40);
    ends.push_back(cube(0).transform().position().x);
  }
  EXPECT_NE(std::find(ends.begin(), ends.end(), 2.0F), ends.end());
  EXPECT_NE(std::find(ends.begin(), ends.end(), -2.0F), ends.end());
  EXPECT_EQ(count("CubeSlide"), 12u);
}

TEST_F(Obstacles, TheBlinkHoldsBackASlideAndFreezesOneUnderWay) {
  only(0, true, false, false, -2.0F);
  cubeAtZ(0, 100.0F);
  game.frames(1);
  // Within 40 while blinking, still blinking when nearer than 35: it never slides.
  js->BlinkBool = true;
  cubeAtZ(0, 38.0F);
  game.frames(5);
  cubeAtZ(0, 34.0F);
  js->BlinkBool = false;
  game.frames(40);
  EXPECT_EQ(cube(0).transform().position().x, -2.0F);
  EXPECT_EQ(count("CubeSlide"), 0u);

  // A slide under way stops where it is and goes on from there.
  tile->setActive(false);
  tile->setActive(true);
  only(1, true, false, false, -2.0F);
  cubeAtZ(1, 100.0F);
  game.frames(1);
  cubeAtZ(1, 38.0F);
  game.frames(10);
  js->BlinkBool = true;
  const float frozenAt = cube(1).transform().position().x;
  EXPECT_GT(frozenAt, -2.0F);
  game.frames(30);
  EXPECT_EQ(cube(1).transform().position().x, frozenAt);
  js->BlinkBool = false;
  game.frames(40);
  EXPECT_EQ(cube(1).transform().position().x, 0.0F);
}

TEST_F(Obstacles, APowerModeFreezesEveryCubesOwnMotion) {
  for (bool wing : {false, true}) {
    SCOPED_TRACE(wing ? "wing" : "boost");
    tile->setActive(false);
    tile->setActive(true);
    // A falling cube that enters the start distance during the power stays parked.
    only(2, false, true, false);
    cubeAtZ(2, 100.0F);
    game.frames(1);
    (wing ? js->wingPowerBool : js->doubleTapBool) = true;
    cubeAtZ(2, 30.0F);
    game.frames(20);
    EXPECT_TRUE(body(2).isKinematic()) << "still parked";
    EXPECT_EQ(cube(2).transform().position().y, 8.0F);
    js->wingPowerBool = js->doubleTapBool = false;
    game.frames(1);
    EXPECT_FALSE(body(2).isKinematic()) << "released once the power is over";
    // Released, it keeps falling under physics though a power starts again.
    game.frames(10);
    const float y = cube(2).transform().position().y;
    (wing ? js->wingPowerBool : js->doubleTapBool) = true;
    game.frames(10);
    EXPECT_LT(cube(2).transform().position().y, y);
    js->wingPowerBool = js->doubleTapBool = false;
  }
}

TEST_F(Obstacles, ALandingTurnsTheFigurePuffsDustAndResetsItsAnimation) {
  only(1, false, true, false, 2.0F);
  GameObject& figure = *game::figureOf(cube(1));
  auto* dust = game::dustOf(cube(1))->getComponent<engine::ParticleSystem>();
  auto* anim = figure.getComponent<engine::Animator>();
  EXPECT_FALSE(dust->isPlaying()) << "stopped when the tile was made";
  cubeAtZ(1, 100.0F);
  game.frames(1);
  cubeAtZ(1, 38.0F);
  int landedAt = -1;
  for (int f = 0; f < 120 && landedAt < 0; ++f) {
    game.frames(1);
    if (count("alien_from_Up") > 0) landedAt = f;
  }
  ASSERT_GE(landedAt, 0) << "the falling cube reached its tile";
  EXPECT_TRUE(dust->isPlaying());
  game.frames(1);
  EXPECT_TRUE(anim->isInState("Land"));
  // A side cube's figure faces 45 degrees toward the centre and the runner.
  const glm::vec3 f = figure.transform().forward();
  EXPECT_NEAR(f.x, -std::sqrt(0.5F), 1e-4F);
  EXPECT_NEAR(f.z, -std::sqrt(0.5F), 1e-4F);
  EXPECT_NEAR(f.y, 0.0F, 1e-4F);
  game.frames(61);  // the reset routine: 1 s, then "ResetFallDown", then both triggers cleared
  EXPECT_TRUE(anim->isInState("Hang"));
  game.frames(3);
  EXPECT_FALSE(anim->isTriggerSet("FallDown_Idle"));
  EXPECT_FALSE(anim->isTriggerSet("ResetFallDown"));
}

struct FacingCase {
  float localX;
  glm::vec3 forward;
};

TEST_F(Obstacles, RotateEnemyFacesTheRunnerFromEachLane) {
  const float d = std::sqrt(0.5F);
  for (const FacingCase& c :
       {FacingCase{0.0F, {0.0F, 0.0F, -1.0F}}, FacingCase{-2.0F, {d, 0.0F, -d}}, FacingCase{2.0F, {-d, 0.0F, -d}}}) {
    only(3, false, true, false, c.localX);
    movement(3).RotateEnemy();
    const glm::vec3 f = game::dropPartOf(cube(3))->transform().forward();
    EXPECT_NEAR(glm::distance(f, c.forward), 0.0F, 1e-4F) << "local x " << c.localX;
  }
}

TEST_F(Obstacles, TheSpinnerTurnsBackwardsAboutTheWorldXAxis) {
  GameObject& decor = game.app().createObject("Decor");
  decor.transform().setPosition({3.0F, 4.0F, 5.0F});
  decor.addComponent<SphereRotation>().turnSpeed = 30.0F;
  game.frames(60);  // one second: 30 degrees
  const glm::vec3 up = decor.transform().up();
  EXPECT_NEAR(up.y, std::cos(glm::radians(30.0F)), 1e-3F);
  EXPECT_NEAR(up.z, -std::sin(glm::radians(30.0F)), 1e-3F);
  EXPECT_EQ(decor.transform().position(), glm::vec3(3.0F, 4.0F, 5.0F));
}

// ---------------------------------------------------------------------------------------------
// Contact

struct ModeCase {
  const char* name;
  bool JumpScript::*flag;  // null: no mode
};

class HarmlessModes : public Obstacles, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(HarmlessModes, ModesPutCubesOnTheHarmlessLayerAndTheRunnerPassesThrough) {
  const ModeCase& c = GetParam();
  only(0, true, false, false);
  tm->staticCubeBool = true;
  cubeAtZ(0, 4.0F);
  if (c.flag) js->*(c.flag) = true;
  game.frames(1);
  EXPECT_EQ(cube(0).layer(), c.flag ? game::layers::kHarmlessCube : game::layers::kCube);
  approach(20);
  if (!c.flag) {
    EXPECT_TRUE(js->isGameOver);
    return;
  }
  EXPECT_FALSE(js->isGameOver);
  EXPECT_LT(cube(0).transform().position().z, -1.5F);
  EXPECT_EQ(contacts->count, 0) << "passed through without touching";
  EXPECT_NEAR(player->transform().position().x, 0.0F, 1e-3F);
  // Back on the obstacle layer from the first frame after the mode.
  js->*(c.flag) = false;
  game.frames(1);
  EXPECT_EQ(cube(0).layer(), game::layers::kCube);
}

void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.name; }
INSTANTIATE_TEST_SUITE_P(Table, HarmlessModes,
                         ::testing::Values(ModeCase{"None", nullptr}, ModeCase{"Blink", &JumpScript::BlinkBool},
                                           ModeCase{"Wing", &JumpScript::wingPowerBool},
                                           ModeCase{"Boost", &JumpScript::doubleTapBool}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Obstacles, APlainCubeBlastsAndStopsTheRunner) {
  only(0, true, false, false);
  tm->staticCubeBool = true;
  cubeAtZ(0, 4.0F);
  ScoreScript::updateScoreInt = 1;
  approach();
  ASSERT_TRUE(js->isGameOver);
  EXPECT_TRUE(js->CubeBlastBool);
  EXPECT_EQ(ScoreScript::updateScoreInt, 0) << "this game over is to be booked";
  EXPECT_TRUE(js->rb->isKinematic());
  EXPECT_FALSE(js->rb->useGravity());
  EXPECT_FALSE(cube(0).activeSelf()) << "the blast object takes the cube's place";
  EXPECT_EQ(count("OncollisionGameOver"), 1u);
  EXPECT_EQ(count("\"ev\":\"gameover\",\"cause\":\"cube\",\"effect\":\"blast\""), 1u);
  GameObject* blast = game.app().findWithTag("BlastCube");
  ASSERT_NE(blast, nullptr);
  EXPECT_EQ(blast->transform().position(), cube(0).transform().position());
  // The runner stands inside its trigger volume: the pieces fly at the next frame, once.
  game.frames(2);
  auto* script = blast->getComponent<cubeBlastScript>();
  EXPECT_TRUE(script->touched());
  EXPECT_TRUE(script->pushed());
  int flying = 0;
  for (const auto& piece : script->MyObjects) {
    auto* rb = piece->getComponent<engine::Rigidbody>();
    EXPECT_TRUE(rb->useGravity());
    if (rb->velocity().z > 0.5F) ++flying;
  }
  EXPECT_EQ(flying, 8) << "pushed away from the point behind the runner";
}

TEST_F(Obstacles, AFigureCubeShowsASparkAndStaysHarmful) {
  only(0, false, false, true);
  cubeAtZ(0, 4.0F);
  approach();
  ASSERT_TRUE(js->isGameOver);
  EXPECT_FALSE(js->CubeBlastBool);
  EXPECT_TRUE(cube(0).activeSelf());
  EXPECT_EQ(game.app().findWithTag("BlastCube"), nullptr);
  EXPECT_NE(game.app().find("CubeSpark"), nullptr);
  EXPECT_TRUE(logged("NAME    Cube"));
  EXPECT_EQ(count("\"effect\":\"spark\""), 1u);
  // Revived and blinking: harmless; once the blink is over the same cube ends the run again.
  js->isGameOver = false;
  js->rb->setIsKinematic(false);
  js->rb->setUseGravity(true);
  js->BlinkBool = true;
  game.frames(2);
  EXPECT_FALSE(js->isGameOver);
  js->BlinkBool = false;
  cubeAtZ(0, 4.0F);
  approach();
  EXPECT_TRUE(js->isGameOver);
  EXPECT_EQ(count("\"effect\":\"spark\""), 2u);
}

TEST_F(Obstacles, ABlastedCubeIgnoresContactsUntilItIsLaidAgain) {
  only(0, true, false, false);
  tm->staticCubeBool = true;
  cubeAtZ(0, 4.0F);
  approach();
  ASSERT_TRUE(js->isGameOver);
  auto* hit = cube(0).getComponent<CubesScript>();
  EXPECT_TRUE(hit->blastBool);
  // Its contacts are ignored while blasted...
  js->isGameOver = false;
  js->rb->setIsKinematic(false);
  js->rb->setUseGravity(true);
  engine::Collision touch;
  touch.gameObject = player;
  hit->onContactEnter(touch);
  EXPECT_FALSE(js->isGameOver);
  // ...and a cube laid anew from the pool is a whole obstacle again.
  tile->setActive(false);
  tile->setActive(true);
  only(0, true, false, false);
  EXPECT_FALSE(hit->blastBool);
  cubeAtZ(0, 4.0F);
  approach();
  EXPECT_TRUE(js->isGameOver);
  EXPECT_EQ(count("\"effect\":\"blast\""), 2u);
}

TEST_F(Obstacles, ARunThatIsOverTakesNoSecondHit) {
  only(0, true, false, false);
  tm->staticCubeBool = true;
  cubeAtZ(0, 4.0F);
  PopUPScript::showSaveMeBool = false;
  approach();
  ASSERT_TRUE(js->isGameOver);
  ScoreScript::updateScoreInt = 1;  // booked meanwhile
  engine::Collision touch;
  touch.gameObject = player;
  cube(1).getComponent<CubesScript>()->onContactEnter(touch);  // another cube lands on the runner
  EXPECT_EQ(ScoreScript::updateScoreInt, 1) << "booking the same run twice would add its coins twice";
  EXPECT_EQ(OrvikMemoryHandler::GetGameOverCounter(), 1);
  EXPECT_EQ(count("\"ev\":\"gameover\""), 1u);
  EXPECT_TRUE(logged("============ cube     1"));
}

TEST_F(Obstacles, OnlyThePlayerCanEndTheRun) {
  GameObject& other = game.app().createObject("Crate");
  engine::Collision touch;
  touch.gameObject = &other;
  only(0, true, false, false);
  cube(0).getComponent<CubesScript>()->onContactEnter(touch);
  EXPECT_FALSE(js->isGameOver);
}

struct CounterCase {
  int before;
  bool offerPending;
  int after;
};

TEST_F(Obstacles, TheGameOverCounterGrowsOnlyWithoutAPendingOfferAndStopsAtThree) {
  for (const CounterCase& c :
       {CounterCase{0, true, 0}, CounterCase{0, false, 1}, CounterCase{2, false, 3}, CounterCase{3, false, 3}}) {
    SCOPED_TRACE("counter " + std::to_string(c.before) + (c.offerPending ? ", offer pending" : ""));
    OrvikMemoryHandler::SetGameOverCounter(c.before);
    PopUPScript::showSaveMeBool = c.offerPending;
    js->isGameOver = false;
    js->rb->setIsKinematic(false);
    js->rb->setUseGravity(true);
    auto* hit = cube(0).getComponent<CubesScript>();
    hit->blastBool = false;
    only(0, false, false, true);  // a figure: the cube stays, so it can be hit again
    engine::Collision touch;
    touch.gameObject = player;
    hit->onContactEnter(touch);
    EXPECT_TRUE(js->isGameOver);
    EXPECT_EQ(OrvikMemoryHandler::GetGameOverCounter(), c.after);
  }
}

TEST_F(Obstacles, BlastPiecesWithoutABodyStayAndThePushComesOnce) {
  GameObject& blast = *game.app().instantiate(game::scenes::blastTemplate(game.app()));
  blast.transform().setPosition({3.0F, 0.28F, -1.0F});  // beside the runner, within the push's radius
  GameObject& loose = game.app().createObject("Loose");
  loose.setParent(&blast, false);
  loose.transform().setLocalPosition({0.0F, 2.0F, 0.0F});
  auto* script = blast.getComponent<cubeBlastScript>();
  script->MyObjects.emplace_back(&loose);
  blast.setActive(true);
  // Not touched: the pieces hang.
  game.frames(5);
  EXPECT_FALSE(script->touched());
  for (const auto& p : script->MyObjects) {
    if (auto* rb = p->getComponent<engine::Rigidbody>()) {
      EXPECT_EQ(rb->velocity(), glm::vec3(0.0F));
    }
  }
  engine::CapsuleCollider& c = *player->getComponent<engine::CapsuleCollider>();
  script->onTriggerEnter(c);
  game.frames(3);  // a force acts in the step after the frame that gives it
  EXPECT_TRUE(script->pushed());
  EXPECT_EQ(loose.transform().localPosition(), glm::vec3(0.0F, 2.0F, 0.0F));
  auto* first = script->MyObjects.front()->getComponent<engine::Rigidbody>();
  const glm::vec3 v = first->velocity();
  EXPECT_GT(v.x, 1.0F) << "pushed away from the centre, sideways here";
  script->onTriggerEnter(c);
  game.frames(3);
  EXPECT_LT(first->velocity().x, v.x + 0.5F) << "no second push";
}

}  // namespace
