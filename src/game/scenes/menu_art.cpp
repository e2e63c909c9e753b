/*
 * Draws each picture from a distance function: paint asks it for every pixel and turns the answer
 * into the alpha of a white texture. Shapes are combined by arithmetic on distances: max keeps the
 * overlap, min joins, and a minus sign cuts out. The sprites sit in function-local statics, so all
 * callers share one object and a change to it would show everywhere.
 */
#include "game/scenes/menu_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <glm/glm.hpp>

namespace game::scenes {
namespace {

using Distance = std::function<float(glm::vec2)>;  // signed, in pixels, negative inside

std::shared_ptr<engine::Texture> paint(int w, int h, const Distance& distance, const char* name) {
  auto t = engine::Texture::create(w, h, name);
  t->wrap = engine::TextureWrap::Clamp;
  t->filter = engine::TextureFilter::Linear;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Measured at the pixel's centre. Alpha is 1 at a distance of -0.5 or less, 0.5 on the edge
      // and 0 from 0.5 outwards, which gives a soft edge one pixel wide.
      const float d = distance({static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F});
      t->setPixel(x, y, glm::vec4(1.0F, 1.0F, 1.0F, std::clamp(0.5F - d, 0.0F, 1.0F)));
    }
  }
  t->apply();
  return t;
}

// Signed distance to a box with rounded corners. For the switch's pill at (126, 32), q is (30, 0),
// so the result is 30 + 0 - 30 = 0, exactly on the right edge. The radius must not exceed the
// smaller half size.
float box(glm::vec2 p, glm::vec2 centre, glm::vec2 half, float radius) {
  const glm::vec2 q = glm::abs(p - centre) - half + radius;
  return glm::length(glm::max(q, 0.0F)) + std::min(std::max(q.x, q.y), 0.0F) - radius;
}

}  // namespace

std::shared_ptr<engine::Sprite> ringPicture() {
  static const auto sprite = [] {
    constexpr int kSize = 256;
    constexpr float kMid = kSize * 0.5F;
    constexpr int kSegments = 12;
    auto t = paint(
        kSize, kSize,
        [](glm::vec2 p) {
          const glm::vec2 d = p - glm::vec2(kMid);
          // A band 20 wide around radius 112, from 102 to 122, inside the picture's half width of
          // 128.
          const float band = std::abs(glm::length(d) - 112.0F) - 10.0F;
          // Gaps between segments: the angular distance to the nearest gap centre, in pixels.
          const float step = 2.0F * 3.14159265F / kSegments;
          const float a = std::atan2(d.y, d.x);
          // The remainder folds the angle to the nearest multiple of 30 degrees; times the radius
          // it becomes an arc length. Pixels within 5 of a gap's centre are cut, so gaps are about
          // 10 wide at any radius.
          const float off = std::abs(std::remainder(a, step)) * glm::length(d);
          return std::max(band, 5.0F - off);
        },
        "ring");
    return engine::Sprite::create(t, "ring");
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> switchPicture(bool on) {
  static const auto onSprite = [] {
    auto t = paint(
        128, 64,
        [](glm::vec2 p) {
          const float pill = box(p, {64.0F, 32.0F}, {62.0F, 30.0F}, 30.0F);
          const float knob = glm::length(p - glm::vec2(96.0F, 32.0F)) - 22.0F;
          return std::max(pill, -knob);  // the knob is cut out of the filled pill
        },
        "switch-on");
    return engine::Sprite::create(t, "switch-on");
  }();
  static const auto offSprite = [] {
    auto t = paint(
        128, 64,
        [](glm::vec2 p) {
          // The absolute value turns the filled pill into its outline, 3 to each side. The half
          // size of 60 leaves room for it.
          const float ring = std::abs(box(p, {64.0F, 32.0F}, {60.0F, 28.0F}, 28.0F)) - 3.0F;
          const float knob = glm::length(p - glm::vec2(32.0F, 32.0F)) - 20.0F;
          return std::min(ring, knob);
        },
        "switch-off");
    return engine::Sprite::create(t, "switch-off");
  }();
  return on ? onSprite : offSprite;
}

std::shared_ptr<engine::Sprite> outlinedPanel() {
  static const auto sprite = [] {
    auto t = paint(
        64, 64, [](glm::vec2 p) { return std::abs(box(p, glm::vec2(32.0F), glm::vec2(30.0F), 16.0F)) - 2.5F; },
        "panel-outline");
    // The corners end 2 + 16 = 18 from the side, inside the border of 20, so slicing does not
    // stretch them.
    return engine::Sprite::create(t, "panel-outline", glm::vec4(20.0F));
  }();
  return sprite;
}

}  // namespace game::scenes
