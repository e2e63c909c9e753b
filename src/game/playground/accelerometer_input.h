#pragma once
// Slides its object along its own x axis by the device's tilt: each frame by the acceleration's
// x value (in g), not scaled by the frame's duration. On a desktop the tilt is a game
// controller's accelerometer when it has one, else its left stick's x, else nothing.
#include "engine/app.h"

class AccelerometerInput : public engine::ComponentOf<AccelerometerInput> {
 public:
  void onFrame() override;

  // The tilt this frame stands for, from the best source the input has.
  static float TiltX(const engine::Input& in);
};
