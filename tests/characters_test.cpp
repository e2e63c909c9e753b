// The five characters: their shipped files, the run scene dressing the chosen one, the clips
// ChangePlayerScript plays through a wing flight, and what a broken character file leaves.
#include "game/content/characters.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/anim/armature.h"
#include "engine/log.h"
#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/menus/character_selection.h"
#include "game/player/jump_script.h"
#include "game/player/presentation.h"
#include "game_test_support.h"
#include "platform/data_dir.h"

namespace {

namespace fs = std::filesystem;
using engine::GameObject;
using engine::anim::Armature;
using game::content::clipName;

// The order matters: it is the order of a wing flight, and tests index it. Entries 0 and 2 are the
// clips that loop, entries 1 and 3 play once.
constexpr const char* kPrefixes[] = {game::content::kIdleClip, game::content::kTakeOffClip, game::content::kFlyClip,
                                     game::content::kLandClip};

// Collects what the engine logs while it lives, and keeps it off stderr. The sink holds `this`, so
// the object must stay where it was made, and two must not overlap: the first to go clears the
// sink for both.
class LogLines {
 public:
  LogLines() {
    engine::setLogToStderr(false);
    engine::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  ~LogLines() {
    // The sink goes first, while `lines` still exists; a line logged later would otherwise be
    // written into a destroyed vector.
    engine::setLogSink({});
    engine::setLogToStderr(true);
  }
  std::vector<std::string> lines;
};

// The angle in degrees of the turn from one rotation to the other. A quaternion and its negative
// are the same rotation, hence the abs; the min keeps rounding from pushing the dot product above
// 1, where acos gives NaN. A dot of 0.5 is acos 60 degrees, so a turn of 120.
float angleBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(2.0F * std::acos(std::min(1.0F, std::abs(glm::dot(a, b)))));
}

// ---- the shipped files ----

class ShippedCharacter : public ::testing::TestWithParam<int> {};

TEST_P(ShippedCharacter, LoadsCleanlyWithItsFourClipsThatMoveAndLoopSeamlessly) {
  const int i = GetParam();
  const fs::path& data = platform::dataDir();
  ASSERT_FALSE(data.empty());
  LogLines log;
  const game::content::CharacterData c =
      game::content::loadCharacter(data / "characters" / game::content::characterInfo(i).folder);
  // The message is built only when the check fails, so front() is never called on an empty list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front();
  ASSERT_TRUE(c.skeleton && c.clips);
  EXPECT_GE(c.skeleton->parts.size(), 10U) << "a figure, not a blob of three boxes";
  const auto& bones = c.skeleton->bones;
  // One pose for each bone, since sample() is handed a bare pointer and cannot size the buffer
  // itself.
  std::vector<engine::anim::BonePose> start(bones.size()), pose(bones.size());
  for (int k = 0; k < 4; ++k) {
    const std::string name = clipName(kPrefixes[k], i);
    const engine::anim::Clip* clip = c.clips->find(name);
    ASSERT_TRUE(clip) << name;
    clip->sample(0.0F, bones, start.data());
    // Each clip poses the figure well away from its bind pose, and changes that pose as it plays.
    float fromBind = 0.0F, inTime = 0.0F;
    // 21 samples, both ends included. The two maxima run over every bone and sample and mix units:
    // degrees for rotation, hundredths for position and scale. The limit of 15 below is thus met
    // by one bone turning 15 degrees or moving 0.15 units.
    for (int step = 0; step <= 20; ++step) {
      clip->sample(clip->duration * static_cast<float>(step) / 20.0F, bones, pose.data());
      for (std::size_t b = 0; b < bones.size(); ++b) {
        fromBind = std::max({fromBind, angleBetween(bones[b].bind.rotation, pose[b].rotation),
                             100.0F * glm::length(bones[b].bind.position - pose[b].position),
                             100.0F * glm::length(bones[b].bind.scale - pose[b].scale)});
        inTime = std::max({inTime, angleBetween(start[b].rotation, pose[b].rotation),
                           100.0F * glm::length(start[b].position - pose[b].position),
                           100.0F * glm::length(start[b].scale - pose[b].scale)});
      }
    }
    EXPECT_GT(fromBind, 15.0F) << name << " hardly leaves the bind pose";
    EXPECT_GT(inTime, 5.0F) << name << " stands still";
    if (k == 0 || k == 2) {  // the loops: the last pose is the first, or the loop jerks
      clip->sample(clip->duration, bones, pose.data());
      for (std::size_t b = 0; b < bones.size(); ++b) {
        // Compares components rather than using angleBetween, because acos is coarse near 1: a
        // single float step below 1 already reads as about 0.04 degrees. The sum covers an end
        // pose stored with the opposite sign, which is the same rotation.
        const float apart = std::min(glm::length(start[b].rotation - pose[b].rotation),
                                     glm::length(start[b].rotation + pose[b].rotation));
        EXPECT_LT(apart, 1e-5F) << name << " " << bones[b].name;
        EXPECT_LT(glm::length(start[b].position - pose[b].position), 1e-5F) << name << " " << bones[b].name;
        EXPECT_LT(glm::length(start[b].scale - pose[b].scale), 1e-5F) << name << " " << bones[b].name;
      }
    }
  }
}
// The end of Range is exclusive, so the indices run from 0 to kCharacterCount - 1.
INSTANTIATE_TEST_SUITE_P(Characters, ShippedCharacter, ::testing::Range(0, game::content::kCharacterCount));

// ---- the run scene ----

class RunCharacter : public ::testing::Test {
 protected:
  void start(int character) {
    // The choice has to be made before the load, because the scene dresses its runner while it is
    // being set up.
    CharacterSelection::i = character;
    std::string error;
    ASSERT_TRUE(game.app().setOverrides({{"JumpScript", "cannotDie", "1"}}, error));
    game.load("Game2");
    game.frames(10);
    js = JumpScript::Instance();
    ASSERT_TRUE(js);
    body = js->gameObject().child(0);
    ASSERT_TRUE(body);
    change = body->getComponent<ChangePlayerScript>();
    ASSERT_TRUE(change);
  }
  void takeWing() {
    GameObject& icon = game.app().createObject("Wing-Icon");
    // Calling the handler directly needs no physics contact, so the flight begins at a frame the
    // test knows.
    js->onTriggerEnter(icon.addComponent<engine::SphereCollider>());
    ASSERT_TRUE(js->wingPowerBool);
  }
  // The anim events so far, as "name repeat" at their frames.
  struct Started {
    int frame;
    std::string name;
    int repeat;
  };
  std::vector<Started> started() {
    std::vector<Started> out;
    for (const std::string& line : game.lines("\"ev\":\"anim\"")) {
      Started s;
      // Each offset is the length of the key searched for: 4 for "f":, 8 for "name":" with its
      // opening quote, 9 for "repeat":. stoi stops at the first character that is not part of the
      // number, so the rest of the line does no harm.
      s.frame = std::stoi(line.substr(line.find("\"f\":") + 4));
      const auto n = line.find("\"name\":\"") + 8;
      s.name = line.substr(n, line.find('"', n) - n);
      s.repeat = std::stoi(line.substr(line.find("\"repeat\":") + 9));
      out.push_back(s);
    }
    return out;
  }
  test::GameApp game;
  JumpScript* js = nullptr;
  GameObject* body = nullptr;
  ChangePlayerScript* change = nullptr;
};

TEST(RunCharacters, EachCharacterRunsInItsOwnLookOnTheSameBody) {
  for (int i = 0; i < game::content::kCharacterCount; ++i) {
    SCOPED_TRACE("character index " + std::to_string(i));
    // A new app for each character starts a new trace, so the single anim event expected below is
    // this character's own.
    test::GameApp fresh;
    CharacterSelection::i = i;
    fresh.load("Game2");
    fresh.frames(3);
    const auto starts = fresh.lines("\"ev\":\"anim\"");
    ASSERT_EQ(starts.size(), 1U);
    EXPECT_NE(starts[0].find("\"name\":\"" + clipName(game::content::kIdleClip, i) + "\",\"repeat\":-1"),
              std::string::npos)
        << starts[0];
    GameObject* player = fresh.app().find("Player");
    ASSERT_TRUE(player);
    std::vector<engine::Collider*> colliders;
    player->getComponentsInChildren(colliders, true);
    ASSERT_EQ(colliders.size(), 1U) << "the pieces of the look carry no colliders";
    EXPECT_TRUE(dynamic_cast<engine::CapsuleCollider*>(colliders[0]));
    // The first child of the visual is the trail of characters 2 to 5, in the character's material.
    GameObject* visual = player->child(0);
    GameObject* trail = visual->child(0);
    auto* change = visual->getComponent<ChangePlayerScript>();
    ASSERT_TRUE(trail && change && change->dbAramatureData);
    EXPECT_EQ(trail->activeSelf(), i != 0);
    if (i != 0) {
      EXPECT_TRUE(trail->getComponent<engine::ParticleSystem>()->isPlaying());
      // Index 0 shows no trail, so the materials are shifted by one: index 1 wears material 0 and
      // index 4 wears material 3.
      EXPECT_EQ(trail->getComponent<engine::ParticleSystemRenderer>()->sharedMaterial(),
                change->myMaterials[static_cast<std::size_t>(i - 1)]);
    }
  }
}

TEST_F(RunCharacter, AWingFlightTakesOffFliesLandsAndRunsAgain) {
  const int i = 4;
  start(i);
  // The wing is taken between two frames, so its first event carries the number of the next one.
  const int startFrame = static_cast<int>(game.app().time().frameCount) + 1;
  takeWing();
  // Stops at the fifth clip start, the return to running. The cap of 600 frames is 10 s at 60
  // frames a second, well beyond the landing at frame 260 of the flight.
  for (int n = 0; n < 600 && started().size() < 5; ++n) game.frames(1);
  const auto s = started();
  ASSERT_EQ(s.size(), 5U);
  const std::string expected[] = {clipName(kPrefixes[0], i), clipName(kPrefixes[1], i), clipName(kPrefixes[2], i),
                                  clipName(kPrefixes[3], i), clipName(kPrefixes[0], i)};
  const int repeats[] = {-1, 1, -1, 1, -1};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(s[static_cast<std::size_t>(k)].name, expected[k]);
    EXPECT_EQ(s[static_cast<std::size_t>(k)].repeat, repeats[k]) << expected[k];
  }
  EXPECT_EQ(s[1].frame, startFrame) << "the take-off starts with the flight";
  const Armature* armature = change->dbAramatureData.get();
  ASSERT_TRUE(armature);
  // Read from the loaded clip, so the expected gap follows the shipped file. A take-off of 0.5 s
  // would give 30 frames plus 1, so 31; taking 1e-3 off before the ceil keeps a float error just
  // above 30 from making it 32.
  const float takeOff = armature->clips()->find(expected[1])->duration;
  // Shown at its start in its first frame, then a frame duration per frame until it is over.
  EXPECT_EQ(s[2].frame - s[1].frame, static_cast<int>(std::ceil(takeOff * 60.0F - 1e-3F)) + 1);
  // 13/3 s is 260 frames. The tolerance of 0.02 s is a little over one frame, so 259 to 261 pass
  // and 258 does not.
  EXPECT_NEAR((s[3].frame - s[1].frame) / 60.0, 13.0 / 3.0, 0.02) << "the landing 13/3 s into the flight";
  EXPECT_GT(s[4].frame, s[3].frame);
  EXPECT_EQ(armature->currentClip(), expected[0]);
}

