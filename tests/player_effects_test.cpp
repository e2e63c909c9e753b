// The runner's effects: the trails that flare with a power and shrink back, the speed lines
// and the track speed they hold, one-shot effects that remove themselves, and the camera shake
// at the run's first game over.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/render/particle_system.h"
#include "engine/ui/rect_transform.h"
#include "game/menus/character_selection.h"
#include "game/player/game_over_shake.h"
#include "game/player/jump_script.h"
#include "game/player/one_shot_effects.h"
#include "game/player/power_ups.h"
#include "game/player/presentation.h"
#include "game/player/trails.h"
#include "game/scenes/effect_templates.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;

// ---------------------------------------------------------------------------------------------
// Trails, in the run scene

class Trails : public ::testing::Test {
 protected:
  // The override and the character index are set before the scene loads, and the frames after it
  // let the scene settle. The index is static and outlives a test, so each test that needs a
  // character passes its own.
  void start(int character) {
    std::string error;
    ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error));
    CharacterSelection::i = character;
    game.load("Game2");
    game.frames(10);
    js = JumpScript::Instance();
    ASSERT_TRUE(js);
  }
  // Gives null both when no active object has the name and when the object has no particle system,
  // so callers assert on the result before use.
  engine::ParticleSystem* particlesOf(const char* name) {
    GameObject* o = game.app().find(name);
    return o ? o->getComponent<engine::ParticleSystem>() : nullptr;
  }
  // Tops the meter up past full as a last blue coin does, presses the boost button once it
  // shows, and returns once the boost runs.
  void boost() {
    TileManager* tm = TileManager::Instance();
    ASSERT_TRUE(tm && tm->PowerUPMask);
    {
      auto* maskRect = tm->PowerUPMask->getComponent<engine::RectTransform>();
      // Changes the height alone and keeps the width, one unit past the full mark.
      maskRect->setSizeDelta({maskRect->sizeDelta().x, TileManager::kPowerMaskFullHeight + 1.0F});
    }
    js->PowerUpBool = true;
    game.frames(2);
    // The game itself has to raise this flag in the two frames above; pressing the button before
    // that would not test the path a player takes.
    ASSERT_TRUE(js->ispowerUpBool);
    js->boostButton();
    // Stops in the very frame the flag comes up. The flare test relies on this: it reads the
    // lifetime right after and expects exactly one step taken off.
    for (int n = 0; n < 10 && !js->doubleTapBool; ++n) game.frames(1);
    ASSERT_TRUE(js->doubleTapBool);
  }
  test::GameApp game;
  // Not owned, and null until start() has run. A scene loaded again needs a new lookup.
  JumpScript* js = nullptr;
};

struct TrailCase {
  int character;
  const char* shown;             // the trail on show
  std::vector<const char*> off;  // the trails that must stay off
  float base, flare;
  int shrinkFrames;  // frames of the power until the lifetime is back at the base
};

// Joins the run scene helpers with a parameter, so each character runs in a scene of its own.
class TrailFlare : public Trails, public ::testing::WithParamInterface<TrailCase> {};

TEST_P(TrailFlare, APowerFlaresTheShownTrailWhichShrinksBackOverItsFrames) {
  const TrailCase c = GetParam();
  start(c.character);
  engine::ParticleSystem* ps = particlesOf(c.shown);
  ASSERT_TRUE(ps);
  EXPECT_TRUE(ps->gameObject().activeSelf());
  EXPECT_TRUE(ps->isPlaying());
  for (const char* name : c.off) {
    GameObject* o = game.app().find(name);  // active objects only
    EXPECT_EQ(o, nullptr) << name << " is shown for character index " << c.character;
  }
  // Checked before and after 30 idle frames, so that a trail which flares or drifts without a
  // power is caught before the boost hides it.
  EXPECT_FLOAT_EQ(ps->startLifetime.constant(), c.base);
  game.frames(30);
  EXPECT_FLOAT_EQ(ps->startLifetime.constant(), c.base) << "no power, no flare";

  boost();
  // The flare is set and the first step taken off in the power's first frame.
  const float first = ps->startLifetime.constant();
  EXPECT_NEAR(first, c.flare - 0.0015F, 1e-6F);
  // Starts at 1 because the frame in which boost() returned has already taken the first step.
  int frames = 1;
  // The limit of 1000 keeps a trail that never shrinks from hanging the test; the count below then
  // fails instead.
  while (ps->startLifetime.constant() > c.base && frames < 1000) {
    game.frames(1);
    ++frames;
  }
  EXPECT_EQ(frames, c.shrinkFrames);
  const float settled = ps->startLifetime.constant();
  // The last step may go below the base by less than one step: from 0.4, 174 steps end at 0.139,
  // not 0.14. The trail is allowed to stay there.
  EXPECT_NEAR(settled, c.base, 0.0015F);
  game.frames(20);
  ASSERT_TRUE(js->doubleTapBool) << "the boost still runs";
  // Compared exactly, since the value should be left alone from here on, not set again to
  // something close.
  EXPECT_EQ(ps->startLifetime.constant(), settled) << "no second flare within one power";
  EXPECT_TRUE(ps->gameObject().activeSelf());
}

