// The object model's lifecycle: the order of entries across a scene load, the frame and the
// fixed step, enabling and disabling, cloning and destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"

namespace {

using engine::App;
using engine::GameObject;

// Probes are built inside scene builders and by cloning, so they reach the running test's log
// through this global. It is null outside the Lifecycle fixture, and then note() drops the entry,
// as in the PhysicsSteps tests.
std::vector<std::string>* gLog = nullptr;

// Writes "name:entry" for every entry it receives.
class Probe : public engine::ComponentOf<Probe> {
 public:
  std::string id;
  int frames = 0;
  int steps = 0;
  explicit Probe(std::string name = "") : id(std::move(name)) {}
  void note(const char* entry) const {
    if (gLog) gLog->push_back(id + ":" + entry);
  }
  void onCreate() override { note("create"); }
  void onEnable() override { note("enable"); }
  void onStart() override { note("start"); }
  void onFrame() override {
    ++frames;
    note("frame");
  }
  void onPhysicsStep() override {
    ++steps;
    note("step");
  }
  void onAfterFrame() override { note("after"); }
  void onDisable() override { note("disable"); }
  void onDestroy() override { note("destroy"); }
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { gLog = &log; }
  void TearDown() override { gLog = nullptr; }
  // Gives the position of the first match. An entry that was never logged yields log.size(), one
  // past the last index, and tests compare with that value to show that something did not happen.
  std::size_t indexOf(const std::string& entry) const {
    for (std::size_t i = 0; i < log.size(); ++i) {
      if (log[i] == entry) return i;
    }
    return log.size();
  }
  std::vector<std::string> log;
};

// The builder makes three parents with one child each, so six probes log create and enable during
// the load, which is 12 entries. Start has to wait for the first frame.
TEST_F(Lifecycle, SceneLoadRunsEveryCreationBeforeAnyStartAndStartBeforeFirstEntry) {
  App app;
  app.registerScene("S", [](App& a) {
    for (int i = 0; i < 3; ++i) {
      GameObject& o = a.createObject("o" + std::to_string(i));
      o.addComponent<Probe>("p" + std::to_string(i));
      GameObject& child = a.createObject("c" + std::to_string(i));
      child.addComponent<Probe>("c" + std::to_string(i));
      child.setParent(&o, false);
    }
  });
  app.loadScene("S");
  EXPECT_TRUE(log.size() == 12u) << "create and enable for six probes before the first frame";
  // A frame of 0.02 s holds one whole fixed step, so the step entry already shows up in this first
  // frame and its place before the frame entry can be checked.
  app.runFrame(0.02);
  std::size_t lastCreate = 0;
  // Begins past the end, so the loop can only lower it to the earliest start, while lastCreate
  // moves up to the latest create or enable.
  std::size_t firstStart = log.size();
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].ends_with(":create") || log[i].ends_with(":enable")) lastCreate = i;
    if (log[i].ends_with(":start") && i < firstStart) firstStart = i;
  }
  EXPECT_LT(lastCreate, firstStart);
  for (const char* id : {"p0", "p1", "p2", "c0", "c1", "c2"}) {
    const std::string p = id;
    EXPECT_LT(indexOf(p + ":create"), indexOf(p + ":enable"));
    EXPECT_LT(indexOf(p + ":start"), indexOf(p + ":step")) << p;
    EXPECT_LT(indexOf(p + ":step"), indexOf(p + ":frame")) << p;
    EXPECT_LT(indexOf(p + ":frame"), indexOf(p + ":after")) << p;
  }
}

