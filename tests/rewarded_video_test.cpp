// The local rewarded-video provider (loads, shows, closes, the order and timing of its
// callbacks, what a disposed or orphaned video may still say), the machine's network check over
// routing tables, and the hashed test-device id.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/app.h"
#include "platform/data_dir.h"
#include "platform/network.h"
#include "platform/rewarded_video_provider.h"

namespace {

using platform::RewardedVideoProvider;

// A provider with a recorder of every callback, as "event" strings in order.
struct ProviderRig {
  // The 0.5 is the load time in seconds. With the 1/60 s steps of frames(), an answer falls due on
  // the 30th update after load(), and the frame counts in the tests below rest on that.
  explicit ProviderRig(bool fill = true, std::filesystem::path clip = {})
      : provider(RewardedVideoProvider::Settings{fill, 0.5, std::move(clip), false}) {}

  // Wires every callback to the recorder under the video's own id, so that events of two videos in
  // one rig stay apart. The first video of a fresh provider gets id 1, hence the "1:" in the
  // expected lists.
  platform::RewardedVideoId make(const std::string& placement = "placement-A") {
    const platform::RewardedVideoId id = provider.create(placement);
    platform::RewardedVideoCallbacks cb;
    // The returned closures keep the rig's address and the bare character pointer, so the rig must
    // stay where it was built and the text must be a string literal.
    const auto note = [this, id](const char* what) {
      return [this, id, what] { heard.push_back(std::to_string(id) + ":" + what); };
    };
    cb.didLoad = note("loaded");
    cb.didFailWithError = [this, id](const std::string& e) { heard.push_back(std::to_string(id) + ":failed " + e); };
    cb.willLogImpression = note("impression");
    cb.didClick = note("click");
    cb.serverRewardValidated = note("validated");
    cb.serverRewardNotValidated = note("notValidated");
    cb.didClose = note("close");
    cb.activityDestroyed = note("destroyed");
    provider.setCallbacks(id, cb);
    return id;
  }
  // Steps the provider alone. The app's own frame does not run here, so a test that needs a
  // deferred object destruction must call app.runFrame itself.
  void frames(int n) {
    for (int i = 0; i < n; ++i) provider.update(1.0 / 60.0);
  }

