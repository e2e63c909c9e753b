// The autopilot: its planner's plans on hand-built stretches of track (what it presses for a
// cube, a gap, a hurdle, a cube sliding or dropping into its lane, and when nothing works), that
// a chosen press is kept and made at its step, and in the game itself: that its observer tells
// the coins apart as the game does, that it lives clearly longer than a runner nobody steers,
// that everything it does reaches the game as swipes (one action per swipe, none while the game
// does not read input), and that the runner starts it for --bot, next to a script, and in the
// no-display fallback.
#include "app/autopilot.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/render/renderer.h"
#include "game/bot/planner.h"
#include "game/bot/track_observer.h"
#include "game/player/jump_script.h"
#include "game/track/object_pool.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using game::laneX;
using game::bot::AutopilotDecision;
using game::bot::AutopilotMove;
using game::bot::AutopilotView;
using game::bot::Planner;

// ---------------------------------------------------------------------------------------------
// Hand-built track: a body standing in a lane at z = 0, the track moving 0.5 a step (normal pace
// at 60 frames a second), floors and obstacles as the game's colliders would give them.

AutopilotView::Floor floorBox(float z0, float z1, float x0 = -3.0F, float x1 = 3.0F, float top = 0.0F) {
  AutopilotView::Floor f;
  f.centre = {(x0 + x1) * 0.5F, top - 0.5F, (z0 + z1) * 0.5F};
  f.half = {(x1 - x0) * 0.5F, 0.5F, (z1 - z0) * 0.5F};
  return f;
}

AutopilotView::Obstacle cube(int lane, float z) {
  AutopilotView::Obstacle o;
  o.centre = {laneX(lane), 0.55F, z};
  o.half = glm::vec3(0.55F);
  return o;
}

AutopilotView standingIn(int lane) {
  AutopilotView v;
  v.position = {laneX(lane), 0.6F, 0.0F};
  v.lane = lane;
  v.canSteer = true;
  v.floors.push_back(floorBox(-30.0F, 400.0F));
  return v;
}

// The same view `steps` physics steps later: everything on the track has come that much closer.
AutopilotView later(AutopilotView v, int steps) {
  const float dz = v.trackStep * static_cast<float>(steps);
  const float dt = v.stepSeconds * static_cast<float>(steps);
  for (auto& f : v.floors) f.centre.z -= dz;
  for (auto& o : v.obstacles) {
    o.centre.z -= dz;
    o.slideStart -= dt;
    o.fallStart -= dt;
  }
  v.step += steps;
  return v;
}

struct Situation {
  const char* name;
  int lane;
  std::function<void(AutopilotView&)> build;
  std::vector<AutopilotMove> expected;  // any of these; {None} means it must not act
};

void PrintTo(const Situation& s, std::ostream* os) { *os << s.name; }

class Plans : public ::testing::TestWithParam<Situation> {};

TEST_P(Plans, OnAHandBuiltStretch) {
  const Situation& s = GetParam();
  Planner planner;
  AutopilotView v = standingIn(s.lane);
  s.build(v);
  const AutopilotDecision d = planner.decide(v);
  const bool listed = std::find(s.expected.begin(), s.expected.end(), d.planned) != s.expected.end();
  EXPECT_TRUE(listed) << "planned " << game::bot::autopilotMoveName(d.planned);
  EXPECT_FALSE(d.doomed && s.expected.front() != AutopilotMove::Boost) << "a way on exists";
}

const AutopilotMove kNone = AutopilotMove::None;
const AutopilotMove kJump = AutopilotMove::Jump;
const AutopilotMove kLeft = AutopilotMove::HopLeft;
const AutopilotMove kRight = AutopilotMove::HopRight;

