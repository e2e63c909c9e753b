/*
 * Builds a small tree in one pass: a canvas root, a dimming image below it, and the title and hint
 * below that image. Every graphic gives up its raycasts, so clicks pass to whatever lies beneath,
 * and the finished root is kept across scene loads before it is returned.
 */
#include "game/scenes/attract_overlay.h"

#include "engine/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toast.h"
#include "engine/ui/ui_builder.h"
#include "game/menus/phrases.h"
#include "game/scenes/menu_look.h"
#include "game/widgets/blink.h"

namespace {
// Over the game's canvases (single digits), under a replay's banner and the toasts.
constexpr int kSortingOrder = engine::kToastSortingOrder - 2;
constexpr float kHintSeconds = 0.6F;

// Does nothing for an object without a rect transform.
void stretch(engine::GameObject& o) {
  if (auto* rt = o.getComponent<engine::RectTransform>()) rt->stretch();
}
}  // namespace

engine::GameObject& buildAttractOverlay(engine::App& app) {
  engine::Canvas& canvas = engine::makeCanvas(app, "AttractOverlay");
  canvas.sortingOrder = kSortingOrder;
  engine::GameObject& root = canvas.gameObject();
  // Made with zero size at the centre; the stretch below is what makes it cover the canvas.
  engine::Image& dim = engine::addUiImage(app, root, "AttractDim", {0.5F, 0.5F}, {0.0F, 0.0F}, {0.0F, 0.0F},
                                          engine::Color(0.0F, 0.0F, 0.0F, 0.55F));
  dim.raycastTarget = false;
  stretch(dim.gameObject());

  // The title above the track's middle, where a first run's tutorial arrow shows.
  engine::Label& title =
      engine::addUiLabel(app, dim.gameObject(), "AttractTitle", {0.5F, 0.5F}, {0.0F, 190.0F}, {1000.0F, 140.0F},
                         phrase("AttractTitle"), 96, game::scenes::menu_look::kAccent);
  title.bold = true;
  title.raycastTarget = false;
  // Takes the same key as the text above, so the two must be changed together.
  title.gameObject().addComponent<PhraseLabel>("AttractTitle");

  engine::Label& hint = engine::addUiLabel(app, dim.gameObject(), "AttractHint", {0.5F, 0.5F}, {0.0F, -40.0F},
                                           {1000.0F, 60.0F}, phrase("AttractHint"), 36);
  hint.raycastTarget = false;
  hint.gameObject().addComponent<PhraseLabel>("AttractHint");
  Blink& blink = hint.gameObject().addComponent<Blink>();
  // The blink acts on the label's graphic, with one interval of delay before it starts.
  blink.imageToToggle = engine::Ref<engine::Graphic>(&hint);
  blink.interval = kHintSeconds;
  blink.startDelay = kHintSeconds;

  app.dontDestroyOnLoad(root);
  return root;
}
