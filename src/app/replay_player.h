#pragma once
// Plays a replay's input into a running app: each entry acts in the frame it names, through the
// same input queue and calls the devices and the script used when it was recorded, so the run
// goes as it went. The devices' own input never reaches the game while a replay plays; the
// app's pauses other than the recorded ones are refused.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "app/replay_file.h"

namespace engine {
class App;
}

namespace app {

class ReplayPlayer {
 public:
  ReplayPlayer(engine::App& app, std::vector<ReplayEntry> entries);
  ~ReplayPlayer();
  ReplayPlayer(const ReplayPlayer&) = delete;
  ReplayPlayer& operator=(const ReplayPlayer&) = delete;

  // Step 1 of every frame (the input hook): this frame's entries, in their order.
  void onFrame(std::int64_t frame);
  bool finished() const { return next_ >= entries_.size(); }

 private:
  void play(const ReplayEntry& e);

  engine::App& app_;
  std::vector<ReplayEntry> entries_;
  std::size_t next_ = 0;
  bool ownPause_ = false;  // the pause being delivered is the replay's own
};

}  // namespace app