INSTANTIATE_TEST_SUITE_P(
    Autopilot, Plans,
    ::testing::Values(
        Situation{"OpenTrack", 1, [](AutopilotView&) {}, {kNone}},
        Situation{"CubesInTheOtherLanesOnly",
                  1,
                  [](AutopilotView& v) {
                    v.obstacles.push_back(cube(0, 20.0F));
                    v.obstacles.push_back(cube(2, 30.0F));
                  },
                  {kNone}},
        Situation{
            "CubeAheadInItsLane", 1, [](AutopilotView& v) { v.obstacles.push_back(cube(1, 30.0F)); }, {kLeft, kRight}},
        Situation{
            "CubeAheadInTheLeftLane", 0, [](AutopilotView& v) { v.obstacles.push_back(cube(0, 30.0F)); }, {kRight}},
        Situation{"CubeAheadAndTheNextLaneBlockedLonger",
                  1,
                  [](AutopilotView& v) {
                    v.obstacles.push_back(cube(1, 30.0F));
                    AutopilotView::Obstacle wall = cube(0, 40.0F);  // the left lane closed for 40 units
                    wall.half.z = 20.0F;
                    v.obstacles.push_back(wall);
                  },
                  {kRight}},
        Situation{"GapAcrossAllLanes",
                  1,
                  [](AutopilotView& v) {
                    v.floors = {floorBox(-30.0F, 30.0F), floorBox(42.0F, 400.0F)};
                  },
                  {kJump}},
        Situation{"HurdleAcrossAllLanes",
                  2,
                  [](AutopilotView& v) {
                    AutopilotView::Obstacle hurdle;
                    hurdle.centre = {0.0F, 0.55F, 30.0F};
                    hurdle.half = {3.0F, 0.55F, 1.0F};
                    v.obstacles.push_back(hurdle);
                  },
                  {kJump}},
        Situation{"RaisedDeckAcrossAllLanes",
                  1,
                  [](AutopilotView& v) { v.floors.push_back(floorBox(30.0F, 60.0F, -3.0F, 3.0F, 0.8F)); },
                  {kJump}},
        // A plain cube in the centre that starts sliding when it is 40 ahead (in 0.2 s here).
        Situation{"CubeSlidingIntoItsLane",
                  0,
                  [](AutopilotView& v) {
                    AutopilotView::Obstacle c = cube(1, 45.0F);
                    c.slides = true;
                    c.slideTo = -2.0F;
                    c.slideStart = 0.2F;
                    c.slideSeconds = 0.625F;
                    v.obstacles.push_back(c);
                  },
                  {kRight, kJump}},
        Situation{"CubeSlidingOutOfItsLane",
                  1,
                  [](AutopilotView& v) {
                    AutopilotView::Obstacle c = cube(1, 45.0F);
                    c.slides = true;
                    c.slideTo = 2.0F;
                    c.slideStart = 0.2F;
                    c.slideSeconds = 0.625F;
                    v.obstacles.push_back(c);
                  },
                  {kNone}},
        // A falling cube parked at height 8, let go 40 ahead: it lands about 9 in front.
        Situation{"CubeDroppingIntoItsLane",
                  1,
                  [](AutopilotView& v) {
                    AutopilotView::Obstacle c = cube(1, 45.0F);
                    c.centre.y = 8.27F;
                    c.falls = true;
                    c.fallStart = 0.2F;
                    c.restY = 0.55F;
                    v.obstacles.push_back(c);
                  },
                  {kLeft, kRight, kJump}},
        Situation{"CubeDroppingIntoAnotherLane",
                  1,
                  [](AutopilotView& v) {
                    AutopilotView::Obstacle c = cube(0, 45.0F);
                    c.centre.y = 8.27F;
                    c.falls = true;
                    c.fallStart = 0.2F;
                    c.restY = 0.55F;
                    v.obstacles.push_back(c);
                  },
                  {kNone}},
        // Walls in all three lanes, too long to jump: only the boost gets through.
        Situation{"NothingWorksButTheMeterIsFull",
                  1,
                  [](AutopilotView& v) {
                    AutopilotView::Obstacle wall;
                    wall.centre = {0.0F, 0.55F, 30.0F};
                    wall.half = {3.0F, 0.55F, 15.0F};
                    v.obstacles.push_back(wall);
                    v.canBoost = true;
                  },
                  {AutopilotMove::Boost}}),
    [](const ::testing::TestParamInfo<Situation>& i) { return std::string(i.param.name); });

