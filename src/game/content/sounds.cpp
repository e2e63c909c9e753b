#include "game/content/sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <span>
#include <string>

#include "game/content/synth.h"

namespace game::content {

const char* const kEffectNames[kEffectCount] = {
    "alien_from_down",     "alien_from_Up",         "PowerUp",
    "OncollisionGameOver", "OnbuttonClick",         "OnFallinGameOver",
    "OnBluecoincollision", "OnYellowcoincollision", "PlayerSelection",
    "CubeSlide",           "ThunderSounds",         "WingPowerUp",
};

namespace {

using namespace synth;

// ---- building blocks ------------------------------------------------------------------------

// State-variable filter in the trapezoidal form: stays stable while its frequency moves.
struct Svf {
  float ic1 = 0.0F;
  float ic2 = 0.0F;
  float lp = 0.0F;
  float bp = 0.0F;
  float hp = 0.0F;
  void run(float x, float hz, float q) {
    const float g = std::tan(kPi * std::clamp(hz, 10.0F, kRate * 0.45F) / kRate);
    const float k = 1.0F / q;
    const float a1 = 1.0F / (1.0F + g * (g + k));
    const float a2 = g * a1;
    const float a3 = g * a2;
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0F * v1 - ic1;
    ic2 = 2.0F * v2 - ic2;
    lp = v2;
    bp = v1;
    hp = x - k * v1 - v2;
  }
};

struct OnePole {
  float y = 0.0F;
  float lowpass(float x, float hz) {
    y += (1.0F - std::exp(-kTwoPi * hz / kRate)) * (x - y);
    return y;
  }
};

float expDecay(float t, float tau) { return std::exp(-t / tau); }
// Exponential glide from a to b over `seconds`, then holding b.
float glide(float t, float a, float b, float seconds) { return a * std::pow(b / a, std::min(t / seconds, 1.0F)); }
float smoothstep(float x) {
  x = std::clamp(x, 0.0F, 1.0F);
  return x * x * (3.0F - 2.0F * x);
}
// 0 -> 1 over `attack`, holding, then 1 -> 0 over the last `release` seconds of `length`.
float attackRelease(float t, float attack, float release, float length) {
  const float a = attack > 0.0F ? smoothstep(t / attack) : 1.0F;
  const float r = release > 0.0F ? smoothstep((length - t) / release) : 1.0F;
  return a * r;
}
float midiHz(float note) { return 440.0F * std::pow(2.0F, (note - 69.0F) / 12.0F); }

std::size_t framesOf(float seconds) { return static_cast<std::size_t>(seconds * kRate); }

struct Buffer {
  std::vector<float> s;
  explicit Buffer(float seconds) : s(framesOf(seconds), 0.0F) {}
  std::size_t size() const { return s.size(); }
  float length() const { return static_cast<float>(s.size()) / kRate; }
  static float time(std::size_t i) { return static_cast<float>(i) / kRate; }
};

// DC blocked, a click-free start and end, and the peak at kEffectPeak.
engine::AudioClip finish(const char* name, Buffer& b) {
  float x1 = 0.0F;
  float y1 = 0.0F;
  constexpr float kDcPole = 0.9972F;  // about 20 Hz
  for (float& v : b.s) {
    const float y = v - x1 + kDcPole * y1;
    x1 = v;
    y1 = y;
    v = y;
  }
  const std::size_t fadeIn = static_cast<std::size_t>(0.0008F * kRate);
  const std::size_t fadeOut = static_cast<std::size_t>(0.008F * kRate);
  for (std::size_t i = 0; i < fadeIn && i < b.size(); ++i) b.s[i] *= static_cast<float>(i) / static_cast<float>(fadeIn);
  for (std::size_t i = 0; i < fadeOut && i < b.size(); ++i)
    b.s[b.size() - 1 - i] *= static_cast<float>(i) / static_cast<float>(fadeOut);
  float peak = 0.0F;
  for (float v : b.s) peak = std::max(peak, std::abs(v));
  if (peak > 0.0F) {
    const float gain = kEffectPeak / peak;
    for (float& v : b.s) v *= gain;
  }
  return engine::AudioClip::fromFloat(name, 1, b.s);
}

// ---- the effects ----------------------------------------------------------------------------

// A cube rising: band-passed noise and a tone both sweeping up, swelling then gone.
engine::AudioClip cubeRising() {
  Buffer b(kEffectSeconds[0]);
  Noise n(11);
  Svf f;
  Osc tone;
  const float len = b.length();
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    const float sweep = std::min(t / 0.7F, 1.0F);
    f.run(n.next(), glide(t, 250.0F, 3500.0F, 0.7F), 3.5F);
    const float hz = glide(t, 120.0F, 720.0F, 0.7F) * (1.0F + 0.03F * std::sin(kTwoPi * 6.0F * t));
    const float env = std::pow(sweep, 1.5F) * smoothstep((len - t) / 0.25F);
    b.s[i] = env * (1.6F * f.bp + 0.35F * tone.sine(hz));
  }
  return finish(kEffectNames[0], b);
}

// A falling cube landing: a low sine dropping in pitch, a short knock and a dull click.
engine::AudioClip cubeLanding() {
  Buffer b(kEffectSeconds[1]);
  Noise n(12);
  OnePole lp;
  Osc body;
  Osc knock;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    const float boom = body.sine(glide(t, 120.0F, 52.0F, 0.08F)) * expDecay(t, 0.09F);
    const float k = knock.sine(glide(t, 260.0F, 170.0F, 0.05F)) * expDecay(t, 0.05F) * 0.7F;
    const float click = lp.lowpass(n.next(), 1200.0F) * expDecay(t, 0.012F) * 1.4F;
    b.s[i] = boom + k + click;
  }
  return finish(kEffectNames[1], b);
}

