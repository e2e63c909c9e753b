// The skeletal animation runtime: what a bad skeleton or clip file is told, how clips blend
// their keys, and how an armature plays them on bone objects with rigid pieces hung on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <glm/gtc/quaternion.hpp>
#include <string>
#include <vector>

#include "engine/anim/armature.h"
#include "engine/app.h"
#include "engine/log.h"

namespace {

using engine::anim::Armature;

// A root, an arm one unit to its right and a hand one unit below the arm.
const char* kSkeleton = R"({
  "bones": [{"name": "root"},
            {"name": "arm", "parent": "root", "position": [1, 0, 0]},
            {"name": "hand", "parent": "arm", "position": [0, -1, 0], "rotation": [0, 0, 0, 1]}],
  "colours": {"red": "FF0000", "half": "#00FF0080"},
  "parts": [{"bone": "hand", "shape": "box", "size": [0.5, 0.5, 0.5], "colour": "red", "glow": 0.5}]})";

// Swing: the arm turns 90 degrees about y and rises 2 over one second. Hold: one key.
const char* kClips = R"({"clips": {
  "Swing": {"duration": 1, "tracks": {"arm": {"rotation": [[0, [0, 0, 0]], [1, [0, 90, 0]]],
                                              "position": [[0, [0, 0, 0]], [1, [0, 2, 0]]]}}},
  "Hold": {"tracks": {"hand": {"scale": [[0.5, [2, 2, 2]]]}}}}})";

// Log lines of the loaders, kept for the test that reads them.
class LogLines {
 public:
  // The sink holds a pointer to this object, so the object must stay where it was built. Lines are
  // kept from construction on; whatever was logged earlier is not in the list.
  LogLines() {
    engine::setLogToStderr(false);
    engine::setLogSink([this](std::string_view line) { lines.emplace_back(line); });
  }
  // The sink is removed before the vector it writes to is destroyed, and output to stderr comes
  // back for the tests that follow.
  ~LogLines() {
    engine::setLogSink({});
    engine::setLogToStderr(true);
  }
  std::vector<std::string> lines;
};

// EXPECT is used because an ASSERT cannot return from a function that has a result. When parsing
// fails the pointer handed back may be null, so a test that relies on it can assert it first.
std::shared_ptr<const engine::anim::SkeletonData> goodSkeleton() {
  auto loaded = engine::anim::parseSkeleton(kSkeleton, "test.skeleton");
  EXPECT_TRUE(loaded.ok()) << loaded.error;
  return loaded.skeleton;
}

// ---- refusing bad files ----

struct BadFile {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters, digits or underscores.
  const char* name;
  bool skeleton;  // the text is a skeleton file (else a clip file, read against kSkeleton)
  const char* text;
  // Looked for inside the message, so the words around it may change without breaking the case.
  const char* expected;  // a piece of the message
};

class RefusedFile : public ::testing::TestWithParam<BadFile> {};

// Ties three things together: the loader refuses the text, its error holds the expected words, and
// the one line it logs carries both that error and the name passed to the parser.
TEST_P(RefusedFile, IsOneLogLineNamingTheFileAndTheProblem) {
  const BadFile& c = GetParam();
  // Parsed before the log is collected, so that the single line counted below can come from the
  // bad text alone. Clip files need a skeleton to be read against.
  const auto skeleton = goodSkeleton();
  ASSERT_TRUE(skeleton);
  LogLines log;
  std::string error;
  if (c.skeleton) {
    const auto loaded = engine::anim::parseSkeleton(c.text, "bad.skeleton");
    EXPECT_FALSE(loaded.ok());
    error = loaded.error;
  } else {
    const auto loaded = engine::anim::parseClips(c.text, "bad.clips", *skeleton);
    EXPECT_FALSE(loaded.ok());
    error = loaded.error;
  }
  EXPECT_NE(error.find(c.expected), std::string::npos) << error;
  // An assertion, because the next two checks index the first line.
  ASSERT_EQ(log.lines.size(), 1U);
  EXPECT_NE(log.lines[0].find(c.skeleton ? "bad.skeleton" : "bad.clips"), std::string::npos) << log.lines[0];
  EXPECT_NE(log.lines[0].find(error), std::string::npos) << log.lines[0];
}

