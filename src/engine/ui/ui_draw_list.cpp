/*
 * Turns laid-out canvases into two parallel results: nodes for clicks and batched vertices for
 * drawing. build() walks each hierarchy parents first; visit() narrows the clip, records a node
 * and lets image() and label() append quads through setState() and quad(). One batch, open_, is
 * always being filled, and it is closed whenever the texture or clip changes. Since nodes are
 * stored in drawing order, hit() only has to search them backwards.
 */
#include "engine/ui/ui_draw_list.h"

#include <algorithm>
#include <cmath>

#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {
namespace {

// A clip whose bounds all lie beyond this is no clip (kUiNoClip and intersections with it).
constexpr float kClipLimit = 1e29F;

bool isClipped(const Rect& clip) {
  // One bound within the limit is enough to count as a clip, so a mask that cuts a single side
  // still works.
  return clip.min.x > -kClipLimit || clip.min.y > -kClipLimit || clip.max.x < kClipLimit || clip.max.y < kClipLimit;
}

}  // namespace

bool UiNode::contains(glm::vec2 pixel) const {
  if (!clip.contains(pixel)) return false;
  // Takes the pixel back into the rectangle's own space, where a turned or scaled rectangle is a
  // plain axis-aligned test.
  const glm::vec2 local(glm::inverse(toScreen) * glm::vec4(pixel, 0.0F, 1.0F));
  return rect.contains(local);
}

void UiDrawList::clear() {
  screen_.clear();
  nodes_.clear();
}

void UiDrawList::build(std::span<Canvas* const> canvasesInDrawingOrder, std::span<const UiTint> tints,
                       TextPictures* texts) {
  clear();
  tints_ = tints;
  texts_ = texts;
  open_ = {};
  open_.clip = kUiNoClip;
  for (Canvas* c : canvasesInDrawingOrder) visit(c->gameObject(), kUiNoClip);
  // Batches are stored only when closed, so without this call the last one would be lost.
  closeBatch();
  // The tints and texts belong to the caller and are held only while building.
  tints_ = {};
  texts_ = nullptr;
}

const UiNode* UiDrawList::hit(glm::vec2 pixel) const {
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    if (it->takesClicks && it->contains(pixel)) return &*it;
  }
  return nullptr;
}

// The clip is passed by value, so a mask narrows it for its own object and subtree but not for its
// siblings. An object without a RectTransform makes no node, yet its children are still visited.
void UiDrawList::visit(GameObject& o, Rect clip) {
  if (!o.activeInHierarchy()) return;
  const RectTransform* rt = o.getComponent<RectTransform>();
  // The last enabled image and label show; any enabled graphic that is a raycast target takes clicks.
  const Image* shownImage = nullptr;
  const Label* shownLabel = nullptr;
  bool mask = false;
  bool clicks = false;
  for (const auto& c : o.components()) {
    if (!c->enabled()) continue;
    if (const auto* g = dynamic_cast<const Graphic*>(c.get())) {
      if (g->raycastTarget) clicks = true;
      if (const auto* i = dynamic_cast<const Image*>(g)) {
        shownImage = i;
      } else if (const auto* l = dynamic_cast<const Label*>(g)) {
        shownLabel = l;
      }
    } else if (dynamic_cast<const RectMask*>(c.get())) {
      mask = true;
    }
  }
  // This comes before the node is made so that a mask also clips its own graphics. A turned mask
  // clips by the upright box around its corners.
  if (rt && mask) clip = clip.intersect(rt->screenRect());
  if (rt && !clip.empty() && (shownImage || shownLabel || clicks)) {
    UiNode node;
    node.object = &o;
    node.toScreen = rt->transform().worldMatrix();
    node.rect = rt->rect();
    node.clip = clip;
    node.takesClicks = clicks;
    node.firstVertex = static_cast<std::uint32_t>(screen_.vertices.size());
    if (shownImage) image(*shownImage, *rt, node.toScreen, node.rect, tintOf(shownImage), clip);
    if (shownLabel && !shownLabel->text.empty()) label(*shownLabel, node.toScreen, node.rect, tintOf(shownLabel), clip);
    // Children are visited only after this, so the object's own quads form one unbroken run. The
    // count is 0 for a node that only takes clicks.
    node.vertexCount = static_cast<std::uint32_t>(screen_.vertices.size()) - node.firstVertex;
    nodes_.push_back(node);
  }
  // Nothing below a mask that shows nothing can show or take a click.
  if (clip.empty()) return;
  for (GameObject* child : o.children()) visit(*child, clip);
}

Color UiDrawList::tintOf(const Graphic* g) const {
  for (const UiTint& t : tints_) {
    if (t.graphic == g) return t.tint;
  }
  // White leaves the graphic's colour unchanged when multiplied.
  return Color(1.0F);
}