  // Declared before the provider so that it is built first and destroyed last.
  engine::App app;  // current while the rig lives: the provider traces through it
  RewardedVideoProvider provider;
  std::vector<std::string> heard;
};

using Heard = std::vector<std::string>;

TEST(RewardedVideoProvider, ALoadAnswersAfterItsTimeWithFillOrNoFill) {
  for (const bool fill : {true, false}) {
    ProviderRig rig(fill);
    const auto id = rig.make();
    // True here means only that the load was accepted; the outcome comes later through didLoad or
    // didFailWithError.
    ASSERT_TRUE(rig.provider.load(id));
    // 29 updates make about 0.483 s, one step short of the load time; the next update reaches 0.5
    // s.
    rig.frames(29);
    EXPECT_TRUE(rig.heard.empty()) << "0.5 s have not passed";
    rig.frames(1);
    EXPECT_EQ(rig.heard, Heard{fill ? "1:loaded" : "1:failed No fill"});
    EXPECT_EQ(rig.provider.isLoaded(id), fill);
    EXPECT_EQ(rig.provider.show(id), fill) << "only a loaded video shows";
  }
}

TEST(RewardedVideoProvider, TheAnswerInForceWhenALoadEndsDecides) {
  ProviderRig rig(true);
  const auto id = rig.make();
  rig.provider.load(id);
  rig.frames(10);
  // Changed after 10 updates, about 0.17 s into the load. The 30 that follow bring the total to
  // 40, past the 30 needed, and the failure shows that the setting is read when the load ends and
  // not when it starts.
  rig.provider.settings().fill = false;  // the script's `ad nofill` during a load
  rig.frames(30);
  EXPECT_EQ(rig.heard, Heard{"1:failed No fill"});
}

TEST(RewardedVideoProvider, ClosingDeliversCloseThenTheActivityEndOnTheNextUpdateOnly) {
  ProviderRig rig;
  const auto id = rig.make();
  rig.provider.load(id);
  rig.frames(30);
  ASSERT_TRUE(rig.provider.show(id));
  ASSERT_NE(rig.provider.showing(), nullptr);
  EXPECT_FALSE(rig.provider.show(id)) << "one video on screen at a time";
  // The impression is delivered by this update. Without it the list checked after close() would
  // hold the load alone.
  rig.frames(1);
  // A click is queued just like the close: it is still absent from the list checked before the
  // next update.
  rig.provider.click();
  rig.provider.close();
  EXPECT_EQ(rig.provider.showing(), nullptr);
  EXPECT_EQ(rig.heard, (Heard{"1:loaded", "1:impression"})) << "nothing is called from inside close()";
  rig.frames(1);
  // One update delivers the whole queue in order: the click, the verdict on the reward, the close,
  // and last the end of the activity.
  EXPECT_EQ(rig.heard, (Heard{"1:loaded", "1:impression", "1:click", "1:notValidated", "1:close", "1:destroyed"}));
}

TEST(RewardedVideoProvider, LeavingTheAppDuringAVideoEndsItWithoutAClose) {
  ProviderRig rig;
  const auto id = rig.make();
  rig.provider.load(id);
  rig.frames(30);
  rig.provider.show(id);
  rig.frames(5);
  // Drops the load and impression events, so the final list holds just what the destroyed activity
  // causes.
  rig.heard.clear();
  rig.provider.destroyActivity();
  rig.provider.close();  // nothing is on screen any more
  rig.frames(1);
  // Neither a reward verdict nor a close is heard, so a game that waits for didClose alone would
  // not learn that this video has ended.
  EXPECT_EQ(rig.heard, Heard{"1:destroyed"});
}

TEST(RewardedVideoProvider, ADisposedOrOrphanedVideoSaysNothingMore) {
  ProviderRig rig;
  // Disposed with its answer due: the answer is dropped.
  const auto disposed = rig.make();
  rig.provider.load(disposed);
  // One update short of the answer, so the disposal happens while the load is still pending.
  rig.frames(29);
  rig.provider.dispose(disposed);
  // Its scene object destroyed: the provider checks the handle before each callback.
  const auto orphan = rig.make();
  engine::GameObject& owner = rig.app.createObject("Glue");
  // Ties the video to its owner by handle, which can still be checked once the object itself is
  // gone.
  rig.provider.registerWith(orphan, owner.handle());
  rig.provider.load(orphan);
  rig.app.destroy(owner);
  rig.app.runFrame(1.0 / 60.0);  // the destruction takes effect at the frame's end
  // 40 updates exceed the 30 a load takes, so both videos would have answered by now if nothing
  // held them back.
  rig.frames(40);
  EXPECT_TRUE(rig.heard.empty());
  EXPECT_FALSE(rig.provider.load(disposed)) << "a disposed id names nothing";
  // Unlike the disposed id, the orphan's id stays valid: losing the owner silences the callbacks
  // but does not remove the video's entry.
  EXPECT_EQ(rig.provider.placementOf(orphan), "placement-A") << "the placement id is kept as given";
}

TEST(RewardedVideoProvider, TheRewardClipSetsTheCountdown) {
  const std::filesystem::path clip = platform::dataDir() / "clips" / "reward.webm";
  ASSERT_TRUE(std::filesystem::exists(clip)) << clip;
  ProviderRig rig(true, clip);
  const auto id = rig.make();
  rig.provider.load(id);
  rig.frames(30);
  ASSERT_TRUE(rig.provider.show(id));
  const auto* shown = rig.provider.showing();
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown->clip, nullptr);
  EXPECT_GT(shown->duration, 0.5);
  const double before = shown->secondsLeft();
  rig.frames(30);
  // 30 updates of 1/60 s must take half a second off the countdown. The tolerance absorbs the
  // rounding of the summed steps.
  EXPECT_NEAR(before - rig.provider.showing()->secondsLeft(), 0.5, 1e-6);
  // 7200 updates are 120 s, so the clip has to be shorter than that for the countdown to run out
  // here.
  rig.frames(60 * 120);
  // Compared exactly, because the time left must stop at zero and not go negative once the clip is
  // over.
  EXPECT_EQ(rig.provider.showing()->secondsLeft(), 0.0) << "the last picture stays up until closed";
  EXPECT_NE(rig.provider.showing(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// The machine's network check

constexpr const char* kV4Header =
    "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

TEST(NetworkCheck, ADefaultRouteThroughAnInterfaceThatIsUpCountsAsOnline) {
  struct Case {
    const char* name;
    std::string v4;
    std::string v6;
    bool online;
  };
  // A line in the layout of Linux's IPv6 route table: an all-zero destination with prefix length
  // 00 is the default route, and the interface name stands last.
  const std::string v6Default =
      "00000000000000000000000000000000 00 00000000000000000000000000000000 00 fe800000000000000000000000000001 "
      "00000400 "
      "00000001 00000000 00000003     wlan0\n";
  // In the IPv4 rows the lowest bit of Flags marks a route as up: 0003 and 0001 have it, 0002 does
  // not. The IPv4 loopback row is up and has a zero destination and mask, so its interface name is
  // what must rule it out.
  const Case cases[] = {
      {"default route on eth0",
       std::string(kV4Header) + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0\n", "", true},
      {"only the local network",
       std::string(kV4Header) + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0\n", "", false},
      {"default route not up",
       std::string(kV4Header) + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0\n", "", false},
      {"default route on the loopback",
       std::string(kV4Header) + "lo\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0\n", "", false},
      {"header only", kV4Header, "", false},
      {"damaged table", "eth0 zz\n\t\n", "x y", false},
      {"an IPv6 default route", kV4Header, v6Default, true},
      {"an IPv6 default on the loopback", kV4Header,
       "00000000000000000000000000000000 00 00000000000000000000000000000000 00 00000000000000000000000000000000 "
       "ffffffff "
       "00000001 00000000 00200200       lo\n",
       false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::Network::hasDefaultRoute(c.v4, c.v6), c.online) << c.name;
  }
}

TEST(NetworkCheck, ForcedOfflineWinsAndHeadlessIgnoresTheMachine) {
  engine::App app;
  EXPECT_TRUE(platform::Network::isOnline()) << "headless: online whatever the machine says";
  platform::Network::useSystemCheck(true);
  // Compared with the system's own answer and not with a fixed value, since the machine running
  // the test may or may not be connected.
  EXPECT_EQ(platform::Network::isOnline(), platform::Network::systemOnline());
  // Set while the system check is still on, to show that the forced state wins even on a connected
  // machine.
  platform::Network::setOnline(false);
  EXPECT_FALSE(platform::Network::isOnline());
  // Both switches are static, not members of the app, so they are put back for the tests that
  // follow.
  platform::Network::useSystemCheck(false);
  platform::Network::setOnline(true);
  EXPECT_TRUE(platform::Network::isOnline());
}

TEST(TestDeviceId, IsASaltedHashThatNeverShowsTheMachineId) {
  const std::string machine = "0123456789abcdef0123456789abcdef";
  const std::string id = platform::testDeviceIdFor(machine);
  EXPECT_EQ(id.size(), 64u);
  EXPECT_EQ(id.find(machine), std::string::npos);
  EXPECT_EQ(id, platform::testDeviceIdFor(machine)) << "stable for one machine";
  // The second id differs from the first in its last character alone, which must be enough to
  // change the hash.
  EXPECT_NE(id, platform::testDeviceIdFor("0123456789abcdef0123456789abcdee"));
  std::ifstream in("/etc/machine-id");
  std::string real;
  // A machine without this file, or with an empty one, skips the comparison. getline drops the
  // line end, so testDeviceId must hash the id without it to match.
  if (in && std::getline(in, real) && !real.empty()) {
    EXPECT_EQ(platform::testDeviceId(), platform::testDeviceIdFor(real));
    EXPECT_EQ(platform::testDeviceId().find(real), std::string::npos);
  }
}

}  // namespace