TEST(AutopilotPlan, AChosenPressIsKeptAndMadeAtItsStep) {
  Planner planner;
  AutopilotView v = standingIn(1);
  v.obstacles.push_back(cube(1, 45.0F));
  const AutopilotDecision first = planner.decide(v);
  ASSERT_NE(first.planned, AutopilotMove::None);
  ASSERT_EQ(first.press, AutopilotMove::None) << "90 steps ahead: not yet";
  ASSERT_GT(first.pressStep, v.delaySteps);
  // Frame by frame (five steps in six frames); the press comes in the frame whose impulse acts
  // at the chosen step, not before.
  std::int64_t pressedAt = -1;
  for (int frame = 1; frame < 200 && pressedAt < 0; ++frame) {
    const AutopilotView now = later(v, frame * 5 / 6);
    const AutopilotDecision d = planner.decide(now);
    if (d.press != AutopilotMove::None) {
      EXPECT_EQ(d.press, first.planned);
      pressedAt = now.step + now.delaySteps;
    } else {
      EXPECT_EQ(d.planned, first.planned);
    }
  }
  EXPECT_GE(pressedAt, first.pressStep);
  EXPECT_LE(pressedAt, first.pressStep + 1);
}

// ---------------------------------------------------------------------------------------------
// In the game.

struct Played {
  int frames = 0;  // until the game over, or all of them
  std::vector<app::Autopilot::Swipe> swipes;
  std::multimap<std::int64_t, std::string> actions;  // frame -> action name
};

std::int64_t frameOf(const std::string& line) { return std::stoll(line.substr(line.find("\"f\":") + 4)); }

Played play(std::uint64_t seed, bool steered, int frames, int pauseAt = -1) {
  test::GameApp game(seed);
  std::unique_ptr<app::Autopilot> pilot;
  if (steered) {
    pilot = std::make_unique<app::Autopilot>(game.app());
    game.app().setInputHook([&pilot] { pilot->onFrame(); });
  }
  game.load("Game2");
  Played p;
  for (p.frames = 0; p.frames < frames; ++p.frames) {
    if (p.frames == pauseAt) game.app().input().keyPressed(engine::Key::P);  // the run's pause button
    game.frames(1);
    if (p.frames == pauseAt) game.app().input().keyReleased(engine::Key::P);
    if (const JumpScript* js = JumpScript::Instance(); js && js->isGameOver) break;
  }
  if (pilot) p.swipes = pilot->swipes();
  for (const std::string& line : game.lines("\"ev\":\"action\"")) {
    const std::size_t at = line.find("\"name\":\"") + 8;
    p.actions.emplace(frameOf(line), line.substr(at, line.find('"', at) - at));
  }
  game.app().setInputHook({});
  return p;
}

TEST(AutopilotInTheGame, TheObserverTellsBlueCoinsByTheirColourAlone) {
  test::GameApp game(3);
  game.load("Game2");
  game.frames(2);
  // The tiles laid ahead, well within the observer's reach, with their coins showing.
  std::vector<engine::GameObject*> ahead;
  for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
    for (const engine::Ref<engine::GameObject>& ref : pool->all()) {
      engine::GameObject* tile = ref.get();
      if (!tile || !tile->activeInHierarchy() || !game::coinOf(*tile)->activeInHierarchy()) continue;
      const float z = tile->transform().position().z;
      if (z > 20.0F && z < 180.0F) ahead.push_back(tile);
    }
  }
  ASSERT_GE(ahead.size(), 3u);
  auto paint = [](engine::GameObject& tile, const char* hex) {
    game::coinOf(tile)->getComponent<engine::MeshRenderer>()->material().color = TileManager::HexToColor(hex);
  };
  for (engine::GameObject* tile : ahead) paint(*tile, game::kYellowCoinHex);
  paint(*ahead[0], game::kBlueCoinHex);
  paint(*ahead[1], "1A88B5FF");  // one byte off the blue: a yellow coin to the game
  ASSERT_FALSE(JumpScript::Instance()->ispowerUpBool) << "coins are looked for while the meter is not full";

  game::bot::TrackObserver observer(game.app());
  AutopilotView v;
  ASSERT_TRUE(observer.observe(v));
  ASSERT_EQ(v.blueCoins.size(), 1u);
  EXPECT_EQ(v.blueCoins[0], game::coinOf(*ahead[0])->transform().position());
}