void UiDrawList::closeBatch() {
  open_.vertexCount = static_cast<std::uint32_t>(screen_.vertices.size()) - open_.firstVertex;
  // State changes that placed no quads in between leave no empty batch behind.
  if (open_.vertexCount > 0) screen_.batches.push_back(open_);
  open_.firstVertex = static_cast<std::uint32_t>(screen_.vertices.size());
  open_.vertexCount = 0;
}

void UiDrawList::setState(const Texture* texture, const Rect& clip) {
  const bool clipped = isClipped(clip);
  // Two clips that are both no clip count as equal whatever their bounds, so they do not split a
  // batch.
  const bool sameClip =
      clipped == open_.clipped && (!clipped || (clip.min == open_.clip.min && clip.max == open_.clip.max));
  if (texture == open_.texture && sameClip) return;
  // Must run before the new state is stored, because the vertices so far belong to the old texture
  // and clip.
  closeBatch();
  open_.texture = texture;
  if (!sameClip) {
    open_.clipped = clipped;
    open_.clip = clip;
  }
}

void UiDrawList::quad(const glm::mat4& m, glm::vec2 a, glm::vec2 b, glm::vec2 uvA, glm::vec2 uvB, Color color) {
  // Drops quads without area, such as a fill amount of 0 or a slice with no border.
  if (b.x <= a.x || b.y <= a.y) return;
  const auto at = [&](float x, float y) { return glm::vec2(m * glm::vec4(x, y, 0.0F, 1.0F)); };
  const ScreenVertex bl{at(a.x, a.y), {uvA.x, uvA.y}, color};
  const ScreenVertex br{at(b.x, a.y), {uvB.x, uvA.y}, color};
  const ScreenVertex tr{at(b.x, b.y), {uvB.x, uvB.y}, color};
  const ScreenVertex tl{at(a.x, b.y), {uvA.x, uvB.y}, color};
  screen_.vertices.insert(screen_.vertices.end(), {bl, br, tr, bl, tr, tl});
}

void UiDrawList::image(const Image& image, const RectTransform& rt, const glm::mat4& m, Rect r, Color tint,
                       const Rect& clip) {
  const Color color = image.color * tint;
  // Leaving before setState() keeps an invisible image from splitting the batch around it.
  if (color.a <= 0.0F) return;
  const Sprite* sp = image.sprite.get();
  setState(sp ? sp->texture.get() : nullptr, clip);
  glm::vec2 uvA(0.0F);
  glm::vec2 uvB(1.0F);
  glm::vec2 texSize(1.0F);
  if (sp && sp->texture) {
    texSize = glm::vec2(static_cast<float>(sp->texture->width()), static_cast<float>(sp->texture->height()));
    uvA = glm::vec2(sp->rect.x, sp->rect.y) / texSize;
    uvB = glm::vec2(sp->rect.x + sp->rect.z, sp->rect.y + sp->rect.w) / texSize;
  }
  // For a 100 x 50 sprite in a 300 x 100 rectangle, want is 2 and the rectangle's ratio is 3, so
  // the width shrinks to 200; a pivot of 0.5 leaves 50 on each side. r is a copy, so the node
  // still takes clicks over the whole rectangle.
  if (image.preserveAspect && sp && sp->rect.z > 0.0F && sp->rect.w > 0.0F) {
    const float want = sp->rect.z / sp->rect.w;
    const glm::vec2 size = r.size();
    glm::vec2 fit = size;
    if (size.x / std::max(size.y, 1e-6F) > want) {
      fit.x = size.y * want;
    } else {
      fit.y = size.x / want;
    }
    const glm::vec2 c = r.min + (size - fit) * rt.pivot();
    r = {c, c + fit};
  }
  switch (image.type) {
    case ImageType::Simple:
      quad(m, r.min, r.max, uvA, uvB, color);
      break;
    case ImageType::Filled: {
      const float f = std::clamp(image.fillAmount, 0.0F, 1.0F);
      const int axis = image.fillMethod == FillMethod::Horizontal ? 0 : 1;
      glm::vec2 a = r.min;
      glm::vec2 b = r.max;
      glm::vec2 ua = uvA;
      glm::vec2 ub = uvB;
      // Rectangle and sprite are cut by the same fraction, so the picture is uncovered rather than
      // squeezed. With x from 0 to 200 and f = 0.25, filling from the end draws 150 to 200 with
      // the last quarter of the sprite.
      if (image.fillFromEnd) {
        a[axis] = r.max[axis] - (r.max[axis] - r.min[axis]) * f;
        ua[axis] = uvB[axis] - (uvB[axis] - uvA[axis]) * f;
      } else {
        b[axis] = r.min[axis] + (r.max[axis] - r.min[axis]) * f;
        ub[axis] = uvA[axis] + (uvB[axis] - uvA[axis]) * f;
      }
      quad(m, a, b, ua, ub, color);
      break;
    }
    case ImageType::Sliced: {
      if (!sp) {
        quad(m, r.min, r.max, uvA, uvB, color);
        break;
      }
      // Borders keep their pixel size in canvas units, shrunk together when the rectangle is
      // smaller than both borders.
      glm::vec2 lo(sp->border.x, sp->border.y);
      glm::vec2 hi(sp->border.z, sp->border.w);
      const glm::vec2 size = r.size();
      for (int k = 0; k < 2; ++k) {
        const float total = lo[k] + hi[k];
        // Borders of 18 + 18 in a width of 24 are scaled by 24 / 36 to 12 each; the middle column
        // is then empty and quad() drops it.
        if (total > size[k] && total > 0.0F) {
          lo[k] *= size[k] / total;
          hi[k] *= size[k] / total;
        }
      }
      const float xs[4] = {r.min.x, r.min.x + lo.x, r.max.x - hi.x, r.max.x};
      const float ys[4] = {r.min.y, r.min.y + lo.y, r.max.y - hi.y, r.max.y};
      // Texture coordinates use the full borders even when the drawn ones were shrunk, so a corner
      // is scaled down, not cropped.
      const float us[4] = {uvA.x, uvA.x + sp->border.x / texSize.x, uvB.x - sp->border.z / texSize.x, uvB.x};
      const float vs[4] = {uvA.y, uvA.y + sp->border.y / texSize.y, uvB.y - sp->border.w / texSize.y, uvB.y};
      for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x)
          quad(m, {xs[x], ys[y]}, {xs[x + 1], ys[y + 1]}, {us[x], vs[y]}, {us[x + 1], vs[y + 1]}, color);
      }
      break;
    }
  }
}

