#pragma once
// The autopilot (--bot): a player that reads the track ahead and steers the run only through
// the swipes a person makes. It is the soak-test player and the menu's attract mode.
//
// Each frame, from the input hook, it
//   1. observes the run (game/bot/track_observer.h);
//   2. plans on that view (game/bot/planner.h);
//   3. presses: a touch swipe, pressed in one frame and released in the next, exactly as the
//      script's `swipe` command does. The detector classifies at the release and the action's
//      impulse acts from the physics steps after it; the plan counts those steps in, so touch
//      timing is exact and key presses (one frame sooner) are not needed.
#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "game/bot/autopilot_view.h"
#include "game/bot/planner.h"
#include "game/bot/track_observer.h"

namespace engine {
class App;
}

namespace app {

using game::bot::AutopilotMove;

class Autopilot {
 public:
  static constexpr float kSwipePixels = 120.0F;  // as the script's swipes: well over the minimum

  explicit Autopilot(engine::App& app);
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  // Step 1 of every frame, after input is polled (and after the script): observes, plans and
  // feeds this frame's half of a swipe.
  void onFrame();
  // Ends a swipe half made (its touch would stay held otherwise); the autopilot is done.
  void letGo();

  // The latest swipes made (up to kSwipeLog; a long soak run drops the oldest half at a time),
  // each one a press and a release on touch 0.
  static constexpr std::size_t kSwipeLog = 4096;
  struct Swipe {
    std::int64_t frame = 0;  // the frame of the release, when the detector sees it
    AutopilotMove move = AutopilotMove::None;
  };
  const std::vector<Swipe>& swipes() const { return swipes_; }

 private:
  engine::App& app_;
  game::bot::TrackObserver observer_;
  game::bot::Planner planner_;
  game::bot::AutopilotView view_;
  std::vector<Swipe> swipes_;
  bool releasePending_ = false;
  glm::vec2 releaseAt_{0.0F};
  AutopilotMove pendingMove_ = AutopilotMove::None;
};

}  // namespace app
