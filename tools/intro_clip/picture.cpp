/*
 * Rasterises simple shapes and block text into a float image and turns it into 8-bit RGBA at the
 * end. The shapes clip their bounding box to the picture, work out how much of a pixel they cover
 * and pass that as a weight to blend(), so later calls paint over earlier ones; glow() adds light
 * through add() instead. Colours stay linear in px_ until toRgba() applies the clamp and the gamma
 * curve. That leaves the picture itself unchanged, so drawing may go on from there.
 */
#include "intro_clip/picture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace clip_art {
namespace {

// 5x7 glyphs, one string of five characters a row, '#' for a filled cell.
struct Glyph {
  char c;
  std::array<const char*, 7> rows;
};

// text() reads columns 0 to 4 of seven rows unchecked, so a new glyph needs all seven strings at
// full length. The order is free, as glyphOf() searches the table from the start; lower-case
// letters have no entry.
constexpr Glyph kGlyphs[] = {
    {'A', {" ### ", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'B', {"#### ", "#   #", "#   #", "#### ", "#   #", "#   #", "#### "}},
    {'C', {" ####", "#    ", "#    ", "#    ", "#    ", "#    ", " ####"}},
    {'D', {"#### ", "#   #", "#   #", "#   #", "#   #", "#   #", "#### "}},
    {'E', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#####"}},
    {'F', {"#####", "#    ", "#    ", "#### ", "#    ", "#    ", "#    "}},
    {'G', {" ####", "#    ", "#    ", "#  ##", "#   #", "#   #", " ####"}},
    {'H', {"#   #", "#   #", "#   #", "#####", "#   #", "#   #", "#   #"}},
    {'I', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "#####"}},
    {'L', {"#    ", "#    ", "#    ", "#    ", "#    ", "#    ", "#####"}},
    {'N', {"#   #", "##  #", "# # #", "#  ##", "#   #", "#   #", "#   #"}},
    {'O', {" ### ", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'R', {"#### ", "#   #", "#   #", "#### ", "# #  ", "#  # ", "#   #"}},
    {'S', {" ####", "#    ", "#    ", " ### ", "    #", "    #", "#### "}},
    {'T', {"#####", "  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "  #  "}},
    {'U', {"#   #", "#   #", "#   #", "#   #", "#   #", "#   #", " ### "}},
    {'V', {"#   #", "#   #", "#   #", "#   #", "#   #", " # # ", "  #  "}},
    {'W', {"#   #", "#   #", "#   #", "# # #", "# # #", "## ##", "#   #"}},
    {'0', {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}},
    {'1', {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "}},
    {'2', {" ### ", "#   #", "    #", "   # ", "  #  ", " #   ", "#####"}},
    {'3', {"#### ", "    #", "    #", " ### ", "    #", "    #", "#### "}},
    {'4', {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}},
    {'5', {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "}},
    {'+', {"     ", "  #  ", "  #  ", "#####", "  #  ", "  #  ", "     "}},
    {'!', {"  #  ", "  #  ", "  #  ", "  #  ", "  #  ", "     ", "  #  "}},
};

const Glyph* glyphOf(char c) {
  for (const Glyph& g : kGlyphs) {
    if (g.c == c) return &g;
  }
  return nullptr;
}

// Length shared by [a0, a1] and [b0, b1], 0 when they do not meet: overlap(2.25, 5, 2, 3) is 0.75.
// An x overlap times a y overlap is the exact area of a pixel under a rectangle.
float overlap(float a0, float a1, float b0, float b1) { return std::max(0.0F, std::min(a1, b1) - std::max(a0, b0)); }

// Which of the 16 sub-samples of the pixel lie inside: the shape's test at each sub-sample.
template <typename Inside>
float coverage(int x, int y, Inside inside) {
  int n = 0;
  for (int sy = 0; sy < 4; ++sy) {
    for (int sx = 0; sx < 4; ++sx) {
      // Samples sit at 0.125, 0.375, 0.625 and 0.875 across the pixel, so none lies on its border;
      // the result moves in steps of 1/16.
      if (inside(static_cast<float>(x) + (static_cast<float>(sx) + 0.5F) * 0.25F,
                 static_cast<float>(y) + (static_cast<float>(sy) + 0.5F) * 0.25F)) {
        ++n;
      }
    }
  }
  return static_cast<float>(n) / 16.0F;
}

// A gamma of 1/2.2 turns the linear light we draw in into what a screen shows; a table keeps
// the read-out cheap (a clip is a hundred frames of a million pixels).
struct GammaTable {
  static constexpr int kSize = 4096;
  // One entry more than kSize, so that an input of exactly 1.0 has its own.
  std::array<std::uint8_t, kSize + 1> bytes{};
  GammaTable() {
    for (int i = 0; i <= kSize; ++i) {
      // Linear 0.5 is entry 2048: 0.5^(1/2.2) is about 0.73, which gives byte 186.
      const double s = std::pow(static_cast<double>(i) / kSize, 1.0 / 2.2);
      bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(std::lround(s * 255.0));
    }
  }
};

std::uint8_t toByte(float v) {
  static const GammaTable table;
  // The clamp keeps the index inside the table and makes light summed beyond 1 come out as 255.
  const float c = std::clamp(v, 0.0F, 1.0F);
  return table.bytes[static_cast<std::size_t>(std::lround(c * GammaTable::kSize))];
}

}  // namespace

Rgb mix(Rgb a, Rgb b, float t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }
Rgb scale(Rgb c, float k) { return {c.r * k, c.g * k, c.b * k}; }

Picture::Picture(int width, int height)
    : width_(width), height_(height), px_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {}

void Picture::fill(Rgb c) { std::fill(px_.begin(), px_.end(), c); }

void Picture::verticalGradient(Rgb top, Rgb bottom) {
  for (int y = 0; y < height_; ++y) {
    // Dividing by height_ - 1 puts pure top in the first row and pure bottom in the last; a
    // one-row picture takes top, which avoids 0 / 0.
    const Rgb c = mix(top, bottom, height_ > 1 ? static_cast<float>(y) / static_cast<float>(height_ - 1) : 0.0F);
    for (int x = 0; x < width_; ++x) at(x, y) = c;
  }
}

// The bounds test lets callers pass coordinates off the picture. Alpha is capped at 1 because
// mix() would otherwise go past c.
void Picture::blend(int x, int y, Rgb c, float alpha) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || alpha <= 0.0F) return;
  Rgb& p = at(x, y);
  p = mix(p, c, std::min(alpha, 1.0F));
}

void Picture::add(int x, int y, Rgb c, float strength) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || strength <= 0.0F) return;
  Rgb& p = at(x, y);
  p.r += c.r * strength;
  p.g += c.g * strength;
  p.b += c.b * strength;
}

void Picture::rect(float x0, float y0, float x1, float y1, Rgb c, float alpha) {
  // The box takes in partly covered pixels. With x0 = 2.25 and x1 = 5.5 it spans columns 2 to 5,
  // weighted 0.75, 1, 1 and 0.5. A reversed rectangle has no overlap and draws nothing.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x0)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y0)));
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(x1)));
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(y1)));
  for (int y = iy0; y < iy1; ++y) {
    const float cy = overlap(y0, y1, static_cast<float>(y), static_cast<float>(y + 1));
    for (int x = ix0; x < ix1; ++x) {
      blend(x, y, c, alpha * cy * overlap(x0, x1, static_cast<float>(x), static_cast<float>(x + 1)));
    }
  }
}

