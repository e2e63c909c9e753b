#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "engine/app.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

namespace engine {

float Canvas::scaleFactor() const {
  const glm::vec2 screen = App::current().input().screenSize();
  if (referenceResolution.x <= 0.0F || referenceResolution.y <= 0.0F || screen.x <= 0.0F || screen.y <= 0.0F)
    return 1.0F;
  const float m = std::clamp(matchWidthOrHeight, 0.0F, 1.0F);
  const float logW = std::log2(screen.x / referenceResolution.x);
  const float logH = std::log2(screen.y / referenceResolution.y);
  return std::exp2(logW * (1.0F - m) + logH * m);
}

glm::vec2 Canvas::size() const { return App::current().input().screenSize() / scaleFactor(); }

void Canvas::layout() {
  App& app = gameObject().app();
  // The scale's inputs rather than the scale: a logarithm and a power each frame cost more than
  // the rest of the check.
  if (laidOut_.any && laidOut_.generation == app.uiGeneration() && laidOut_.screen == app.input().screenSize() &&
      laidOut_.reference == referenceResolution && laidOut_.match == matchWidthOrHeight)
    return;
  forceLayout();
}

void Canvas::forceLayout() {
  App& app = gameObject().app();
  const float s = scaleFactor();
  const glm::vec2 screen = app.input().screenSize();
  if (RectTransform* rt = gameObject().getComponent<RectTransform>()) {
    RectTransformValues v;
    v.sizeDelta = screen / s;
    rt->setValues(v);
  }
  Transform& t = transform();
  const glm::vec3 pos(screen * 0.5F, 0.0F);
  const glm::vec3 scale(s, s, 1.0F);
  if (t.localPosition() != pos) t.setLocalPosition(pos);
  if (t.localScale() != scale) t.setLocalScale(scale);
  t.watchForLayout();  // objects put below the canvas now count as UI changes
  for (GameObject* c : gameObject().children()) layoutSubtree(*c);
  // After our own writes, which bumped the generation: the next call finds nothing new.
  laidOut_.generation = app.uiGeneration();
  laidOut_.screen = screen;
  laidOut_.reference = referenceResolution;
  laidOut_.match = matchWidthOrHeight;
  laidOut_.any = true;
}

GameObject* Canvas::graphicAt(glm::vec2 pixel) {
  UiSystem* ui = UiSystem::find();
  return ui ? ui->graphicAt(pixel) : nullptr;
}

Button* Canvas::buttonAt(glm::vec2 pixel) {
  UiSystem* ui = UiSystem::find();
  return ui ? ui->buttonAt(pixel) : nullptr;
}

bool Canvas::isHeld(const Button* button) {
  const UiSystem* ui = UiSystem::find();
  return ui && ui->isHeld(button);
}

void Canvas::onEnable() {
  if (UiSystem* ui = UiSystem::find()) ui->canvasLive(*this, true);
  layout();
}

void Canvas::onDisable() {
  if (UiSystem* ui = UiSystem::find()) ui->canvasLive(*this, false);
}

void Canvas::onFrame() {
  App& app = App::current();
  if (UiSystem* ui = UiSystem::find()) {
    ui->processPointers(app);
  } else {
    layout();  // nothing to click without a UI system, but positions stay current
  }
}

Canvas& makeCanvas(App& app, std::string name) {
  GameObject& o = app.createObject(std::move(name));
  o.addComponent<RectTransform>();
  return o.addComponent<Canvas>();
}

}  // namespace engine
