#pragma once
// The strip along the bottom of a replay in a window: it says the picture is a replay and which
// keys steer it, and shows the speed or that it is paused.
#include <string>

#include "engine/handle.h"

namespace engine {
class App;
class Label;
}  // namespace engine

namespace app {

class ReplayBanner {
 public:
  // Makes the banner on a canvas of its own above every scene (it takes no clicks).
  explicit ReplayBanner(engine::App& app);
  // `speed` 1, 2 or 4; the text follows the player's language.
  void show(int speed, bool paused);

 private:
  engine::Ref<engine::Label> label_;
  std::string shown_;
};

}  // namespace app