TEST_F(Lifecycle, InactiveObjectsAreCreatedOnlyWhenFirstSwitchedOn) {
  App app;
  GameObject* holder = nullptr;
  app.registerScene("S", [&](App& a) {
    holder = &a.createObject("sleeper");
    // Switched off before the probe is added, so the probe is never live during the load.
    holder->setActive(false);
    holder->addComponent<Probe>("s");
  });
  app.loadScene("S");
  app.runFrame(1.0 / 60);
  EXPECT_TRUE(log.empty());
  holder->setActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"s:create", "s:enable"})) << "switching on runs the entries at once";
  // Off and on again before any frame adds disable and enable, but no second create. Start is
  // still owed and runs once, in the next frame.
  holder->setActive(false);
  holder->setActive(true);
  app.runFrame(1.0 / 60);
  EXPECT_EQ(log, (std::vector<std::string>{"s:create", "s:enable", "s:disable", "s:enable", "s:start", "s:step",
                                           "s:frame", "s:after"}))
      << "two frames of 1/60 s make the first 0.02 s step";
}

// An object is active in the hierarchy only when its own switch and those of its ancestors are on.
// Switching a parent changes the result for the child without touching the child's own switch.
TEST_F(Lifecycle, ParentSwitchOffDisablesTheSubtreeButKeepsOwnFlags) {
  App app;
  GameObject& parent = app.createObject("parent");
  GameObject& child = app.createObject("child");
  child.setParent(&parent, false);
  child.addComponent<Probe>("c");
  parent.setActive(false);
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_EQ(log.back(), "c:disable");
  // The child is already inactive through its parent, so this changes only its own switch; that is
  // what keeps it off when the parent comes back.
  child.setActive(false);
  parent.setActive(true);
  EXPECT_FALSE(child.activeInHierarchy()) << "its own switch is still off";
  child.setActive(true);
  EXPECT_TRUE(child.activeInHierarchy());
  EXPECT_EQ(log.back(), "c:enable");
}

struct StepCase {
  double fps;
  int frames;
  int expectedSteps;
};

class PhysicsSteps : public ::testing::TestWithParam<StepCase> {};

// The expected count is frames / fps / 0.02, for example 600 / 60 / 0.02 = 500. Sums of fractions
// such as 1/60 can land slightly off a whole second, and the exact comparison demands that no step
// is lost or gained through that.
TEST_P(PhysicsSteps, StepsFollowTheFixedStepOfGameTime) {
  const StepCase c = GetParam();
  App app;
  auto& p = app.createObject("p").addComponent<Probe>("p");
  int maxPerFrame = 0;
  // Starts above any count a frame here should reach, so the first frame sets it. At 30 fps a
  // frame of 0.033 s takes one or two steps; at 144 fps it takes none or one.
  int minPerFrame = 100;
  for (int i = 0; i < c.frames; ++i) {
    const int before = p.steps;
    app.runFrame(1.0 / c.fps);
    maxPerFrame = std::max(maxPerFrame, p.steps - before);
    minPerFrame = std::min(minPerFrame, p.steps - before);
  }
  EXPECT_EQ(p.steps, c.expectedSteps);
  EXPECT_LE(maxPerFrame - minPerFrame, 1) << "steps spread evenly over the frames";
}

// One second of frames is 50 steps of 0.02 s at every rate.
void PrintTo(const StepCase& c, std::ostream* os) { *os << c.fps << " fps, " << c.frames << " frames"; }
INSTANTIATE_TEST_SUITE_P(Rates, PhysicsSteps,
                         ::testing::Values(StepCase{30, 30, 50}, StepCase{60, 60, 50}, StepCase{144, 144, 50},
                                           StepCase{60, 600, 500}),
                         [](const auto& tc) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs them unique, so the rate is cut to an integer and the
                           // frame count tells 60fps_60 from 60fps_600.
                           return std::to_string(static_cast<int>(tc.param.fps)) + "fps_" +
                                  std::to_string(tc.param.frames);
                         });

TEST_F(Lifecycle, NoStepsWhileTimeScaleIsZeroButFramesGoOn) {
  App app;
  auto& p = app.createObject("p").addComponent<Probe>("p");
  app.setTimeScale(0.0F);
  for (int i = 0; i < 120; ++i) app.runFrame(1.0 / 60);
  EXPECT_EQ(p.steps, 0);
  EXPECT_EQ(p.frames, 120);
  EXPECT_EQ(app.time().time, 0.0);
  EXPECT_FLOAT_EQ(static_cast<float>(app.time().realtimeSinceStartup), 2.0F);
  // The two seconds spent at scale 0 must not be saved up: one further second gives 50 steps,
  // where a backlog would give 150.
  app.setTimeScale(1.0F);
  for (int i = 0; i < 60; ++i) app.runFrame(1.0 / 60);
  EXPECT_EQ(p.steps, 50);
}

