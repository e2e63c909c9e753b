// Canvases lay out only when something that can move a rectangle changed. The check: random
// changes of every kind to a UI tree, and after each frame the change-driven layout must be
// exactly what a forced full layout makes of the same tree. A change the generation missed
// shows either as a rectangle a full layout puts elsewhere, or (for a move through the
// transform, which a full layout takes over where it stands) as an anchoredPosition the full
// layout changes.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/handle.h"
#include "engine/log.h"
#include "engine/ui/canvas.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"

namespace ui_layout_change_test {
namespace {

using engine::App;
using engine::GameObject;
using engine::RectTransform;

constexpr double kFrame = 1.0 / 60.0;

struct RectState {
  std::string name;
  glm::vec2 corners[4];
  engine::RectTransformValues values;
  glm::vec3 localPosition;
};

void collect(const GameObject& o, std::vector<RectState>& out) {
  if (const auto* rt = o.getComponentOfFinal<RectTransform>()) {
    RectState s{o.name(), {}, rt->values(), o.transform().localPosition()};
    rt->screenCorners(s.corners);
    out.push_back(s);
  }
  for (const GameObject* c : o.children()) collect(*c, out);
}

std::vector<RectState> snapshot(const engine::Canvas& canvas) {
  std::vector<RectState> out;
  collect(canvas.gameObject(), out);
  return out;
}

void expectSame(const std::vector<RectState>& got, const std::vector<RectState>& full, const std::string& step) {
  ASSERT_EQ(got.size(), full.size()) << step;
  for (std::size_t i = 0; i < got.size(); ++i) {
    const RectState& g = got[i];
    const RectState& f = full[i];
    for (int k = 0; k < 4; ++k) EXPECT_EQ(g.corners[k], f.corners[k]) << step << ": corner " << k << " of " << g.name;
    EXPECT_TRUE(g.values == f.values) << step << ": values of " << g.name;
    EXPECT_EQ(g.localPosition, f.localPosition) << step << ": position of " << g.name;
  }
}

void subtree(GameObject& o, std::vector<GameObject*>& out) {
  if (o.isDestroyPending()) return;
  out.push_back(&o);
  for (GameObject* c : o.children()) subtree(*c, out);
}

bool inSubtreeOf(const GameObject* o, const GameObject& root) {
  for (; o; o = o->parent()) {
    if (o == &root) return true;
  }
  return false;
}

class Mutator {
 public:
  Mutator(App& app, engine::Canvas& canvas, std::uint32_t seed) : app_(app), canvas_(canvas), rng_(seed) {}

  // One random change; returns what it did, for the failure message.
  std::string step() {
    std::vector<GameObject*> all;
    subtree(canvas_.gameObject(), all);
    for (const engine::Ref<GameObject>& o : outside_) {
      if (GameObject* g = o.get()) subtree(*g, all);
    }
    GameObject& target = *pick(all);
    RectTransform* rt = target.getComponentOfFinal<RectTransform>();
    const bool isCanvas = &target == &canvas_.gameObject();
    switch (uniform(0, 13)) {
      case 0:
        if (!rt || isCanvas) return "nothing";
        rt->setAnchorMin(vec(0.0F, 1.0F));
        return "anchorMin of " + target.name();
      case 1:
        if (!rt || isCanvas) return "nothing";
        rt->setAnchors(vec(0.0F, 0.5F), vec(0.5F, 1.0F));
        return "anchors of " + target.name();
      case 2:
        if (!rt || isCanvas) return "nothing";
        rt->setPivot(vec(0.0F, 1.0F));
        return "pivot of " + target.name();
      case 3:
        if (!rt || isCanvas) return "nothing";
        rt->setAnchoredPosition(vec(-100.0F, 100.0F));
        return "anchoredPosition of " + target.name();
      case 4:
        if (!rt || isCanvas) return "nothing";
        rt->setSizeDelta(vec(-50.0F, 200.0F));
        return "sizeDelta of " + target.name();
      case 5:
        if (isCanvas) return "nothing";
        if (uniform(0, 1) == 0) {
          target.transform().setLocalPosition(glm::vec3(vec(-300.0F, 300.0F), 0.0F));
        } else {
          target.transform().setPosition(glm::vec3(vec(0.0F, 1000.0F), 0.0F));
        }
        return "move of " + target.name();
      case 6:
        if (isCanvas) return "nothing";
        target.setActive(!target.activeSelf());
        return "switch of " + target.name();
      case 7:
        if (!rt || isCanvas) return "nothing";
        rt->setEnabled(!rt->enabled());
        return "rect switch of " + target.name();
      case 8: {
        if (isCanvas) return "nothing";
        GameObject* parent = pick(all);
        if (inSubtreeOf(parent, target)) return "nothing";
        const bool keep = uniform(0, 1) == 0;
        target.setParent(parent, keep);
        return "reparent of " + target.name() + " under " + parent->name();
      }
      case 9: {
        GameObject& o = engine::addUiRect(app_, target, "new" + std::to_string(++made_), vec(0.0F, 1.0F),
                                          vec(-50.0F, 50.0F), vec(10.0F, 100.0F));
        (void)o;
        return "new rect under " + target.name();
      }
      case 10: {
        if (isCanvas) return "nothing";
        GameObject* parent = pick(all);
        GameObject* copy = app_.instantiate(target, parent);
        copy->setName("copy" + std::to_string(++made_));
        return "copy of " + target.name() + " under " + parent->name();
      }
      case 11:
        if (isCanvas) return "nothing";
        if (uniform(0, 1) == 0 || !rt) {
          app_.destroy(target);
          return "destroy of " + target.name();
        }
        app_.destroy(*rt);
        return "destroy of the rect of " + target.name();
      case 12: {
        const int what = uniform(0, 3);
        if (what == 0) {
          // One side alone too: with the scale matched to the other side it stays the same.
          glm::vec2 size = app_.input().screenSize();
          size[uniform(0, 1)] = vec(320.0F, 2000.0F).x;
          if (uniform(0, 1) == 0) size = vec(320.0F, 2000.0F);
          app_.input().setScreenSize(size);
        }
        if (what == 1) canvas_.matchWidthOrHeight = static_cast<float>(uniform(0, 2)) * 0.5F;
        if (what == 2) canvas_.referenceResolution = vec(400.0F, 1600.0F);
        if (what == 3) {
          // A plain object in the tree, or taken out of the canvas and kept for later picks.
          GameObject& plain = app_.createObject("plain" + std::to_string(++made_));
          if (uniform(0, 1) == 0) plain.setParent(&target, false);
          outside_.emplace_back(&plain);
        }
        return "screen, scale or a plain object";
      }
      default:
        if (rt) return "nothing";
        target.addComponent<RectTransform>().place(vec(0.0F, 1.0F), vec(-20.0F, 20.0F), vec(5.0F, 50.0F));
        return "a rect added to " + target.name();
    }
  }

