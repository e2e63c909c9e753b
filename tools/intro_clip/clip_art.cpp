#include "intro_clip/clip_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace clip_art {
namespace {

constexpr float kPi = 3.14159265358979F;
constexpr double kTwoPi = 6.28318530717958647692;
constexpr Rgb kGold{1.0F, 0.62F, 0.05F};
constexpr Rgb kCyan{0.10F, 0.75F, 1.0F};
constexpr Rgb kWhite{1.0F, 1.0F, 1.0F};

float smooth(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0F, 1.0F);
  return t * t * (3.0F - 2.0F * t);
}

float easeOutBack(float t) {
  const float c = 1.7F;
  const float u = t - 1.0F;
  return 1.0F + (c + 1.0F) * u * u * u + c * u * u;
}

// Blends colour c over [x0, x1) of one row with exact horizontal coverage.
void span(std::vector<Rgb>& row, float x0, float x1, Rgb c, float alpha) {
  const int w = static_cast<int>(row.size());
  const int i0 = std::max(0, static_cast<int>(std::floor(x0)));
  const int i1 = std::min(w, static_cast<int>(std::ceil(x1)));
  for (int i = i0; i < i1; ++i) {
    const float cover = std::max(0.0F, std::min(x1, static_cast<float>(i + 1)) - std::max(x0, static_cast<float>(i)));
    Rgb& p = row[static_cast<std::size_t>(i)];
    p = mix(p, c, alpha * cover);
  }
}

// xorshift32, for sparkles and noise that are the same on every run.
struct Noise {
  std::uint32_t s;
  explicit Noise(std::uint32_t seed) : s(seed) {}
  std::uint32_t bits() {
    s ^= s << 13U;
    s ^= s >> 17U;
    s ^= s << 5U;
    return s;
  }
  float unit() { return static_cast<float>(bits() >> 8U) * (1.0F / 16777216.0F); }
  float signedUnit() { return unit() * 2.0F - 1.0F; }
};

// ---- the intro: a road of three lanes seen from a runner's eye, the title landing on it ----

struct Road {
  float horizon;  // screen row of the horizon
  float centre;   // screen column of the vanishing point
  float focal;    // pixels
  float eye = 1.6F;
  float distance;  // how far the road has moved towards the viewer
  float screenX(float x, float z) const { return centre + x * focal / z; }
  float screenY(float z) const { return horizon + eye * focal / z; }
};

constexpr Rgb kSkyTop{0.004F, 0.005F, 0.03F};
constexpr Rgb kHorizonGlow{0.30F, 0.06F, 0.32F};
constexpr Rgb kGround{0.006F, 0.004F, 0.02F};
constexpr Rgb kRoad{0.035F, 0.04F, 0.09F};
constexpr Rgb kSeam{0.015F, 0.015F, 0.04F};

