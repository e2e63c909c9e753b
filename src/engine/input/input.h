#pragma once
// What the player did this frame: touches with phases, mouse button 0 (and others), keys, the
// back key, the accelerometer and the screen's dots per inch. Devices (SDL in a window) or the
// headless script feed events; beginFrame() turns them into this frame's state. Positions are
// screen pixels with the origin at the bottom left and y pointing up.
#include <array>
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  glm::vec2 position{0.0F};
  glm::vec2 deltaPosition{0.0F};
};

enum class Key : std::uint8_t {
  None,
  A,
  B,
  C,
  D,
  E,
  F,
  G,
  H,
  I,
  J,
  K,
  L,
  M,
  N,
  O,
  P,
  Q,
  R,
  S,
  T,
  U,
  V,
  W,
  X,
  Y,
  Z,
  Num0,
  Num1,
  Num2,
  Num3,
  Num4,
  Num5,
  Num6,
  Num7,
  Num8,
  Num9,
  Up,
  Down,
  Left,
  Right,
  Space,
  Enter,
  Escape,
  Backspace,
  Tab,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

// "a", "7", "up", "escape", "f11"...; Key::None for a name we do not know.
Key keyFromName(std::string_view name);
std::string_view keyName(Key key);

// One game controller (the first one plugged in), in the usual layout: A at the bottom of the
// face buttons. StickUp..StickRight act as buttons for the left stick: pressed once it is pushed
// past 0.6 that way, released when it falls back under 0.4, so a flick reads like a d-pad press.
enum class GamepadButton : std::uint8_t {
  A,
  B,
  X,
  Y,
  Back,
  Start,
  LeftShoulder,
  RightShoulder,
  DpadUp,
  DpadDown,
  DpadLeft,
  DpadRight,
  StickUp,
  StickDown,
  StickLeft,
  StickRight,
  Count
};

// "a", "back", "dpadup", "stickleft"...; Count for a name we do not know.
GamepadButton gamepadButtonFromName(std::string_view name);
std::string_view gamepadButtonName(GamepadButton button);

// A press or release of a touch or a mouse button, at the event's own position. A frame keeps
// them in the order they came, so a press and release inside one frame are both seen.
struct PointerEdge {
  enum class Device : std::uint8_t { Touch, Mouse };
  Device device = Device::Touch;
  int id = 0;            // the finger, or the mouse button
  bool pressed = false;  // false: released (a touch's end)
  glm::vec2 position{0.0F};
};

// The kind of device the player last pressed something on: what a hint on screen should show.
// Pointer motion alone does not count (a mouse nudged while playing on the keyboard).
enum class InputDevice : std::uint8_t { None, Touch, Mouse, Keyboard, Gamepad };

// One queued device event as the frame applies it: what a recorder keeps and a replay feeds
// back. `id` is the finger, mouse button, Key or GamepadButton; `position` is pixels (the
// stick's value for PadStick).
struct InputEvent {
  enum class Kind : std::uint8_t {
    TouchBegan,
    TouchMoved,
    TouchEnded,
    MouseDown,
    MouseMove,
    MouseUp,
    KeyDown,
    KeyUp,
    PadDown,
    PadUp,
    PadStick
  };
  Kind kind = Kind::TouchBegan;
  int id = 0;
  glm::vec2 position{0.0F};
  friend bool operator==(const InputEvent&, const InputEvent&) = default;
};

class Input {
 public:
  static constexpr int kMouseButtons = 3;

  // ---- queries of this frame ----
  int touchCount() const { return static_cast<int>(touches_.size()); }
  const Touch& touch(int index) const { return touches_[static_cast<std::size_t>(index)]; }
  bool mouseButton(int button) const { return valid(button) && mouseHeld_[idx(button)]; }
  bool mouseButtonDown(int button) const { return valid(button) && mouseDown_[idx(button)]; }
  bool mouseButtonUp(int button) const { return valid(button) && mouseUp_[idx(button)]; }
  glm::vec2 mousePosition() const { return mousePosition_; }
  bool key(Key k) const { return held_[static_cast<std::size_t>(k)]; }
  bool keyDown(Key k) const { return down_[static_cast<std::size_t>(k)]; }
  bool keyUp(Key k) const { return up_[static_cast<std::size_t>(k)]; }
  // The phone's back key: Escape or Backspace on a desktop, B on a game controller.
  bool backKeyDown() const {
    return keyDown(Key::Escape) || keyDown(Key::Backspace) || gamepadButtonDown(GamepadButton::B);
  }
  glm::vec3 acceleration() const { return acceleration_; }
  // True while a real accelerometer (a game controller's sensor) feeds acceleration().
  bool hasAccelerometer() const { return hasAccelerometer_; }
  float dpi() const { return dpi_; }  // 0 when the platform does not know
  glm::vec2 screenSize() const { return screenSize_; }
  bool gamepadConnected() const { return padConnected_; }
  bool gamepadButton(GamepadButton b) const { return padValid(b) && padHeld_[padIdx(b)]; }
  bool gamepadButtonDown(GamepadButton b) const { return padValid(b) && padDown_[padIdx(b)]; }
  bool gamepadButtonUp(GamepadButton b) const { return padValid(b) && padUp_[padIdx(b)]; }
  glm::vec2 gamepadLeftStick() const { return padStick_; }  // -1..1 each, y up
  // This frame's presses and releases of touches and mouse buttons, in event order; valid until
  // the next beginFrame() (events applied later in the frame are appended).
  std::span<const PointerEdge> pointerEdges() const { return edges_; }
  // The device of the latest press (touch, mouse button, key, gamepad button or stick push) so
  // far; None before the first. lastKey() is the latest key pressed, Key::None before one.
  InputDevice lastDevice() const { return lastDevice_; }
  Key lastKey() const { return lastKey_; }

