#pragma once
// The UI as it is drawn and as it takes clicks, from one layout: every canvas's rectangles, in
// drawing order (canvases by sortingOrder, then the hierarchy depth first, later children on
// top), become
//   - nodes: each rectangle that shows or takes clicks, with its placement on screen and the
//     clip of the masks above it, and
//   - a screen list: the quads of its images and labels in screen pixels, batched by texture
//     and clip, which the render world hands to the backend as it is.
// hit() walks the nodes from the top down, so a click lands on the topmost rectangle drawn at
// that point, clipped the way it is drawn. Building reads the components as they are (lay the
// canvases out first) and writes nothing to them; it runs with or without a display.
//
// Layout of what a rectangle shows (canvas units, in the rectangle's own space):
//   Image Simple   the sprite's rect over the whole rectangle; with preserveAspect, the largest
//                  box of the sprite's aspect, placed by the pivot
//   Image Filled   fillAmount of the rectangle and of the sprite, from one edge
//   Image Sliced   nine quads: the sprite's borders keep their pixel size (shrunk together when
//                  the rectangle is smaller than both), the middle stretches
//   Label          the text's picture at the pixel size it shows on screen, placed by its
//                  alignment and moved to whole screen pixels so glyphs stay sharp
// Colours are the graphic's colour times its button's tint; invisible ones (alpha 0, empty
// text) draw nothing but still take clicks.
#include <cstdint>
#include <glm/glm.hpp>
#include <span>
#include <string_view>
#include <vector>

#include "engine/handle.h"
#include "engine/render/material.h"
#include "engine/render/rect.h"
#include "engine/render/screen_draw_list.h"
#include "engine/render/text_rasterizer.h"
#include "engine/render/texture.h"

namespace engine {

class Canvas;
class GameObject;
class Graphic;
class Image;
class Label;
class RectTransform;

// A label's text as it is rasterised: the same key always gives the same picture.
struct TextKey {
  std::string_view text;
  int pixelSize = 0;
  int wrapWidth = 0;  // pixels; 0: lines break only at '\n'
  bool bold = false;
  TextAlign align = TextAlign::Center;
};

// Where label pictures come from: the UI system's text cache, or a test's stand-in.
class TextPictures {
 public:
  virtual ~TextPictures() = default;
  // White glyphs with their coverage in alpha, rows bottom-up; null when there is none (no
  // font). Valid until the list is built again.
  virtual const Texture* picture(const TextKey& key) = 0;
};

// A button's colour for its target graphic this frame.
struct UiTint {
  const Graphic* graphic = nullptr;
  Color tint{1.0F};
};

// No clip: bounds far beyond any screen.
inline constexpr float kUiNoClipBound = 1e30F;
inline constexpr Rect kUiNoClip{{-kUiNoClipBound, -kUiNoClipBound}, {kUiNoClipBound, kUiNoClipBound}};

struct UiNode {
  Ref<GameObject> object;
  glm::mat4 toScreen{1.0F};       // the rectangle's own space to screen pixels (its world matrix)
  Rect rect;                      // in its own space, canvas units (RectTransform::rect())
  Rect clip = kUiNoClip;          // screen pixels: the masks above it, its own included
  bool takesClicks = false;       // an enabled graphic with raycastTarget
  std::uint32_t firstVertex = 0;  // its quads in screen().vertices
  std::uint32_t vertexCount = 0;

  // Inside the clip and the rectangle (turned and scaled as it is drawn).
  bool contains(glm::vec2 pixel) const;
};

class UiDrawList {
 public:
  // Rebuilds from these canvases, lowest first (each laid out already). Tints colour button
  // targets; without texts, labels place no quads (they still take clicks).
  void build(std::span<Canvas* const> canvasesInDrawingOrder, std::span<const UiTint> tints, TextPictures* texts);
  void clear();

  const ScreenDrawList& screen() const { return screen_; }
  const std::vector<UiNode>& nodes() const { return nodes_; }
  // The topmost node that takes clicks at this screen point; null when none. Valid until the
  // list is built again.
  const UiNode* hit(glm::vec2 pixel) const;

 private:
  void visit(GameObject& o, Rect clip);
  void image(const Image& image, const RectTransform& rt, const glm::mat4& m, Rect r, Color tint, const Rect& clip);
  void label(const Label& label, const glm::mat4& m, const Rect& r, Color tint, const Rect& clip);
  void quad(const glm::mat4& m, glm::vec2 a, glm::vec2 b, glm::vec2 uvA, glm::vec2 uvB, Color color);
  void setState(const Texture* texture, const Rect& clip);
  void closeBatch();
  Color tintOf(const Graphic* g) const;

  ScreenDrawList screen_;
  std::vector<UiNode> nodes_;
  ScreenBatch open_;
  std::span<const UiTint> tints_;
  TextPictures* texts_ = nullptr;
};

}  // namespace engine