TEST_F(Lifecycle, DestructionTakesEffectAtTheEndOfTheFrame) {
  App app;
  GameObject& victim = app.createObject("victim");
  victim.addComponent<Probe>("v");
  GameObject& child = app.createObject("child");
  child.setParent(&victim, false);
  child.addComponent<Probe>("vc");
  engine::Ref<GameObject> ref = &victim;
  engine::Ref<GameObject> childRef = &child;

  // A component that destroys the victim in its frame entry and checks it still exists.
  struct Killer : engine::ComponentOf<Killer> {
    engine::Ref<GameObject> target;
    // Both flags start at the value that fails the test, so it cannot pass if the frame entry
    // never reaches the victim.
    bool sawAliveAfterDestroy = false;
    bool findAfterDestroy = true;
    void onFrame() override {
      // The reference resolves to null once the victim is gone, so later frames would skip this
      // block.
      if (GameObject* t = target.get()) {
        App::current().destroy(*t);
        sawAliveAfterDestroy = target.get() != nullptr;
        findAfterDestroy = App::current().find("victim") != nullptr;
      }
    }
  };
  auto& killer = app.createObject("killer").addComponent<Killer>();
  killer.target = ref;
  app.runFrame(1.0 / 60);
  EXPECT_TRUE(killer.sawAliveAfterDestroy) << "the object lives until the end of the frame";
  EXPECT_FALSE(killer.findAfterDestroy) << "but finding skips it at once";
  EXPECT_FALSE(ref) << "gone after the frame";
  EXPECT_FALSE(childRef) << "with its subtree";
  EXPECT_LT(indexOf("v:after"), indexOf("v:disable")) << "its after-frame entry still ran";
  EXPECT_LT(indexOf("vc:disable"), indexOf("vc:destroy"));
  EXPECT_LT(indexOf("v:disable"), indexOf("v:destroy"));
  // Only the killer's object remains, since the victim took its child along.
  EXPECT_EQ(app.liveObjectCount(), 1u);
}

// An asset is a template outside the scene. Instantiating it makes a live copy whose create and
// enable entries have run by the time the call returns, before any frame.
TEST_F(Lifecycle, CloneCopiesTheSubtreeWithComponentsAndRunsEntriesInsideTheCall) {
  App app;
  GameObject& tmpl = app.createAsset("tile");
  tmpl.setTag("Box");
  tmpl.setLayer(9);
  tmpl.transform().setLocalPosition({1, 2, 3});
  auto& probe = tmpl.addComponent<Probe>("t");
  // No frame runs in this test, so a 41 in the copy can only have been copied from here; a freshly
  // built probe would have 0.
  probe.frames = 41;
  // With an asset as the parent, the instantiated parts become part of the template and stay as
  // lifeless as it is.
  for (int i = 0; i < 3; ++i) app.instantiate(app.createAsset("part" + std::to_string(i)), &tmpl);
  tmpl.child(1)->setName("middle");
  EXPECT_TRUE(log.empty()) << "an asset is never live";

  GameObject* copy = app.instantiate(tmpl);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(log, (std::vector<std::string>{"t:create", "t:enable"}));
  EXPECT_EQ(copy->name(), "tile");
  EXPECT_EQ(copy->tag(), "Box");
  EXPECT_EQ(copy->layer(), 9);
  // The copy has no parent, so its world position equals the local position set on the template.
  EXPECT_EQ(copy->transform().position(), glm::vec3(1, 2, 3));
  ASSERT_EQ(copy->childCount(), 3u);
  EXPECT_EQ(copy->child(1)->name(), "middle") << "children keep their order";
  auto* copiedProbe = copy->getComponent<Probe>();
  ASSERT_NE(copiedProbe, nullptr);
  EXPECT_NE(copiedProbe, &probe);
  EXPECT_EQ(copiedProbe->frames, 41) << "fields travel with the copy";
  EXPECT_EQ(app.find("tile"), copy) << "the copy is in the scene, the asset is not";
}