void UiDrawList::label(const Label& label, const glm::mat4& m, const Rect& r, Color tint, const Rect& clip) {
  const Color color = label.color * tint;
  if (color.a <= 0.0F) return;
  // Screen pixels per local unit, so the text is rasterised at the size it shows.
  const float ppuY = glm::length(glm::vec2(m[1]));
  const float ppuX = glm::length(glm::vec2(m[0]));
  if (ppuY <= 1e-4F || ppuX <= 1e-4F) return;
  // Font size 28 at 1.5 pixels per unit is rasterised at 42 pixels.
  const int pixelSize = std::clamp(static_cast<int>(std::lround(static_cast<float>(label.fontSize) * ppuY)), 2, 512);
  // Never less than 1 when wrapping, because 0 in the key means no wrapping.
  const int wrap = label.wrap ? std::max(static_cast<int>(r.size().x * ppuX), 1) : 0;
  const int a = static_cast<int>(label.alignment);
  // The anchor's value is read as a row-by-row 3 x 3 grid: 5 gives column 2 (right) and row 1
  // (middle). Reordering the enum would break this.
  const TextAlign align = a % 3 == 0 ? TextAlign::Left : a % 3 == 1 ? TextAlign::Center : TextAlign::Right;
  const Texture* picture = texts_ ? texts_->picture({label.text, pixelSize, wrap, label.bold, align}) : nullptr;
  if (!picture) return;
  setState(picture, clip);
  // Picture pixels go back to local units, since quad() applies the scale again: 84 pixels at 1.5
  // per unit are 56 units. Text larger than the rectangle spills over it; only masks cut it.
  const glm::vec2 size(static_cast<float>(picture->width()) / ppuX, static_cast<float>(picture->height()) / ppuY);
  glm::vec2 lo;
  lo.x = align == TextAlign::Left    ? r.min.x
         : align == TextAlign::Right ? r.max.x - size.x
                                     : r.center().x - size.x * 0.5F;
  const int row = a / 3;  // 0 upper, 1 middle, 2 lower
  lo.y = row == 0 ? r.max.y - size.y : row == 2 ? r.min.y : r.center().y - size.y * 0.5F;
  // Whole pixels on screen keep glyphs sharp when the label is not turned.
  const glm::vec2 screenLo = glm::round(glm::vec2(m * glm::vec4(lo, 0.0F, 1.0F)));
  // The rounded corner returns to local space because quad() maps it through m once more, landing
  // on the whole pixel.
  lo = glm::vec2(glm::inverse(m) * glm::vec4(screenLo, 0.0F, 1.0F));
  quad(m, lo, lo + size, {0.0F, 0.0F}, {1.0F, 1.0F}, color);
}

}  // namespace engine
