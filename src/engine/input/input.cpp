#include "engine/input/input.h"

#include <algorithm>

namespace engine {
namespace {
constexpr std::string_view kKeyNames[] = {
    "none", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p", "q", "r", "s",
    "t", "u", "v", "w", "x", "y", "z", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "up", "down",
    "left", "right", "space", "enter", "escape", "backspace", "tab", "f1", "f2", "f3", "f4", "f5", "f6",
    "f7", "f8", "f9", "f10", "f11", "f12"};
static_assert(std::size(kKeyNames) == static_cast<std::size_t>(Key::Count));
}  // namespace

Key keyFromName(std::string_view name) {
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
void Input::keyPressed(Key k) { queue_.push_back({EventKind::KeyDown, static_cast<int>(k), {}}); }
void Input::keyReleased(Key k) { queue_.push_back({EventKind::KeyUp, static_cast<int>(k), {}}); }

Touch* Input::findTouch(int finger) {
  for (Touch& t : touches_) {
    if (t.fingerId == finger) return &t;
  }
  return nullptr;
}

void Input::beginFrame() {
  // Touches that ended last frame are gone; the others rest until an event moves them.
  std::erase_if(touches_, [](const Touch& t) { return t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled; });
  for (Touch& t : touches_) {
    t.phase = TouchPhase::Stationary;
    t.deltaPosition = glm::vec2(0.0F);
  }
  mouseDown_.fill(false);
  mouseUp_.fill(false);
  down_.fill(false);
  up_.fill(false);
  applyQueued();
}

void Input::applyQueued() {
  for (const Event& e : queue_) {
    switch (e.kind) {
      case EventKind::TouchBegan:
        if (Touch* t = findTouch(e.id)) {
          *t = {e.id, TouchPhase::Began, e.position, {}};
        } else {
          touches_.push_back({e.id, TouchPhase::Began, e.position, {}});
        }
        break;
      case EventKind::TouchMoved:
        if (Touch* t = findTouch(e.id)) {
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          if (t->phase != TouchPhase::Began) t->phase = TouchPhase::Moved;
        }
        break;
      case EventKind::TouchEnded:
        if (Touch* t = findTouch(e.id)) {
          t->deltaPosition += e.position - t->position;
          t->position = e.position;
          t->phase = TouchPhase::Ended;
        }
        break;
      case EventKind::MouseDown:
        mousePosition_ = e.position;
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
        if (valid(e.id)) {
          mouseUp_[idx(e.id)] = true;
          mouseHeld_[idx(e.id)] = false;
        }
        break;
      case EventKind::KeyDown: {
        const auto k = static_cast<std::size_t>(e.id);
        if (k < kKeys && !held_[k]) down_[k] = true;
        if (k < kKeys) held_[k] = true;
        break;
      }
      case EventKind::KeyUp: {
        const auto k = static_cast<std::size_t>(e.id);
        if (k < kKeys && held_[k]) up_[k] = true;
        if (k < kKeys) held_[k] = false;
        break;
      }
    }
  }
  queue_.clear();
}

}  // namespace engine