// Each text breaks one rule, so the message can be tied to that rule. 1e400 is too large even for
// a double and fails as JSON, while 1e39 is valid JSON but above the float limit of about 3.4e38,
// so it is refused later as out of range. Keys are numbered from 1: with times 0, 0.5 and 0.25,
// key 3 is the one refused. ClipLastingNoTime gives no duration, so its length is its last key's
// time, which is 0.
const BadFile kBadFiles[] = {
    {"SkeletonNotJson", true, R"({"bones": [)", "not valid JSON"},
    {"ClipsNotJson", false, R"({"clips": {"A": })", "not valid JSON"},
    {"NumberTooLargeForJson", false, R"({"clips": {"A": {"tracks": {"arm": {"position": [[0, [1e400, 0, 0]]]}}}}})",
     "not valid JSON"},
    {"NoBones", true, R"({"bones": []})", "at least one bone"},
    {"ParentNotEarlier", true, R"({"bones": [{"name": "a", "parent": "b"}, {"name": "b"}]})", "not an earlier bone"},
    {"BoneTwice", true, R"({"bones": [{"name": "a"}, {"name": "a"}]})", "appears twice"},
    {"BoneNumberIsText", true, R"({"bones": [{"name": "a", "position": [0, "up", 0]}]})", "is not a number"},
    {"BoneNumberOutOfFloat", true, R"({"bones": [{"name": "a", "position": [0, 1e39, 0]}]})", "out of range"},
    {"ZeroQuaternion", true, R"({"bones": [{"name": "a", "rotation": [0, 0, 0, 0]}]})", "length 0"},
    {"PartOnUnknownBone", true,
     R"({"bones": [{"name": "a"}], "parts": [{"bone": "b", "shape": "box", "size": [1, 1, 1]}]})", "does not have"},
    {"PartColourUndefined", true,
     R"({"bones": [{"name": "a"}], "parts": [{"bone": "a", "shape": "box", "size": [1, 1, 1], "colour": "blue"}]})",
     "does not define"},
    {"BadColour", true, R"({"bones": [{"name": "a"}], "colours": {"c": "12345G"}})", "is not a colour"},
    {"MisspeltField", true, R"({"bones": [{"name": "a", "postion": [0, 0, 0]}]})", "unknown field \"postion\""},
    {"UnknownBoneInClip", false, R"({"clips": {"A": {"tracks": {"leg": {"position": [[0, [0, 0, 0]]]}}}}})",
     "bone \"leg\": the skeleton test.skeleton has no such bone"},
    {"KeysOutOfOrder", false,
     R"({"clips": {"A": {"tracks": {"arm": {"rotation": [[0, [0, 0, 0]], [0.5, [1, 0, 0]], [0.25, [2, 0, 0]]]}}}}})",
     "key 3 at 0.25 s does not come after key 2 at 0.5 s"},
    {"KeysAtTheSameTime", false,
     R"({"clips": {"A": {"tracks": {"arm": {"position": [[0.5, [0, 0, 0]], [0.5, [1, 0, 0]]]}}}}})",
     "does not come after"},
    {"NegativeTime", false, R"({"clips": {"A": {"tracks": {"arm": {"position": [[-1, [0, 0, 0]]]}}}}})",
     "negative time"},
    {"KeyPastDuration", false,
     R"({"clips": {"A": {"duration": 0.5, "tracks": {"arm": {"position": [[1, [0, 0, 0]]]}}}}})", "past its duration"},
    {"ClipWithoutTracks", false, R"({"clips": {"A": {"duration": 1, "tracks": {}}}})", "empty"},
    {"ChannelWithoutKeys", false, R"({"clips": {"A": {"tracks": {"arm": {"rotation": []}}}}})", "has no keys"},
    {"ClipLastingNoTime", false, R"({"clips": {"A": {"tracks": {"arm": {"position": [[0, [0, 0, 0]]]}}}}})",
     "lasts no time"},
    {"KeyNotAPair", false, R"({"clips": {"A": {"tracks": {"arm": {"position": [[0, 0, 0, 0]]}}}}})",
     "must be [time, value]"},
    {"RotationOfTwoNumbers", false, R"({"clips": {"A": {"tracks": {"arm": {"rotation": [[1, [0, 0]]]}}}}})",
     "Euler degrees [x, y, z] or a quaternion"},
    {"NoClips", false, R"({"clips": {}})", "at least one"},
};
// Makes one test per row, named after the row, so a failure shows at once which rule was not kept.
INSTANTIATE_TEST_SUITE_P(Anim, RefusedFile, ::testing::ValuesIn(kBadFiles), [](const auto& i) { return i.param.name; });