// Copying fields alone would leave the clone's references pointing into the template. The clone
// map redirects a reference whose target was cloned too and leaves others alone, so onCloned can
// pass both without knowing which is which.
TEST_F(Lifecycle, CloneRemapsReferencesIntoItsOwnSubtree) {
  struct Holder : engine::ComponentOf<Holder> {
    engine::Ref<GameObject> inside;
    engine::Ref<GameObject> outside;
    void onCloned(const engine::CloneMap& map) override {
      map.remap(inside);
      map.remap(outside);
    }
  };
  App app;
  GameObject& other = app.createObject("other");
  GameObject& tmpl = app.createAsset("t");
  GameObject& part = app.createAsset("part");
  part.setParent(&tmpl, false);
  auto& h = tmpl.addComponent<Holder>();
  h.inside = &part;
  h.outside = &other;
  GameObject* copy = app.instantiate(tmpl);
  auto* ch = copy->getComponent<Holder>();
  EXPECT_EQ(ch->inside.get(), copy->child(0));
  EXPECT_EQ(ch->outside.get(), &other);
}

TEST_F(Lifecycle, SurvivorsOfASceneLoadKeepTheirStateAndTheRestGoes) {
  App app;
  engine::Ref<GameObject> keeper;
  engine::Ref<GameObject> local;
  app.registerScene("A", [&](App& a) {
    GameObject& k = a.createObject("keeper");
    k.addComponent<Probe>("k");
    a.dontDestroyOnLoad(k);
    keeper = &k;
    local = &a.createObject("local");
  });
  app.registerScene("B", [](App& a) { a.createObject("fromB"); });
  // Asks for scene B from inside the second frame and notes at once which scene is active, which
  // shows that the change is put off.
  struct Loader : engine::ComponentOf<Loader> {
    void onFrame() override {
      if (App::current().time().frameCount == 2) {
        App::current().loadScene("B");
        stillA = App::current().activeSceneName() == "A";
      }
    }
    bool stillA = false;
  };
  app.loadScene("A");
  EXPECT_EQ(app.activeSceneName(), "A") << "outside a frame a load happens at once";
  auto& loader = app.createObject("loader").addComponent<Loader>();
  // The loader has to survive the load of B as well, because its stillA is read afterwards.
  app.dontDestroyOnLoad(loader.gameObject());
  app.runFrame(1.0 / 60);
  app.runFrame(1.0 / 60);
  EXPECT_TRUE(loader.stillA) << "inside a frame it takes effect at the end of the frame";
  EXPECT_EQ(app.activeSceneName(), "B");
  EXPECT_TRUE(keeper);
  EXPECT_FALSE(local);
  EXPECT_NE(app.find("keeper"), nullptr);
  EXPECT_NE(app.find("fromB"), nullptr);
  // A result of log.size() means the entry is absent from the log.
  EXPECT_EQ(indexOf("k:disable"), log.size()) << "the survivor was never switched off";
  // An unregistered name is refused with false, and the current scene stays in place through the
  // next frame.
  EXPECT_FALSE(app.loadScene("Nowhere"));
  app.runFrame(1.0 / 60);
  EXPECT_EQ(app.activeSceneName(), "B");
}