void Picture::ellipse(float cx, float cy, float rx, float ry, Rgb c, float alpha) {
  // The radii are divisors below, so an empty ellipse stops here.
  if (rx <= 0.0F || ry <= 0.0F) return;
  const int ix0 = std::max(0, static_cast<int>(std::floor(cx - rx)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(cy - ry)));
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(cx + rx)));
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(cy + ry)));
  const auto inside = [&](float px, float py) {
    const float dx = (px - cx) / rx;
    const float dy = (py - cy) / ry;
    return dx * dx + dy * dy <= 1.0F;
  };
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) blend(x, y, c, alpha * coverage(x, y, inside));
  }
}

void Picture::polygon(std::span<const Point> corners, Rgb c, float alpha) {
  if (corners.size() < 3) return;
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Point& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  // The sign of the area tells the winding, so every edge can be tested the same way.
  float area = 0.0F;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const Point& a = corners[i];
    const Point& b = corners[(i + 1) % corners.size()];
    // Shoelace sum, twice the signed area. The square (0,0), (4,0), (4,4), (0,4) gives 32; the
    // same corners in reverse give -32.
    area += a.x * b.y - b.x * a.y;
  }
  const float sign = area < 0.0F ? -1.0F : 1.0F;
  const auto inside = [&](float px, float py) {
    for (std::size_t i = 0; i < corners.size(); ++i) {
      const Point& a = corners[i];
      const Point& b = corners[(i + 1) % corners.size()];
      // The cross product tells on which side of edge a-b the sample lies. One wrong side rules it
      // out, which is why the shape must be convex. For the square above, (2, -1) gives -4 on the
      // first edge and is outside; a sample exactly on an edge passes that edge's test.
      if (sign * ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x)) < 0.0F) return false;
    }
    return true;
  };
  const int ix0 = std::max(0, static_cast<int>(std::floor(minX)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(minY)));
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(maxX)));
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(maxY)));
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) blend(x, y, c, alpha * coverage(x, y, inside));
  }
}