// Bad paths come first and good files second under the same log, so the count of two lines at the
// end also proves that the good files added none.
TEST(AnimFiles, AMissingOrUnreadableFileIsRefusedLikeABadOne) {
  const auto skeleton = goodSkeleton();
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "laneshift_anim_test";
  // The folder must exist before it is passed to loadClips(), otherwise that case would test a
  // missing path instead of a folder.
  std::filesystem::create_directories(dir);
  LogLines log;
  EXPECT_FALSE(engine::anim::loadSkeleton(dir / "none.json").ok());
  EXPECT_FALSE(engine::anim::loadClips(dir, *skeleton).ok()) << "a folder is no file";
  ASSERT_EQ(log.lines.size(), 2U);
  EXPECT_NE(log.lines[0].find("none.json"), std::string::npos);
  EXPECT_NE(log.lines[0].find("no such file"), std::string::npos) << log.lines[0];

  // The temporary stream is closed at the end of the statement, so the whole text is on disk
  // before the loader opens it.
  std::ofstream(dir / "skeleton.json") << kSkeleton;
  std::ofstream(dir / "clips.json") << kClips;
  // The clip file names bones, so the skeleton is loaded first and handed to loadClips().
  const auto fromFile = engine::anim::loadSkeleton(dir / "skeleton.json");
  ASSERT_TRUE(fromFile.ok());
  EXPECT_TRUE(engine::anim::loadClips(dir / "clips.json", *fromFile.skeleton).ok());
  EXPECT_EQ(log.lines.size(), 2U) << "good files say nothing";
  std::filesystem::remove_all(dir);
}

TEST(AnimFiles, AGoodSkeletonKeepsItsHierarchyPaletteAndParts) {
  const auto s = goodSkeleton();
  ASSERT_EQ(s->bones.size(), 3U);
  // Parents are indices into the bones list and -1 marks the root. The hand's parent is 1, the
  // arm's place in that list.
  EXPECT_EQ(s->bones[0].parent, -1);
  EXPECT_EQ(s->bones[2].parent, 1);
  EXPECT_EQ(s->bones[1].bind.position, glm::vec3(1, 0, 0));
  ASSERT_EQ(s->parts.size(), 1U);
  EXPECT_EQ(s->parts[0].bone, 2);
  // The part named its colour "red", and the palette entry FF0000 has been resolved into it: FF is
  // 255 / 255 = 1, and a colour of six digits is opaque.
  EXPECT_EQ(s->parts[0].colour, glm::vec4(1, 0, 0, 1));
  EXPECT_FLOAT_EQ(s->parts[0].glow, 0.5F);
}

// ---- sampling ----

TEST(AnimClips, RotationsSlerpTranslationsLerpAndTheEndsHold) {
  const auto s = goodSkeleton();
  const auto clips = engine::anim::parseClips(kClips, "test.clips", *s).clips;
  ASSERT_TRUE(clips);
  const engine::anim::Clip* swing = clips->find("Swing");
  ASSERT_TRUE(swing);
  // sample() gets a bare pointer without a length, so the buffer needs one entry for each bone of
  // the skeleton.
  std::vector<engine::anim::BonePose> pose(s->bones.size());
  swing->sample(0.5F, s->bones, pose.data());
  // A turn by 45 degrees about y takes the z axis (0, 0, 1) to (sin 45, 0, cos 45), which is about
  // (0.707, 0, 0.707).
  const glm::vec3 turned = pose[1].rotation * glm::vec3(0, 0, 1);
  EXPECT_NEAR(turned.x, std::sqrt(0.5F), 1e-5F) << "half way between 0 and 90 degrees is 45";
  EXPECT_NEAR(turned.z, std::sqrt(0.5F), 1e-5F);
  // Half way between the keys 0 and 2 is 1. The bind position of the arm has y = 0, so nothing is
  // added to it here.
  EXPECT_NEAR(pose[1].position.y, 1.0F, 1e-6F);
  EXPECT_EQ(pose[1].position.x, 1.0F) << "a translation key moves the bone from its bind position";
  EXPECT_EQ(pose[2].position, glm::vec3(0, -1, 0)) << "a bone the clip does not name keeps its bind pose";

  // Sampling at 5 s in a clip of 1 s holds the end and does not wrap round. Repeating is the
  // armature's work, not the clip's.
  swing->sample(5.0F, s->bones, pose.data());
  EXPECT_NEAR(pose[1].position.y, 2.0F, 1e-6F) << "past the end the last key holds";
  const engine::anim::Clip* hold = clips->find("Hold");
  ASSERT_TRUE(hold);
  EXPECT_FLOAT_EQ(hold->duration, 0.5F) << "without a duration the last key's time is the length";
  // The clip's one key stands at 0.5 s, so time 0 lies before it and still gives the full scale of
  // 2, with no easing in from the bind scale.
  hold->sample(0.0F, s->bones, pose.data());
  EXPECT_EQ(pose[2].scale, glm::vec3(2.0F)) << "before the first key that key holds";
}

