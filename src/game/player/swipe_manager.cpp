/*
 * Turns pointer edges, key presses and pad presses into one swipe direction shared by the whole
 * class. An IsSwiping call runs DetectSwipe, which reads the frame's new edges, lets a key or pad
 * press override them, and otherwise keeps the direction a release produced. FinishSwipe measures
 * from firstPressPos to secondPressPos, stores the direction and calls the subscribers. Asking
 * does not use up a release, so several callers can ask in the same frame.
 */
#include "game/player/swipe_manager.h"

#include <span>

#include "game/player/jump_script.h"

namespace {
engine::App& app() { return engine::App::current(); }
float now() { return static_cast<float>(app().time().time); }
}  // namespace

const char* swipeName(Swipe s) {
  // The entries must stay in the order of the Swipe enum, because its value is the index; a value
  // outside the table gives "None".
  static const char* const kNames[] = {"None",   "Up",      "Down",     "Left",      "Right",
                                       "UpLeft", "UpRight", "DownLeft", "DownRight", "Tap"};
  const auto i = static_cast<std::size_t>(s);
  return i < std::size(kNames) ? kNames[i] : "None";
}

void SwipeManager::buildDirections() {
  // IsDirection is tried in this order and the first match wins, so reordering the entries changes
  // the answers near the borders between directions.
  if (!cardinalDirections.empty()) return;
  // The lookup order: vertical first, so a swipe between 30 and 60 degrees counts as Up.
  cardinalDirections = {{Swipe::Up, CardinalDirection::Up},
                        {Swipe::Down, CardinalDirection::Down},
                        {Swipe::Right, CardinalDirection::Right},
                        {Swipe::Left, CardinalDirection::Left},
                        {Swipe::UpRight, CardinalDirection::UpRight},
                        {Swipe::UpLeft, CardinalDirection::UpLeft},
                        {Swipe::DownRight, CardinalDirection::DownRight},
                        {Swipe::DownLeft, CardinalDirection::DownLeft}};
}

void SwipeManager::onCreate() {
  buildDirections();
  instance = this;
  const float dpi = app().input().dpi();
  // Pixels per centimetre. A screen that reports 0 counts as 72 dpi: 72 / 2.54 is about 28.3, so a
  // minimum of 0.5 cm is about 14 pixels.
  dpcm = (dpi == 0.0F ? defaultDPI : dpi) / dpcmFactor;
}

void SwipeManager::onDestroy() {
  // If a newer component has already taken over as instance, destroying the old one must not clear
  // it.
  if (instance == this) instance = nullptr;
}

void SwipeManager::onFrame() {
  if (autoDetectSwipes) DetectSwipe();
}

bool SwipeManager::IsSwipingDirection(Swipe swipeDir) {
  DetectSwipe();
  return swipeDirection == swipeDir;
}

Swipe SwipeManager::keyboardOrPadSwipe() {
  const engine::Input& in = app().input();
  using engine::GamepadButton;
  using engine::Key;
  auto pressed = [&](Key a, Key b, GamepadButton pad, GamepadButton stick) {
    return in.keyDown(a) || in.keyDown(b) || in.gamepadButtonDown(pad) || in.gamepadButtonDown(stick);
  };
  // The order settles two presses in one frame: Up and Left together give Up.
  if (pressed(Key::Up, Key::W, GamepadButton::DpadUp, GamepadButton::StickUp)) return Swipe::Up;
  if (pressed(Key::Down, Key::S, GamepadButton::DpadDown, GamepadButton::StickDown)) return Swipe::Down;
  if (pressed(Key::Left, Key::A, GamepadButton::DpadLeft, GamepadButton::StickLeft)) return Swipe::Left;
  if (pressed(Key::Right, Key::D, GamepadButton::DpadRight, GamepadButton::StickRight)) return Swipe::Right;
  return Swipe::None;
}