void Picture::glow(float cx, float cy, float rx, float ry, Rgb c, float strength) {
  if (rx <= 0.0F || ry <= 0.0F) return;
  const int ix0 = std::max(0, static_cast<int>(std::floor(cx - rx)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(cy - ry)));
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(cx + rx)));
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(cy + ry)));
  for (int y = iy0; y < iy1; ++y) {
    for (int x = ix0; x < ix1; ++x) {
      // One sample at the pixel centre is enough, since the light fades to 0 at the rim and has no
      // hard edge. Halfway out, d is 0.75 and the light 0.5625 of strength.
      const float dx = (static_cast<float>(x) + 0.5F - cx) / rx;
      const float dy = (static_cast<float>(y) + 0.5F - cy) / ry;
      const float d = 1.0F - (dx * dx + dy * dy);
      if (d > 0.0F) add(x, y, c, strength * d * d);
    }
  }
}

void Picture::text(std::string_view s, float x, float y, float cell, Rgb c, float alpha) {
  // Cells meet edge to edge: their exact coverages are summed into one mask and blended once,
  // so no seam shows where two cells share a pixel.
  const int ix0 = std::max(0, static_cast<int>(std::floor(x)));
  const int iy0 = std::max(0, static_cast<int>(std::floor(y)));
  const int ix1 = std::min(width_, static_cast<int>(std::ceil(x + textWidth(s, cell))));
  const int iy1 = std::min(height_, static_cast<int>(std::ceil(y + 7.0F * cell)));
  // Text wholly outside the picture ends here, before a zero or negative extent could reach the
  // mask's size.
  if (ix1 <= ix0 || iy1 <= iy0) return;
  const int mw = ix1 - ix0;
  std::vector<float> mask(static_cast<std::size_t>(mw) * static_cast<std::size_t>(iy1 - iy0), 0.0F);
  float left = x;
  for (char ch : s) {
    if (const Glyph* g = glyphOf(ch)) {
      for (int row = 0; row < 7; ++row) {
        for (int col = 0; col < 5; ++col) {
          if (g->rows[static_cast<std::size_t>(row)][col] != '#') continue;
          const float x0 = left + static_cast<float>(col) * cell;
          const float y0 = y + static_cast<float>(row) * cell;
          const int px0 = std::max(ix0, static_cast<int>(std::floor(x0)));
          const int py0 = std::max(iy0, static_cast<int>(std::floor(y0)));
          const int px1 = std::min(ix1, static_cast<int>(std::ceil(x0 + cell)));
          const int py1 = std::min(iy1, static_cast<int>(std::ceil(y0 + cell)));
          for (int py = py0; py < py1; ++py) {
            const float cy = overlap(y0, y0 + cell, static_cast<float>(py), static_cast<float>(py + 1));
            for (int px = px0; px < px1; ++px) {
              // With cells 2.5 pixels wide from x = 0, two neighbours each cover half of pixel 2,
              // and 0.5 + 0.5 fills it. Blending them one by one would reach only 0.75.
              mask[static_cast<std::size_t>(py - iy0) * static_cast<std::size_t>(mw) +
                   static_cast<std::size_t>(px - ix0)] +=
                  cy * overlap(x0, x0 + cell, static_cast<float>(px), static_cast<float>(px + 1));
            }
          }
        }
      }
    }
    // The step is taken for characters without a glyph too, which keeps the drawing in line with
    // textWidth().
    left += 6.0F * cell;
  }
  for (int py = iy0; py < iy1; ++py) {
    for (int px = ix0; px < ix1; ++px) {
      const float m =
          mask[static_cast<std::size_t>(py - iy0) * static_cast<std::size_t>(mw) + static_cast<std::size_t>(px - ix0)];
      blend(px, py, c, alpha * std::min(m, 1.0F));
    }
  }
}

float Picture::textWidth(std::string_view s, float cell) {
  // Two characters at cell 10 are (12 - 1) * 10 = 110 wide. Without the test an empty string would
  // come out as minus one cell.
  return s.empty() ? 0.0F : (6.0F * static_cast<float>(s.size()) - 1.0F) * cell;
}

void Picture::toRgba(std::vector<std::uint8_t>& out) const {
  // A buffer passed in again at the same size keeps its memory, so a frame loop does not allocate
  // each time.
  out.resize(px_.size() * 4U);
  for (std::size_t i = 0; i < px_.size(); ++i) {
    out[i * 4U + 0U] = toByte(px_[i].r);
    out[i * 4U + 1U] = toByte(px_[i].g);
    out[i * 4U + 2U] = toByte(px_[i].b);
    out[i * 4U + 3U] = 255;
  }
}

}  // namespace clip_art
