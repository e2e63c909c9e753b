/*
 * Moves the object by the tilt value itself, so a tilt of 0.5 slides it 0.5 units each frame.
 */
#include "game/playground/accelerometer_input.h"

#include "engine/game_object.h"

float AccelerometerInput::TiltX(const engine::Input& in) {
  // An accelerometer that reads 0 still takes precedence over the stick.
  if (in.hasAccelerometer()) return in.acceleration().x;
  if (in.gamepadConnected()) return in.gamepadLeftStick().x;
  return 0.0F;
}

void AccelerometerInput::onFrame() {
  const float x = TiltX(engine::App::current().input());
  if (x != 0.0F) transform().translate(transform().right() * x);
}
