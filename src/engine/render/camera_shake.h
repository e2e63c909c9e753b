#pragma once
// One random, decaying shake of the camera on the same object: shake() starts it, and every
// frame until it has died out the camera's view is offset (a little moved and tilted) on top of
// its object's placement, which itself never moves. The motion is drawn from a generator forked
// from the app's seeded one without advancing it, so a shake is the same in every run of the
// same seed and the game's own random sequence is left as it was.
#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/random.h"

namespace engine {

class CameraShake : public ComponentOf<CameraShake> {
 public:
  struct Settings {
    float duration = 0.4F;     // seconds of frame time (unscaled: a paused game still settles)
    float amplitude = 0.18F;   // largest move, world units, at the start
    float tiltDegrees = 1.2F;  // largest tilt about each axis, at the start
    float frequency = 22.0F;   // new random directions per second
  };
  Settings settings;

  // Starts one shake (a running one starts over) and writes a "shake" trace event.
  void shake();
  bool isShaking() const { return state_.active; }
  // The offset and tilt of the current frame (zero when still).
  glm::vec3 offset() const { return state_.offset; }
  glm::vec3 tilt() const { return state_.tilt; }

  void onAfterFrame() override;
  void onDisable() override;

 private:
  void apply(glm::vec3 offset, glm::vec3 tilt);

  struct State {
    Random rng;
    bool active = false;
    float time = 0.0F;
    // Random points in the unit cube the motion passes between, for the move and the tilt.
    glm::vec3 moveFrom{0.0F}, moveTo{0.0F};
    glm::vec3 tiltFrom{0.0F}, tiltTo{0.0F};
    float step = 0.0F;  // seconds since the last pair of points was drawn
    glm::vec3 offset{0.0F};
    glm::vec3 tilt{0.0F};
  };
  RuntimeState<State> state_;
};

}  // namespace engine
