#pragma once
// An axis-aligned box in 2D: a UI rectangle in its own space, or a clip rectangle on screen
// (pixels, origin bottom-left). Edges count as inside.
#include <glm/glm.hpp>

namespace engine {

struct Rect {
  glm::vec2 min{0.0F};
  glm::vec2 max{0.0F};
  glm::vec2 size() const { return max - min; }
  glm::vec2 center() const { return (min + max) * 0.5F; }
  bool contains(glm::vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  Rect intersect(const Rect& o) const { return {glm::max(min, o.min), glm::min(max, o.max)}; }
  bool empty() const { return max.x <= min.x || max.y <= min.y; }
};

}  // namespace engine