TEST_F(RunCharacter, ATakeOffOverBeforeTheFlightHeightStartsAgain) {
  const int i = 1;
  start(i);
  Armature* armature = change->dbAramatureData.get();
  ASSERT_TRUE(armature);
  // A take-off of 0.1 s ends long before the runner reaches height 2 (1/3 s into the flight).
  std::string clips = R"({"clips": {)";
  for (const char* prefix : kPrefixes) {
    // This compares addresses, not text, which works because kPrefixes holds the very same
    // constants.
    const float length = prefix == game::content::kTakeOffClip ? 0.1F : 1.0F;
    clips += "\"" + clipName(prefix, i) + "\": {\"duration\": " + std::to_string(length) +
             R"(, "tracks": {"root": {"position": [[0, [0, 0, 0]]]}}},)";
  }
  // Each clip ended with a comma; the last one becomes the brace that closes "clips", and the next
  // line closes the whole object.
  clips.back() = '}';
  clips += "}";
  // Parsed against the armature's own skeleton, since the tracks name its bones.
  const auto loaded = engine::anim::parseClips(clips, "short.clips", *armature->skeleton());
  ASSERT_TRUE(loaded.ok()) << loaded.error;
  armature->setClips(loaded.clips);
  takeWing();
  int takeOffs = 0, lastTakeOffFrame = 0;
  const std::string takeOff = clipName(game::content::kTakeOffClip, i);
  for (int n = 0; n < 60; ++n) {
    game.frames(1);
    const auto s = started();
    // The same event stays last for several frames, so its frame number tells a new start from one
    // already counted. back() is valid because the running clip started before the wing was taken.
    if (s.back().name == takeOff && s.back().frame != lastTakeOffFrame) {
      ++takeOffs;
      lastTakeOffFrame = s.back().frame;
      EXPECT_LT(js->transform().position().y, 2.0F) << "only before the flight height";
    }
  }
  EXPECT_GE(takeOffs, 2);
  EXPECT_EQ(armature->currentClip(), clipName(game::content::kFlyClip, i)) << "and the flight once it is up";
}

