#pragma once
// The signed distance to a rounded rectangle (negative inside), in pixels: the shape the UI
// layer's own pictures (the toast's box, the focus ring) are painted from.
#include <algorithm>
#include <glm/glm.hpp>

namespace engine {

inline float roundedBoxDistance(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius) {
  const glm::vec2 q = glm::abs(p - centre) - half + radius;
  return glm::length(glm::max(q, 0.0F)) + std::min(std::max(q.x, q.y), 0.0F) - radius;
}

}  // namespace engine