// ---- the armature ----

class ArmatureTest : public ::testing::Test {
 protected:
  // The order matters: the clips are read against the skeleton, the trace is opened before
  // anything can play, and the scene is registered before loadScene() runs its builder.
  void SetUp() override {
    engine::setLogToStderr(false);
    skeleton = goodSkeleton();
    clips = engine::anim::parseClips(kClips, "test.clips", *skeleton).clips;
    ASSERT_TRUE(clips);
    app.trace().openInMemory();
    // Runs inside loadScene(), which is where the armature pointer is filled. A test body can
    // count on it being set.
    app.registerScene("S", [this](engine::App& a) {
      engine::GameObject& o = a.createObject("Rig");
      armature = &o.addComponent<Armature>();
      armature->build(a, skeleton, clips);
      // A piece hung on the hand, half a unit in front of it.
      engine::GameObject& piece = a.createObject("Piece");
      piece.setParent(armature->bone("hand"), false);
      // Set after the parenting, so it is measured from the hand. With the hand at (1, -1, 0) the
      // piece stands at (1, -1, 0.5) in the bind pose.
      piece.transform().setLocalPosition({0, 0, 0.5F});
    });
    app.loadScene("S");
  }
  void TearDown() override { engine::setLogToStderr(true); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.runFrame(0.125);  // exact in binary: eight frames make a second
  }
  // Counts matches in the captured trace. The search goes on one character past each hit, or it
  // would find the same event for ever. Tests compare counts before and after a step rather than
  // relying on a total.
  int animEvents() {
    int n = 0;
    for (std::size_t at = 0; (at = app.trace().captured().find("\"ev\":\"anim\"", at)) != std::string::npos; ++at) ++n;
    return n;
  }

  // Declared first, so it is destroyed last of these members. The armature belongs to a scene
  // object of this app and is only borrowed here.
  engine::App app;
  std::shared_ptr<const engine::anim::SkeletonData> skeleton;
  std::shared_ptr<const engine::anim::ClipSet> clips;
  Armature* armature = nullptr;
};

TEST_F(ArmatureTest, BonesAreSceneObjectsInTheBindPoseAndPiecesMoveWithThem) {
  engine::GameObject* arm = armature->bone("arm");
  engine::GameObject* hand = armature->bone("hand");
  ASSERT_TRUE(arm && hand);
  EXPECT_EQ(armature->bone("root")->parent(), &armature->gameObject());
  EXPECT_EQ(arm->parent(), armature->bone("root"));
  EXPECT_EQ(hand->parent(), arm);
  // The offsets add up along the chain: root (0, 0, 0), arm (1, 0, 0), hand (0, -1, 0) give (1,
  // -1, 0).
  EXPECT_EQ(hand->transform().position(), glm::vec3(1, -1, 0));
  engine::GameObject* piece = app.find("Piece");
  ASSERT_TRUE(piece);

  ASSERT_TRUE(armature->play("Swing", 1));
  // The frame after play() shows time 0 and does not move the clip on. Reaching the end of a clip
  // of one second therefore takes 1 + 8 frames of 0.125 s.
  frames(1);
  EXPECT_EQ(piece->transform().position(), glm::vec3(1, -1, 0.5F)) << "a clip started this frame shows its beginning";
  frames(8);  // one second: the arm has turned 90 degrees about y and risen 2
  // At the end the arm is at (1, 2, 0). The turn about y leaves the hand straight below it at (1,
  // 1, 0) and carries the piece's offset from (0, 0, 0.5) to (0.5, 0, 0), which makes (1.5, 1, 0).
  const glm::vec3 p = piece->transform().position();
  EXPECT_NEAR(p.x, 1.5F, 1e-4F) << "the piece in front of the hand swung round to its right";
  EXPECT_NEAR(p.y, 1.0F, 1e-4F);
  EXPECT_NEAR(p.z, 0.0F, 1e-4F);
}

