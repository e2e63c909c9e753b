#include "game/content/coin_emblems.h"

#include <cmath>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

namespace game::content {
namespace {

// Coverage of a polygon at a point (even-odd rule).
bool insidePolygon(const std::vector<glm::vec2>& poly, glm::vec2 p) {
  bool in = false;
  for (std::size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
    const glm::vec2 a = poly[i];
    const glm::vec2 b = poly[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

std::shared_ptr<engine::Texture> makeCoinEmblems() {
  constexpr int kSize = 128;
  constexpr int kSub = 4;                 // 4 x 4 samples a pixel
  constexpr float kShapesRadius = 0.38F;  // every vertex of the star and the bolt is nearer
  auto t = engine::Texture::create(kSize, kSize, "coin emblems");
  std::vector<glm::vec2> star;
  for (int i = 0; i < 10; ++i) {
    const float a = 1.5707963F + static_cast<float>(i) * 0.62831853F;
    const float r = (i % 2 == 0) ? 0.30F : 0.13F;
    star.emplace_back(std::cos(a) * r, std::sin(a) * r);
  }
  const std::vector<glm::vec2> bolt = {{0.06F, 0.33F}, {-0.17F, -0.02F}, {-0.01F, -0.02F}, {-0.08F, -0.33F},
                                       {0.17F, 0.06F}, {0.01F, 0.06F},   {0.12F, 0.33F}};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int s = 0;
      int b = 0;
      int ring = 0;
      for (int sy = 0; sy < kSub; ++sy) {
        for (int sx = 0; sx < kSub; ++sx) {
          const glm::vec2 p((static_cast<float>(x) + (static_cast<float>(sx) + 0.5F) / kSub) / kSize - 0.5F,
                            (static_cast<float>(y) + (static_cast<float>(sy) + 0.5F) / kSub) / kSize - 0.5F);
          const float r = glm::length(p);
          // Both shapes lie well inside the rim: samples out there need no polygon test, which
          // is most of the picture and most of what making it cost.
          if (r < kShapesRadius) {
            s += insidePolygon(star, p) ? 1 : 0;
            b += insidePolygon(bolt, p) ? 1 : 0;
          }
          ring += (r > 0.40F && r < 0.435F) || r > 0.47F ? 1 : 0;
        }
      }
      const auto cover = [](int n) { return static_cast<std::uint8_t>(n * 255 / (kSub * kSub)); };
      t->setPixel(x, y, glm::u8vec4(cover(s), cover(b), cover(ring), 255));
    }
  }
  return t;
}

}  // namespace

std::shared_ptr<engine::Texture> coinEmblems() {
  static const std::shared_ptr<engine::Texture> texture = makeCoinEmblems();
  return texture;
}

}  // namespace game::content
