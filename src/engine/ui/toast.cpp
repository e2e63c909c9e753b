/*
 * Queues messages and shows them one at a time in a box near the bottom of the screen. showToast()
 * finds or makes the presenter and hands it the text. present() moves the next request from the
 * queue into current_, sizes the box and restarts the clock; onFrame() advances that clock and
 * calls present() again when the time is up. With the queue empty, present() hides the box and
 * clears active_, which lets the next request show at once.
 */
#include "engine/ui/toast.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/rounded_box.h"
#include "engine/ui/ui_builder.h"

namespace engine {
namespace {

constexpr float kBoxHeight = 72.0F;
constexpr float kBoxBottom = 96.0F;  // canvas units above the bottom edge
constexpr float kMinBoxWidth = 240.0F;
constexpr float kMaxBoxWidth = 1100.0F;
constexpr float kUnitsPerChar = 15.0F;  // about one glyph at the toast's font size
constexpr int kFontSize = 28;
constexpr float kBoxAlpha = 0.82F;

// The app's toast object, kept by handle so a new app starts with none.
struct ToastHome {
  Ref<ToastPresenter> presenter;
};

// A white rounded rectangle, sliced so its corners keep their size at any width.
std::shared_ptr<Sprite> roundedBox() {
  static const std::shared_ptr<Sprite> sprite = [] {
    constexpr int kSize = 48;
    constexpr float kRadius = 16.0F;
    auto t = Texture::create(kSize, kSize, "toast");
    t->wrap = TextureWrap::Clamp;
    t->filter = TextureFilter::Linear;
    const glm::vec2 centre(kSize * 0.5F);
    const glm::vec2 half(kSize * 0.5F - 1.0F);
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
        const float d = roundedBoxDistance(p, centre, half, kRadius);
        // Turns distance into coverage across one pixel: d of -0.5 or less is opaque, 0 is half,
        // 0.5 or more is clear.
        t->setPixel(x, y, glm::vec4(1.0F, 1.0F, 1.0F, std::clamp(0.5F - d, 0.0F, 1.0F)));
      }
    }
    t->apply();
    // The corner curve ends 17 pixels in (1 of margin, 16 of radius), so a border of 18 keeps it
    // out of the stretched middle.
    return Sprite::create(t, "toast", glm::vec4(kRadius + 2.0F));
  }();
  return sprite;
}

// Code points, not bytes: "Copié" is five characters wide.
int characterCount(const std::string& text) {
  int n = 0;
  for (const char c : text) {
    // UTF-8 continuation bytes have the top bits 10 and are skipped, so each code point counts
    // once, at its first byte.
    if ((static_cast<unsigned char>(c) & 0xC0U) != 0x80U) ++n;
  }
  return n;
}

ToastPresenter& makePresenter(App& app) {
  Canvas& canvas = makeCanvas(app, "Toasts");
  canvas.sortingOrder = kToastSortingOrder;
  GameObject& root = canvas.gameObject();
  // The box is placed by its centre, so half its height is added: 96 + 36 = 132 puts the lower
  // edge at 96.
  Image& box = addUiImage(app, root, "ToastBox", glm::vec2(0.5F, 0.0F), glm::vec2(0.0F, kBoxBottom + kBoxHeight * 0.5F),
                          glm::vec2(kMinBoxWidth, kBoxHeight), Color(0.08F, 0.08F, 0.1F, kBoxAlpha), roundedBox());
  box.raycastTarget = false;
  Label& label = addUiLabel(app, box.gameObject(), "ToastText", glm::vec2(0.5F), glm::vec2(0.0F),
                            glm::vec2(kMinBoxWidth, kBoxHeight), "", kFontSize);
  label.raycastTarget = false;
  label.gameObject().getComponent<RectTransform>()->stretch(glm::vec2(20.0F, 6.0F), glm::vec2(-20.0F, -6.0F));
  auto& presenter = root.addComponent<ToastPresenter>();
  presenter.box = Ref<Image>(&box);
  presenter.label = Ref<Label>(&label);
  box.gameObject().setActive(false);
  app.dontDestroyOnLoad(root);
  return presenter;
}

}  // namespace

void showToast(App& app, std::string text, float seconds) {
  ToastHome& home = app.services().get<ToastHome>();
  ToastPresenter* presenter = home.presenter.get();
  if (presenter == nullptr) {
    presenter = &makePresenter(app);
    home.presenter = Ref<ToastPresenter>(presenter);
  }
  presenter->enqueue(std::move(text), seconds);
}

void ToastPresenter::enqueue(std::string text, float seconds) {
  // An infinite or NaN time would never satisfy the end test in onFrame() and would block the
  // queue, so it becomes 2 seconds; a negative one becomes 0.
  queue_.push_back({std::move(text), std::isfinite(seconds) ? std::max(seconds, 0.0F) : 2.0F});
  // Shown in this frame when nothing else is on show, so the trace names the frame of the request.
  if (!active_) present();
}

void ToastPresenter::present() {
  if (queue_.empty()) {
    active_ = false;
    current_ = {};
    if (Image* b = box.get()) b->gameObject().setActive(false);
    return;
  }
  current_ = std::move(queue_.front());
  queue_.pop_front();
  active_ = true;
  shown_ = 0.0F;
  if (JsonWriter* j = App::current().trace().beginEvent("toast")) {
    j->key("text").value(current_.text);
    App::current().trace().endEvent();
  }
  if (Label* l = label.get()) l->text = current_.text;
  if (Image* b = box.get()) {
    // Five characters give 5 * 15 + 48 = 123, raised to 240; forty give 648; from 71 on the width
    // stays at 1100.
    const float width = std::clamp(static_cast<float>(characterCount(current_.text)) * kUnitsPerChar + 48.0F,
                                   kMinBoxWidth, kMaxBoxWidth);
    if (auto* rt = b->gameObject().getComponent<RectTransform>()) rt->setSizeDelta(glm::vec2(width, kBoxHeight));
    b->gameObject().setActive(true);
  }
  applyLook();
}

void ToastPresenter::applyLook() {
  // Fades in and out over kToastFadeSeconds, inside the toast's own time.
  const float fade = std::max(kToastFadeSeconds, 1e-3F);
  // Time since the start or until the end, whichever is nearer. In a 2 s toast, 0.075 s from
  // either end gives alpha 0.5; a 0.2 s toast peaks at 0.1 / 0.15, about 0.67.
  const float edge = std::min(shown_, current_.seconds - shown_);
  const float a = std::clamp(edge / fade, 0.0F, 1.0F);
  if (Image* b = box.get()) b->color.a = kBoxAlpha * a;
  if (Label* l = label.get()) l->color.a = a;
}

void ToastPresenter::onFrame() {
  if (!active_) return;
  shown_ += App::current().time().unscaledDeltaTime;
  if (shown_ >= current_.seconds) {
    present();
    return;
  }
  applyLook();
}

}  // namespace engine