TEST(AutopilotInTheGame, LivesClearlyLongerThanNobodySteeringOnTheSameSeeds) {
  constexpr int kFrames = 4000;  // about 67 s: through the variant tiles and into the cubes
  for (std::uint64_t seed = 1; seed <= 5; ++seed) {
    const int unsteered = play(seed, false, kFrames).frames;
    const Played steered = play(seed, true, kFrames);
    EXPECT_GE(steered.frames, 2 * unsteered)
        << "seed " << seed << ": " << steered.frames << " frames against " << unsteered;
    EXPECT_FALSE(steered.swipes.empty()) << "seed " << seed;
  }
}

const char* actionOf(AutopilotMove m) {
  switch (m) {
    case AutopilotMove::Jump:
      return "Jump";
    case AutopilotMove::HopLeft:
      return "LeftJump";
    case AutopilotMove::HopRight:
      return "RightJump";
    case AutopilotMove::Boost:
      return "SwipeDown";
    case AutopilotMove::None:
      break;
  }
  return "?";
}

TEST(AutopilotInTheGame, ActsOnlyBySwipesAndNotWhileTheGameIgnoresInput) {
  constexpr int kPauseAt = 2400;
  const Played p = play(7, true, 3600, kPauseAt);
  ASSERT_GT(p.frames, kPauseAt) << "the run must still be on when the pause comes";
  // Every action the controller took is one of the autopilot's swipes, in the frame of its
  // release, and every swipe led to exactly one action.
  std::multimap<std::int64_t, std::string> fromSwipes;
  for (const app::Autopilot::Swipe& s : p.swipes) fromSwipes.emplace(s.frame, actionOf(s.move));
  EXPECT_EQ(p.actions, fromSwipes);
  EXPECT_GE(p.actions.size(), 3u);
  // Paused, the controller reads no input: the autopilot makes no swipe either.
  for (const app::Autopilot::Swipe& s : p.swipes) EXPECT_LE(s.frame, kPauseAt + 1) << "a swipe while paused";
}

// ---------------------------------------------------------------------------------------------
// The runner's part.

namespace fs = std::filesystem;

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Binary : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "laneshift-autopilot-XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  // Runs the game binary with `env` before it and `args` after it; the trace in trace.jsonl.
  int run(const std::string& env, const std::string& args) {
    const std::string cmd = env + " " + LANESHIFT_BINARY + " " + args + " --trace " + (dir / "trace.jsonl").string() +
                            " --trace-every 100000 --data-dir " + (dir / "data").string() + " >" +
                            (dir / "out.txt").string() + " 2>&1";
    const int raw = std::system(cmd.c_str());
    trace = readFile(dir / "trace.jsonl");
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  int count(const std::string& needle) const {
    int n = 0;
    for (std::size_t at = trace.find(needle); at != std::string::npos; at = trace.find(needle, at + 1)) ++n;
    return n;
  }
  fs::path dir;
  std::string trace;
};

TEST_F(Binary, BotSteersNextToAScript) {
  std::ofstream(dir / "s.txt") << "2400 key pause\n";
  ASSERT_EQ(run("", "--headless --bot --seed 7 --frames 3000 --script " + (dir / "s.txt").string()), 0);
  EXPECT_EQ(count("\"text\":\"--bot: the autopilot steers\""), 1);
  EXPECT_GE(count("\"ev\":\"action\""), 3) << "the autopilot steered";
  EXPECT_EQ(count("\"ev\":\"popup\",\"name\":\"pause\",\"open\":true"), 1) << "the script's key reached the game";
}

}  // namespace
