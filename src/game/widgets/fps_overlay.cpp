/*
 * Builds a small counter panel that outlives scene changes and lets a key toggle it.
 * ensureFpsOverlay creates it hidden, onStart applies the stored choice, and onFrame passes key
 * presses to setShown, which updates both the panel and the record.
 */
#include "game/widgets/fps_overlay.h"

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "game/content/ui_art.h"
#include "game/widgets/fps.h"
#include "platform/settings_store.h"

namespace {
constexpr int kOverlaySortingOrder = 50;  // above every scene's canvases and popups
}

bool FpsOverlay::shownInRecords() {
  const platform::SettingsStore* store = platform::SettingsStore::current();
  // With no store or no record yet, the counter stays hidden.
  return store && store->getText(kRecordKey) == "YES";
}

bool FpsOverlay::shown() const {
  const engine::GameObject* c = counter.get();
  return c && c->activeSelf();
}

void FpsOverlay::setShown(bool show) {
  if (engine::GameObject* c = counter.get()) c->setActive(show);
  if (platform::SettingsStore* store = platform::SettingsStore::current())
    store->setText(kRecordKey, show ? "YES" : "NO");
}

void FpsOverlay::onStart() {
  // Sets the object directly instead of calling setShown, so merely starting up writes nothing to
  // the records.
  if (engine::GameObject* c = counter.get()) c->setActive(shownInRecords());
}

void FpsOverlay::onFrame() {
  // Toggles from the object's actual state, not from the record.
  if (engine::App::current().input().keyDown(engine::Key::F3)) setShown(!shown());
}

namespace game::widgets {

void ensureFpsOverlay(engine::App& app) {
  if (app.findObjectOfType<FpsOverlay>()) return;
  engine::Canvas& canvas = engine::makeCanvas(app, "FpsOverlay");
  canvas.sortingOrder = kOverlaySortingOrder;
  engine::GameObject& root = canvas.gameObject();
  app.dontDestroyOnLoad(root);
  engine::Image& backing = engine::addUiImage(app, root, FpsOverlay::kCounterName, {0.0F, 1.0F}, {78.0F, -26.0F},
                                              {136.0F, 38.0F}, {0.0F, 0.0F, 0.0F, 0.55F}, content::roundedPanel());
  // Neither the panel nor its text takes pointer hits, so controls beneath them stay usable.
  backing.raycastTarget = false;
  engine::GameObject& counter = backing.gameObject();
  engine::Label& text = engine::addUiLabel(app, counter, "FpsText", {0.5F, 0.5F}, {0.0F, 0.0F}, {126.0F, 34.0F}, "", 22,
                                           {0.55F, 1.0F, 0.55F, 1.0F});
  text.bold = true;
  text.raycastTarget = false;
  auto& fps = counter.addComponent<FPS>();
  fps.fpscounter = &text;
  // Sits on the root, not on the counter it switches off; an inactive object gets no frame calls,
  // and the key could not bring the counter back.
  auto& overlay = root.addComponent<FpsOverlay>();
  overlay.counter = &counter;
  // Hidden until the overlay's start reads the records: no frame shows a counter the player
  // switched off.
  counter.setActive(false);
}

}  // namespace game::widgets
