#include "engine/ui/rect_transform.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/game_object.h"
#include "engine/ui/canvas.h"

namespace engine {

void RectTransform::changed(glm::vec2& field, glm::vec2 v) {
  if (field == v) return;
  field = v;
  gameObject().app().noteUiChange();
}

void RectTransform::setValues(const RectTransformValues& v) {
  if (values_ == v) return;
  values_ = v;
  gameObject().app().noteUiChange();
}

void RectTransform::setAnchorMin(glm::vec2 v) { changed(values_.anchorMin, v); }
void RectTransform::setAnchorMax(glm::vec2 v) { changed(values_.anchorMax, v); }
void RectTransform::setAnchors(glm::vec2 min, glm::vec2 max) {
  changed(values_.anchorMin, min);
  changed(values_.anchorMax, max);
}
void RectTransform::setPivot(glm::vec2 v) { changed(values_.pivot, v); }
void RectTransform::setAnchoredPosition(glm::vec2 v) { changed(values_.anchoredPosition, v); }
void RectTransform::setSizeDelta(glm::vec2 v) { changed(values_.sizeDelta, v); }

RectTransform& RectTransform::place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivotPoint) {
  RectTransformValues v;
  v.anchorMin = v.anchorMax = anchor;
  v.anchoredPosition = position;
  v.sizeDelta = size;
  v.pivot = pivotPoint;
  setValues(v);
  return *this;
}

RectTransform& RectTransform::stretch(glm::vec2 insetMin, glm::vec2 insetMax) {
  RectTransformValues v;
  v.anchorMin = glm::vec2(0.0F);
  v.anchorMax = glm::vec2(1.0F);
  v.pivot = glm::vec2(0.5F);
  v.sizeDelta = -(insetMin + insetMax);
  v.anchoredPosition = (insetMin - insetMax) * 0.5F;
  setValues(v);
  return *this;
}

namespace {

Rect rectWithin(const RectTransformValues& v, const Rect& pr) {
  const glm::vec2 size = pr.size() * (v.anchorMax - v.anchorMin) + v.sizeDelta;
  const glm::vec2 min = -v.pivot * size;
  return {min, min + size};
}

}  // namespace

Rect RectTransform::parentRect() const {
  const GameObject* parent = gameObject().parent();
  if (!parent) return {};
  const RectTransform* p = parent->getComponentOfFinal<RectTransform>();
  return p ? p->rect() : Rect{};
}

Rect RectTransform::rect() const { return rectWithin(values_, parentRect()); }

void RectTransform::applyLayout() {
  const GameObject* parent = gameObject().parent();
  const RectTransform* p = parent ? parent->getComponentOfFinal<RectTransform>() : nullptr;
  const Rect pr = p ? p->rect() : Rect{};
  applyLayoutWithin(p ? &pr : nullptr);
}

Rect RectTransform::applyLayoutWithin(const Rect* parentRectOrNull) {
  const Rect pr = parentRectOrNull ? *parentRectOrNull : Rect{};
  // A canvas places its own rectangle over the screen.
  if (!parentRectOrNull && gameObject().getComponent<Canvas>()) return rectWithin(values_, pr);
  const glm::vec2 aMin = pr.min + values_.anchorMin * pr.size();
  const glm::vec2 aMax = pr.min + values_.anchorMax * pr.size();
  const glm::vec2 reference = aMin + (aMax - aMin) * values_.pivot;
  Transform& t = transform();
  const glm::vec3 current = t.localPosition();
  // Taken over within the layout: the move already told the UI generation.
  if (written_.any && current != written_.position) values_.anchoredPosition = glm::vec2(current) - reference;
  const glm::vec3 target(reference + values_.anchoredPosition, current.z);
  // Our own write bumps the generation too (once the transform is watched), which costs every
  // canvas one more walk that finds nothing to change: layout is idempotent, so it settles.
  if (target != current) t.setLocalPosition(target);
  t.watchForLayout();
  written_.position = target;
  written_.any = true;
  return rectWithin(values_, pr);
}

void RectTransform::screenCorners(glm::vec2 out[4]) const {
  const Rect r = rect();
  const glm::mat4 m = transform().worldMatrix();
  const glm::vec2 local[4] = {r.min, {r.min.x, r.max.y}, r.max, {r.max.x, r.min.y}};
  for (int i = 0; i < 4; ++i) out[i] = glm::vec2(m * glm::vec4(local[i], 0.0F, 1.0F));
}

Rect RectTransform::screenRect() const {
  glm::vec2 c[4];
  screenCorners(c);
  Rect r{c[0], c[0]};
  for (const glm::vec2& p : c) {
    r.min = glm::min(r.min, p);
    r.max = glm::max(r.max, p);
  }
  return r;
}

bool RectTransform::containsScreenPoint(glm::vec2 pixel) const {
  // In the rectangle's own space, so rotated and scaled rectangles hit where they are drawn.
  const glm::mat4 inv = glm::inverse(transform().worldMatrix());
  const glm::vec2 local(inv * glm::vec4(pixel, 0.0F, 1.0F));
  return rect().contains(local);
}

void RectTransform::onEnable() {
  gameObject().app().noteUiChange();
  layoutSubtree(gameObject());
}

void RectTransform::onDisable() { gameObject().app().noteUiChange(); }

namespace {

// Parents first, each rectangle computed once and handed to its children: asking every child
// for its parent's rectangle anew would climb the whole chain at every level.
void layoutBelow(GameObject& object, const Rect* parentRect) {
  RectTransform* rt = object.getComponentOfFinal<RectTransform>();
  Rect own;
  if (rt) own = rt->applyLayoutWithin(parentRect);
  const Rect* handed = rt ? &own : nullptr;
  const std::vector<GameObject*>& children = object.children();
  for (std::size_t i = 0; i < children.size(); ++i) layoutBelow(*children[i], handed);
}

}  // namespace

void layoutSubtree(GameObject& root) {
  const GameObject* parent = root.parent();
  const RectTransform* p = parent ? parent->getComponentOfFinal<RectTransform>() : nullptr;
  const Rect pr = p ? p->rect() : Rect{};
  layoutBelow(root, p ? &pr : nullptr);
}

}  // namespace engine