 private:
  int uniform(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  glm::vec2 vec(float lo, float hi) {
    std::uniform_real_distribution<float> d(lo, hi);
    // Some steps write the value a rectangle already has, which must change nothing.
    return {d(rng_), d(rng_)};
  }
  GameObject* pick(const std::vector<GameObject*>& from) {
    return from[static_cast<std::size_t>(uniform(0, static_cast<int>(from.size()) - 1))];
  }

  App& app_;
  engine::Canvas& canvas_;
  std::mt19937 rng_;
  std::vector<engine::Ref<GameObject>> outside_;
  int made_ = 0;
};

TEST(UiLayoutOnChange, RandomChangesOfEveryKindLayOutAsAFullLayoutWould) {
  engine::setLogToStderr(false);
  for (std::uint32_t seed = 1; seed <= 12; ++seed) {
    App app;
    engine::Canvas& canvas = engine::makeCanvas(app);
    GameObject& panel = engine::addUiRect(app, canvas.gameObject(), "panel", {0.5F, 0.5F}, {0, 0}, {400, 300});
    engine::addUiRect(app, panel, "button", {0, 1}, {30, -30}, {60, 40});
    engine::addUiRect(app, canvas.gameObject(), "corner", {1, 0}, {-50, 50}, {80, 80});
    app.runFrame(kFrame);
    Mutator mutate(app, canvas, seed);
    for (int frame = 0; frame < 120; ++frame) {
      std::string done;
      const int changes = frame % 3;  // frames with no change at all too
      for (int i = 0; i < changes; ++i) done += mutate.step() + "; ";
      app.runFrame(kFrame);
      canvas.layout();  // a second layout in the same frame, as drawing does
      const std::vector<RectState> got = snapshot(canvas);
      canvas.forceLayout();
      expectSame(got, snapshot(canvas),
                 "seed " + std::to_string(seed) + " frame " + std::to_string(frame) + ": " + done);
      if (testing::Test::HasFailure()) break;
    }
    if (testing::Test::HasFailure()) break;
  }
  engine::setLogToStderr(true);
}

TEST(UiLayoutOnChange, ASteadyUiAndWritesOfTheSameValuesLeaveTheGenerationAlone) {
  App app;
  engine::Canvas& canvas = engine::makeCanvas(app);
  GameObject& panel = engine::addUiRect(app, canvas.gameObject(), "panel", {0.5F, 0.5F}, {10, 0}, {400, 300});
  engine::addUiRect(app, panel, "button", {0, 1}, {30, -30}, {60, 40});
  // Settles within a frame or two (a layout's own writes count once).
  for (int i = 0; i < 3; ++i) app.runFrame(kFrame);
  const std::uint64_t settled = app.uiGeneration();
  auto* rt = panel.getComponent<RectTransform>();
  for (int i = 0; i < 10; ++i) {
    rt->setAnchoredPosition(rt->anchoredPosition());
    rt->place({0.5F, 0.5F}, {10, 0}, {400, 300});
    app.runFrame(kFrame);
  }
  // A generation that moved every frame would lay every canvas out every frame again.
  EXPECT_EQ(app.uiGeneration(), settled);
  rt->setSizeDelta({401, 300});
  EXPECT_GT(app.uiGeneration(), settled);
}

}  // namespace
}  // namespace ui_layout_change_test