TEST_F(ArmatureTest, RepeatsCountToCompletionAndLoopsNeverComplete) {
  struct Case {
    int repeat;
    int framesToComplete;  // after the frame it starts in; -1: never
  };
  // One pass of Swing is 8 frames, so two passes are 16. Both -1 and 0 ask for a loop without end.
  for (const Case c : {Case{1, 8}, Case{2, 16}, Case{-1, -1}, Case{0, -1}}) {
    ASSERT_TRUE(armature->play("Swing", c.repeat));
    frames(1);  // the starting frame
    int n = 0;
    // The cap ends the wait for clips that loop. At 50 it is far above the 16 frames of the
    // longest finite case, so reaching it stands for never.
    while (!armature->isCompleted() && n < 50) {
      frames(1);
      ++n;
    }
    EXPECT_EQ(c.framesToComplete < 0 ? 50 : c.framesToComplete, n) << "repeat " << c.repeat;
  }
  // Restarting a clip starts it from the beginning.
  armature->play("Swing", 1);
  // One starting frame and four more bring the clip to 0.5 s, so a play() that merely carried on
  // would show a time other than 0 below.
  frames(5);
  armature->play("Swing", 1);
  frames(1);
  EXPECT_FALSE(armature->isCompleted());
  // Exactly zero, because the frame in which a clip starts adds no time.
  EXPECT_EQ(armature->playTime(), 0.0F);
}

TEST_F(ArmatureTest, EveryStartedClipIsTracedAndAnUnknownNameIsToldOnce) {
  const int before = animEvents();
  armature->play("Swing", -1);
  // The closing brace is part of the text looked for, so the repeat count must be exactly -1 and
  // the last field of the event.
  EXPECT_NE(app.trace().captured().find(R"("ev":"anim","name":"Swing","repeat":-1})"), std::string::npos)
      << app.trace().captured();
  LogLines log;
  // The name is asked for three times and told once, so code that asks every frame does not flood
  // the log.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(armature->play("Swim", 1));
  EXPECT_EQ(log.lines.size(), 1U);
  EXPECT_EQ(animEvents(), before + 1) << "a clip that does not exist is not started";
  // Swing was looping until now, so a failed play() also drops the clip that was running instead
  // of letting it go on.
  EXPECT_TRUE(armature->isCompleted()) << "nothing is playing, so nothing is left to play";
  EXPECT_TRUE(armature->currentClip().empty());
}

TEST_F(ArmatureTest, ANewClipBlendsInFromThePoseBeforeIt) {
  // A blend of 0.25 s is two frames of 0.125 s. The new clip's weight is 0 in its first frame, 0.5
  // in the second and 1 in the third, so the arm's y goes 2, 1, 0.
  armature->crossFade = 0.25F;
  engine::GameObject* arm = armature->bone("arm");
  armature->play("Swing", 1);
  frames(9);  // Swing has ended, the arm stands at y = 2
  ASSERT_NEAR(arm->transform().localPosition().y, 2.0F, 1e-5F);
  armature->play("Hold", -1);  // Hold leaves the arm in its bind pose (y = 0)
  frames(1);
  EXPECT_NEAR(arm->transform().localPosition().y, 2.0F, 1e-5F) << "the first frame of a blend is the old pose";
  frames(1);
  EXPECT_NEAR(arm->transform().localPosition().y, 1.0F, 1e-5F) << "half way through the blend";
  frames(1);
  EXPECT_NEAR(arm->transform().localPosition().y, 0.0F, 1e-5F);
}

// The copy must find its bones among its own children. If it kept pointers to the original's
// bones, playing the copy would move the original, which the last check rules out.
TEST_F(ArmatureTest, AClonedArmatureMovesItsOwnBones) {
  engine::GameObject* copy = app.instantiate(armature->gameObject());
  ASSERT_TRUE(copy);
  auto* cloned = copy->getComponent<Armature>();
  ASSERT_TRUE(cloned);
  ASSERT_EQ(cloned->boneCount(), 3U);
  EXPECT_EQ(cloned->bone(0)->parent(), copy);
  EXPECT_EQ(cloned->bone(1)->parent(), cloned->bone(0));
  cloned->play("Swing", 1);
  frames(9);
  EXPECT_NEAR(cloned->bone(1)->transform().localPosition().y, 2.0F, 1e-5F);
  // Compared exactly: the original played nothing, so its arm still has the bind value itself and
  // not a computed one.
  EXPECT_EQ(armature->bone(1)->transform().localPosition().y, 0.0F) << "the original stands still";
}

TEST_F(ArmatureTest, WithoutClipsTheBonesKeepTheBindPose) {
  // Taking the clips away stands for a clip file that was refused. play() then fails without a
  // line, unlike an unknown name in a set that does exist.
  armature->setClips(nullptr);
  LogLines log;
  EXPECT_FALSE(armature->play("Swing", -1));
  frames(3);
  EXPECT_TRUE(log.lines.empty()) << "a refused clip file was told when it was read";
  EXPECT_TRUE(armature->isCompleted());
  EXPECT_EQ(armature->bone("hand")->transform().position(), glm::vec3(1, -1, 0));
}

}  // namespace