// The boost: a fast rising major arpeggio of soft square notes over a rising filtered saw.
engine::AudioClip powerUp() {
  Buffer b(kEffectSeconds[2]);
  const float notes[] = {60, 64, 67, 72, 76, 79, 84, 88};  // C major, up three octaves
  constexpr float kStep = 0.065F;
  Osc pad;
  Svf padFilter;
  Osc voices[8];
  Svf voiceFilter;
  const float len = b.length();
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    float arp = 0.0F;
    for (int k = 0; k < 8; ++k) {
      const float start = kStep * static_cast<float>(k);
      if (t < start) break;
      const float local = t - start;
      const bool last = k == 7;
      const float env = smoothstep(local / 0.004F) * (last ? expDecay(local, 0.28F) : expDecay(local, 0.07F));
      arp += voices[k].square(midiHz(notes[k]) * (1.0F + 0.004F * std::sin(kTwoPi * 5.5F * local))) * env;
    }
    voiceFilter.run(arp, 5000.0F, 0.7F);
    padFilter.run(pad.saw(glide(t, 130.0F, 520.0F, 0.6F)), glide(t, 400.0F, 4000.0F, 0.6F), 2.0F);
    const float padEnv = smoothstep(t / 0.05F) * smoothstep((len - t) / 0.4F);
    b.s[i] = 0.5F * voiceFilter.lp + 0.35F * padFilter.lp * padEnv;
  }
  return finish(kEffectNames[2], b);
}

// The crash: a bright noise burst darkening fast, a gritty low boom, and a few debris ticks.
engine::AudioClip crash() {
  Buffer b(kEffectSeconds[3]);
  Noise n(13);
  Svf burst;
  Svf debris;
  Osc boom;
  const float hits[] = {0.055F, 0.12F, 0.2F, 0.31F};
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    const float white = n.next();
    burst.run(white, glide(t, 9000.0F, 350.0F, 0.45F), 0.8F);
    const float noise = burst.lp * expDecay(t, 0.2F);
    const float low = std::tanh(2.5F * boom.sine(glide(t, 140.0F, 48.0F, 0.25F))) * expDecay(t, 0.25F);
    float tick = 0.0F;
    for (float h : hits) {
      if (t >= h) tick += expDecay(t - h, 0.009F) * 0.8F * expDecay(h, 0.25F);
    }
    debris.run(white * tick, 2600.0F, 2.0F);
    b.s[i] = 1.4F * noise + 0.7F * low + 1.5F * debris.bp;
  }
  return finish(kEffectNames[3], b);
}

// A button: a tiny noise tick on a high, very short blip.
engine::AudioClip click() {
  Buffer b(kEffectSeconds[4]);
  Noise n(14);
  Osc a;
  Osc c;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    const float blip = (a.sine(1900.0F) + 0.3F * c.sine(3800.0F)) * expDecay(t, 0.008F);
    const float tick = n.next() * expDecay(t, 0.0015F) * 0.6F;
    b.s[i] = blip + tick;
  }
  return finish(kEffectNames[4], b);
}

