/*
 * Turns raw device events into the state a frame can query. The event calls only append to a
 * queue; beginFrame() drops finished touches, clears the one-frame down and up flags, then has
 * applyQueued() play the queue in order. Held flags last across frames, and key and gamepad edges
 * come from their changes. A further applyQueued() in the same frame adds to that state without
 * resetting it.
 */
#include "engine/input/input.h"

#include <algorithm>

namespace engine {
namespace {
// Indexed by the value of Key, so the order must match the enum: "a" sits at 1, as Key::A does.
// The assert below catches a missing name but not two swapped ones.
constexpr std::string_view kKeyNames[] = {
    "none", "a",  "b",  "c",  "d",  "e",  "f",  "g",  "h",    "i",    "j",     "k",     "l",     "m",      "n",
    "o",    "p",  "q",  "r",  "s",  "t",  "u",  "v",  "w",    "x",    "y",     "z",     "0",     "1",      "2",
    "3",    "4",  "5",  "6",  "7",  "8",  "9",  "up", "down", "left", "right", "space", "enter", "escape", "backspace",
    "tab",  "f1", "f2", "f3", "f4", "f5", "f6", "f7", "f8",   "f9",   "f10",   "f11",   "f12"};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count));

// Same order as GamepadButton, for example "dpadup" at index 8.
constexpr std::string_view kPadNames[] = {
    "a",      "b",        "x",        "y",         "back",    "start",     "leftshoulder", "rightshoulder",
    "dpadup", "dpaddown", "dpadleft", "dpadright", "stickup", "stickdown", "stickleft",    "stickright"};
static_assert(std::size(kPadNames) == static_cast<std::size_t>(GamepadButton::Count));

// The stick buttons' hysteresis: pressed past the first, released under the second.
constexpr float kStickPress = 0.6F;
// Between the two limits a stick button keeps its state, so a stick wavering around 0.5 does not
// flicker.
constexpr float kStickRelease = 0.4F;
}  // namespace

GamepadButton gamepadButtonFromName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kPadNames); ++i) {
    if (kPadNames[i] == name) return static_cast<GamepadButton>(i);
  }
  // Count doubles as "not found"; the button queries answer false for it.
  return GamepadButton::Count;
}

std::string_view gamepadButtonName(GamepadButton button) {
  const auto i = static_cast<std::size_t>(button);
  return i < std::size(kPadNames) ? kPadNames[i] : "none";
}

Key keyFromName(std::string_view name) {
  // Index 0 is skipped because "none" ends in the fallback's Key::None anyway.
  for (std::size_t i = 1; i < std::size(kKeyNames); ++i) {
    if (kKeyNames[i] == name) return static_cast<Key>(i);
  }
  return Key::None;
}

std::string_view keyName(Key key) {
  const auto i = static_cast<std::size_t>(key);
  return i < std::size(kKeyNames) ? kKeyNames[i] : "none";
}

void Input::touchBegan(int finger, glm::vec2 p) { queue_.push_back({EventKind::TouchBegan, finger, p}); }
void Input::touchMoved(int finger, glm::vec2 p) { queue_.push_back({EventKind::TouchMoved, finger, p}); }
void Input::touchEnded(int finger, glm::vec2 p) { queue_.push_back({EventKind::TouchEnded, finger, p}); }
void Input::mousePressed(int button, glm::vec2 p) { queue_.push_back({EventKind::MouseDown, button, p}); }
void Input::mouseMoved(glm::vec2 p) { queue_.push_back({EventKind::MouseMove, 0, p}); }
void Input::mouseReleased(int button, glm::vec2 p) { queue_.push_back({EventKind::MouseUp, button, p}); }
// The key travels in the event's id as an int and is range-checked when applied.
void Input::keyPressed(Key k) { queue_.push_back({EventKind::KeyDown, static_cast<int>(k), {}}); }
void Input::keyReleased(Key k) { queue_.push_back({EventKind::KeyUp, static_cast<int>(k), {}}); }
void Input::gamepadButtonPressed(GamepadButton b) { queue_.push_back({EventKind::PadDown, static_cast<int>(b), {}}); }
void Input::gamepadButtonReleased(GamepadButton b) { queue_.push_back({EventKind::PadUp, static_cast<int>(b), {}}); }
void Input::gamepadStickMoved(glm::vec2 value) { queue_.push_back({EventKind::PadStick, 0, value}); }

void Input::setGamepadConnected(bool connected) {
  // The flag changes at once, while the releases below wait in the queue and so produce normal up
  // edges.
  padConnected_ = connected;
  if (connected) return;
  for (std::size_t i = 0; i < kPadButtons; ++i) {
    if (padHeld_[i]) gamepadButtonReleased(static_cast<GamepadButton>(i));
  }
  // Queued after the releases, so the centred stick finds its buttons already up and adds no
  // second edge.
  gamepadStickMoved(glm::vec2(0.0F));
}

