#include "game/content/ui_art.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

#include "game/content/sdf_shapes.h"

namespace game::content {
namespace {

using sdf::boxDistance;
using sdf::polygonDistance;
using sdf::scaled;

using Coverage = std::function<float(glm::vec2)>;  // signed distance in pixels, negative inside

// Paints colour where the distance is negative, with one pixel of soft edge.
std::shared_ptr<engine::Texture> paint(int size, const Coverage& distance, glm::vec3 color, const char* name) {
  auto t = engine::Texture::create(size, size, name);
  t->wrap = engine::TextureWrap::Clamp;
  t->filter = engine::TextureFilter::Linear;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const float d = distance({static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F});
      t->setPixel(x, y, glm::vec4(color, std::clamp(0.5F - d, 0.0F, 1.0F)));
    }
  }
  t->apply();
  return t;
}

// The bolt of the icons, in unit coordinates, centred on (0.5, 0.5).
std::vector<glm::vec2> unitBolt() {
  return {{0.56F, 0.97F}, {0.18F, 0.45F}, {0.46F, 0.45F}, {0.36F, 0.03F},
          {0.82F, 0.58F}, {0.54F, 0.58F}, {0.72F, 0.97F}};
}

// The unit bolt shrunk by `scale` about the picture's centre and laid out on a `size` square.
std::vector<glm::vec2> boltIn(float size, float scale) {
  std::vector<glm::vec2> pts = unitBolt();
  for (glm::vec2& p : pts) p = (glm::vec2(0.5F) + (p - glm::vec2(0.5F)) * scale) * size;
  return pts;
}

using sdf::coverage;
using sdf::over;

using Painter = std::function<glm::vec4(glm::vec2)>;

std::shared_ptr<engine::Texture> paintLayers(int size, const Painter& painter, const char* name) {
  auto t = engine::Texture::create(size, size, name);
  t->wrap = engine::TextureWrap::Clamp;
  t->filter = engine::TextureFilter::Linear;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      t->setPixel(x, y, painter({static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F}));
    }
  }
  t->apply();
  return t;
}

}  // namespace