// Lets GoogleTest name the case in a failure message. It is found through the argument's type, so
// it has to stay in the namespace of TrailCase.
void PrintTo(const TrailCase& c, std::ostream* os) { *os << "character index " << c.character; }
// Index 0 shows a different trail from 1 and 4, which expect the same figures as each other. The
// generator at the end may use letters, digits and underscores only, as its result becomes part of
// the test name.
INSTANTIATE_TEST_SUITE_P(Characters, TrailFlare,
                         ::testing::Values(TrailCase{0, "FireTrail", {"Trail"}, 0.14F, 0.4F, 174},
                                           TrailCase{1, "Trail", {"FireTrail", "FireTrail2"}, 0.2F, 0.5F, 200},
                                           TrailCase{4, "Trail", {"FireTrail", "FireTrail2"}, 0.2F, 0.5F, 200}),
                         [](const auto& tc) { return "Index" + std::to_string(tc.param.character); });

// Covers what the parameterized test leaves out: the second fire trail, and a second power in the
// same run.
TEST_F(Trails, BothFireTrailsFlareAndTheNextPowerFlaresAgain) {
  start(0);
  engine::ParticleSystem* left = particlesOf("FireTrail");
  engine::ParticleSystem* right = particlesOf("FireTrail2");
  ASSERT_TRUE(left && right);
  boost();
  EXPECT_GT(right->startLifetime.constant(), 0.3F);
  // Waits for the boost to end by itself. The limit only bounds the wait; the assertion below
  // tells an ended boost from an expired wait.
  for (int n = 0; n < 600 && js->doubleTapBool; ++n) game.frames(1);
  ASSERT_FALSE(js->doubleTapBool);
  const float after = left->startLifetime.constant();
  // At most the base, not equal to it, because the last shrinking step may land just under 0.14.
  EXPECT_LE(after, 0.14F);
  game.frames(30);
  EXPECT_EQ(left->startLifetime.constant(), after) << "the trail holds its length between powers";
  // The boost's end cleared the flags: the next power flares again.
  for (int n = 0; n < 600 && js->BlinkBool; ++n) game.frames(1);
  ASSERT_FALSE(js->BlinkBool);
  boost();
  // One step off a flare of 0.4 leaves 0.3985, while a trail that missed the second power would
  // still be at or under 0.14.
  EXPECT_GT(left->startLifetime.constant(), 0.39F);
  EXPECT_GT(right->startLifetime.constant(), 0.39F);
}

// Reads the lifetime from the trace instead of from the particle system, so it also covers what
// the run writes out.
TEST_F(Trails, TheTraceTellsTheClipAndTheShownTrailsLifetime) {
  start(2);
  boost();
  game.frames(1);
  const std::vector<std::string> lines = game.lines("\"run\":");
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.front().find("\"anim\":\"Player_003\""), std::string::npos) << lines.front();
  // The closing brace pins the value to exactly 0.2 at the end of the line; without it 0.25 would
  // match too.
  EXPECT_NE(lines.front().find("\"trail\":0.2}"), std::string::npos) << lines.front();
  // Two steps off the flare of 0.5 give 0.497. Matching just the first digits leaves the rest of
  // the printed number free.
  EXPECT_NE(lines.back().find("\"trail\":0.49"), std::string::npos) << lines.back();
}

// ---------------------------------------------------------------------------------------------
// Speed lines

struct SpeedLineCase {
  // Becomes part of the test's name, so it may hold no spaces or punctuation.
  const char* name;
  bool boost, wing, over;
  float stretch;
  float pSpeed;  // after the frame; a boost leaves the speed it found
  bool playing;
};

// Takes start() from Trails, because the speed lines are looked up in the loaded run scene.
class SpeedLines : public Trails, public ::testing::WithParamInterface<SpeedLineCase> {};