void drawRoad(Picture& p, const Road& road) {
  const int w = p.width();
  const int h = p.height();
  // Sky: dark above, a purple glow low on the horizon.
  for (int y = 0; y < h; ++y) {
    const float fy = static_cast<float>(y);
    if (fy >= road.horizon) break;
    const float k = std::pow(fy / road.horizon, 3.0F);
    const Rgb c = mix(kSkyTop, kHorizonGlow, k);
    for (int x = 0; x < w; ++x) p.at(x, y) = c;
  }
  std::vector<Rgb> sub(static_cast<std::size_t>(w));
  std::vector<Rgb> acc(static_cast<std::size_t>(w));
  const int firstRow = std::max(0, static_cast<int>(std::floor(road.horizon)));
  for (int y = firstRow; y < h; ++y) {
    std::fill(acc.begin(), acc.end(), Rgb{});
    // Four rows of samples a pixel row: the seams across the tiles are thin at a distance.
    for (int s = 0; s < 4; ++s) {
      const float sy = static_cast<float>(y) + (static_cast<float>(s) + 0.5F) * 0.25F;
      const float dy = sy - road.horizon;
      if (dy <= 0.0F) {
        std::fill(sub.begin(), sub.end(), kHorizonGlow);
      } else {
        const float z = road.eye * road.focal / dy;
        const float fog = std::exp(-z / 70.0F);
        std::fill(sub.begin(), sub.end(), mix(kHorizonGlow, kGround, fog));
        const float along = z + road.distance;
        const bool seam = std::fmod(along, 12.0F) < 0.35F;
        const Rgb surface = mix(kHorizonGlow, seam ? kSeam : kRoad, fog);
        span(sub, road.screenX(-3.0F, z), road.screenX(3.0F, z), surface, 1.0F);
        // Glowing edges, and dashed dividers between the lanes.
        const Rgb edge = mix(kHorizonGlow, scale(kCyan, 1.4F), fog);
        span(sub, road.screenX(-3.0F, z), road.screenX(-2.8F, z), edge, 1.0F);
        span(sub, road.screenX(2.8F, z), road.screenX(3.0F, z), edge, 1.0F);
        if (std::fmod(along, 6.0F) < 3.0F) {
          const Rgb dash = mix(kHorizonGlow, Rgb{0.9F, 0.85F, 1.0F}, fog);
          span(sub, road.screenX(-1.06F, z), road.screenX(-0.94F, z), dash, 1.0F);
          span(sub, road.screenX(0.94F, z), road.screenX(1.06F, z), dash, 1.0F);
        }
      }
      for (std::size_t i = 0; i < acc.size(); ++i) {
        acc[i].r += sub[i].r * 0.25F;
        acc[i].g += sub[i].g * 0.25F;
        acc[i].b += sub[i].b * 0.25F;
      }
    }
    for (int x = 0; x < w; ++x) p.at(x, y) = acc[static_cast<std::size_t>(x)];
  }
}

// Obstacle cubes standing in the lanes, met as the road moves on.
void drawCubes(Picture& p, const Road& road) {
  struct Cube {
    float lane;
    float z;
  };
  constexpr std::array<Cube, 9> kCubes = {
      {{-2, 30}, {2, 52}, {0, 75}, {-2, 98}, {2, 120}, {0, 146}, {2, 170}, {-2, 194}, {0, 220}}};
  // Far ones first, so near ones cover them.
  for (auto it = kCubes.rbegin(); it != kCubes.rend(); ++it) {
    const float z = it->z - road.distance + 60.0F;
    if (z < 2.5F || z > 160.0F) continue;
    const float fog = std::exp(-z / 70.0F);
    const float half = 0.6F;
    const float x0 = road.screenX(it->lane - half, z);
    const float x1 = road.screenX(it->lane + half, z);
    const float bottom = road.screenY(z);
    const float top = bottom - 1.2F * road.focal / z;
    const Rgb front = mix(kHorizonGlow, Rgb{0.95F, 0.25F, 0.05F}, fog);
    const Rgb lid = mix(kHorizonGlow, Rgb{1.0F, 0.55F, 0.15F}, fog);
    // The lid: the cube's top seen from above, narrowing towards its far edge.
    const float zb = z + 1.2F;
    const float topFar = road.screenY(zb) - 1.2F * road.focal / zb;
    const std::array<Point, 4> lidCorners = {{{x0, top},
                                              {x1, top},
                                              {road.screenX(it->lane + half, zb), topFar},
                                              {road.screenX(it->lane - half, zb), topFar}}};
    p.polygon(lidCorners, lid);
    p.rect(x0, top, x1, bottom, front);
    p.glow((x0 + x1) * 0.5F, bottom, (x1 - x0) * 1.2F, (x1 - x0) * 0.25F, Rgb{0.6F, 0.12F, 0.02F}, fog * 0.6F);
  }
}

}  // namespace

