#include "app/replay_player.h"

#include "app/script_player.h"
#include "engine/app.h"
#include "platform/network.h"

namespace app {

ReplayPlayer::ReplayPlayer(engine::App& app, std::vector<ReplayEntry> entries)
    : app_(app), entries_(std::move(entries)) {
  // A window that loses the focus would pause the run: the recorded pauses are the only ones.
  app_.setAppPauseFilter([this](bool) { return ownPause_; });
}

ReplayPlayer::~ReplayPlayer() { app_.setAppPauseFilter({}); }

void ReplayPlayer::onFrame(std::int64_t frame) {
  while (next_ < entries_.size() && entries_[next_].frame <= frame) play(entries_[next_++]);
}

void ReplayPlayer::play(const ReplayEntry& e) {
  engine::Input& in = app_.input();
  using Kind = ReplayEntry::Kind;
  switch (e.kind) {
    case Kind::Input:
      // One at a time: a click or a pause between two events saw the first applied only.
      in.feed(e.input);
      in.applyQueued();
      break;
    case Kind::ScreenSize:
      in.setScreenSize(e.size);
      break;
    case Kind::Dpi:
      in.setDpi(e.number);
      break;
    case Kind::Gamepad:
      in.setGamepadConnected(e.flag);
      // The releases an unplugging queues were recorded as events of their own.
      (void)in.takeQueued();
      break;
    case Kind::AppPause:
      ownPause_ = true;
      app_.setAppPaused(e.flag);
      ownPause_ = false;
      break;
    case Kind::Net:
      platform::Network::setOnline(e.flag);
      break;
    case Kind::Ad:
      tellAdProvider(app_, e.ad);
      break;
    case Kind::Click:
      app_.click(e.name);
      break;
    case Kind::Probe:
      traceProbe(app_, e.name);
      break;
    case Kind::Quit:
      app_.quit();
      break;
  }
}

}  // namespace app