void Input::padSet(std::size_t i, bool held) {
  // A negative id becomes a huge size_t in the cast, so this one test rejects it too.
  if (i >= kPadButtons) return;
  // Only a change makes an edge: a repeated press of a held button sets neither the down flag nor
  // the last device.
  if (held && !padHeld_[i]) {
    padDown_[i] = true;
    lastDevice_ = InputDevice::Gamepad;
  }
  if (!held && padHeld_[i]) padUp_[i] = true;
  padHeld_[i] = held;
}

void Input::applyStick(glm::vec2 v) {
  // Each axis is clamped on its own, so a full diagonal of (1, 1) presses both StickUp and
  // StickRight.
  padStick_ = glm::clamp(v, glm::vec2(-1.0F), glm::vec2(1.0F));
  const auto follow = [this](GamepadButton b, float amount) {
    const std::size_t i = padIdx(b);
    if (!padHeld_[i] && amount > kStickPress) padSet(i, true);
    if (padHeld_[i] && amount < kStickRelease) padSet(i, false);
  };
  follow(GamepadButton::StickUp, padStick_.y);
  // Negating turns a downward push into a positive amount: y = -0.8 gives 0.8 here and presses
  // StickDown, while StickUp got -0.8 and was released.
  follow(GamepadButton::StickDown, -padStick_.y);
  follow(GamepadButton::StickLeft, -padStick_.x);
  follow(GamepadButton::StickRight, padStick_.x);
}

// The pointer goes into touches_, so it must not be kept past a change to that vector.
Touch* Input::findTouch(int finger) {
  for (Touch& t : touches_) {
    if (t.fingerId == finger) return &t;
  }
  return nullptr;
}

void Input::beginFrame() {
  // Touches that ended last frame are gone; the others rest until an event moves them.
  std::erase_if(touches_,
                [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  // Runs after the erase, since it overwrites the Ended phase that the erase looks for.
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.0F);
  }
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  down_.fill(false);
  up_.fill(false);
  padDown_.fill(false);
  padUp_.fill(false);
  edges_.clear();
  applyQueued();
}

void Input::applyQueued() {
  for (const Event& e : queue_) {
    // Called before the switch, so the observer also sees events that change nothing, such as a
    // move of an unknown finger.
    if (applied_) applied_(e);
    switch (e.kind) {
      case EventKind::TouchBegan:
        lastDevice_ = InputDevice::Touch;
        edges_.push_back({PointerEdge::Device::Touch, e.id, true, e.position});
        // A finger that lifts and lands again within one frame still has its Ended entry; reusing
        // it keeps one entry per finger.
        if (Touch* t = findTouch(e.id)) {
          *t = {e.id, TouchPhase::Began, e.position, {}};
        } else {
          touches_.push_back({e.id, TouchPhase::Began, e.position, {}});
        }
        break;
      case EventKind::TouchMoved:
        if (Touch* t = findTouch(e.id)) {
          // Moves add up over the frame: x going from 10 to 14 to 20 leaves a delta of 10.
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          // A touch that starts and moves in the same frame stays Began, so its start is not lost.
          if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        }
        break;
      case EventKind::TouchEnded:
        if (Touch* t = findTouch(e.id)) {
          edges_.push_back({PointerEdge::Device::Touch, e.id, false, e.position});
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          // The entry stays listed for the rest of this frame; the next beginFrame() removes it.
          t->phase = TouchPhase::Ended;
        }
        break;
      case EventKind::MouseDown:
        lastDevice_ = InputDevice::Mouse;
        mousePosition_ = e.position;
        edges_.push_back({PointerEdge::Device::Mouse, e.id, true, e.position});
        // The edge above is recorded for any button number, but the flags exist only for 0 to 2.
        if (valid(e.id)) {
          mouseDown_[idx(e.id)] = true;
          mouseHeld_[idx(e.id)] = true;
        }
        break;
      case EventKind::MouseMove:
        mousePosition_ = e.position;
        break;
      case EventKind::MouseUp:
        mousePosition_ = e.position;
        edges_.push_back({PointerEdge::Device::Mouse, e.id, false, e.position});
        if (valid(e.id)) {
          mouseUp_[idx(e.id)] = true;
          mouseHeld_[idx(e.id)] = false;
        }
        break;
      case EventKind::KeyDown: {
        const auto k = static_cast<std::size_t>(e.id);
        // Key repeat sends KeyDown for a key already held; that must not count as a new press.
        if (k < kKeys && !held_[k]) {
          down_[k] = true;
          lastDevice_ = InputDevice::Keyboard;
          lastKey_ = static_cast<Key>(e.id);
        }
        if (k < kKeys) held_[k] = true;
        break;
      }
      case EventKind::KeyUp: {
        const auto k = static_cast<std::size_t>(e.id);
        if (k < kKeys && held_[k]) up_[k] = true;
        if (k < kKeys) held_[k] = false;
        break;
      }
      case EventKind::PadDown:
        padSet(static_cast<std::size_t>(e.id), true);
        break;
      case EventKind::PadUp:
        padSet(static_cast<std::size_t>(e.id), false);
        break;
      case EventKind::PadStick:
        applyStick(e.position);
        break;
    }
  }
  // Emptied so that a second call in the frame applies only what was queued since.
  queue_.clear();
}

}  // namespace engine