// The fall: a whistle gliding down from high to low, with vibrato, fading at the bottom.
engine::AudioClip fall() {
  Buffer b(kEffectSeconds[5]);
  Osc tri;
  Osc sine;
  const float len = b.length();
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    const float hz = glide(t, 1000.0F, 110.0F, 1.1F) * (1.0F + 0.02F * std::sin(kTwoPi * 7.0F * t));
    const float env = attackRelease(t, 0.02F, 0.35F, len);
    b.s[i] = env * (0.6F * tri.triangle(hz) + 0.4F * sine.sine(hz * 2.0F) * 0.3F);
  }
  return finish(kEffectNames[5], b);
}

// Two-operator FM strike: the modulator's depth decays, so the tone goes from clangy to pure.
float bell(Osc& carrier, Osc& modulator, float t, float hz, float ratio, float depth, float tau) {
  const float m = modulator.sine(hz * ratio) * depth * expDecay(t, tau * 0.6F);
  const float p = carrier.advance(hz);
  return std::sin(kTwoPi * p + m) * expDecay(t, tau);
}

// The blue coin: a bright inharmonic bell (C7) with a second, higher strike (G7) right after.
engine::AudioClip blueCoin() {
  Buffer b(kEffectSeconds[6]);
  Osc c1;
  Osc m1;
  Osc c2;
  Osc m2;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    float v = bell(c1, m1, t, midiHz(96), 3.5F, 2.8F, 0.26F);
    if (t >= 0.045F) v += 0.7F * bell(c2, m2, t - 0.045F, midiHz(103), 3.5F, 2.2F, 0.3F);
    b.s[i] = v * smoothstep(t / 0.002F);
  }
  return finish(kEffectNames[6], b);
}

// The yellow coin: the classic ping, a short B5 then a ringing E6 on a soft square wave.
engine::AudioClip yellowCoin() {
  Buffer b(kEffectSeconds[7]);
  Osc sq;
  Svf soften;
  constexpr float kSecond = 0.07F;
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    const bool first = t < kSecond;
    const float hz = first ? midiHz(83) : midiHz(88);
    const float env = first ? 1.0F : expDecay(t - kSecond, 0.12F);
    soften.run(sq.square(hz), 6000.0F, 0.7F);
    b.s[i] = soften.lp * env;
  }
  return finish(kEffectNames[7], b);
}

// The roster turning: a soft rising swish of band-passed noise with a small tick at its start.
engine::AudioClip rosterTurn() {
  Buffer b(kEffectSeconds[8]);
  Noise n(18);
  Svf f;
  Osc tick;
  const float len = b.length();
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    f.run(n.next(), glide(t, 1200.0F, 4500.0F, len), 1.5F);
    const float swish = std::sin(kPi * std::min(t / len, 1.0F));
    b.s[i] = f.bp * swish * swish + 0.3F * tick.sine(900.0F) * expDecay(t, 0.005F);
  }
  return finish(kEffectNames[8], b);
}

// A cube sliding: a rough, band-passed scrape whose pitch sinks a little as it goes.
engine::AudioClip cubeSlide() {
  Buffer b(kEffectSeconds[9]);
  Noise n(19);
  Noise grain(191);
  Svf f;
  OnePole roughness;
  const float len = b.length();
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    f.run(n.next(), glide(t, 900.0F, 550.0F, len), 2.2F);
    const float judder = 0.55F + 0.45F * std::sqrt(std::abs(std::sin(kTwoPi * 37.0F * t)));
    const float grit = 0.7F + 0.6F * roughness.lowpass(grain.next(), 60.0F);
    b.s[i] = f.bp * judder * grit * attackRelease(t, 0.02F, 0.12F, len);
  }
  return finish(kEffectNames[9], b);
}

// Thunder: a sharp double crack, then a deep rumble that rolls a few times as it dies away.
engine::AudioClip thunder() {
  Buffer b(kEffectSeconds[10]);
  Noise n(20);
  Noise slow(201);
  Svf crack;
  OnePole brown;
  Svf rumble;
  Svf rumble2;
  OnePole rollSmooth;
  const float rolls[] = {0.45F, 1.15F, 1.75F};
  const float len = b.length();
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    const float white = n.next();
    crack.run(white, 1500.0F, 0.7F);
    const float cracks = crack.hp * (expDecay(t, 0.03F) + (t >= 0.05F ? 0.7F * expDecay(t - 0.05F, 0.04F) : 0.0F));
    rumble.run(brown.lowpass(white, 400.0F), 180.0F, 0.8F);
    rumble2.run(rumble.lp, 120.0F, 0.9F);
    float roll = 0.6F + 0.8F * rollSmooth.lowpass(std::abs(slow.next()), 4.0F) * 2.0F;
    for (float r : rolls) {
      if (t >= r) roll += 0.9F * (t - r < 0.08F ? smoothstep((t - r) / 0.08F) : expDecay(t - r - 0.08F, 0.35F));
    }
    const float env = smoothstep(t / 0.1F) * expDecay(t, 0.95F) * smoothstep((len - t) / 0.4F);
    b.s[i] = 0.45F * cracks + 7.0F * rumble2.lp * roll * env;
  }
  return finish(kEffectNames[10], b);
}