void drawIntroFrame(Picture& p, double time, double seconds) {
  const auto t = static_cast<float>(time);
  const auto end = static_cast<float>(seconds);
  const float w = static_cast<float>(p.width());
  const float h = static_cast<float>(p.height());
  Road road{h * 0.46F, w * 0.5F, w * 0.62F, 1.6F, 0.0F};
  // The run speeds up: 20 units a second rising to about 60.
  road.distance = 20.0F * t + 5.0F * t * t;
  drawRoad(p, road);
  drawCubes(p, road);

  // Speed streaks at the sides once the run is fast.
  Noise streaks(7U);
  const float rush = smooth(0.4F, 1.6F, t);
  for (int i = 0; i < 40; ++i) {
    const float angle = streaks.signedUnit() * kPi;
    const float phase = std::fmod(streaks.unit() + t * (0.8F + streaks.unit()), 1.0F);
    const float r0 = (0.15F + phase * 0.9F) * w * 0.6F;
    const float len = (20.0F + phase * 160.0F) * rush;
    const float dx = std::cos(angle);
    const float dy = std::sin(angle) * 0.6F;
    const float cx = road.centre + dx * r0;
    const float cy = road.horizon + dy * r0;
    const std::array<Point, 4> quad = {{{cx, cy - 1.0F},
                                        {cx + dx * len, cy + dy * len - 1.5F},
                                        {cx + dx * len, cy + dy * len + 1.5F},
                                        {cx, cy + 1.0F}}};
    p.polygon(quad, Rgb{0.7F, 0.8F, 1.0F}, 0.35F * rush * phase);
  }

  // The title flies in from the distance and lands with a flash at 1.8 s.
  constexpr std::string_view kTitle = "LANESHIFT";
  const float arrive = std::clamp((t - 0.9F) / 0.9F, 0.0F, 1.0F);
  if (arrive > 0.0F) {
    const float cell = 2.0F + 13.0F * easeOutBack(arrive);
    const float tw = Picture::textWidth(kTitle, cell);
    const float x = (w - tw) * 0.5F;
    const float y = h * 0.24F - 3.5F * cell;
    const float alpha = smooth(0.0F, 0.35F, arrive);
    p.glow(w * 0.5F, h * 0.24F, tw * 0.75F, cell * 7.0F, Rgb{0.5F, 0.15F, 0.4F}, 0.5F * alpha);
    // A dark outline first, then the gold letters over it.
    p.text(kTitle, x + cell * 0.35F, y + cell * 0.45F, cell, Rgb{0.02F, 0.0F, 0.03F}, 0.8F * alpha);
    p.text(kTitle, x, y, cell, kGold, alpha);
    const float flash = t >= 1.8F ? std::exp(-(t - 1.8F) * 5.0F) : 0.0F;
    if (flash > 0.01F) p.glow(w * 0.5F, h * 0.24F, tw * 0.7F, cell * 5.0F, kWhite, flash * 0.9F);
    // Three lane lights under the title, one for each lane, lit one after another.
    for (int lane = 0; lane < 3; ++lane) {
      const float on = smooth(2.0F + 0.15F * static_cast<float>(lane), 2.3F + 0.15F * static_cast<float>(lane), t);
      const float lx = w * 0.5F + (static_cast<float>(lane) - 1.0F) * cell * 6.0F;
      p.rect(lx - cell * 2.0F, y + cell * 8.6F, lx + cell * 2.0F, y + cell * 9.4F, kCyan, on);
      p.glow(lx, y + cell * 9.0F, cell * 3.5F, cell * 1.4F, kCyan, on * 0.35F);
    }
  }

  // Fade in from black and out to black, so the cut to the menu is soft.
  const float fade = smooth(0.0F, 0.3F, t) * (1.0F - smooth(end - 0.5F, end, t));
  if (fade < 1.0F) {
    for (int y = 0; y < p.height(); ++y) {
      for (int x = 0; x < p.width(); ++x) p.at(x, y) = scale(p.at(x, y), fade);
    }
  }
}