SwipeManager::PointerRead SwipeManager::ReadPointerEdges() {
  const engine::Input& in = app().input();
  const std::uint64_t frame = app().time().frameCount;
  // The first call in a new frame starts again at edge 0; later calls in that frame go on from
  // where the last one stopped.
  if (frame != edgesFrame) {
    edgesFrame = frame;
    edgesRead = 0;
    releasedThisFrame = false;
  }
  const std::span<const engine::PointerEdge> edges = in.pointerEdges();
  // Only new edges: a press and its release in one frame make one swipe, reported once however
  // often the detector is asked in that frame.
  for (; edgesRead < edges.size(); ++edgesRead) {
    const engine::PointerEdge& e = edges[edgesRead];
    if (e.id != 0) continue;  // further fingers and the other buttons are ignored
    if (e.pressed) {
      firstPressPos = e.position;
      swipeStartTime = now();
      swipeEnded = false;
    } else {
      secondPressPos = e.position;
      releasedThisFrame = true;
      // swipeEnded is already set when the swipe finished during the hold, and then the release
      // does not report it a second time.
      if (!swipeEnded) FinishSwipe();
    }
  }
  // A release keeps its swipe for the whole frame, even when a new press follows it.
  if (releasedThisFrame) return PointerRead::Released;
  // No edge this frame: a swipe may finish before its release when asked to.
  return edges.empty() && instance && instance->triggerSwipeAtMinLength ? PointerRead::Held : PointerRead::Nothing;
}

void SwipeManager::DetectSwipe() {
  // The edges are read even when a key decides the direction, so a press made in the same frame
  // still records its start position. A key or pad swipe does not call the subscribers.
  const PointerRead read = ReadPointerEdges();
  // A key or pad press is a finished swipe in its direction, in the frame of the press.
  if (const Swipe key = keyboardOrPadSwipe(); key != Swipe::None) {
    swipeDirection = key;
    return;
  }
  if (read == PointerRead::Nothing) {
    swipeDirection = Swipe::None;
    return;
  }
  if (read == PointerRead::Held && !swipeEnded) FinishSwipe();
}

void SwipeManager::FinishSwipe() {
  const glm::vec2 currentSwipe = secondPressPos - firstPressPos;
  // Without a JumpScript the run counts as not over.
  const bool gameOver = JumpScript::Instance() && JumpScript::Instance()->isGameOver;
  const bool triggerAtMin = instance && instance->triggerSwipeAtMinLength;
  const float minLength = instance ? instance->minSwipeLength : 0.5F;
  if (glm::length(currentSwipe) / dpcm < minLength && !gameOver && !triggerAtMin) {
    swipeDirection = Swipe::Tap;
    for (const Subscriber& s : OnSwipeDetected) s(Swipe::Tap, swipeVelocity);
  }
  swipeEndTime = now();
  swipeVelocity = currentSwipe * (swipeEndTime - swipeStartTime);
  swipeDirection = GetSwipeDirByTouch(currentSwipe);
  swipeEnded = true;
  for (const Subscriber& s : OnSwipeDetected) s(swipeDirection, swipeVelocity);
}

// Four directions need a dot product above 0.5, eight need one above 0.906. A swipe of (30, 40)
// normalises to (0.6, 0.8): with four directions Up matches at 0.8, with eight both Up and Right
// fail and UpRight matches at 0.6 + 0.8 = 1.4.
Swipe SwipeManager::GetSwipeDirByTouch(glm::vec2 currentSwipe) {
  buildDirections();
  const float len = glm::length(currentSwipe);
  // A swipe of almost no length becomes the zero vector; its dot products are all 0, so the result
  // is None instead of a division by zero.
  const glm::vec2 normalized = len > 1e-05F ? currentSwipe / len : glm::vec2(0.0F);
  for (const auto& [dir, vec] : cardinalDirections) {
    if (IsDirection(normalized, vec)) return dir;
  }
  return Swipe::None;
}

bool SwipeManager::IsDirection(glm::vec2 direction, glm::vec2 cardinalDirection) {
  const float threshold = instance && instance->useEightDirections ? eightDirAngle : fourDirAngle;
  return glm::dot(direction, cardinalDirection) > threshold;
}