// ---- broken files ----

TEST(CharacterFiles, ABrokenSkeletonLeavesAStandInAndBrokenClipsTheBindPose) {
  const fs::path dir = fs::temp_directory_path() / "laneshift_characters_test";
  // Clears what an interrupted earlier run may have left, so that only the files written here are
  // read.
  fs::remove_all(dir);
  fs::create_directories(dir);
  const fs::path shipped = platform::dataDir() / "characters" / "fox";
  {
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // loadCharacter reads it.
    std::ofstream(dir / "skeleton.json")
        << R"({"bones": [{"name": "root"}], "parts": [{"bone": "root", "shape": "torus", "size": [1, 1, 1]}]})";
    LogLines log;
    const auto c = game::content::loadCharacter(dir);
    EXPECT_FALSE(c.skeleton);
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_NE(log.lines[0].find("\"torus\""), std::string::npos) << log.lines[0];

    test::GameApp game;
    GameObject& parent = game.app().createObject("Card");
    const auto look = game::content::buildCharacterLook(game.app(), parent, c, "Fox");
    EXPECT_FALSE(look.armature);
    ASSERT_TRUE(look.root);
    EXPECT_TRUE(look.root->getComponentInChildren<engine::MeshRenderer>(true)) << "something stands in its place";
  }
  {
    // The good skeleton replaces the broken one, so whatever is refused next is due to the clips
    // alone.
    fs::copy_file(shipped / "skeleton.json", dir / "skeleton.json", fs::copy_options::overwrite_existing);
    std::ofstream(dir / "clips.json")
        << R"({"clips": {"Player_001": {"tracks": {"tail": {"rotation": [[0, [0, 0, 0]]]}}}}})";
    LogLines log;
    const auto c = game::content::loadCharacter(dir);
    ASSERT_TRUE(c.skeleton);
    EXPECT_FALSE(c.clips);
    ASSERT_EQ(log.lines.size(), 1U);
    EXPECT_NE(log.lines[0].find("clips.json"), std::string::npos) << log.lines[0];

    test::GameApp game;
    GameObject& parent = game.app().createObject("Card");
    const auto look = game::content::buildCharacterLook(game.app(), parent, c, "Fox");
    ASSERT_TRUE(look.armature);
    // With no clips, play() refuses and the armature counts as completed, so code that waits for a
    // clip to end is not left waiting.
    EXPECT_FALSE(look.armature->play("Player_001", -1));
    EXPECT_TRUE(look.armature->isCompleted());
    const auto& bind = c.skeleton->bones[1].bind;
    game.frames(2);
    EXPECT_EQ(look.armature->bone(1)->transform().localPosition(), bind.position) << "the bind pose";
  }
  fs::remove_all(dir);
}

