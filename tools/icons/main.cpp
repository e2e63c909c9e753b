// Draws the game's icon in the usual sizes: `laneshift_icons OUTDIR NAME` writes
// OUTDIR/hicolor/SxS/apps/NAME.png for each size, as an icon theme lays them out. The picture
// is the intro's: three lanes running towards the horizon under a glow, a cube in the middle
// lane; small sizes keep only what still reads at that size.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/render/png_file.h"
#include "intro_clip/picture.h"

namespace {

using clip_art::Picture;
using clip_art::Point;
using clip_art::Rgb;

constexpr std::array<int, 8> kSizes = {16, 22, 24, 32, 48, 64, 128, 256};

// A square with rounded corners, as one convex polygon.
std::vector<Point> roundedSquare(float x0, float y0, float x1, float y1, float r) {
  std::vector<Point> pts;
  const std::array<Point, 4> centres = {{{x1 - r, y0 + r}, {x1 - r, y1 - r}, {x0 + r, y1 - r}, {x0 + r, y0 + r}}};
  for (int corner = 0; corner < 4; ++corner) {
    for (int i = 0; i <= 8; ++i) {
      const float a = (static_cast<float>(corner) - 1.0F + static_cast<float>(i) / 8.0F) * 1.5707963F;
      pts.push_back({centres[static_cast<std::size_t>(corner)].x + std::cos(a) * r,
                     centres[static_cast<std::size_t>(corner)].y + std::sin(a) * r});
    }
  }
  return pts;
}

void drawIcon(Picture& p) {
  const auto s = static_cast<float>(p.width());
  const bool small = p.width() < 32;
  const float inset = s * 0.04F;
  const std::vector<Point> frame = roundedSquare(inset, inset, s - inset, s - inset, s * 0.2F);
  p.polygon(frame, Rgb{0.02F, 0.02F, 0.08F});
  // Sky glow low on the horizon; the frame's rounded corners are cut out by the alpha later.
  const float horizon = s * 0.42F;
  for (int y = 0; y < p.height(); ++y) {
    const float d = std::abs(static_cast<float>(y) + 0.5F - horizon) / (s * 0.3F);
    if (d >= 1.0F) continue;
    for (int x = 0; x < p.width(); ++x) p.blend(x, y, Rgb{0.32F, 0.06F, 0.34F}, (1.0F - d) * (1.0F - d) * 0.9F);
  }
  const float cx = s * 0.5F;
  const float bottom = s - inset - s * 0.02F;
  const float nearHalf = s * 0.46F;
  const float farHalf = s * 0.04F;
  const auto xAt = [&](float lane, float y) {  // lane -1..1 across the road
    const float t = (y - horizon) / (bottom - horizon);
    return cx + lane * (farHalf + (nearHalf - farHalf) * t);
  };
  const std::array<Point, 4> road = {
      {{xAt(-1, horizon), horizon}, {xAt(1, horizon), horizon}, {xAt(1, bottom), bottom}, {xAt(-1, bottom), bottom}}};
  p.polygon(road, Rgb{0.05F, 0.06F, 0.13F});
  // Cyan edges and the two white dividers between the three lanes.
  const float edge = small ? 0.16F : 0.08F;
  for (float side : {-1.0F, 1.0F}) {
    const std::array<Point, 4> e = {{{xAt(side, horizon), horizon},
                                     {xAt(side * (1.0F - edge), horizon), horizon},
                                     {xAt(side * (1.0F - edge), bottom), bottom},
                                     {xAt(side, bottom), bottom}}};
    p.polygon(e, Rgb{0.1F, 0.75F, 1.0F});
    const float w = small ? 0.1F : 0.05F;
    const std::array<Point, 4> d = {{{xAt(side / 3.0F - w / 2, horizon), horizon},
                                     {xAt(side / 3.0F + w / 2, horizon), horizon},
                                     {xAt(side / 3.0F + w / 2, bottom), bottom},
                                     {xAt(side / 3.0F - w / 2, bottom), bottom}}};
    p.polygon(d, Rgb{0.9F, 0.88F, 1.0F}, small ? 0.8F : 1.0F);
  }
  if (!small) {
    // A cube in the middle lane, lit orange, with a gold glint of a coin above it.
    const float cubeY = horizon + (bottom - horizon) * 0.45F;
    const float half = (xAt(0.28F, cubeY) - cx);
    p.rect(cx - half, cubeY - half * 2.0F, cx + half, cubeY, Rgb{0.95F, 0.25F, 0.05F});
    const std::array<Point, 4> lid = {{{cx - half, cubeY - half * 2.0F},
                                       {cx + half, cubeY - half * 2.0F},
                                       {cx + half * 0.8F, cubeY - half * 2.5F},
                                       {cx - half * 0.8F, cubeY - half * 2.5F}}};
    p.polygon(lid, Rgb{1.0F, 0.55F, 0.15F});
    p.ellipse(cx, horizon - s * 0.13F, s * 0.07F, s * 0.07F, Rgb{1.0F, 0.62F, 0.05F});
    p.ellipse(cx, horizon - s * 0.13F, s * 0.045F, s * 0.045F, Rgb{0.85F, 0.45F, 0.02F});
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s OUTDIR NAME\n", argv[0]);
    return 2;
  }
  const std::filesystem::path root = argv[1];
  for (int size : kSizes) {
    // Drawn at four times the size and averaged down: thin lines stay smooth at 16 pixels.
    Picture big(size * 4, size * 4);
    drawIcon(big);
    std::vector<std::uint8_t> bigRgba;
    big.toRgba(bigRgba);
    // The frame's corners are transparent: alpha from the frame's coverage at the big size.
    Picture mask(size * 4, size * 4);
    const float s4 = static_cast<float>(size * 4);
    mask.polygon(roundedSquare(s4 * 0.04F, s4 * 0.04F, s4 * 0.96F, s4 * 0.96F, s4 * 0.2F), Rgb{1.0F, 1.0F, 1.0F});
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4U);
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        float sum[3] = {0, 0, 0};
        float cover = 0.0F;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            const std::size_t i = (static_cast<std::size_t>(y * 4 + sy) * static_cast<std::size_t>(size * 4) +
                                   static_cast<std::size_t>(x * 4 + sx)) *
                                  4U;
            const float a = mask.at(x * 4 + sx, y * 4 + sy).r;
            for (int c = 0; c < 3; ++c) sum[c] += static_cast<float>(bigRgba[i + static_cast<std::size_t>(c)]) * a;
            cover += a;
          }
        }
        const std::size_t o =
            (static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4U;
        for (int c = 0; c < 3; ++c) {
          rgba[o + static_cast<std::size_t>(c)] =
              cover > 0.0F ? static_cast<std::uint8_t>(std::lround(sum[c] / cover)) : 0;
        }
        rgba[o + 3U] = static_cast<std::uint8_t>(std::lround(cover / 16.0F * 255.0F));
      }
    }
    const std::string sizeName = std::to_string(size) + "x" + std::to_string(size);
    const std::filesystem::path dir = root / "hicolor" / sizeName / "apps";
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    std::string error;
    if (!engine::writePng((dir / (std::string(argv[2]) + ".png")).string(), size, size, rgba, error)) {
      std::fprintf(stderr, "laneshift_icons: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
