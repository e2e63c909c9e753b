#pragma once
// The autopilot's eyes: reads the running game into a view each frame. The character's body,
// its flags, the track speed and every collider of the tiles in reach (floors tagged "Box",
// obstacles tagged "Hurdle_cube" with the motion their look and CubeMovement state give them: a
// slide to its target lane, a drop from its hanging height, nothing for a rising cube, whose
// collider stands at rest height all along), and the blue coins ahead. Colliders rather than
// the tiles' layout tables: what it sees is what the body can touch, whatever the layouts
// become. It reads the game through the rules and the tile anatomy the game exports, never by
// copies of them.
#include <memory>

#include "game/bot/autopilot_view.h"

namespace engine {
class App;
}

namespace game::bot {

class TrackObserver {
 public:
  explicit TrackObserver(engine::App& app);
  ~TrackObserver();
  TrackObserver(const TrackObserver&) = delete;
  TrackObserver& operator=(const TrackObserver&) = delete;

  // Reads the running game into `view`; false when there is no run to steer (no run scene, no
  // character). The tiles' parts are found once per tile object and kept.
  bool observe(AutopilotView& view);

 private:
  struct TileCache;
  engine::App& app_;
  std::unique_ptr<TileCache> tiles_;
};

}  // namespace game::bot
