#pragma once
// A UI rectangle placed inside its parent's rectangle by anchors, as on a phone UI toolkit.
// Units are canvas units: the canvas scales them to the window from its reference resolution.
// The object's transform carries the result: its local position is the pivot's place in the
// parent (so transform().position() of a UI object is in screen pixels, origin bottom-left),
// and its local scale and rotation scale and turn the rectangle about the pivot.
//
// anchoredPosition and the transform stay in step both ways: layout writes anchoredPosition into
// the local position, and a move made through the transform (setPosition to a marker, say) is
// taken over into anchoredPosition at the next layout.
//
// The values are written only through the setters: each change bumps the app's UI generation,
// and canvases lay out again only when it moved (canvas.h), so a direct write would go stale.
#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/render/rect.h"

namespace engine {

// A rectangle's editor values; a copy takes them whole.
struct RectTransformValues {
  glm::vec2 anchorMin{0.5F};
  glm::vec2 anchorMax{0.5F};
  glm::vec2 pivot{0.5F};
  glm::vec2 anchoredPosition{0.0F};
  glm::vec2 sizeDelta{100.0F};  // size beyond the anchors' span (the size itself when anchors meet)

  bool operator==(const RectTransformValues&) const = default;
};

class RectTransform final : public ComponentOf<RectTransform> {
 public:
  RectTransform() = default;
  RectTransform(const RectTransform&) = default;  // the values; the copy lays itself out afresh

  const RectTransformValues& values() const { return values_; }
  glm::vec2 anchorMin() const { return values_.anchorMin; }
  glm::vec2 anchorMax() const { return values_.anchorMax; }
  glm::vec2 pivot() const { return values_.pivot; }
  glm::vec2 anchoredPosition() const { return values_.anchoredPosition; }
  glm::vec2 sizeDelta() const { return values_.sizeDelta; }
  // Each marks the UI as changed when the value differs.
  void setValues(const RectTransformValues& v);
  void setAnchorMin(glm::vec2 v);
  void setAnchorMax(glm::vec2 v);
  void setAnchors(glm::vec2 min, glm::vec2 max);
  void setPivot(glm::vec2 v);
  void setAnchoredPosition(glm::vec2 v);
  void setSizeDelta(glm::vec2 v);

  // Anchors, pivot and size in one call, for scene builders.
  RectTransform& place(glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec2 pivotPoint = glm::vec2(0.5F));
  RectTransform& stretch(glm::vec2 insetMin = glm::vec2(0.0F), glm::vec2 insetMax = glm::vec2(0.0F));

  // The rectangle in the object's own space (pivot at the origin), canvas units.
  Rect rect() const;
  // The parent's rectangle in the parent's space; empty at the origin when the parent has none.
  Rect parentRect() const;
  // See the top of this file. Cheap; a canvas calls it for every rectangle when anything changed.
  void applyLayout();
  // The same, with the parent's rectangle already known (null: the parent has none), as a walk
  // down the tree has it; returns this rectangle, for the children.
  Rect applyLayoutWithin(const Rect* parentRect);
  // Corners in screen pixels: bottom-left, top-left, top-right, bottom-right.
  void screenCorners(glm::vec2 out[4]) const;
  // The axis-aligned screen box around the corners.
  Rect screenRect() const;
  bool containsScreenPoint(glm::vec2 pixel) const;

  void onEnable() override;
  void onDisable() override;

 private:
  void changed(glm::vec2& field, glm::vec2 v);

  RectTransformValues values_;
  // The local position the last layout wrote, to tell a move through the transform from it; a
  // copy has written nothing yet.
  struct Written {
    glm::vec3 position{0.0F};
    bool any = false;
    Written() = default;
    Written(const Written&) : Written() {}
    Written& operator=(const Written&) = delete;
  };
  Written written_;
};

// Lays out every rectangle in the subtree below (and including) `root`, parents first.
void layoutSubtree(GameObject& root);

}  // namespace engine