namespace {

struct Sound {
  std::vector<float> samples;  // interleaved stereo
  std::size_t frames() const { return samples.size() / 2U; }
  void add(std::size_t frame, float left, float right) {
    samples[frame * 2U] += left;
    samples[frame * 2U + 1U] += right;
  }
  // Scales the whole sound so its loudest sample stands at `peak`.
  void normalise(float peak) {
    float top = 0.0F;
    for (float s : samples) top = std::max(top, std::abs(s));
    if (top <= 0.0F) return;
    for (float& s : samples) s *= peak / top;
  }
};

Sound silence(double seconds) {
  Sound s;
  s.samples.assign(static_cast<std::size_t>(seconds * ClipWriter::kSampleRate) * 2U, 0.0F);
  return s;
}

constexpr float kRate = static_cast<float>(ClipWriter::kSampleRate);
constexpr double kRateD = ClipWriter::kSampleRate;

// A plucked, slightly detuned saw-like tone: a few harmonics with their own decay.
float tone(double phase, float brightness) {
  float v = 0.0F;
  for (int k = 1; k <= 6; ++k) {
    v += std::sin(static_cast<float>(std::fmod(phase * k, 1.0) * kTwoPi)) *
         std::pow(brightness, static_cast<float>(k - 1)) / static_cast<float>(k);
  }
  return v;
}

void addNote(Sound& s, double start, double length, float hz, float level, float pan) {
  const auto first = static_cast<std::size_t>(start * kRateD);
  const auto count = static_cast<std::size_t>(length * kRateD);
  for (std::size_t i = 0; i < count && first + i < s.frames(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float env = std::min(1.0F, t * 200.0F) * std::exp(-t * 3.0F / static_cast<float>(length));
    const float v = tone(static_cast<double>(hz) * static_cast<double>(t), 0.55F) * env * level;
    s.add(first + i, v * (1.0F - pan), v * (1.0F + pan));
  }
}

}  // namespace

std::vector<float> introSound(double seconds) {
  Sound s = silence(seconds);
  const std::size_t n = s.frames();
  Noise noise(12345U);
  // The whoosh: noise through a low-pass whose corner rises as the title approaches, sweeping
  // from left to right.
  float lowL = 0.0F;
  float lowR = 0.0F;
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float corner = 150.0F + 5000.0F * smooth(0.0F, 1.8F, t);
    const float a = 1.0F - std::exp(-2.0F * kPi * corner / kRate);
    lowL += a * (noise.signedUnit() - lowL);
    lowR += a * (noise.signedUnit() - lowR);
    const float env = smooth(0.0F, 1.6F, t) * (1.0F - smooth(1.75F, 2.2F, t)) * 0.5F;
    const float pan = std::clamp(t / 1.8F, 0.0F, 1.0F);
    s.add(i, lowL * env * (1.2F - pan), lowR * env * (0.2F + pan));
  }
  // The landing at 1.8 s: a falling thump.
  const auto land = static_cast<std::size_t>(1.8 * kRateD);
  double phase = 0.0;
  for (std::size_t i = land; i < n; ++i) {
    const float t = static_cast<float>(i - land) / kRate;
    const float hz = 45.0F + 90.0F * std::exp(-t * 12.0F);
    phase += static_cast<double>(hz) / kRateD;
    const float v = std::sin(static_cast<float>(std::fmod(phase, 1.0) * kTwoPi)) * std::exp(-t * 4.0F) * 0.9F;
    s.add(i, v, v);
  }
  // A bright chord on the landing, and the three lane lights ringing up one after another.
  const std::array<float, 4> chord = {220.0F, 277.18F, 329.63F, 440.0F};
  for (std::size_t k = 0; k < chord.size(); ++k) {
    addNote(s, 1.8, seconds - 1.8, chord[k] * (k % 2 == 0 ? 1.002F : 0.998F), 0.16F,
            (static_cast<float>(k) - 1.5F) * 0.3F);
  }
  const std::array<float, 3> lights = {659.25F, 880.0F, 1318.5F};
  for (std::size_t k = 0; k < lights.size(); ++k) {
    addNote(s, 2.0 + 0.15 * static_cast<double>(k), 1.2, lights[k], 0.12F, (static_cast<float>(k) - 1.0F) * 0.6F);
  }
  // Out with the picture.
  for (std::size_t i = 0; i < n; ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float fade = 1.0F - smooth(static_cast<float>(seconds) - 0.5F, static_cast<float>(seconds), t);
    s.samples[i * 2U] *= fade;
    s.samples[i * 2U + 1U] *= fade;
  }
  s.normalise(0.8F);
  return s.samples;
}

