#include "engine/ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/app.h"
#include "engine/render/live_registry.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// Presses in progress: which pointer (-1 the mouse, else a finger) went down on which button.
struct Press {
  int pointer = 0;
  Ref<Button> button;
};
struct PointerState {
  std::vector<Press> presses;
  std::uint64_t lastFrame = 0;
};
PointerState& pointers() {
  static PointerState state;
  return state;
}
void resetPointers() { pointers() = {}; }
const bool kResetRegistered = [] {
  App::addStaticReset(&resetPointers);
  return true;
}();

constexpr float kHuge = std::numeric_limits<float>::max();
const Rect kNoClip{{-kHuge, -kHuge}, {kHuge, kHuge}};

std::vector<Canvas*> canvasesTopFirst() {
  std::vector<Canvas*> list = liveRegistry().canvases;
  // Stable: among equal orders the later canvas is on top.
  std::stable_sort(list.begin(), list.end(), [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  std::reverse(list.begin(), list.end());
  return list;
}

// Depth-first from the top of the drawing order (last child first, children before parents).
GameObject* hitIn(GameObject& o, glm::vec2 p, Rect clip) {
  if (!o.activeInHierarchy()) return nullptr;
  const RectTransform* rt = o.getComponent<RectTransform>();
  if (rt && o.getComponent<RectMask>()) clip = clip.intersect(rt->screenRect());
  const auto& kids = o.children();
  for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
    if (GameObject* hit = hitIn(**it, p, clip)) return hit;
  }
  if (!rt || !clip.contains(p)) return nullptr;
  for (const auto& c : o.components()) {
    const auto* g = dynamic_cast<const Graphic*>(c.get());
    if (g && g->raycastTarget && g->isActiveAndEnabled() && rt->containsScreenPoint(p)) return &o;
  }
  return nullptr;
}

Press* findPress(int pointer) {
  for (Press& p : pointers().presses) {
    if (p.pointer == pointer) return &p;
  }
  return nullptr;
}

void pressAt(int pointer, glm::vec2 p) {
  Button* b = Canvas::buttonAt(p);
  if (!b || !b->interactable) return;
  if (Press* existing = findPress(pointer)) {
    existing->button = b;
  } else {
    pointers().presses.push_back({pointer, b});
  }
}

void releaseAt(int pointer, glm::vec2 p, bool cancelled) {
  auto& presses = pointers().presses;
  auto it = std::find_if(presses.begin(), presses.end(), [pointer](const Press& pr) { return pr.pointer == pointer; });
  if (it == presses.end()) return;
  Button* pressed = it->button.get();
  presses.erase(it);
  if (!cancelled && pressed && Canvas::buttonAt(p) == pressed) pressed->click();
}

void processPointers(App& app) {
  for (Canvas* c : liveRegistry().canvases) c->layout();
  const Input& in = app.input();
  if (in.mouseButtonDown(0)) pressAt(-1, in.mousePosition());
  if (in.mouseButtonUp(0)) releaseAt(-1, in.mousePosition(), false);
  for (int i = 0; i < in.touchCount(); ++i) {
    const Touch& t = in.touch(i);
    if (t.phase == TouchPhase::Began) pressAt(t.fingerId, t.position);
    if (t.phase == TouchPhase::Ended) releaseAt(t.fingerId, t.position, false);
    if (t.phase == TouchPhase::Canceled) releaseAt(t.fingerId, t.position, true);
  }
}

}  // namespace

float Canvas::scaleFactor() const {
  const glm::vec2 screen = App::current().input().screenSize();
  if (referenceResolution.x <= 0.0F || referenceResolution.y <= 0.0F || screen.x <= 0.0F || screen.y <= 0.0F) return 1.0F;
  const float m = std::clamp(matchWidthOrHeight, 0.0F, 1.0F);
  const float logW = std::log2(screen.x / referenceResolution.x);
  const float logH = std::log2(screen.y / referenceResolution.y);
  return std::exp2(logW * (1.0F - m) + logH * m);
}

glm::vec2 Canvas::size() const { return App::current().input().screenSize() / scaleFactor(); }

void Canvas::layout() {
  (void)kResetRegistered;
  const float s = scaleFactor();
  const glm::vec2 screen = App::current().input().screenSize();
  if (RectTransform* rt = gameObject().getComponent<RectTransform>()) {
    rt->anchorMin = rt->anchorMax = rt->pivot = glm::vec2(0.5F);
    rt->anchoredPosition = glm::vec2(0.0F);
    rt->sizeDelta = screen / s;
  }
  Transform& t = transform();
  const glm::vec3 pos(screen * 0.5F, 0.0F);
  const glm::vec3 scale(s, s, 1.0F);
  if (t.localPosition() != pos) t.setLocalPosition(pos);
  if (t.localScale() != scale) t.setLocalScale(scale);
  for (GameObject* c : gameObject().children()) layoutSubtree(*c);
}

GameObject* Canvas::graphicAt(glm::vec2 pixel) {
  for (Canvas* c : canvasesTopFirst()) {
    if (GameObject* hit = hitIn(c->gameObject(), pixel, kNoClip)) return hit;
  }
  return nullptr;
}

Button* Canvas::buttonAt(glm::vec2 pixel) {
  for (GameObject* o = graphicAt(pixel); o; o = o->parent()) {
    if (Button* b = o->getComponent<Button>(); b && b->isActiveAndEnabled()) return b;
    if (o->getComponent<Canvas>()) break;
  }
  return nullptr;
}

bool Canvas::isHeld(const Button* button) {
  for (const Press& p : pointers().presses) {
    if (p.button.get() == button) return true;
  }
  return false;
}

void Canvas::onEnable() {
  addLive(liveRegistry().canvases, this);
  layout();
}

void Canvas::onDisable() { removeLive(liveRegistry().canvases, this); }

void Canvas::onFrame() {
  App& app = App::current();
  PointerState& state = pointers();
  if (state.lastFrame == app.time().frameCount) return;
  state.lastFrame = app.time().frameCount;
  processPointers(app);
}

Canvas& makeCanvas(App& app, std::string name) {
  GameObject& o = app.createObject(std::move(name));
  o.addComponent<RectTransform>();
  return o.addComponent<Canvas>();
}

}  // namespace engine
