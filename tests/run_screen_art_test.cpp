// The run screen's painted pictures: each is a figure on a clear ground with soft edges, not a
// blank, solid or one-colour square, and the coloured ones carry their own colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <set>

#include "game/content/ui_art.h"

namespace {

using SpriteMaker = std::shared_ptr<engine::Sprite> (*)();

struct Art {
  const char* name;
  SpriteMaker make;
  bool coloured;  // painted in its own colours rather than white for tinting
};

const Art kArt[] = {
    {"boost button", game::content::boostButtonArt, true},
    {"power emblem", game::content::powerEmblem, true},
    {"bolt", game::content::boltIcon, false},
};

TEST(RunScreenArt, EachIsAFigureOnAClearGround) {
  for (const Art& art : kArt) {
    SCOPED_TRACE(art.name);
    const auto sprite = art.make();
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(sprite->texture, nullptr);
    const engine::Texture& t = *sprite->texture;
    ASSERT_GE(t.width(), 32);
    ASSERT_EQ(t.width(), t.height());
    int opaque = 0;
    int clear = 0;
    int soft = 0;
    int coloured = 0;
    std::set<int> shades;
    for (int y = 0; y < t.height(); ++y) {
      for (int x = 0; x < t.width(); ++x) {
        const glm::u8vec4 px = t.pixel(x, y);
        if (px.a == 255) ++opaque;
        if (px.a == 0) ++clear;
        if (px.a > 0 && px.a < 255) ++soft;
        if (px.a == 255) shades.insert((px.r / 32) * 64 + (px.g / 32) * 8 + px.b / 32);
        if (px.a == 255 && std::abs(int(px.r) - int(px.g)) + std::abs(int(px.g) - int(px.b)) > 60) ++coloured;
      }
    }
    const int total = t.width() * t.height();
    EXPECT_GT(opaque, total / 20) << "too little figure";
    EXPECT_GT(clear, total / 10) << "no clear ground: it would show as a square";
    EXPECT_GT(soft, t.width()) << "edges are not anti-aliased";
    for (const auto& [x, y] :
         {std::pair{0, 0}, {t.width() - 1, 0}, {0, t.height() - 1}, {t.width() - 1, t.height() - 1}}) {
      EXPECT_EQ(t.pixel(x, y).a, 0) << "corner " << x << "," << y;
    }
    if (art.coloured) {
      EXPECT_GT(coloured, total / 20) << "painted as a white shape";
      EXPECT_GE(shades.size(), 3U) << "one flat colour: the bolt does not stand out";
    }
  }
}

TEST(RunScreenArt, TheBoostButtonShowsAWhiteBoltOnAWarmFace) {
  const engine::Texture& t = *game::content::boostButtonArt()->texture;
  const int n = t.width();
  // The middle of the bolt is white; the face to its side is warm (red over blue), not white.
  const glm::u8vec4 middle = t.pixel(n / 2, n / 2);
  EXPECT_GT(std::min({middle.r, middle.g, middle.b}), 230);
  const glm::u8vec4 face = t.pixel(n / 2 - n * 3 / 10, n / 2);
  EXPECT_EQ(face.a, 255);
  EXPECT_GT(int(face.r) - int(face.b), 120);
}

TEST(RunScreenArt, IsMadeOnce) {
  for (const Art& art : kArt) EXPECT_EQ(art.make(), art.make()) << art.name;
}

}  // namespace
