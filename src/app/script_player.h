#pragma once
// Plays a parsed input script into a running app: each command acts in the frame it names,
// through the same input queues a device feeds. Gestures that span frames (a swipe's release,
// a drag's moves) are scheduled as follow-up steps.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "app/script.h"

namespace engine {
class App;
}

namespace app {

class ScriptPlayer {
 public:
  // A swipe is a press at the screen centre and a release this many pixels away, one frame
  // later: well over the detector's minimum length at any density.
  static constexpr float kSwipePixels = 120.0F;

  ScriptPlayer(engine::App& app, std::vector<ScriptCommand> commands);
  // Called in step 1 of every frame, after input is polled; acts on this frame's commands.
  void onFrame(std::int64_t frame);
  bool finished() const { return next_ >= commands_.size() && steps_.empty(); }
  // Told of every command as it runs (the run recorder); empty: none.
  void setCommandObserver(std::function<void(const ScriptCommand&)> observer) { observer_ = std::move(observer); }

 private:
  enum class StepKind { TouchMove, TouchEnd, MouseMove, MouseUp, KeyUp, PadUp };
  struct Step {
    std::int64_t frame;
    StepKind kind;
    glm::vec2 position;
    int key;
  };
  void run(const ScriptCommand& c, std::int64_t frame);
  void ad(const ScriptCommand& c);
  void pointer(bool touch, const PointerArgs& a, std::int64_t frame);

  engine::App& app_;
  std::function<void(const ScriptCommand&)> observer_;
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  std::vector<Step> steps_;
};

// A probe event in the trace for the first scene object of that name, active or not.
void traceProbe(engine::App& app, const std::string& name);
// Tells the app's rewarded-video provider `answer`; false when the app has none.
bool tellAdProvider(engine::App& app, AdAnswer answer);

}  // namespace app