// The roster can dress any object, in any scene, with any of the five.
TEST(CharacterFiles, ALookBuildsUnderAnyParentOutsideTheRun) {
  test::GameApp game;
  game.app().registerScene("Card", [](engine::App& app) {
    GameObject& card = app.createObject("Card");
    for (int i = 0; i < game::content::kCharacterCount; ++i) {
      const auto look = game::content::buildCharacterLook(app, card, i);
      ASSERT_TRUE(look.armature);
      EXPECT_EQ(look.root->parent(), &card);
      EXPECT_EQ(look.root->name(), game::content::characterInfo(i).name);
      EXPECT_TRUE(look.armature->play(clipName(game::content::kIdleClip, i), -1));
    }
  });
  game.load("Card");
  game.frames(5);
  // One event for each look: an idle loop reports its start and not its repeats, even over five
  // frames.
  EXPECT_EQ(game.lines("\"ev\":\"anim\"").size(), 5U);
}

// The runner's option picks the character the run scene dresses.
TEST(CharacterFiles, TheCharacterOptionDressesTheRunner) {
  const fs::path dir = fs::temp_directory_path() / "laneshift_character_option";
  fs::create_directories(dir);
  // Runs the real program, with its data directory inside the temporary one so that no saved
  // choice of the user's plays a part. The clip's number is one above the option's: 2 starts
  // Player_003.
  const std::string cmd = std::string(LANESHIFT_BINARY) + " --headless --character 2 --frames 3 --data-dir " +
                          (dir / "data").string() + " --trace " + (dir / "trace.jsonl").string() + " 2>/dev/null";
  const int raw = std::system(cmd.c_str());
  // system() returns a wait status, not an exit code; WEXITSTATUS means something only once
  // WIFEXITED says the process ended by itself.
  ASSERT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0);
  std::ifstream in(dir / "trace.jsonl");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(R"("ev":"anim","name":"Player_003","repeat":-1)"), std::string::npos) << text.str();
  fs::remove_all(dir);
}

}  // namespace
