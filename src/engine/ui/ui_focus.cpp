/*
 * Each frame this picks the buttons that can be focused, reads one direction and one press from
 * keyboard or gamepad, then moves, shows or clicks the focus. UiSystem::processPointers calls
 * update last, after layout and pointer clicks, so button rectangles are current. Candidates are
 * rebuilt from UiSystem's live list every time; only the focused button, the frame image and the
 * visible flag carry over between frames, the first two as handles. The frame lives on its own
 * canvas, made at the first show.
 */
#include "engine/ui/ui_focus.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "engine/app.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rounded_box.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace engine {
namespace {

// Held in the app's services, so each app has its own gate. A missing gate and an empty function
// both count as answering false.
struct FocusGate {
  std::function<bool()> gameTakesKeys;
};

constexpr float kFrameMargin = 6.0F;  // screen pixels around the button
const Color kFrameColour{1.0F, 0.86F, 0.25F, 1.0F};

// A white rounded ring, sliced so it keeps its line width around any button.
std::shared_ptr<Sprite> ring() {
  static const std::shared_ptr<Sprite> sprite = [] {
    constexpr int kSize = 48;
    constexpr float kRadius = 16.0F;
    constexpr float kWidth = 5.0F;
    auto t = Texture::create(kSize, kSize, "focus");
    t->wrap = TextureWrap::Clamp;
    t->filter = TextureFilter::Linear;
    const glm::vec2 centre(kSize * 0.5F);
    const glm::vec2 half(kSize * 0.5F - 1.0F);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
        // With d negative inside the box, outer fades out across the box edge and inner fades out
        // kWidth pixels further in; their product is the ring. At d = -2.5 both are 1, at d = 0
        // outer is 0.5, and at d = -6 inner is 0, which leaves the middle clear.
        const float d = roundedBoxDistance(p, centre, half, kRadius);
        const float outer = std::clamp(0.5F - d, 0.0F, 1.0F);
        const float inner = std::clamp(0.5F - (-d - kWidth), 0.0F, 1.0F);
        t->setPixel(x, y, glm::vec4(1.0F, 1.0F, 1.0F, outer * inner));
      }
    }
    t->apply();
    // The border of 18 covers the one-pixel inset plus the 16-pixel corner, so the curves stay in
    // the unstretched corners and only straight edges stretch.
    return Sprite::create(t, "focus", glm::vec4(kRadius + 2.0F));
  }();
  return sprite;
}

// The nearest active, enabled canvas at or above the object. A disabled canvas is passed over and
// the walk goes on to its parents.
const Canvas* canvasOf(const GameObject& o) {
  for (const GameObject* p = &o; p != nullptr; p = p->parent()) {
    if (const auto* c = p->getComponent<Canvas>(); c != nullptr && c->isActiveAndEnabled()) return c;
  }
  return nullptr;
}

Rect screenRectOf(const Button& b) {
  const auto* rt = b.gameObject().getComponent<RectTransform>();
  return rt ? rt->screenRect() : Rect{};
}

glm::vec2 centreOf(const Button& b) {
  const Rect r = screenRectOf(b);
  return (r.min + r.max) * 0.5F;
}

// The nearest button from `from` in direction `dir`: ahead of it by more than a pixel, scored by
// the distance along the direction plus twice the distance across it, so a button straight
// ahead beats a nearer one off to the side.
Button* nearestToward(const std::vector<Button*>& buttons, const Button& from, glm::vec2 dir) {
  const glm::vec2 c = centreOf(from);
  Button* best = nullptr;
  float bestScore = std::numeric_limits<float>::max();
  for (Button* b : buttons) {
    if (b == &from) continue;
    const glm::vec2 d = centreOf(*b) - c;
    const float along = glm::dot(d, dir);
    if (along <= 1.0F) continue;
    // The 2D cross product gives the sideways distance, as dir has length 1. A button 100 ahead
    // and 0 across scores 100; one 60 ahead and 30 across scores 120 and loses.
    const float across = std::abs(d.x * dir.y - d.y * dir.x);
    const float score = along + 2.0F * across;
    if (score < bestScore) {
      bestScore = score;
      best = b;
    }
  }
  return best;
}

// Reading order: top row first (screen y points up), then left to right.
Button* firstInReadingOrder(const std::vector<Button*>& buttons) {
  Button* best = nullptr;
  for (Button* b : buttons) {
    if (best == nullptr) {
      best = b;
      continue;
    }
    const glm::vec2 p = centreOf(*b);
    const glm::vec2 q = centreOf(*best);
    // Centres within a pixel of each other in height count as one row, so rounding in the layout
    // doesn't override the left-to-right order.
    if (p.y > q.y + 1.0F || (std::abs(p.y - q.y) <= 1.0F && p.x < q.x)) best = b;
  }
  return best;
}

}  // namespace

void setUiFocusGate(App& app, std::function<bool()> gameTakesKeys) {
  app.services().get<FocusGate>().gameTakesKeys = std::move(gameTakesKeys);
}

Button* UiFocus::focused() const { return focused_.get(); }

