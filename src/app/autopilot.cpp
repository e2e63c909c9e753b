/*
 * Turns the planner's decisions into one-finger swipes, each spread over two frames. onFrame()
 * first finishes a pending swipe and returns; otherwise the observer fills view_, the planner
 * picks a move and the touch begins at the screen centre. The pending fields carry the swipe into
 * the next frame, and letGo() ends one left half made without logging it.
 */
#include "app/autopilot.h"

#include "engine/app.h"

namespace app {

Autopilot::Autopilot(engine::App& app) : app_(app), observer_(app) {
  view_.floors.reserve(128);
  view_.obstacles.reserve(128);
  swipes_.reserve(kSwipeLog);
}

void Autopilot::letGo() {
  if (!releasePending_) return;
  releasePending_ = false;
  app_.input().touchEnded(0, releaseAt_);
  app_.input().applyQueued();
}

void Autopilot::onFrame() {
  engine::Input& in = app_.input();
  const std::int64_t frame = static_cast<std::int64_t>(app_.time().frameCount);
  if (releasePending_) {
    in.touchEnded(0, releaseAt_);
    in.applyQueued();
    releasePending_ = false;
    // At 4096 entries the oldest 2048 go together, so the shift is not paid on every swipe.
    if (swipes_.size() >= kSwipeLog) swipes_.erase(swipes_.begin(), swipes_.begin() + kSwipeLog / 2);
    swipes_.push_back({frame, pendingMove_});
    return;
  }
  if (in.touchCount() > 0) return;  // touch 0 is someone else's (the script's) this frame
  if (!observer_.observe(view_)) return;
  const game::bot::AutopilotDecision d = planner_.decide(view_);
  glm::vec2 dir(0.0F);
  switch (d.press) {
    case AutopilotMove::None:
      return;
    case AutopilotMove::Jump:
      dir = {0.0F, 1.0F};
      break;
    case AutopilotMove::HopLeft:
      dir = {-1.0F, 0.0F};
      break;
    case AutopilotMove::HopRight:
      dir = {1.0F, 0.0F};
      break;
    case AutopilotMove::Boost:
      dir = {0.0F, -1.0F};
      break;
  }
  const glm::vec2 centre = in.screenSize() * 0.5F;
  in.touchBegan(0, centre);
  in.applyQueued();
  releaseAt_ = centre + dir * kSwipePixels;
  releasePending_ = true;
  pendingMove_ = d.press;
}

}  // namespace app