// ---- the rewarded video: a coin spinning in a burst of rays while a ring fills ----

void drawRewardFrame(Picture& p, double time, double seconds) {
  const auto t = static_cast<float>(time);
  const auto end = static_cast<float>(seconds);
  const float w = static_cast<float>(p.width());
  const float h = static_cast<float>(p.height());
  const float cx = w * 0.5F;
  const float cy = h * 0.47F;
  p.verticalGradient(Rgb{0.0F, 0.05F, 0.07F}, Rgb{0.0F, 0.01F, 0.02F});
  p.glow(cx, cy, w * 0.5F, h * 0.6F, Rgb{0.0F, 0.25F, 0.3F}, 0.8F);

  // Twelve rays turning slowly.
  const float turn = t * 0.35F;
  for (int i = 0; i < 12; ++i) {
    const float a0 = turn + static_cast<float>(i) * (2.0F * kPi / 12.0F);
    const float a1 = a0 + 0.13F;
    const float r = w;
    const std::array<Point, 3> ray = {
        {{cx, cy}, {cx + std::cos(a0) * r, cy + std::sin(a0) * r}, {cx + std::cos(a1) * r, cy + std::sin(a1) * r}}};
    p.polygon(ray, Rgb{0.3F, 0.9F, 0.8F}, 0.07F);
  }

  // The ring of sixty lights fills over the clip's length.
  const float ringR = h * 0.32F;
  const int lit = static_cast<int>(std::floor(60.0F * std::clamp(t / (end - 0.4F), 0.0F, 1.0F)));
  for (int i = 0; i < 60; ++i) {
    const float a = -kPi * 0.5F + static_cast<float>(i) * (2.0F * kPi / 60.0F);
    const float x = cx + std::cos(a) * ringR;
    const float y = cy + std::sin(a) * ringR;
    const bool on = i < lit;
    p.ellipse(x, y, 5.0F, 5.0F, on ? kCyan : Rgb{0.05F, 0.12F, 0.15F});
    if (on) p.glow(x, y, 14.0F, 14.0F, kCyan, 0.25F);
  }

  // The coin: a gold disc turning about its upright axis, its rim darker, its face stamped.
  const float spin = t * 2.2F * kPi * 0.5F;
  const float radius = h * 0.2F;
  const float face = std::cos(spin);
  const float rx = std::max(radius * std::abs(face), 2.0F);
  const float bob = std::sin(t * 2.0F) * h * 0.01F;
  p.glow(cx, cy + bob, radius * 1.8F, radius * 1.8F, Rgb{0.6F, 0.35F, 0.0F}, 0.5F);
  p.ellipse(cx + (face < 0.0F ? -1.0F : 1.0F) * radius * 0.06F * (1.0F - std::abs(face)), cy + bob, rx + radius * 0.05F,
            radius, Rgb{0.45F, 0.22F, 0.0F});
  p.ellipse(cx, cy + bob, rx, radius, kGold);
  p.ellipse(cx, cy + bob, rx * 0.78F, radius * 0.78F, Rgb{0.85F, 0.45F, 0.02F});
  if (std::abs(face) > 0.35F) {
    const float k = std::abs(face);
    const float cell = radius * 0.14F;
    p.rect(cx - cell * 2.5F * k, cy + bob - cell * 0.5F, cx + cell * 2.5F * k, cy + bob + cell * 0.5F, kGold);
    p.rect(cx - cell * 0.5F * k, cy + bob - cell * 2.5F, cx + cell * 0.5F * k, cy + bob + cell * 2.5F, kGold);
  }

  // Sparkles twinkling around the coin.
  Noise sparkle(99U);
  for (int i = 0; i < 24; ++i) {
    const float a = sparkle.unit() * 2.0F * kPi;
    const float d = radius * (1.2F + sparkle.unit() * 1.3F);
    const float rate = 1.5F + sparkle.unit() * 2.0F;
    const float phase = sparkle.unit();
    const float on = std::pow(std::max(0.0F, std::sin((t * rate + phase) * 2.0F * kPi)), 8.0F);
    if (on > 0.01F) p.glow(cx + std::cos(a) * d, cy + std::sin(a) * d, 12.0F, 12.0F, kWhite, on);
  }

  // The reward, once the ring is nearly full.
  const float show = smooth(end - 1.4F, end - 1.0F, t);
  if (show > 0.0F) {
    const float cell = h * 0.014F;
    const float tw = Picture::textWidth("+50", cell);
    p.text("+50", cx - tw * 0.5F, cy + ringR + h * 0.04F, cell, kGold, show);
  }

  const float fade = smooth(0.0F, 0.25F, t) * (1.0F - smooth(end - 0.3F, end, t));
  if (fade < 1.0F) {
    for (int y = 0; y < p.height(); ++y) {
      for (int x = 0; x < p.width(); ++x) p.at(x, y) = scale(p.at(x, y), fade);
    }
  }
}

