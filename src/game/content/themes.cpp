#include "game/content/themes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "game/services/colour_hex.h"

namespace game::content {
namespace {

struct Palette {
  const char* name;
  glm::vec3 base;     // the floor's main colour
  glm::vec3 accent;   // the track's edges and the rails
  glm::vec3 line;     // lane lines: bright on a dark floor, dark on a pale one
  glm::vec3 pit;      // what a gap shows: far below the floor's brightness
  glm::vec3 zenith;   // sky overhead
  glm::vec3 horizon;  // sky at the horizon, and the fog
};

constexpr Palette kPalettes[kThemeCount] = {
    {"Dusk",
     {0.30F, 0.22F, 0.42F},
     {0.98F, 0.62F, 0.30F},
     {0.98F, 0.62F, 0.30F},
     {0.05F, 0.03F, 0.08F},
     {0.16F, 0.10F, 0.34F},
     {0.93F, 0.55F, 0.45F}},
    {"Glacier",
     {0.55F, 0.70F, 0.80F},
     {0.95F, 0.98F, 1.00F},
     {0.08F, 0.20F, 0.42F},
     {0.03F, 0.06F, 0.13F},
     {0.20F, 0.45F, 0.80F},
     {0.78F, 0.90F, 0.98F}},
    {"Ember",
     {0.45F, 0.28F, 0.18F},
     {1.00F, 0.80F, 0.25F},
     {1.00F, 0.80F, 0.25F},
     {0.06F, 0.03F, 0.02F},
     {0.35F, 0.10F, 0.08F},
     {0.85F, 0.42F, 0.18F}},
};

// The floors' sides: the floor in shadow, so a raised deck's riser and a hole's walls read as
// depth, yet lighter than the pit below.
glm::vec3 sideColour(const Palette& p) { return p.base * 0.5F + p.pit * 0.5F; }

// A small deterministic value noise, so the floor has grain without a stored picture.
float hashNoise(int x, int y, std::uint32_t seed) {
  std::uint32_t h =
      static_cast<std::uint32_t>(x) * 374761393U + static_cast<std::uint32_t>(y) * 668265263U + seed * 2246822519U;
  h = (h ^ (h >> 13)) * 1274126177U;
  h ^= h >> 16;
  return static_cast<float>(h & 0xFFFFU) / 65535.0F;
}

// The floor picture, laid out as kFloorTrackU and its bands describe (themes.h): across the
// track's width, panels with seams, two lane separators, lighter edges and grain.
std::shared_ptr<engine::Texture> makeFloor(const Palette& p, std::uint32_t seed) {
  constexpr int kSize = 256;
  constexpr int kTrackEnd = static_cast<int>(kFloorTrackU * kSize);
  constexpr int kBand = (kSize - kTrackEnd) / 4;  // side, pit (two bands wide), side
  auto tex = engine::Texture::create(kSize, kSize, std::string(p.name) + " floor");
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float v = static_cast<float>(y) / kSize;
      glm::vec3 c;
      if (x >= kTrackEnd + kBand && x < kSize - kBand) {
        c = p.pit;
      } else if (x >= kTrackEnd) {
        c = sideColour(p);
      } else {
        const float u = (static_cast<float>(x) + 0.5F) / static_cast<float>(kTrackEnd);
        c = p.base * (0.88F + 0.12F * hashNoise(x / 4, y / 4, seed));
        // Panel seams across the track, and lighter edges.
        if (std::fmod(v * 4.0F, 1.0F) < 0.02F) c *= 0.7F;
        if (u < 0.03F || u > 0.97F) c = glm::mix(c, p.accent, 0.5F);
        // Lane separators at a third and two thirds of the width, wide enough to survive the
        // picture shrinking with distance.
        const float lane = std::min(std::abs(u - 1.0F / 3.0F), std::abs(u - 2.0F / 3.0F));
        if (lane < 0.013F) c = glm::mix(c, p.line, 0.9F);
      }
      tex->setPixel(x, y, glm::vec4(glm::clamp(c, 0.0F, 1.0F), 1.0F));
    }
  }
  tex->apply();
  return tex;
}

std::array<Theme, kThemeCount> makeThemes() {
  std::array<Theme, kThemeCount> out;
  for (int i = 0; i < kThemeCount; ++i) {
    const Palette& p = kPalettes[i];
    Theme& t = out[static_cast<std::size_t>(i)];
    t.name = p.name;
    t.floor = makeFloor(p, static_cast<std::uint32_t>(i + 1));
    t.floorMaterial = engine::Material::create(engine::Shader::Lit, glm::vec4(1.0F), std::string(p.name) + " floor");
    t.floorMaterial->mainTexture = t.floor;
    t.sky = engine::Material::create(engine::Shader::Sky, glm::vec4(p.zenith, 1.0F), std::string(p.name) + " sky");
    t.sky->horizonColor = glm::vec4(p.horizon, 1.0F);
    t.fogHex = hexDigits(rgbOf(glm::vec4(p.horizon, 1.0F), ByteRounding::Nearest)) + "FF";
    t.trim = engine::Material::create(engine::Shader::Lit, glm::vec4(p.accent, 1.0F), std::string(p.name) + " trim");
    t.trim->emission = glm::vec4(p.accent * 0.35F, 1.0F);
  }
  return out;
}

}  // namespace

const std::array<Theme, kThemeCount>& themes() {
  static const std::array<Theme, kThemeCount> all = makeThemes();
  return all;
}

}  // namespace game::content
