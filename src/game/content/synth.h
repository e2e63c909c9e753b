#pragma once
// Building blocks shared by the synthesised effects and the music: deterministic noise and
// band-limited oscillators. Cheap per sample; the same output on every machine and every run.
#include <cmath>
#include <cstdint>

#include "engine/audio/audio_clip.h"

namespace game::content::synth {

inline constexpr float kRate = static_cast<float>(engine::AudioClip::kSampleRate);
inline constexpr float kPi = 3.14159265358979F;
inline constexpr float kTwoPi = 2.0F * kPi;

// xorshift32 noise.
struct Noise {
  std::uint32_t s;
  explicit Noise(std::uint32_t seed) : s(seed ? seed : 1U) {}
  std::uint32_t bits() {
    s ^= s << 13U;
    s ^= s >> 17U;
    s ^= s << 5U;
    return s;
  }
  float next() { return static_cast<float>(bits() >> 8U) * (2.0F / 16777216.0F) - 1.0F; }  // -1..1
  float unit() { return static_cast<float>(bits() >> 8U) * (1.0F / 16777216.0F); }         // 0..1
};

// Band-limited steps for saw and square waves (polyBLEP), so high notes do not alias.
inline float blep(float t, float dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0F;
  }
  if (t > 1.0F - dt) {
    t = (t - 1.0F) / dt;
    return t * t + t + t + 1.0F;
  }
  return 0.0F;
}

struct Osc {
  float phase = 0.0F;  // 0..1
  float advance(float hz) {
    const float p = phase;
    phase += hz / kRate;
    phase -= std::floor(phase);
    return p;
  }
  float sine(float hz) { return std::sin(kTwoPi * advance(hz)); }
  float saw(float hz) {
    const float p = advance(hz);
    return 2.0F * p - 1.0F - blep(p, hz / kRate);
  }
  float square(float hz) {
    const float dt = hz / kRate;
    const float p = advance(hz);
    float p2 = p + 0.5F;
    p2 -= std::floor(p2);
    return (p < 0.5F ? 1.0F : -1.0F) + blep(p, dt) - blep(p2, dt);
  }
  float triangle(float hz) { return 4.0F * std::abs(advance(hz) - 0.5F) - 1.0F; }
};

}  // namespace game::content::synth
