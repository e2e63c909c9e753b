#pragma once
// Obstacles the runner has passed turn see-through, so that from the run camera, behind and
// above the runner, no obstacle ever covers it: whatever stands between that camera and the
// runner is something the runner has already jumped, flown or boosted past (a power mode even
// freezes a dropping cube in mid-air, at the runner's height, and carries the runner through it).
// Only the drawn materials change: the renderers stay on (a cube's motion reads them) and no
// collider or position changes.
#include <memory>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/render/material.h"

namespace engine {
class GameObject;
}

namespace game::scenes {

class SeeThroughWhenPassed : public engine::ComponentOf<SeeThroughWhenPassed> {
 public:
  using Look = std::pair<std::shared_ptr<engine::Material>, std::shared_ptr<engine::Material>>;
  struct Settings {
    // From the object's position to the obstacle's far end along the track (+z).
    float halfLength = 0.5F;
    // Where the runner stands along the track; it stays at this depth while the track moves.
    float runnerZ = 0.0F;
    // (opaque, see-through) pairs: every renderer in the obstacle's subtree drawing the first
    // draws the second once the obstacle is wholly behind the runner, and the first again after.
    std::vector<Look> looks;
  };
  Settings settings;

  void onEnable() override;
  void onFrame() override;

  bool seeThrough() const { return state_.on; }

 private:
  struct State {
    bool on = false;  // what the renderers draw now, so a frame with no change costs no walk
  };
  bool passed() const;
  void show(bool seeThrough);
  engine::RuntimeState<State> state_;
};

// The see-through copy of an obstacle's material: the same look, blended at a low alpha.
std::shared_ptr<engine::Material> seeThroughCopy(const engine::Material& opaque);

// Adds the component to an obstacle whose far end lies `halfLength` ahead of its position.
SeeThroughWhenPassed& addSeeThrough(engine::GameObject& obstacle, float halfLength);

}  // namespace game::scenes
