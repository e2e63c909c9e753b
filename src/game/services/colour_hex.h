#pragma once
// Colours as hexadecimal text: the game's one reader and writer of them. The track's coin and
// fog colours are "RRGGBBAA" texts; a channel read from text is byte / 255. Back to a byte, a
// channel is either rounded to the nearest (the exact inverse of reading: every byte comes back
// as itself) or truncated towards zero, as the player controller's colour text is made.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/render/material.h"

namespace game {

struct Rgb {
  std::uint8_t r = 0, g = 0, b = 0;
  friend constexpr bool operator==(const Rgb&, const Rgb&) = default;
};

enum class ByteRounding : std::uint8_t { Nearest, TowardZero };

namespace detail {
constexpr bool isHexSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
}  // namespace detail

// The first six hexadecimal digits of `hex` (white space before them is skipped) as red, green
// and blue; the alpha digits after them are ignored. A pair that is missing or not hexadecimal
// reads 0 (the callers pass eight digits).
constexpr Rgb rgbFromHex(std::string_view hex) {
  while (!hex.empty() && detail::isHexSpace(hex.front())) hex.remove_prefix(1);
  auto byteAt = [&](std::size_t at) -> std::uint8_t {
    if (at + 2 > hex.size()) return 0;
    const int hi = detail::hexDigit(hex[at]);
    const int lo = detail::hexDigit(hex[at + 1]);
    return hi < 0 || lo < 0 ? 0 : static_cast<std::uint8_t>(hi * 16 + lo);
  };
  return {byteAt(0), byteAt(2), byteAt(4)};
}

// The same as an opaque colour, each channel byte / 255.
engine::Color colourFromRgb(Rgb rgb);
inline engine::Color colourFromHex(std::string_view hex) { return colourFromRgb(rgbFromHex(hex)); }

// A channel, clamped to 0..1, as a byte.
std::uint8_t channelByte(float f, ByteRounding rounding);
// A colour's red, green and blue as bytes; alpha is ignored.
Rgb rgbOf(engine::Color c, ByteRounding rounding);
// Six upper-case hexadecimal digits, red, green, blue ("1988B5").
std::string hexDigits(Rgb rgb);

}  // namespace game
