// Colours as hexadecimal text and the coin's two kinds: reading and writing agree byte for byte,
// malformed digits read as 0, and a coin's kind is decided on its colour alone.
#include "game/services/colour_hex.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/player/jump_script.h"
#include "game/scenes/tile_kit.h"
#include "game/track/tile_anatomy.h"

namespace {

using game::ByteRounding;
using game::Rgb;

TEST(ColourHex, EveryByteComesBackAsItselfEitherWayOfRounding) {
  // What the coin's kind rests on: a colour read from text gives its bytes back exactly, also
  // truncated (the player controller's colour text truncates).
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<std::uint8_t>(b);
    const engine::Color c = game::colourFromRgb({byte, byte, byte});
    EXPECT_EQ(game::channelByte(c.r, ByteRounding::Nearest), byte);
    EXPECT_EQ(game::channelByte(c.r, ByteRounding::TowardZero), byte);
  }
}

TEST(ColourHex, ReadsLeadingSpaceAndTakesBadOrMissingPairsAsZero) {
  struct Case {
    const char* hex;
    Rgb rgb;
  };
  for (const Case& c : {Case{"1988b5ff", {0x19, 0x88, 0xB5}}, Case{"\t 927B02", {0x92, 0x7B, 0x02}},
                        Case{"19G8B5FF", {0x19, 0x00, 0xB5}}, Case{"1988", {0x19, 0x88, 0x00}}, Case{"", {0, 0, 0}}}) {
    EXPECT_EQ(game::rgbFromHex(c.hex), c.rgb) << '"' << c.hex << '"';
  }
  EXPECT_EQ(game::hexDigits({0x19, 0x88, 0xB5}), "1988B5");
}

TEST(ColourHex, RoundsToNearestOrTowardZeroAsAsked) {
  EXPECT_EQ(game::channelByte(0.5F, ByteRounding::Nearest), 128);
  EXPECT_EQ(game::channelByte(0.5F, ByteRounding::TowardZero), 127);
  EXPECT_EQ(game::channelByte(-1.0F, ByteRounding::Nearest), 0) << "clamped";
  EXPECT_EQ(game::channelByte(2.0F, ByteRounding::TowardZero), 255) << "clamped";
}

TEST(CoinKind, IsTheColourItself) {
  const engine::Color blue = game::colourFromHex(game::kBlueCoinHex);
  EXPECT_TRUE(game::isBlueCoin(blue));
  EXPECT_TRUE(game::isBlueCoin({blue.r, blue.g, blue.b, 0.0F})) << "alpha does not count";
  EXPECT_FALSE(game::isBlueCoin(game::colourFromHex(game::kYellowCoinHex)));
  EXPECT_FALSE(game::isBlueCoin(game::colourFromHex("1A88B5FF"))) << "one byte off is not blue";
  EXPECT_FALSE(game::isBlueCoin(game::scenes::tileKit().coin->color)) << "a coin never laid";
  // The player controller's colour text tells the same kinds apart.
  EXPECT_EQ(JumpScript::ToRGBHex(blue), "#" + std::string(game::kBlueCoinHex).substr(0, 6));
}

}  // namespace