std::vector<float> rewardSound(double seconds) {
  Sound s = silence(seconds);
  // A soft pad under the whole clip.
  const std::array<float, 3> pad = {196.0F, 246.94F, 293.66F};
  for (std::size_t i = 0; i < s.frames(); ++i) {
    const float t = static_cast<float>(i) / kRate;
    const float env =
        smooth(0.0F, 0.6F, t) * (1.0F - smooth(static_cast<float>(seconds) - 0.6F, static_cast<float>(seconds), t));
    float v = 0.0F;
    for (float hz : pad)
      v += std::sin(2.0F * kPi * static_cast<float>(std::fmod(static_cast<double>(hz) * static_cast<double>(t), 1.0)));
    v *= env * 0.05F;
    s.add(i, v, v);
  }
  // A chime each time the coin shows its face, and a rising arpeggio as the reward appears.
  for (double at = 0.0; at < seconds - 1.2; at += 1.0 / 1.1) addNote(s, at, 0.5, 1318.5F, 0.12F, 0.0F);
  const std::array<float, 4> rise = {523.25F, 659.25F, 783.99F, 1046.5F};
  for (std::size_t k = 0; k < rise.size(); ++k) {
    addNote(s, seconds - 1.4 + 0.1 * static_cast<double>(k), 1.0, rise[k], 0.15F,
            (static_cast<float>(k) - 1.5F) * 0.3F);
  }
  s.normalise(0.7F);
  return s.samples;
}

const ClipDesign* findClipDesign(std::string_view name) {
  static const ClipDesign kDesigns[] = {
      {"intro", ClipSettings{1280, 720, 30, 900'000, true, 96'000}, 4.0, &drawIntroFrame, &introSound},
      {"reward", ClipSettings{1280, 720, 30, 700'000, true, 96'000}, 4.0, &drawRewardFrame, &rewardSound},
  };
  for (const ClipDesign& d : kDesigns) {
    if (d.name == name) return &d;
  }
  return nullptr;
}

}  // namespace clip_art
