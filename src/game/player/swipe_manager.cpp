#include "game/player/swipe_manager.h"

#include "game/player/jump_script.h"

namespace {
engine::App& app() { return engine::App::current(); }
float now() { return static_cast<float>(app().time().time); }
}  // namespace

const char* swipeName(Swipe s) {
  static const char* const kNames[] = {"None", "Up", "Down", "Left", "Right", "UpLeft", "UpRight", "DownLeft", "DownRight", "Tap"};
  const auto i = static_cast<std::size_t>(s);
  return i < std::size(kNames) ? kNames[i] : "None";
}

void SwipeManager::buildDirections() {
  if (!cardinalDirections.empty()) return;
  // The lookup order: vertical first, so a swipe between 30 and 60 degrees counts as Up.
  cardinalDirections = {{Swipe::Up, CardinalDirection::Up},           {Swipe::Down, CardinalDirection::Down},
                        {Swipe::Right, CardinalDirection::Right},     {Swipe::Left, CardinalDirection::Left},
                        {Swipe::UpRight, CardinalDirection::UpRight}, {Swipe::UpLeft, CardinalDirection::UpLeft},
                        {Swipe::DownRight, CardinalDirection::DownRight}, {Swipe::DownLeft, CardinalDirection::DownLeft}};
}

void SwipeManager::onCreate() {
  buildDirections();
  instance = this;
  const float dpi = app().input().dpi();
  dpcm = (dpi == 0.0F ? defaultDPI : dpi) / dpcmFactor;
}

void SwipeManager::onDestroy() {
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
  if (pressed(Key::Up, Key::W, GamepadButton::DpadUp, GamepadButton::StickUp)) return Swipe::Up;
  if (pressed(Key::Down, Key::S, GamepadButton::DpadDown, GamepadButton::StickDown)) return Swipe::Down;
  if (pressed(Key::Left, Key::A, GamepadButton::DpadLeft, GamepadButton::StickLeft)) return Swipe::Left;
  if (pressed(Key::Right, Key::D, GamepadButton::DpadRight, GamepadButton::StickRight)) return Swipe::Right;
  return Swipe::None;
}

bool SwipeManager::GetTouchInput() {
  const engine::Input& in = app().input();
  if (in.touchCount() == 0) return false;
  const engine::Touch& t = in.touch(0);  // further fingers are ignored
  switch (t.phase) {
    case engine::TouchPhase::Began:
      firstPressPos = t.position;
      swipeStartTime = now();
      swipeEnded = false;
      return false;
    case engine::TouchPhase::Ended:
      secondPressPos = t.position;
      return true;
    default:
      return instance && instance->triggerSwipeAtMinLength;
  }
}

bool SwipeManager::GetMouseInput() {
  const engine::Input& in = app().input();
  if (in.mouseButtonDown(0)) {
    firstPressPos = in.mousePosition();
    swipeStartTime = now();
    swipeEnded = false;
    return false;
  }
  if (in.mouseButtonUp(0)) {
    secondPressPos = in.mousePosition();
    return true;
  }
  return instance && instance->triggerSwipeAtMinLength;
}

void SwipeManager::DetectSwipe() {
  // A key or pad press is a finished swipe in its direction, in the frame of the press.
  if (const Swipe key = keyboardOrPadSwipe(); key != Swipe::None) {
    swipeDirection = key;
    return;
  }
  if (!GetTouchInput() && !GetMouseInput()) {
    swipeDirection = Swipe::None;
    return;
  }
  if (swipeEnded) return;
  const glm::vec2 currentSwipe = secondPressPos - firstPressPos;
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

Swipe SwipeManager::GetSwipeDirByTouch(glm::vec2 currentSwipe) {
  buildDirections();
  const float len = glm::length(currentSwipe);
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