void UiFocus::update(App& app, const UiSystem& ui) {
  const Input& in = app.input();
  const FocusGate* gate = app.services().find<FocusGate>();
  if (gate != nullptr && gate->gameTakesKeys && gate->gameTakesKeys()) {
    // visible_ keeps its value here, but the focus itself is dropped: once the gate opens, the
    // next key starts again from the first button in reading order.
    focused_ = nullptr;
    showFrame(app, false);
    return;
  }

  // The buttons that can take the focus: those of the topmost canvas that has any.
  static thread_local std::vector<Button*> choices;
  choices.clear();
  const Canvas* top = nullptr;
  for (Button* b : ui.buttons()) {
    if (!b->interactable || !b->gameObject().activeInHierarchy()) continue;
    const Canvas* c = canvasOf(b->gameObject());
    if (c == nullptr) continue;
    // A higher canvas throws away what was gathered so far. With buttons on canvases of order 0,
    // 10 and 0, the first is dropped at the second and the third is skipped. Equal orders keep the
    // canvas met first.
    if (top == nullptr || c->sortingOrder > top->sortingOrder) {
      top = c;
      choices.clear();
    }
    if (c == top) choices.push_back(b);
  }
  Button* current = focused_.get();
  // A focused button that was disabled, hidden or covered by a higher canvas with buttons of its
  // own loses the focus here.
  if (current != nullptr && std::find(choices.begin(), choices.end(), current) == choices.end()) current = nullptr;

  const auto pad = [&in](GamepadButton a, GamepadButton b) {
    return in.gamepadButtonDown(a) || in.gamepadButtonDown(b);
  };
  // One direction a frame: later lines overwrite earlier ones, so Up and Right together move
  // right.
  glm::vec2 dir(0.0F);
  if (in.keyDown(Key::Up) || pad(GamepadButton::DpadUp, GamepadButton::StickUp)) dir = {0.0F, 1.0F};
  if (in.keyDown(Key::Down) || pad(GamepadButton::DpadDown, GamepadButton::StickDown)) dir = {0.0F, -1.0F};
  if (in.keyDown(Key::Left) || pad(GamepadButton::DpadLeft, GamepadButton::StickLeft)) dir = {-1.0F, 0.0F};
  if (in.keyDown(Key::Right) || pad(GamepadButton::DpadRight, GamepadButton::StickRight)) dir = {1.0F, 0.0F};
  const bool press = in.keyDown(Key::Enter) || in.keyDown(Key::Space) || in.gamepadButtonDown(GamepadButton::A);
  const bool pointer = in.mouseButtonDown(0) || in.touchCount() > 0;

  // Cleared before the keys are looked at, so a key in the same frame as a click or touch shows
  // the frame again.
  if (pointer) visible_ = false;
  if (choices.empty()) {
    focused_ = nullptr;
    showFrame(app, false);
    return;
  }
  if (dir != glm::vec2(0.0F) || press) {
    // The first key shows where the focus is; later ones move it.
    if (current == nullptr) {
      current = firstInReadingOrder(choices);
    } else if (dir != glm::vec2(0.0F) && visible_) {
      if (Button* next = nearestToward(choices, *current, dir)) current = next;
    }
    visible_ = true;
  }
  // Stored before showFrame, which reads the button to surround from focused_.
  focused_ = current;
  showFrame(app, visible_ && current != nullptr);
  // Pressed after the frame is placed: the click may close this canvas or load a scene.
  if (press && current != nullptr) current->click();
}

void UiFocus::showFrame(App& app, bool show) {
  Image* frame = frame_.get();
  if (!show) {
    if (frame != nullptr && frame->gameObject().activeSelf()) frame->gameObject().setActive(false);
    return;
  }
  if (frame == nullptr) {
    Canvas& canvas = makeCanvas(app, "UiFocus");
    canvas.sortingOrder = kFocusSortingOrder;
    frame = &addUiImage(app, canvas.gameObject(), "UiFocusFrame", glm::vec2(0.0F), glm::vec2(0.0F), glm::vec2(10.0F),
                        kFrameColour, ring());
    // The frame lies above the button it surrounds; as a raycast target it would take the presses
    // meant for that button.
    frame->raycastTarget = false;
    app.dontDestroyOnLoad(canvas.gameObject());
    frame_ = frame;
  }
  GameObject& o = frame->gameObject();
  if (!o.activeSelf()) o.setActive(true);
  const Button* b = focused_.get();
  const GameObject* root = o.parent();
  const Canvas* canvas = root ? root->getComponent<Canvas>() : nullptr;
  if (b == nullptr || canvas == nullptr) return;
  // Keeps the divisions below finite if the canvas reports a scale of zero.
  const float scale = std::max(canvas->scaleFactor(), 1e-3F);
  const Rect r = screenRectOf(*b);
  auto* rt = o.getComponent<RectTransform>();
  rt->setPivot(glm::vec2(0.0F));
  // Screen pixels are turned into canvas units. For a button from (100, 200) to (300, 260) at
  // scale 2, the position is (47, 97) and the size (106, 36).
  rt->setAnchoredPosition((r.min - kFrameMargin) / scale);
  rt->setSizeDelta((r.max - r.min + 2.0F * kFrameMargin) / scale);
  rt->applyLayout();
}

}  // namespace engine
