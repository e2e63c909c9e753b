/*
 * Canvases and buttons report here as they go live or stop, and those two lists feed both drawing
 * and clicking. Drawing sorts the canvases, lays them out and builds one list; a press or release
 * builds a second list and finds the topmost graphic under the pointer. A press only records its
 * button, and the click comes on release over the same button.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>
#include <memory>

#include "engine/game_object.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"

namespace engine {

UiSystem* UiSystem::find() {
  App* app = App::currentOrNull();
  return app ? app->system<UiSystem>() : nullptr;
}

void UiSystem::canvasLive(Canvas& canvas, bool live) {
  if (live) {
    addLive(canvases_, &canvas);
  } else {
    removeLive(canvases_, &canvas);
  }
}

void UiSystem::buttonLive(Button& button, bool live) {
  if (live) {
    addLive(buttons_, &button);
  } else {
    removeLive(buttons_, &button);
  }
}

void UiSystem::sortCanvases() {
  // Stable: among equal orders the later canvas draws later, on top.
  drawingOrder_.assign(canvases_.begin(), canvases_.end());
  std::stable_sort(drawingOrder_.begin(), drawingOrder_.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
}

// The text cache is told of the frame's start and end around the build, which is where labels ask
// it for pictures. Tints are gathered anew each frame from the live buttons that have a target
// graphic.
const ScreenDrawList& UiSystem::screenDrawList() {
  texts_.beginFrame();
  sortCanvases();
  tints_.clear();
  for (const Button* b : buttons_) {
    if (const Graphic* g = b->target()) tints_.push_back({g, b->tint()});
  }
  for (Canvas* c : drawingOrder_) c->layout();
  drawn_.build(drawingOrder_, tints_, &texts_);
  texts_.endFrame();
  return drawn_.screen();
}

void UiSystem::releaseUnused() {
  // The lists point at pictures that may go now.
  drawn_.clear();
  clicks_.clear();
  texts_.releaseUnused();
}

GameObject* UiSystem::graphicAt(glm::vec2 pixel) {
  sortCanvases();
  // A separate list, so testing a point leaves drawList() as the last frame drew it.
  clicks_.build(drawingOrder_, {}, nullptr);
  const UiNode* node = clicks_.hit(pixel);
  return node ? node->object.get() : nullptr;
}

Button* UiSystem::buttonAt(glm::vec2 pixel) {
  for (GameObject* o = graphicAt(pixel); o; o = o->parent()) {
    if (Button* b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) return b;
    // The canvas's own object is still checked for a button before the walk stops, so a press
    // never reaches a button above the nearest canvas.
    if (o->getComponent<Canvas>()) break;
  }
  return nullptr;
}

bool UiSystem::isHeld(const Button* button) const {
  return std::any_of(presses_.begin(), presses_.end(), [button](const Press& p) { return p.button.get() == button; });
}

bool UiSystem::clickByName(std::string_view objectName) {
  // Copy: a click may enable or disable buttons.
  const std::vector<Button*> live = buttons_;
  for (Button* b : live) {
    // The first match ends the search with click()'s own answer, even if that is false; later
    // buttons of the same name aren't tried.
    if (b->gameObject().name() == objectName && b->interactable) return b->click();
  }
  return false;
}

void UiSystem::pressAt(int pointer, glm::vec2 p) {
  Button* b = buttonAt(p);
  if (!b || !b->interactable) return;
  // One entry for each pointer: a new press by the same finger or mouse replaces its old button.
  auto it =
      std::find_if(presses_.begin(), presses_.end(), [pointer](const Press& pr) { return pr.pointer == pointer; });
  if (it != presses_.end()) {
    it->button = b;
  } else {
    presses_.push_back({pointer, b});
  }
}

void UiSystem::releaseAt(int pointer, glm::vec2 p, bool cancelled) {
  auto it =
      std::find_if(presses_.begin(), presses_.end(), [pointer](const Press& pr) { return pr.pointer == pointer; });
  if (it == presses_.end()) return;
  Button* pressed = it->button.get();
  // Erased before the click, whose handler may change the UI; isHeld no longer counts this press
  // by then.
  presses_.erase(it);
  // Sliding off the button before letting go gives no click, nor does a cancelled touch or a
  // button destroyed meanwhile.
  if (!cancelled && pressed && buttonAt(p) == pressed) pressed->click();
}

void UiSystem::processPointers(App& app) {
  // Later calls in the same frame return here, so a press or release is handled once however many
  // canvases call.
  if (lastPointerFrame_ == app.time().frameCount) return;
  lastPointerFrame_ = app.time().frameCount;
  for (Canvas* c : canvases_) c->layout();
  const Input& in = app.input();
  if (in.mouseButtonDown(0)) pressAt(-1, in.mousePosition());
  if (in.mouseButtonUp(0)) releaseAt(-1, in.mousePosition(), false);
  for (int i = 0; i < in.touchCount(); ++i) {
    const Touch& t = in.touch(i);
    if (t.phase == TouchPhase::Began) pressAt(t.fingerId, t.position);
    if (t.phase == TouchPhase::Ended) releaseAt(t.fingerId, t.position, false);
    if (t.phase == TouchPhase::Canceled) releaseAt(t.fingerId, t.position, true);
  }
  // Last, so the focus sees the buttons as this frame's clicks left them.
  focus_.update(app, *this);
}

RenderWorld& installPresentation(App& app) {
  RenderWorld& world = RenderWorld::of(app);
  // A second call changes nothing and returns the same world.
  if (!app.system<UiSystem>()) {
    UiSystem& ui = app.addSystem(std::make_unique<UiSystem>());
    world.setOverlay(&ui);
    app.setClickHandler([&ui](std::string_view name) { return ui.clickByName(name); });
  }
  return world;
}

}  // namespace engine