TEST_P(SpeedLines, StretchAndTrackSpeedFollowThePowerAndStopWhenTheRunIsOver) {
  const SpeedLineCase c = GetParam();
  start(0);
  auto* lines = game.app().find("SpeedLines")->getComponent<StopFrontSpeedParticle>();
  lines->setEnabled(false);  // set the flags without the game's own reactions in between
  js->doubleTapBool = c.boost;
  js->wingPowerBool = c.wing;
  js->isGameOver = c.over;
  // A marker that differs from both speeds the script sets, 30 and 200. A case that expects 77
  // therefore shows that the speed was not written at all.
  Platform_Movement::pSpeed = 77.0F;
  // Called directly instead of running a frame, so no other component can react to the flags or
  // change the speed before the checks.
  lines->onFrame();
  const auto* renderer = lines->gameObject().getComponent<engine::ParticleSystemRenderer>();
  const auto* ps = lines->gameObject().getComponent<engine::ParticleSystem>();
  EXPECT_FLOAT_EQ(renderer->velocityScale, c.stretch);
  EXPECT_FLOAT_EQ(Platform_Movement::pSpeed, c.pSpeed);
  EXPECT_EQ(ps->isPlaying(), c.playing);
}

// Game over changes just whether the lines play: the stretch and speed of the last two cases equal
// those of Running and Wing.
INSTANTIATE_TEST_SUITE_P(States, SpeedLines,
                         ::testing::Values(SpeedLineCase{"Running", false, false, false, 0.2F, 30.0F, true},
                                           SpeedLineCase{"Boost", true, false, false, 1.0F, 77.0F, true},
                                           SpeedLineCase{"Wing", false, true, false, 1.0F, 200.0F, true},
                                           SpeedLineCase{"OverStillHoldsSpeed", false, false, true, 0.2F, 30.0F, false},
                                           SpeedLineCase{"OverInFlight", false, true, true, 1.0F, 200.0F, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---------------------------------------------------------------------------------------------
// One-shot effects

class OneShot : public ::testing::Test {
 protected:
  // Turned off for each test and back on afterwards, as the setting is not part of the app and
  // would carry over to later tests.
  void SetUp() override { engine::setLogToStderr(false); }
  void TearDown() override { engine::setLogToStderr(true); }
  engine::App app;
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.runFrame(1.0 / 60.0);
  }
  // A burst of 0.2 s whose particles live 0.3 s. Made on a switched-off object, as templates
  // are, so that the values hold before the system first wakes.
  static engine::ParticleSystem& burst(GameObject& o, bool playOnAwake) {
    // The object's own state is put back at the end, so a caller's active object wakes with the
    // values already set and an inactive one stays inactive.
    const bool active = o.activeSelf();
    o.setActive(false);
    auto& ps = engine::addParticleSystem(o);
    ps.loop = false;
    ps.playOnAwake = playOnAwake;
    ps.duration = 0.2F;
    // With no steady rate and no loop, the particles come from the burst alone and the system has
    // a definite end.
    ps.rateOverTime = 0.0F;
    ps.bursts = {{0.0F, 6}};
    ps.startLifetime = 0.3F;
    o.setActive(active);
    return ps;
  }
};

// Plays `ps` to its end; true when `kept` is still there in the frame its particles ended.
bool playToTheEnd(engine::App& app, const engine::ParticleSystem& ps, const engine::Ref<GameObject>& kept) {
  // Frames run until the system stops. One still playing after 200 frames makes the result false
  // as well, so a stuck effect fails instead of hanging.
  for (int n = 0; n < 200 && ps.isPlaying(); ++n) {
    if (!kept) return false;  // removed while its particles were still playing
    app.runFrame(1.0 / 60.0);
  }
  return !ps.isPlaying() && kept;
}

TEST_F(OneShot, ParticleScriptRemovesItsObjectInTheFirstFrameItsParticlesAreDone) {
  GameObject& parent = app.createObject("Holder");
  GameObject& fx = app.createObject("Fx");
  fx.setParent(&parent, false);
  const auto& ps = burst(fx, true);
  fx.addComponent<ParticleScript>();
  // These references turn false once their object is destroyed, which a plain pointer could not
  // show.
  const engine::Ref<GameObject> fxRef(&fx), parentRef(&parent);
  frames(1);
  ASSERT_TRUE(ps.isPlaying());
  ASSERT_TRUE(playToTheEnd(app, ps, fxRef));
  // The helper stops in the frame the particles ended, with the object still there; this one frame
  // more is when the script has to act.
  frames(1);
  EXPECT_FALSE(fxRef) << "removed in the next frame";
  EXPECT_TRUE(parentRef) << "its parent stays";
}

TEST_F(OneShot, ParticleScript1RemovesItsParentWithEveryPart) {
  GameObject& parent = app.createObject("Effect");
  GameObject& sparks = app.createObject("Sparks");
  GameObject& flash = app.createObject("Flash");
  sparks.setParent(&parent, false);
  flash.setParent(&parent, false);
  const auto& ps = burst(sparks, true);
  sparks.addComponent<ParticleScript1>();
  // At 2 s the flash far outlives the sparks' 0.3 s, so its own end cannot explain why it is gone
  // below.
  burst(flash, true).startLifetime = 2.0F;  // still glowing: the parent goes all the same
  const engine::Ref<GameObject> parentRef(&parent), flashRef(&flash);
  frames(1);
  ASSERT_TRUE(playToTheEnd(app, ps, parentRef));
  frames(1);
  EXPECT_FALSE(parentRef);
  EXPECT_FALSE(flashRef);
}

// An effect that never starts gives no end to wait for, so both scripts must treat it as done at
// once. The flags choose the script and whether there is a particle system at all.
struct NeverPlayedCase {
  const char* name;
  bool parentScript;
  bool hasParticles;
};
class OneShotNeverPlayed : public OneShot, public ::testing::WithParamInterface<NeverPlayedCase> {};

TEST_P(OneShotNeverPlayed, IsRemovedInItsFirstFrame) {
  const NeverPlayedCase c = GetParam();
  GameObject& parent = app.createObject("Effect");
  GameObject& fx = app.createObject("Fx");
  fx.setParent(&parent, false);
  // With playOnAwake off the system exists but nothing starts it.
  if (c.hasParticles) burst(fx, false);
  if (c.parentScript) {
    fx.addComponent<ParticleScript1>();
  } else {
    fx.addComponent<ParticleScript>();
  }
  // The two scripts remove different objects, so the one to watch depends on the case.
  const engine::Ref<GameObject> gone(c.parentScript ? &parent : &fx);
  frames(1);
  EXPECT_FALSE(gone);
}

INSTANTIATE_TEST_SUITE_P(Cases, OneShotNeverPlayed,
                         ::testing::Values(NeverPlayedCase{"OwnObject", false, true},
                                           NeverPlayedCase{"Parent", true, true},
                                           NeverPlayedCase{"NoParticleSystem", false, false}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// Checks the real template from the run scene, where the tests above build their own effects.
TEST(OneShotTemplates, ACubeSparkCopyRemovesItselfAndTheTemplateStays) {
  test::GameApp game;
  game.load("Game2");
  game.frames(2);
  GameObject& tmpl = game::scenes::sparkTemplate(game.app());
  GameObject* copy = game.app().instantiate(tmpl);
  // Templates are kept switched off, so the copy has to be switched on before it plays.
  copy->setActive(true);
  const engine::Ref<GameObject> ref(copy);
  game.frames(30);
  EXPECT_TRUE(ref) << "the sparks still fly";
  game.frames(20);  // the longest spark lives 0.6 s
  EXPECT_FALSE(ref);
  // The lookup must still give the same object, which shows that the copy removed itself and not
  // what it was copied from.
  EXPECT_EQ(game.app().findAsset("CubeSpark"), &tmpl);
}

// ---------------------------------------------------------------------------------------------
// Camera shake

class Shake : public OneShot {
 protected:
  GameObject& camera() {
    GameObject& cam = app.createObject("Camera");
    cam.transform().setPosition({0.0F, 4.0F, -7.0F});
    cam.addComponent<engine::Camera>();
    cam.addComponent<engine::CameraShake>();
    return cam;
  }
  // The view's offsets over the shake's frames.
  static std::vector<glm::vec3> record(engine::App& a, engine::CameraShake& s, int n) {
    std::vector<glm::vec3> out;
    for (int i = 0; i < n; ++i) {
      a.runFrame(1.0 / 60.0);
      out.push_back(s.offset() + s.tilt());
    }
    return out;
  }
};

TEST_F(Shake, MovesTheViewNotTheTransformDiesOutAndLeavesTheAppsRandomAlone) {
  // Opened before the shake so that its event can be searched for in the captured text.
  app.trace().openInMemory();
  app.random().reseed(9);
  GameObject& cam = camera();
  auto* camComp = cam.getComponent<engine::Camera>();
  auto* shake = cam.getComponent<engine::CameraShake>();
  frames(1);
  const glm::mat4 still = camComp->viewMatrix();
  // A copy of the generator as it stands just before the shake. If the shake drew even one number
  // from the app's generator, the next draws compared at the end would differ.
  engine::Random expected = app.random();

  shake->shake();
  EXPECT_NE(app.trace().captured().find("\"ev\":\"shake\""), std::string::npos);
  frames(3);
  EXPECT_TRUE(shake->isShaking());
  EXPECT_GT(glm::length(camComp->viewOffset), 0.0F);
  EXPECT_NE(camComp->viewMatrix(), still);
  EXPECT_EQ(cam.transform().position(), glm::vec3(0.0F, 4.0F, -7.0F)) << "the logical pose stays";
  // A vector whose three parts each stay within the amplitude is at most the square root of 3,
  // about 1.73, times as long; 1.8 leaves a little room.
  EXPECT_LE(glm::length(camComp->viewOffset), shake->settings.amplitude * 1.8F);

  // With the 3 frames above that makes 33, or 0.55 s.
  frames(30);  // past 0.4 s
  EXPECT_FALSE(shake->isShaking());
  EXPECT_EQ(camComp->viewOffset, glm::vec3(0.0F));
  EXPECT_EQ(camComp->viewTiltDegrees, glm::vec3(0.0F));
  EXPECT_EQ(camComp->viewMatrix(), still) << "back exactly where it was";
  EXPECT_EQ(app.random().nextU32(), expected.nextU32()) << "the game's random sequence is untouched";
}

TEST_F(Shake, TheSameSeedShakesTheSameWayAnotherSeedOtherwise) {
  auto run = [](std::uint64_t seed) {
    // A new app for each run, so that the seed is the one thing that differs between two
    // recordings.
    engine::App a;
    a.random().reseed(seed);
    GameObject& cam = a.createObject("Camera");
    cam.addComponent<engine::Camera>();
    auto& s = cam.addComponent<engine::CameraShake>();
    a.runFrame(1.0 / 60.0);
    s.shake();
    // 20 frames are about 0.33 s, which stays inside the 0.4 s of the shake.
    return record(a, s, 20);
  };
  // Exact equality on purpose: the same seed must repeat the shake to the last bit.
  EXPECT_EQ(run(3), run(3));
  EXPECT_NE(run(3), run(4));
}

// tst0 in the run scene: the first game over shakes, a revival's second one does not, and a
// reloaded run scene shakes again.
TEST(GameOverShake, OncePerRunSceneAtItsFirstGameOver) {
  test::GameApp game;
  std::string error;
  ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error));
  game.load("Game2");
  game.frames(10);
  // Counts the shake events in the whole trace. The count runs on across scene loads, which is why
  // the checks after the reload start from 1.
  auto shakes = [&] { return game.lines("\"ev\":\"shake\"").size(); };
  JumpScript* js = JumpScript::Instance();
  ASSERT_TRUE(js);
  EXPECT_EQ(shakes(), 0U);
  js->isGameOver = true;
  game.frames(1);
  EXPECT_EQ(shakes(), 1U);
  game.frames(10);
  EXPECT_EQ(shakes(), 1U) << "one shake for a game over that lasts";
  // Lowered and raised again so that the script sees a second start of a game over, not one long
  // one.
  js->isGameOver = false;  // revived
  game.frames(10);
  js->isGameOver = true;
  game.frames(5);
  EXPECT_EQ(shakes(), 1U) << "no second shake in the same run scene";

  game.load("Game2");
  game.frames(10);
  // The reload builds the scene anew, so the pointer from the first load must not be used any
  // more.
  js = JumpScript::Instance();
  ASSERT_TRUE(js);
  // Loading by itself must not shake; the new shake has to wait for the flag below.
  EXPECT_EQ(shakes(), 1U);
  js->isGameOver = true;
  game.frames(1);
  EXPECT_EQ(shakes(), 2U) << "a reloaded run scene shakes again";
  // Read in the same frame the shake began, while the offset is still there to see.
  const auto* cam = game.app().find("Main Camera")->getComponent<engine::Camera>();
  EXPECT_NE(cam->viewOffset, glm::vec3(0.0F)) << "the run camera is the one that shakes";
}

}  // namespace
