#pragma once
// A picture drawn on the CPU in linear float RGB, for the tools that make the game's clips and
// icons. Shapes are anti-aliased by their exact pixel coverage (rectangles) or by 4x4 samples at
// their edges (ellipses, convex polygons); colours blend with straight alpha. Deterministic: the
// same calls give the same bytes on every machine.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace clip_art {

struct Rgb {
  float r = 0.0F;
  float g = 0.0F;
  float b = 0.0F;
};

Rgb mix(Rgb a, Rgb b, float t);
Rgb scale(Rgb c, float k);

struct Point {
  float x = 0.0F;
  float y = 0.0F;
};

class Picture {
 public:
  Picture(int width, int height);

  int width() const { return width_; }
  int height() const { return height_; }
  Rgb& at(int x, int y) {
    return px_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }

  void fill(Rgb c);
  // Top-to-bottom gradient between two colours.
  void verticalGradient(Rgb top, Rgb bottom);
  // Puts c over the pixel with weight alpha (0..1); outside the picture does nothing.
  void blend(int x, int y, Rgb c, float alpha);
  // Adds light: c times strength, no clamping until the picture is read out.
  void add(int x, int y, Rgb c, float strength);

  // Axis-aligned rectangle [x0, x1) x [y0, y1) in pixel units, edges covered exactly.
  void rect(float x0, float y0, float x1, float y1, Rgb c, float alpha = 1.0F);
  void ellipse(float cx, float cy, float rx, float ry, Rgb c, float alpha = 1.0F);
  // A convex polygon, corners in either winding.
  void polygon(std::span<const Point> corners, Rgb c, float alpha = 1.0F);
  // A soft additive glow falling off as (1 - d^2)^2 inside the ellipse.
  void glow(float cx, float cy, float rx, float ry, Rgb c, float strength);

  // Block capitals, digits and a few signs on a 5x7 grid of square cells; `cell` is a cell's
  // size in pixels and (x, y) the text's top-left corner. Characters without a glyph are gaps.
  void text(std::string_view s, float x, float y, float cell, Rgb c, float alpha = 1.0F);
  // Width in pixels of s drawn with that cell size (6 cells a character, less the last gap).
  static float textWidth(std::string_view s, float cell);

  // 8-bit RGBA, rows top-down, opaque; values beyond 1 saturate.
  void toRgba(std::vector<std::uint8_t>& out) const;

 private:
  int width_;
  int height_;
  std::vector<Rgb> px_;
};

}  // namespace clip_art
