// The roster's character portraits: painted once, filled with the character rather than left
// blank or solid, soft-edged, and each unlike the others.
#include "game/content/character_portraits.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "game/content/characters.h"

namespace {

using game::content::characterPortrait;
using game::content::kCharacterCount;

const engine::Texture& pictureOf(int index) {
  const auto sprite = characterPortrait(index);
  EXPECT_NE(sprite, nullptr);
  EXPECT_NE(sprite->texture, nullptr);
  return *sprite->texture;
}

TEST(CharacterPortraits, EachIsASquareFigureWithSoftEdgesOnAClearGround) {
  for (int i = 0; i < kCharacterCount; ++i) {
    SCOPED_TRACE(i);
    const engine::Texture& t = pictureOf(i);
    ASSERT_GE(t.width(), 200);
    ASSERT_EQ(t.width(), t.height());
    int opaque = 0;
    int soft = 0;
    int coloured = 0;
    for (int y = 0; y < t.height(); ++y) {
      for (int x = 0; x < t.width(); ++x) {
        const glm::u8vec4 px = t.pixel(x, y);
        if (px.a == 255) ++opaque;
        if (px.a > 0 && px.a < 255) ++soft;
        // Not a grey: the figure is in its own colours, not a white shape to be tinted.
        if (px.a == 255 && std::abs(int(px.r) - int(px.g)) + std::abs(int(px.g) - int(px.b)) > 40) ++coloured;
      }
    }
    const int total = t.width() * t.height();
    EXPECT_GT(opaque, total / 5) << "too little figure";
    EXPECT_LT(opaque, total * 3 / 4) << "the figure fills the square: no silhouette";
    EXPECT_GT(soft, t.width()) << "edges are not anti-aliased";
    EXPECT_GT(coloured, total / 50);
    // The corners stay clear so the card shows around the figure.
    EXPECT_EQ(t.pixel(0, t.height() - 1).a, 0);
    EXPECT_EQ(t.pixel(t.width() - 1, t.height() - 1).a, 0);
  }
}

TEST(CharacterPortraits, AreMadeOnceAndOutOfRangeGivesTheFirst) {
  for (int i = 0; i < kCharacterCount; ++i) EXPECT_EQ(characterPortrait(i), characterPortrait(i));
  EXPECT_EQ(characterPortrait(-1), characterPortrait(0));
  EXPECT_EQ(characterPortrait(kCharacterCount), characterPortrait(0));
}

TEST(CharacterPortraits, NoTwoAreAlike) {
  for (int a = 0; a < kCharacterCount; ++a) {
    for (int b = a + 1; b < kCharacterCount; ++b) {
      SCOPED_TRACE(testing::Message() << a << " vs " << b);
      const engine::Texture& ta = pictureOf(a);
      const engine::Texture& tb = pictureOf(b);
      ASSERT_NE(&ta, &tb);
      ASSERT_EQ(ta.width(), tb.width());
      // Count pixels that differ plainly in colour or coverage: a different figure, not a
      // recolour of one shape or a few changed details.
      int differing = 0;
      for (int y = 0; y < ta.height(); ++y) {
        for (int x = 0; x < ta.width(); ++x) {
          const glm::ivec4 d = glm::abs(glm::ivec4(ta.pixel(x, y)) - glm::ivec4(tb.pixel(x, y)));
          if (d.r + d.g + d.b + d.a > 90) ++differing;
        }
      }
      EXPECT_GT(differing, ta.width() * ta.height() / 8);
    }
  }
}

}  // namespace
