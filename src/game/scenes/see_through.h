#pragma once
// Obstacles turn see-through once the runner reaches them in its lane or has wholly passed them,
// so that from the run camera, behind and above the runner, no obstacle ever covers it: what
// stands between that camera and the runner is something the runner is jumping, flying or
// passing through (a power mode or the blink after a save-me lets it run through cubes and walls;
// a power mode even freezes a dropping cube in mid-air, at the runner's height) or has passed.
// A wall beside the runner's lane stays solid to the eye until it is behind. A cube that ends the
// run is blasted away at the touch, so turning it see-through then shows nothing odd.
// Only the drawn materials change: the renderers stay on (a cube's motion reads them) and no
// collider or position changes.
#include <glm/glm.hpp>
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
    // From the object's position to the obstacle's ends along the track (z) and its sides (x).
    float halfLength = 0.5F;
    float halfWidth = 0.5F;
    // Where the runner stands along the track; it stays at this depth while the track moves.
    float runnerZ = 0.0F;
    // (opaque, see-through) pairs: every renderer in the obstacle's subtree drawing the first
    // draws the second while the obstacle is reached or passed, and the first again after.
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

// Adds the component to an obstacle of `size` (x across, z along) centred on its position.
SeeThroughWhenPassed& addSeeThrough(engine::GameObject& obstacle, glm::vec2 size);

}  // namespace game::scenes