  // ---- feeding (devices and the script); applied by the next beginFrame() ----
  void touchBegan(int finger, glm::vec2 position);
  void touchMoved(int finger, glm::vec2 position);
  void touchEnded(int finger, glm::vec2 position);
  void mousePressed(int button, glm::vec2 position);
  void mouseMoved(glm::vec2 position);
  void mouseReleased(int button, glm::vec2 position);
  void keyPressed(Key k);
  void keyReleased(Key k);
  void setAcceleration(glm::vec3 a) { acceleration_ = a; }
  void setHasAccelerometer(bool value) { hasAccelerometer_ = value; }
  void setDpi(float dpi) { dpi_ = dpi; }
  void setScreenSize(glm::vec2 size) { screenSize_ = size; }
  void gamepadButtonPressed(GamepadButton b);
  void gamepadButtonReleased(GamepadButton b);
  void gamepadStickMoved(glm::vec2 value);   // the stick buttons follow (see GamepadButton)
  void setGamepadConnected(bool connected);  // disconnecting releases everything

  Input() {
    queue_.reserve(64);
    edges_.reserve(16);
  }

  // Queues a recorded event exactly as its device did.
  void feed(const InputEvent& e) { queue_.push_back(e); }
  // Hands over the events queued and not yet applied (a replay keeps the devices' input off
  // the game it plays); the queue is left empty.
  std::vector<InputEvent> takeQueued() {
    std::vector<InputEvent> out(queue_.begin(), queue_.end());
    queue_.clear();
    return out;
  }
  // Called with every event as it takes effect, in order (the run recorder); empty: none.
  void setAppliedObserver(std::function<void(const InputEvent&)> observer) { applied_ = std::move(observer); }

  // Step 1 of a frame: last frame's edges end, queued events take effect.
  void beginFrame();
  // Events queued after beginFrame (by the headless script, in step 1) take effect in the
  // same frame.
  void applyQueued();

 private:
  using EventKind = InputEvent::Kind;
  using Event = InputEvent;
  static bool valid(int button) { return button >= 0 && button < kMouseButtons; }
  static std::size_t idx(int button) { return static_cast<std::size_t>(button); }
  Touch* findTouch(int finger);
  static bool padValid(GamepadButton b) { return b < GamepadButton::Count; }
  static std::size_t padIdx(GamepadButton b) { return static_cast<std::size_t>(b); }
  void padSet(std::size_t index, bool held);
  void applyStick(glm::vec2 value);

  std::vector<Event> queue_;
  std::vector<PointerEdge> edges_;
  std::vector<Touch> touches_;
  std::array<bool, kMouseButtons> mouseHeld_{}, mouseDown_{}, mouseUp_{};
  glm::vec2 mousePosition_{0.0F};
  static constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
  std::array<bool, kKeys> held_{}, down_{}, up_{};
  glm::vec3 acceleration_{0.0F, -1.0F, 0.0F};
  bool hasAccelerometer_ = false;
  float dpi_ = 0.0F;
  glm::vec2 screenSize_{1280.0F, 720.0F};
  static constexpr std::size_t kPadButtons = static_cast<std::size_t>(GamepadButton::Count);
  std::array<bool, kPadButtons> padHeld_{}, padDown_{}, padUp_{};
  glm::vec2 padStick_{0.0F};
  bool padConnected_ = false;
  InputDevice lastDevice_ = InputDevice::None;
  Key lastKey_ = Key::None;
  std::function<void(const InputEvent&)> applied_;
};

}  // namespace engine
