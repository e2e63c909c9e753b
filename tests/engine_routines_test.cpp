// Routines and delayed calls: when they resume or fire, on game time and real time, at time
// scale 0 and 1, and that switching their owner off or destroying it ends them.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "engine/app.h"

namespace {

using engine::App;
constexpr double kFrame = 1.0 / 60;

struct Runner : engine::ComponentOf<Runner> {
  std::vector<std::uint64_t> marks;  // the frame of every resumption
  void mark() { marks.push_back(App::current().time().frameCount); }
};

engine::Routine gameWait(Runner& r, float seconds) {
  r.mark();
  co_await engine::WaitForSeconds{seconds};
  r.mark();
}
engine::Routine realWait(Runner& r, float seconds) {
  r.mark();
  co_await engine::WaitForSecondsRealtime{seconds};
  r.mark();
}
engine::Routine frames(Runner& r, int count) {
  for (int i = 0; i < count; ++i) {
    r.mark();
    co_await engine::NextFrame{};
  }
  r.mark();
}
engine::Routine until(Runner& r, const bool& flag) {
  co_await engine::WaitUntil{[&flag] { return flag; }};
  r.mark();
}

void runFrames(App& app, int n) {
  for (int i = 0; i < n; ++i) app.runFrame(kFrame);
}

TEST(Routines, GameSecondsWaitCountsScaledTimeAndStandsStillAtScaleZero) {
  App app;
  auto& r = app.createObject("r").addComponent<Runner>();
  runFrames(app, 1);  // frame 1, t = 1/60
  r.startRoutine(gameWait(r, 0.5F));
  ASSERT_EQ(r.marks.size(), 1u) << "a routine runs at once up to its first wait";
  runFrames(app, 29);
  EXPECT_EQ(r.marks.size(), 1u) << "t = 0.5, the wait ends at 1/60 + 0.5";
  runFrames(app, 1);
  ASSERT_EQ(r.marks.size(), 2u);
  EXPECT_EQ(r.marks[1], 31u);

  r.marks.clear();
  r.startRoutine(gameWait(r, 0.1F));
  app.setTimeScale(0.0F);
  runFrames(app, 300);
  EXPECT_EQ(r.marks.size(), 1u) << "no game time passes at scale 0";
  app.setTimeScale(1.0F);
  runFrames(app, 6);
  EXPECT_EQ(r.marks.size(), 2u);
}

TEST(Routines, RealSecondsWaitIgnoresTheTimeScale) {
  App app;
  auto& r = app.createObject("r").addComponent<Runner>();
  app.setTimeScale(0.0F);
  r.startRoutine(realWait(r, 0.25F));
  runFrames(app, 14);
  EXPECT_EQ(r.marks.size(), 1u);
  runFrames(app, 1);
  EXPECT_EQ(r.marks.size(), 2u);
  EXPECT_EQ(r.marks[1], 15u);
}

TEST(Routines, NextFrameAndWaitUntilResumeInLaterFrames) {
  App app;
  auto& r = app.createObject("r").addComponent<Runner>();
  app.setTimeScale(0.0F);  // frame waits do not care about the time scale
  runFrames(app, 1);
  r.startRoutine(frames(r, 3));
  runFrames(app, 3);
  EXPECT_EQ(r.marks, (std::vector<std::uint64_t>{1, 2, 3, 4}));

  bool flag = true;  // already true: still waits for the next frame
  r.marks.clear();
  r.startRoutine(until(r, flag));
  EXPECT_TRUE(r.marks.empty());
  runFrames(app, 1);
  EXPECT_EQ(r.marks.size(), 1u);
}

TEST(Routines, EndOfFrameResumesAfterTheFrameEntries) {
  struct Order : engine::ComponentOf<Order> {
    std::vector<std::string> seen;
    bool started = false;
    void onFrame() override {
      seen.push_back("frame");
      if (!started) {
        started = true;
        startRoutine(waitEnd());
      }
    }
    void onAfterFrame() override { seen.push_back("after"); }
    engine::Routine waitEnd() {
      co_await engine::EndOfFrame{};
      seen.push_back("end");
    }
  };
  App app;
  auto& o = app.createObject("o").addComponent<Order>();
  app.runFrame(kFrame);
  EXPECT_EQ(o.seen, (std::vector<std::string>{"frame", "after", "end"}));
}

TEST(Routines, SwitchingTheObjectOffOrDestroyingItEndsItsRoutines) {
  App app;
  engine::GameObject& obj = app.createObject("r");
  auto& r = obj.addComponent<Runner>();
  r.startRoutine(frames(r, 1000));
  runFrames(app, 2);
  const std::size_t seen = r.marks.size();
  obj.setActive(false);
  obj.setActive(true);
  runFrames(app, 5);
  EXPECT_EQ(r.marks.size(), seen) << "switching off stops routines for good";

  r.startRoutine(frames(r, 1000));
  app.destroy(obj);
  runFrames(app, 5);  // nothing may touch the freed component
  SUCCEED();
}

TEST(Routines, ARoutineCanStopItselfAndStartOthers) {
  struct Self : engine::ComponentOf<Self> {
    int ticks = 0;
    int childRuns = 0;
    engine::Routine child() {
      ++childRuns;
      co_await engine::NextFrame{};
      ++childRuns;
    }
    engine::Routine loop() {
      for (;;) {
        ++ticks;
        if (ticks == 3) {
          startRoutine(child());
          stopAllRoutines();  // also stops the child it just started
        }
        co_await engine::NextFrame{};
      }
    }
  };
  App app;
  auto& s = app.createObject("s").addComponent<Self>();
  s.startRoutine(s.loop());
  runFrames(app, 10);
  EXPECT_EQ(s.ticks, 3);
  EXPECT_EQ(s.childRuns, 1);
}

// Routine frames are reused from one routine to the next: routines of different sizes live side
// by side, across waits, ended by finishing or by their object's end, and none sees another's
// locals. Each fills its locals with its own byte and checks them after every wait.
template <std::size_t Bytes>
engine::Routine fillAndCheck(Runner& r, unsigned char tag, int waits, int& broken) {
  unsigned char local[Bytes];
  for (unsigned char& b : local) b = tag;
  for (int i = 0; i < waits; ++i) {
    co_await engine::NextFrame{};
    for (const unsigned char b : local) broken += b != tag ? 1 : 0;
  }
  r.mark();
}

TEST(Routines, FramesReusedAcrossRoutinesOfEverySizeKeepEachOnesLocals) {
  App app;
  auto& r = app.createObject("r").addComponent<Runner>();
  int broken = 0;
  for (int round = 0; round < 40; ++round) {
    const auto tag = static_cast<unsigned char>(round * 3 + 1);
    // A small frame, a middling one, one too big to keep; lengths differ so ends interleave.
    r.startRoutine(fillAndCheck<16>(r, tag, round % 3, broken));
    r.startRoutine(fillAndCheck<600>(r, static_cast<unsigned char>(tag + 1), 1 + round % 4, broken));
    r.startRoutine(fillAndCheck<4000>(r, static_cast<unsigned char>(tag + 2), 2, broken));
    if (round % 5 == 4) {
      // Ended mid-wait by their object: their frames go back while others of theirs still run.
      auto& doomed = app.createObject("doomed").addComponent<Runner>();
      doomed.startRoutine(fillAndCheck<600>(doomed, 0xEE, 10, broken));
      doomed.startRoutine(fillAndCheck<16>(doomed, 0xEF, 10, broken));
      runFrames(app, 1);
      app.destroy(doomed.gameObject());
    }
    runFrames(app, 1);
  }
  runFrames(app, 10);
  EXPECT_EQ(broken, 0);
  EXPECT_EQ(r.marks.size(), 120u) << "every routine of the long-lived object ran to its end";
}

TEST(DelayedCalls, FireOnGameTimeOnceOrRepeatedly) {
  App app;
  auto& r = app.createObject("r").addComponent<Runner>();
  int once = 0;
  int repeated = 0;
  r.invoke("once", 0.1F, [&] { ++once; });
  r.invokeRepeating("rep", 0.0F, 0.25F, [&] { ++repeated; });
  EXPECT_TRUE(r.isInvoking("once"));
  runFrames(app, 5);
  EXPECT_EQ(once, 0);
  runFrames(app, 1);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(r.isInvoking("once"));
  runFrames(app, 54);  // t = 1.0: fired at 0, .25, .5, .75, 1.0
  EXPECT_EQ(repeated, 5);

  app.setTimeScale(0.0F);
  runFrames(app, 120);
  EXPECT_EQ(repeated, 5) << "delayed calls wait on game time";
  app.setTimeScale(1.0F);
  r.cancelInvoke("rep");
  runFrames(app, 60);
  EXPECT_EQ(repeated, 5);
}

TEST(DelayedCalls, SurviveSwitchingOffButNotDestruction) {
  App app;
  engine::GameObject& obj = app.createObject("r");
  auto& r = obj.addComponent<Runner>();
  int fired = 0;
  r.invoke("a", 0.05F, [&] { ++fired; });
  obj.setActive(false);
  runFrames(app, 5);
  EXPECT_EQ(fired, 1);
  r.invoke("b", 0.05F, [&] { ++fired; });
  app.destroy(obj);
  runFrames(app, 10);
  EXPECT_EQ(fired, 1);
}

}  // namespace
