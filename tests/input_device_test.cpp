// The input's last device: which press moves it, and what leaves it alone.
#include <gtest/gtest.h>

#include "engine/input/input.h"

namespace {

using engine::Input;
using engine::InputDevice;

// All steps feed the same Input, so a row's expected device depends on the rows above it, and
// moving a row can change what it proves.
TEST(InputLastDevice, FollowsPressesOnlyNotMotionOrReleases) {
  Input in;
  EXPECT_EQ(in.lastDevice(), InputDevice::None);
  struct Step {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*feed)(Input&);
    InputDevice device;
  };
  // A row that must not count as a press repeats the device of the row before. The stick shows a
  // threshold: a tilt of 0.3 leaves Touch in place, a push of 0.9 moves to Gamepad.
  const Step steps[] = {
      {"a key", [](Input& i) { i.keyPressed(engine::Key::D); }, InputDevice::Keyboard},
      {"the mouse moving",
       [](Input& i) {
         i.mouseMoved({5.0F, 5.0F});
       },
       InputDevice::Keyboard},
      {"a mouse press",
       [](Input& i) {
         i.mousePressed(0, {5.0F, 5.0F});
       },
       InputDevice::Mouse},
      {"the key held on and let go", [](Input& i) { i.keyReleased(engine::Key::D); }, InputDevice::Mouse},
      {"a finger",
       [](Input& i) {
         i.touchBegan(0, {1.0F, 1.0F});
       },
       InputDevice::Touch},
      {"a slight stick tilt",
       [](Input& i) {
         i.gamepadStickMoved({0.3F, 0.0F});
       },
       InputDevice::Touch},
      {"a stick push",
       [](Input& i) {
         i.gamepadStickMoved({0.9F, 0.0F});
       },
       InputDevice::Gamepad},
      {"a finger moving",
       [](Input& i) {
         i.touchMoved(0, {40.0F, 1.0F});
       },
       InputDevice::Gamepad},
      {"a controller button", [](Input& i) { i.gamepadButtonPressed(engine::GamepadButton::A); }, InputDevice::Gamepad},
      {"another key", [](Input& i) { i.keyPressed(engine::Key::Left); }, InputDevice::Keyboard},
  };
  for (const Step& s : steps) {
    s.feed(in);
    // Each step gets a frame of its own before the device is read.
    in.beginFrame();
    EXPECT_EQ(in.lastDevice(), s.device) << s.what;
  }
  EXPECT_EQ(in.lastKey(), engine::Key::Left);
}

}  // namespace