// Progress goes from 0 to 0.9 once the scene is staged and reaches 1 only on activation, which
// waits until allowSceneActivation is true.
TEST_F(Lifecycle, BackgroundLoadReportsProgressAndWaitsForActivation) {
  App app;
  app.registerScene("A", [](App& a) { a.createObject("a"); });
  app.registerScene("B", [](App& a) { a.createObject("b").addComponent<Probe>("b"); });
  app.loadScene("A");
  auto load = app.loadSceneAsync("B");
  ASSERT_TRUE(load);
  // Has to be cleared before the next frame, or the staged scene could be activated without
  // waiting.
  load->allowSceneActivation = false;
  EXPECT_EQ(load->progress, 0.0F);
  app.runFrame(1.0 / 60);
  EXPECT_FLOAT_EQ(load->progress, 0.9F);
  EXPECT_EQ(app.activeSceneName(), "A");
  EXPECT_EQ(app.find("b"), nullptr) << "a staged scene is not visible";
  EXPECT_TRUE(log.empty()) << "and not alive";
  // A second frame shows that the load stays held for as long as activation is not allowed.
  app.runFrame(1.0 / 60);
  EXPECT_EQ(app.activeSceneName(), "A");
  load->allowSceneActivation = true;
  app.runFrame(1.0 / 60);
  EXPECT_TRUE(load->isDone);
  EXPECT_EQ(load->progress, 1.0F);
  EXPECT_EQ(app.activeSceneName(), "B");
  EXPECT_EQ(app.find("a"), nullptr);
  // The staged probe comes to life in the activating frame with create and enable only; its start
  // is left for a later frame.
  EXPECT_EQ(log, (std::vector<std::string>{"b:create", "b:enable"}));
}

TEST_F(Lifecycle, ComponentSwitchStopsItsEntriesAndStartWaitsForEnable) {
  App app;
  GameObject& o = app.createObject("o");
  auto& p = o.addComponent<Probe>("p");
  p.setEnabled(false);
  app.runFrame(1.0 / 60);
  EXPECT_EQ(indexOf("p:start"), log.size()) << "a disabled component does not start";
  p.setEnabled(true);
  app.runFrame(1.0 / 60);
  EXPECT_LT(indexOf("p:start"), indexOf("p:frame"));
  // Only the second frame counts, because the component was disabled during the first.
  EXPECT_EQ(p.frames, 1);
}

TEST_F(Lifecycle, AppPauseAndQuitReachLiveComponents) {
  struct Listener : engine::ComponentOf<Listener> {
    std::vector<std::string> heard;
    void onAppPause(bool paused) override { heard.push_back(paused ? "pause" : "resume"); }
    void onAppQuit() override { heard.push_back("quit"); }
  };
  App app;
  auto& l = app.createObject("l").addComponent<Listener>();
  app.setAppPaused(true);
  app.setAppPaused(false);
  app.quit();
  app.runFrame(1.0 / 60);
  // An exact comparison, so each notice must arrive once and in the order of the calls.
  EXPECT_EQ(l.heard, (std::vector<std::string>{"pause", "resume", "quit"}));
  EXPECT_TRUE(app.quitRequested());
}

}  // namespace

namespace {

// A component that keeps its object across loads from its creation entry, as the game's
// app-long services do.
struct Keeper : engine::ComponentOf<Keeper> {
  // Runs while the scene load is still going through its objects, so it changes which roots belong
  // to the scene in the middle of that pass.
  void onCreate() override { engine::App::current().dontDestroyOnLoad(gameObject()); }
};
struct Created : engine::ComponentOf<Created> {
  bool created = false;
  void onCreate() override { created = true; }
};

// Each Created object directly follows a Keeper. If the load lost its place when a Keeper left the
// scene's roots, the next object would be skipped and its flag would stay false.
TEST(SceneLoad, ObjectsAfterOneThatSurvivesLoadsAreStillCreated) {
  engine::App app;
  app.registerScene("S", [](engine::App& a) {
    a.createObject("first").addComponent<Keeper>();
    a.createObject("second").addComponent<Created>();
    a.createObject("third").addComponent<Keeper>();
    a.createObject("fourth").addComponent<Created>();
  });
  app.loadScene("S");
  for (const char* name : {"second", "fourth"}) {
    engine::GameObject* o = app.find(name);
    ASSERT_NE(o, nullptr) << name;
    EXPECT_TRUE(o->getComponent<Created>()->created) << name;
  }
  // The first and third objects, the two that carry a Keeper.
  EXPECT_EQ(app.persistentRoots().size(), 2u);
}

}  // namespace
