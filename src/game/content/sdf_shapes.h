#pragma once
// Signed distances for pictures painted by code: in pixels, negative inside, so a painter turns
// one into anti-aliased coverage with clamp(0.5 - d, 0, 1). Shared by the screen icons and the
// character portraits.
#include <algorithm>
#include <cmath>
#include <glm/glm.hpp>
#include <vector>

namespace game::content::sdf {

inline float boxDistance(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius) {
  const glm::vec2 q = glm::abs(p - centre) - half + radius;
  return glm::length(glm::max(q, 0.0F)) + std::min(std::max(q.x, q.y), 0.0F) - radius;
}

inline float polygonDistance(glm::vec2 p, const std::vector<glm::vec2>& poly) {
  float d = glm::dot(p - poly[0], p - poly[0]);
  float sign = 1.0F;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const glm::vec2 e = poly[j] - poly[i];
    const glm::vec2 w = p - poly[i];
    const glm::vec2 b = w - e * std::clamp(glm::dot(w, e) / glm::dot(e, e), 0.0F, 1.0F);
    d = std::min(d, glm::dot(b, b));
    const bool c1 = p.y >= poly[i].y;
    const bool c2 = p.y < poly[j].y;
    const bool c3 = e.x * w.y > e.y * w.x;
    if ((c1 && c2 && c3) || (!c1 && !c2 && !c3)) sign = -sign;
  }
  return sign * std::sqrt(d);
}

inline float circleDistance(glm::vec2 p, glm::vec2 centre, float radius) { return glm::length(p - centre) - radius; }

// A segment from a to b thickened by radius.
inline float capsuleDistance(glm::vec2 p, glm::vec2 a, glm::vec2 b, float radius) {
  const glm::vec2 pa = p - a;
  const glm::vec2 ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.0F, 1.0F);
  return glm::length(pa - ba * h) - radius;
}

// An ellipse turned by `turn` radians. The distance is the usual first-order estimate (the
// implicit value over its gradient): exact on the edge, which is all the soft edge needs.
inline float ellipseDistance(glm::vec2 p, glm::vec2 centre, glm::vec2 radii, float turn = 0.0F) {
  const float c = std::cos(turn);
  const float s = std::sin(turn);
  const glm::vec2 d = p - centre;
  const glm::vec2 q(c * d.x + s * d.y, -s * d.x + c * d.y);
  const glm::vec2 n = q / radii;
  const float k = glm::length(n);
  if (k < 1e-6F) return -std::min(radii.x, radii.y);
  const float g = glm::length(n / radii);
  return k * (k - 1.0F) / std::max(g, 1e-6F);
}

inline std::vector<glm::vec2> scaled(std::vector<glm::vec2> pts, float size) {
  for (glm::vec2& p : pts) p *= size;
  return pts;
}

// Anti-aliased coverage of a shape from its signed distance.
inline float coverage(float distance) { return std::clamp(0.5F - distance, 0.0F, 1.0F); }

// Straight-alpha "over": a layer of `color` at `alpha` goes on top of what is painted so far.
inline glm::vec4 over(glm::vec4 below, glm::vec3 color, float alpha) {
  const float a = alpha + below.a * (1.0F - alpha);
  if (a <= 0.0F) return glm::vec4(0.0F);
  const glm::vec3 c = (color * alpha + glm::vec3(below) * below.a * (1.0F - alpha)) / a;
  return glm::vec4(c, a);
}

}  // namespace game::content::sdf