// The wing: fluttering band-passed air, flapping faster and faster, under a high shimmer of
// rising arpeggio notes with tremolo.
engine::AudioClip wing() {
  Buffer b(kEffectSeconds[11]);
  Noise n(21);
  Svf air;
  Osc flap;
  Osc shimmer[4];
  const float notes[] = {88, 92, 95, 100};  // E6 G#6 B6 E7
  const float len = b.length();
  for (std::size_t i = 0; i < b.size(); ++i) {
    const float t = Buffer::time(i);
    air.run(n.next(), 2000.0F + 800.0F * t, 2.0F);
    const float f = 0.5F + 0.5F * flap.sine(12.0F + 8.0F * t / len);
    const float flutter = air.bp * f * f;
    float sh = 0.0F;
    for (int k = 0; k < 4; ++k) {
      const float start = 0.08F + 0.12F * static_cast<float>(k);
      if (t < start) continue;
      const float trem = 0.6F + 0.4F * std::sin(kTwoPi * 9.0F * (t - start));
      sh += shimmer[k].sine(midiHz(notes[k]) * (1.0F + 0.02F * t)) * smoothstep((t - start) / 0.03F) * trem;
    }
    const float env = attackRelease(t, 0.1F, 0.45F, len);
    b.s[i] = env * (2.2F * flutter + 0.12F * sh);
  }
  return finish(kEffectNames[11], b);
}

// Hands out an effect made in memory, as the stream of the clip that stands for it.
class EffectReader final : public engine::AudioStream {
 public:
  explicit EffectReader(engine::AudioClip clip) : clip_(std::move(clip)) {}
  void read(std::span<std::int16_t> out) override {
    const std::span<const std::int16_t> s = clip_.samples();
    for (std::int16_t& v : out) {
      v = s[at_];
      if (++at_ == s.size()) at_ = 0;
    }
  }

 private:
  engine::AudioClip clip_;
  std::size_t at_ = 0;
};

struct EffectMaker {
  std::mutex mutex;
  std::shared_future<std::vector<engine::AudioClip>> clips;
};
EffectMaker& effectMaker() {
  static EffectMaker maker;
  return maker;
}
std::shared_future<std::vector<engine::AudioClip>> effectsBeingMade() {
  EffectMaker& m = effectMaker();
  const std::lock_guard lock(m.mutex);
  if (!m.clips.valid()) m.clips = std::async(std::launch::async, makeEffectClips).share();
  return m.clips;
}

}  // namespace

std::vector<engine::AudioClip> makeEffectClips() {
  return {cubeRising(), cubeLanding(), powerUp(),    crash(),     click(),   fall(),
          blueCoin(),   yellowCoin(),  rosterTurn(), cubeSlide(), thunder(), wing()};
}

void prepareEffectClips() { static_cast<void>(effectsBeingMade()); }

void waitForEffectClips() {
  std::shared_future<std::vector<engine::AudioClip>> clips;
  {
    EffectMaker& m = effectMaker();
    const std::lock_guard lock(m.mutex);
    clips = m.clips;
  }
  if (clips.valid()) clips.wait();
}

const std::vector<engine::AudioClip>& effectClips() {
  static const std::vector<engine::AudioClip> clips = [] {
    std::vector<engine::AudioClip> out;
    for (std::size_t i = 0; i < static_cast<std::size_t>(kEffectCount); ++i) {
      out.push_back(engine::AudioClip::streamed(kEffectNames[i], 1, framesOf(kEffectSeconds[i]),
                                                [i]() -> std::unique_ptr<engine::AudioStream> {
                                                  return std::make_unique<EffectReader>(effectsBeingMade().get()[i]);
                                                }));
    }
    return out;
  }();
  return clips;
}

}  // namespace game::content
