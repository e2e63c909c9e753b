#pragma once
// Short messages shown over everything for a moment ("Copied to clipboard: ..."), one at a
// time, in the order asked. Each request shows its own text for its own time; the next one waits
// until the previous has gone. A toast keeps its time in real seconds, so it also runs out while
// the game is paused (time scale 0).
//
// The toasts live on one persistent object of the app (made at the first request) with a canvas
// above every other (kToastSortingOrder) that takes no clicks. Headless the queue runs all the
// same: nothing is drawn, but each toast writes {"ev":"toast","text":...} to the trace in the
// frame it shows.
#include <deque>
#include <string>

#include "engine/component.h"
#include "engine/handle.h"

namespace engine {

class App;
class Image;
class Label;

inline constexpr int kToastSortingOrder = 30000;
inline constexpr float kToastFadeSeconds = 0.15F;

// Queues `text` to show for `seconds` (real time; at least one frame).
void showToast(App& app, std::string text, float seconds = 2.0F);

// The queue and the box that shows it; showToast makes and finds it.
class ToastPresenter : public ComponentOf<ToastPresenter> {
 public:
  ToastPresenter() = default;
  ToastPresenter(const ToastPresenter&) = default;

  struct Request {
    std::string text;
    float seconds = 2.0F;
  };

  void enqueue(std::string text, float seconds);
  // The text on show, empty when none.
  const std::string& showing() const { return current_.text; }
  std::size_t waiting() const { return queue_.size(); }

  Ref<Image> box;
  Ref<Label> label;

  void onFrame() override;

 private:
  void present();
  void applyLook();

  std::deque<Request> queue_;
  Request current_;
  bool active_ = false;
  float shown_ = 0.0F;  // real seconds the current toast has been on show
};

}  // namespace engine
