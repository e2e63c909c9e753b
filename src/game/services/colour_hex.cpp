/*
 * Converts colours between float channels, bytes and hexadecimal text, with rgbOf applying
 * channelByte to each channel.
 */
#include "game/services/colour_hex.h"

#include <cmath>

namespace game {

engine::Color colourFromRgb(Rgb rgb) {
  return {static_cast<float>(rgb.r) / 255.0F, static_cast<float>(rgb.g) / 255.0F, static_cast<float>(rgb.b) / 255.0F,
          1.0F};
}

std::uint8_t channelByte(float f, ByteRounding rounding) {
  // Clamping first keeps the scaled value within 0 to 255, so the byte casts cannot overflow. For
  // 0.5 the scaled value is 127.5: Nearest gives 128, TowardZero 127.
  f = f < 0.0F ? 0.0F : (f > 1.0F ? 1.0F : f);
  const float scaled = f * 255.0F;
  return rounding == ByteRounding::Nearest ? static_cast<std::uint8_t>(std::lround(scaled))
                                           : static_cast<std::uint8_t>(scaled);
}

Rgb rgbOf(engine::Color c, ByteRounding rounding) {
  return {channelByte(c.r, rounding), channelByte(c.g, rounding), channelByte(c.b, rounding)};
}

std::string hexDigits(Rgb rgb) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s;
  s.reserve(6);
  for (const std::uint8_t b : {rgb.r, rgb.g, rgb.b}) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

}  // namespace game
