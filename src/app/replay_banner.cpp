#include "app/replay_banner.h"

#include "engine/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toast.h"
#include "engine/ui/ui_builder.h"
#include "game/menus/phrases.h"

namespace app {
namespace {
constexpr float kHeight = 48.0F;
// Under the toasts, over the game's canvases (whose orders are single digits).
constexpr int kSortingOrder = engine::kToastSortingOrder - 1;
}  // namespace

ReplayBanner::ReplayBanner(engine::App& app) {
  engine::Canvas& canvas = engine::makeCanvas(app, "ReplayBanner");
  canvas.sortingOrder = kSortingOrder;
  engine::GameObject& root = canvas.gameObject();
  // Along the bottom edge: the run's score and coins are at the top.
  engine::Image& strip = engine::addUiImage(app, root, "ReplayBannerStrip", {0.5F, 0.0F}, {0.0F, kHeight * 0.5F},
                                            {0.0F, kHeight}, engine::Color(0.55F, 0.05F, 0.08F, 0.85F));
  strip.raycastTarget = false;
  // Across the whole width, whatever the window's shape.
  if (auto* rt = strip.gameObject().getComponent<engine::RectTransform>()) {
    rt->setAnchors({0.0F, 0.0F}, {1.0F, 0.0F});
    rt->setSizeDelta({0.0F, kHeight});
  }
  engine::Label& text = engine::addUiLabel(app, strip.gameObject(), "ReplayBannerText", {0.5F, 0.5F}, {0.0F, 0.0F},
                                           {1200.0F, kHeight}, "", 26);
  text.bold = true;
  text.raycastTarget = false;
  label_ = engine::Ref<engine::Label>(&text);
  app.dontDestroyOnLoad(root);
  show(1, false);
}

void ReplayBanner::show(int speed, bool paused) {
  std::string text = phrase("ReplayBanner");
  if (paused) {
    text += "    ||";
  } else if (speed > 1) {
    text += "    x" + std::to_string(speed);
  }
  if (text == shown_) return;  // the UI lays out again only when a text changes
  shown_ = text;
  if (engine::Label* l = label_.get()) l->text = text;
}

}  // namespace app