std::shared_ptr<engine::Sprite> roundedPanel() {
  static const auto sprite = [] {
    constexpr int kSize = 64;
    auto t = paint(
        kSize, [](glm::vec2 p) { return boxDistance(p, glm::vec2(32.0F), glm::vec2(31.0F), 16.0F); }, glm::vec3(1.0F),
        "panel");
    return engine::Sprite::create(t, "panel", glm::vec4(20.0F));
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> disc() {
  static const auto sprite = [] {
    auto t = paint(
        64, [](glm::vec2 p) { return glm::length(p - glm::vec2(32.0F)) - 31.0F; }, glm::vec3(1.0F), "disc");
    return engine::Sprite::create(t, "disc");
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> pauseIcon() {
  static const auto sprite = [] {
    auto t = paint(
        64,
        [](glm::vec2 p) {
          return std::min(boxDistance(p, {22.0F, 32.0F}, {7.0F, 22.0F}, 3.0F),
                          boxDistance(p, {42.0F, 32.0F}, {7.0F, 22.0F}, 3.0F));
        },
        glm::vec3(1.0F), "pause");
    return engine::Sprite::create(t, "pause");
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> padlockIcon() {
  static const auto sprite = [] {
    auto t = paint(
        64,
        [](glm::vec2 p) {
          // The body, and the shackle: a ring's upper half standing on it (row 0 is the bottom).
          const float body = boxDistance(p, {32.0F, 22.0F}, {20.0F, 15.0F}, 4.0F);
          const float ring = std::abs(glm::length(p - glm::vec2(32.0F, 38.0F)) - 12.0F) - 4.0F;
          const float shackle = p.y < 34.0F ? std::max(ring, 34.0F - p.y) : ring;
          // The keyhole is cut out of the body.
          const float hole = std::min(glm::length(p - glm::vec2(32.0F, 25.0F)) - 4.5F,
                                      boxDistance(p, {32.0F, 17.0F}, {2.0F, 6.0F}, 1.0F));
          return std::min(std::max(body, -hole), shackle);
        },
        glm::vec3(1.0F), "padlock");
    return engine::Sprite::create(t, "padlock");
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> arrowIcon() {
  static const auto sprite = [] {
    const std::vector<glm::vec2> arrow = scaled(
        {{0.5F, 0.95F}, {0.9F, 0.52F}, {0.64F, 0.52F}, {0.64F, 0.06F}, {0.36F, 0.06F}, {0.36F, 0.52F}, {0.1F, 0.52F}},
        64.0F);
    auto t = paint(
        64, [arrow](glm::vec2 p) { return polygonDistance(p, arrow); }, glm::vec3(1.0F), "arrow");
    return engine::Sprite::create(t, "arrow");
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> coinIcon() {
  static const auto sprite = [] {
    constexpr int kSize = 64;
    auto t = engine::Texture::create(kSize, kSize, "coin icon");
    t->wrap = engine::TextureWrap::Clamp;
    t->filter = engine::TextureFilter::Linear;
    std::vector<glm::vec2> star;
    for (int i = 0; i < 10; ++i) {
      const float a = 1.5707963F + static_cast<float>(i) * 0.62831853F;
      const float r = (i % 2 == 0) ? 17.0F : 7.5F;
      star.emplace_back(32.0F + std::cos(a) * r, 32.0F + std::sin(a) * r);
    }
    for (int y = 0; y < kSize; ++y) {
      for (int x = 0; x < kSize; ++x) {
        const glm::vec2 p(static_cast<float>(x) + 0.5F, static_cast<float>(y) + 0.5F);
        const float r = glm::length(p - glm::vec2(32.0F));
        const float alpha = std::clamp(31.5F - r, 0.0F, 1.0F);
        glm::vec3 c(0.86F, 0.66F, 0.08F);
        if (r > 25.0F) c = glm::vec3(0.66F, 0.48F, 0.04F);
        const float s = std::clamp(0.5F - polygonDistance(p, star), 0.0F, 1.0F);
        c = glm::mix(c, glm::vec3(1.0F, 0.93F, 0.55F), s);
        t->setPixel(x, y, glm::vec4(c, alpha));
      }
    }
    t->apply();
    return engine::Sprite::create(t, "coin icon");
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> boltIcon() {
  static const auto sprite = [] {
    const std::vector<glm::vec2> bolt = scaled({{0.56F, 0.97F},
                                                {0.18F, 0.45F},
                                                {0.46F, 0.45F},
                                                {0.36F, 0.03F},
                                                {0.82F, 0.58F},
                                                {0.54F, 0.58F},
                                                {0.72F, 0.97F}},
                                               64.0F);
    auto t = paint(
        64, [bolt](glm::vec2 p) { return polygonDistance(p, bolt); }, glm::vec3(1.0F), "bolt");
    return engine::Sprite::create(t, "bolt");
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> boostButtonArt() {
  static const auto sprite = [] {
    constexpr float kSize = 128.0F;
    const glm::vec2 centre(64.0F, 66.0F);  // row 0 is the bottom: the face sits a little high
    const std::vector<glm::vec2> bolt = boltIn(kSize, 0.62F);
    auto t = paintLayers(
        static_cast<int>(kSize),
        [centre, bolt](glm::vec2 p) {
          glm::vec4 c(0.0F);
          // The button's side, showing under the face: what makes it look raised and pressable.
          c = over(c, {0.55F, 0.22F, 0.02F}, coverage(sdf::circleDistance(p, centre - glm::vec2(0.0F, 5.0F), 58.0F)));
          // The rim, then the face lit from above: yellow at the top shading to orange.
          c = over(c, {0.85F, 0.38F, 0.04F}, coverage(sdf::circleDistance(p, centre, 58.0F)));
          const float shade = std::clamp((p.y - centre.y) / 100.0F + 0.5F, 0.0F, 1.0F);
          const glm::vec3 face = glm::mix(glm::vec3(1.0F, 0.55F, 0.08F), glm::vec3(1.0F, 0.82F, 0.2F), shade);
          c = over(c, face, coverage(sdf::circleDistance(p, centre, 49.0F)));
          // A soft highlight near the top edge of the face.
          const float gleam = coverage(sdf::ellipseDistance(p, centre + glm::vec2(0.0F, 30.0F), {28.0F, 10.0F}));
          c = over(c, {1.0F, 0.95F, 0.7F}, gleam * 0.45F);
          // The bolt, white with a dark edge so it stays sharp against the yellow.
          const float d = sdf::polygonDistance(p - centre + glm::vec2(64.0F), bolt);
          c = over(c, {0.6F, 0.25F, 0.02F}, coverage(d - 3.0F) * 0.8F);
          c = over(c, glm::vec3(1.0F), coverage(d));
          return c;
        },
        "boost button");
    return engine::Sprite::create(t, "boost button");
  }();
  return sprite;
}

std::shared_ptr<engine::Sprite> powerEmblem() {
  static const auto sprite = [] {
    constexpr float kSize = 128.0F;
    const glm::vec2 centre(64.0F);
    const std::vector<glm::vec2> bolt = boltIn(kSize, 0.72F);
    auto t = paintLayers(
        static_cast<int>(kSize),
        [centre, bolt](glm::vec2 p) {
          const float d = sdf::polygonDistance(p, bolt);
          // The glow fades with distance from the bolt and is cut off well inside the square, so
          // the edges stay clear and the sign does not show as a box.
          const float edge = std::clamp((62.0F - glm::length(p - centre)) / 10.0F, 0.0F, 1.0F);
          const float glow = std::exp(-std::max(d, 0.0F) / 9.0F) * 0.75F * edge;
          glm::vec4 c(0.0F);
          c = over(c, {0.3F, 0.7F, 1.0F}, glow);
          c = over(c, {0.35F, 0.8F, 1.0F}, coverage(d - 2.5F));
          // The core is paler toward its middle, as though lit from inside.
          const glm::vec3 core = glm::mix(glm::vec3(0.75F, 0.92F, 1.0F), glm::vec3(1.0F), coverage(d + 6.0F));
          c = over(c, core, coverage(d + 1.0F));
          return c;
        },
        "power emblem");
    return engine::Sprite::create(t, "power emblem");
  }();
  return sprite;
}

}  // namespace game::content
