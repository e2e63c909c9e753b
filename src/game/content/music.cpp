#include "game/content/music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

#include "game/content/synth.h"

namespace game::content {
namespace {

using namespace synth;

constexpr std::size_t kN = static_cast<std::size_t>(kMusicFrames);
constexpr std::size_t k16 = static_cast<std::size_t>(kMusicFramesPerSixteenth);
constexpr std::size_t kBeat = 4 * k16;
constexpr std::size_t kBar = static_cast<std::size_t>(kMusicFramesPerBar);

// ---- building blocks (the loop is ~3.7 million frames: everything here is cheap per frame) ----

// Trapezoidal state-variable low-pass; coefficients are set apart from the per-frame step so a
// moving cutoff costs a tan() every few dozen frames only.
struct LowPass {
  float a1 = 0.0F;
  float a2 = 0.0F;
  float a3 = 0.0F;
  float ic1 = 0.0F;
  float ic2 = 0.0F;
  void set(float hz, float q) {
    const float g = std::tan(kPi * std::clamp(hz, 20.0F, kRate * 0.45F) / kRate);
    a1 = 1.0F / (1.0F + g * (g + 1.0F / q));
    a2 = g * a1;
    a3 = g * a2;
  }
  float run(float x) {
    const float v3 = x - ic2;
    const float v1 = a1 * ic1 + a2 * v3;
    const float v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2.0F * v1 - ic1;
    ic2 = 2.0F * v2 - ic2;
    return v2;
  }
};

struct OnePoleHp {
  float y = 0.0F;
  float x1 = 0.0F;
  float r = 0.0F;
  explicit OnePoleHp(float hz) : r(std::exp(-kTwoPi * hz / kRate)) {}
  float run(float x) {
    y = r * (y + x - x1);
    x1 = x;
    return y;
  }
};

float midiHz(int note) { return 440.0F * std::pow(2.0F, static_cast<float>(note - 69) / 12.0F); }
float seconds(std::size_t i) { return static_cast<float>(i) / kRate; }
std::size_t frames(float s) { return static_cast<std::size_t>(s * kRate); }

// ---- the score: every sound of the loop placed at its frame, in the order it was composed.
// Frames are mixed by adding the placed sounds in that order and then the echo, so a frame
// comes out the same whichever piece it is made in. A sound running past the end of the loop
// wraps to its start, so the loop joins without a seam. ----

enum class Timbre { Lead, Soft, Dark };

struct Placed {
  const float* l = nullptr;  // the sound, or a stereo sound's left side
  const float* r = nullptr;  // a stereo sound's right side; nullptr for a mono sound
  std::size_t at = 0;        // its first frame in the loop
  std::size_t len = 0;
  float gl = 0.0F;  // gains; a stereo sound has one, gl
  float gr = 0.0F;
  float sendLevel = 0.0F;  // the share of the sound (after gl) fed to the echo
  bool send = false;
  bool pumped = false;  // a stereo sound ducked under each beat's kick
  // A lead note, made as it plays (l is then nullptr).
  int leadMidi = 0;
  int leadLen16 = 0;
  Timbre leadTimbre = Timbre::Lead;
};

// The ping-pong echo's delay lines, a dotted eighth long.
constexpr std::size_t kEchoDelay = 3 * k16;
constexpr float kEchoFeedback = 0.38F;
constexpr float kEchoWet = 0.5F;
struct Echo {
  std::array<float, kEchoDelay> dl{};
  std::array<float, kEchoDelay> dr{};
  std::size_t idx = 0;
  void step(float in, float& outL, float& outR) {
    outL = dl[idx];
    outR = dr[idx];
    dl[idx] = in + kEchoFeedback * outR;
    dr[idx] = kEchoFeedback * outL;
    if (++idx == kEchoDelay) idx = 0;
  }
};

// The loudest sample of the loop's mix before scaling, measured over the whole loop: the
// stream scales by it without having made the rest of the loop first. The music's test checks
// that the loudest sample made lands exactly on kMusicPeak, which fails once the score changes
// and this is not measured again.
constexpr float kMixPeak = 0x1.3eb5eap+1F;
constexpr float kPcmGain = kMusicPeak * 32767.0F / kMixPeak;

// The stream makes at most this many frames at a time.
constexpr std::size_t kPiece = 1024;

// ---- instruments: each sound is rendered once and reused wherever it recurs ----

std::vector<float> renderKick() {
  std::vector<float> s(frames(0.36F));
  Osc o;
  Noise n(7);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = seconds(i);
    const float hz = 48.0F + 110.0F * std::exp(-t / 0.035F);
    s[i] = o.sine(hz) * std::exp(-t / 0.13F) + n.next() * std::exp(-t / 0.002F) * 0.3F;
  }
  return s;
}

std::vector<float> renderSnare() {
  std::vector<float> s(frames(0.25F));
  Osc o;
  Noise n(8);
  LowPass lp;
  lp.set(5200.0F, 0.7F);
  OnePoleHp hp(900.0F);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = seconds(i);
    const float body = o.sine(185.0F + 40.0F * std::exp(-t / 0.01F)) * std::exp(-t / 0.045F);
    s[i] = 0.55F * body + 0.8F * hp.run(lp.run(n.next())) * std::exp(-t / 0.07F);
  }
  return s;
}

std::vector<float> renderClap() {
  std::vector<float> s(frames(0.3F));
  Noise n(9);
  LowPass lp;
  lp.set(2600.0F, 1.2F);
  OnePoleHp hp(700.0F);
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = seconds(i);
    float env = std::exp(-std::max(t - 0.022F, 0.0F) / 0.09F) * (t >= 0.022F ? 1.0F : 0.0F);
    for (float b : {0.0F, 0.011F}) {
      if (t >= b) env += std::exp(-(t - b) / 0.006F);
    }
    s[i] = hp.run(lp.run(n.next())) * env;
  }
  return s;
}

std::vector<float> renderHat(float length, float tau, std::uint32_t seed) {
  std::vector<float> s(frames(length));
  Noise n(seed);
  OnePoleHp hp1(6500.0F);
  OnePoleHp hp2(6500.0F);
  for (std::size_t i = 0; i < s.size(); ++i) s[i] = hp2.run(hp1.run(n.next())) * std::exp(-seconds(i) / tau);
  return s;
}

std::vector<float> renderBass(int note, std::size_t len16) {
  const std::size_t len = len16 * k16;
  const std::size_t release = frames(0.012F);
  std::vector<float> s(len + release);
  const float hz = midiHz(note);
  Osc a;
  Osc b;
  LowPass lp;
  const float sweepStep = std::exp(-32.0F / (0.07F * kRate));
  const float bodyStep = std::exp(-1.0F / (0.1F * kRate));
  float sweep = 1.0F;
  float body = 1.0F;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (i % 32 == 0) {
      lp.set(260.0F + 1500.0F * sweep, 1.3F);
      sweep *= sweepStep;
    }
    const float amp = std::min(seconds(i) / 0.003F, 1.0F) * (0.75F + 0.25F * body) *
                      (i < len ? 1.0F : 1.0F - static_cast<float>(i - len) / static_cast<float>(release));
    body *= bodyStep;
    s[i] = lp.run(a.saw(hz) + 0.5F * b.square(hz * 0.5F)) * amp;
  }
  return s;
}

struct StereoSound {
  std::vector<float> l;
  std::vector<float> r;
};

// A bar of a chord: two slightly detuned saws per note and side, under a gentle low-pass.
StereoSound renderPad(std::span<const int> notes) {
  const std::size_t tail = frames(0.6F);
  StereoSound out{std::vector<float>(kBar + tail), std::vector<float>(kBar + tail)};
  const float cents[2][2] = {{-7.0F, 2.0F}, {7.0F, -2.0F}};
  for (int side = 0; side < 2; ++side) {
    std::vector<float>& dst = side == 0 ? out.l : out.r;
    std::vector<Osc> oscs(notes.size() * 2);
    // Start phases differ per side, so the two channels never cancel in mono.
    for (std::size_t k = 0; k < oscs.size(); ++k)
      oscs[k].phase = 0.13F * static_cast<float>(k + 1) + 0.31F * static_cast<float>(side);
    LowPass lp;
    lp.set(1500.0F, 0.8F);
    std::vector<float> hz(oscs.size());
    for (std::size_t n = 0; n < notes.size(); ++n) {
      hz[2 * n] = midiHz(notes[n]) * std::exp2(cents[side][0] / 1200.0F);
      hz[2 * n + 1] = midiHz(notes[n]) * std::exp2(cents[side][1] / 1200.0F);
    }
    for (std::size_t i = 0; i < dst.size(); ++i) {
      float v = 0.0F;
      for (std::size_t k = 0; k < oscs.size(); ++k) v += oscs[k].saw(hz[k]);
      const float t = seconds(i);
      const float attack = std::min(t / 0.2F, 1.0F);
      const float release = i < kBar ? 1.0F : std::exp(-seconds(i - kBar) / 0.18F);
      dst[i] = lp.run(v) * attack * release;
    }
  }
  return out;
}

std::vector<float> renderPluck(int note) {
  std::vector<float> s(frames(0.2F));
  const float hz = midiHz(note);
  Osc o;
  LowPass lp;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const float t = seconds(i);
    if (i % 32 == 0) lp.set(1100.0F + 4200.0F * std::exp(-t / 0.03F), 1.0F);
    s[i] = lp.run(o.square(hz)) * std::min(t / 0.002F, 1.0F) * std::exp(-t / 0.07F);
  }
  return s;
}

// One note of the lead, made a frame at a time. The melody has many long notes (with their
// tails, four fifths of what the instruments would otherwise keep), so they are made as they
// play rather than kept.
class LeadNote {
 public:
  LeadNote() = default;
  LeadNote(int note, std::size_t len16, Timbre timbre)
      : len_(len16 * k16),
        size_(len_ + frames(timbre == Timbre::Soft ? 1.0F : 0.3F)),
        soft_(timbre == Timbre::Soft),
        hz_(midiHz(note)),
        cutoff_(timbre == Timbre::Dark ? 650.0F : 900.0F),
        sweep_(timbre == Timbre::Dark ? 1500.0F : 2600.0F),
        releaseStep_(std::exp(-1.0F / ((soft_ ? 0.3F : 0.06F) * kRate))),
        attackFrames_((soft_ ? 0.04F : 0.008F) * kRate) {
    b_.phase = 0.37F;
  }
  static std::size_t sizeOf(std::size_t len16, Timbre timbre) {
    return len16 * k16 + frames(timbre == Timbre::Soft ? 1.0F : 0.3F);
  }

  std::size_t size() const { return size_; }
  std::size_t made() const { return i_; }  // frames made so far

  float next() {
    const std::size_t i = i_++;
    const auto fi = static_cast<float>(i);
    const float depth = 0.006F * std::clamp((fi - vibratoStart_) / vibratoRamp_, 0.0F, 1.0F);
    const float f = hz_ * (1.0F + depth * lfoS_);
    const float nc = lfoC_ * cw_ - lfoS_ * sw_;
    lfoS_ = lfoS_ * cw_ + lfoC_ * sw_;
    lfoC_ = nc;
    float v = 0.0F;
    if (soft_) {
      v = a_.triangle(f) + 0.3F * b_.sine(2.0F * f);
    } else {
      if (i % 32 == 0) {
        lp_.set(cutoff_ + sweep_ * filterEnv_, 1.4F);
        filterEnv_ *= sweepStep_;
      }
      v = lp_.run(0.5F * a_.saw(f * 1.0029F) + 0.5F * b_.saw(f * 0.9971F) + 0.3F * c_.square(0.5F * f));
    }
    const float attack = std::min(fi / attackFrames_, 1.0F);
    const float level = soft_ ? 1.0F : 0.85F + 0.15F * body_;
    body_ *= bodyStep_;
    if (i >= len_) release_ *= releaseStep_;
    return v * attack * level * release_;
  }

 private:
  std::size_t len_ = 0;
  std::size_t size_ = 0;
  std::size_t i_ = 0;
  bool soft_ = false;
  float hz_ = 0.0F;
  float cutoff_ = 0.0F;
  float sweep_ = 0.0F;
  // Envelopes and the vibrato run as recurrences: no exp() or sin() per frame.
  float bodyStep_ = std::exp(-1.0F / (0.1F * kRate));
  float sweepStep_ = std::exp(-32.0F / (0.2F * kRate));
  float releaseStep_ = 0.0F;
  float cw_ = std::cos(kTwoPi * 5.5F / kRate);
  float sw_ = std::sin(kTwoPi * 5.5F / kRate);
  float attackFrames_ = 0.0F;
  float vibratoStart_ = static_cast<float>(frames(0.15F));
  float vibratoRamp_ = 0.2F * kRate;
  float lfoC_ = 1.0F;
  float lfoS_ = 0.0F;
  float body_ = 1.0F;
  float filterEnv_ = 1.0F;
  float release_ = 1.0F;
  Osc a_;
  Osc b_;
  Osc c_;
  LowPass lp_;
};

// The lead notes sounding in one reader of the score, each made up to where it has been heard.
constexpr std::size_t kNoPlaced = static_cast<std::size_t>(-1);
struct LeadVoices {
  struct Voice {
    std::size_t placed = kNoPlaced;  // which placed note, or none
    LeadNote note;
  };
  std::array<Voice, 48> voices;  // a dozen sound at once at most; the rest is room to spare
  std::array<float, kPiece> made{};
};

// ---- the score ----

struct Chord {
  int bass;
  int pad[3];
};
// Am, F, C, G, Dm, E: voiced close together so the pad moves smoothly.
constexpr Chord kChords[] = {
    {45, {57, 60, 64}}, {41, {53, 57, 60}}, {48, {55, 60, 64}},
    {43, {55, 59, 62}}, {50, {53, 57, 62}}, {40, {52, 56, 59}},
};
enum ChordName { Am, F, C, G, Dm, E };
enum class Section { Intro, Theme, Second, Breakdown, ThemeAgain, SecondAgain };

struct Bar {
  Section section;
  int inSection;  // bar within its section
  int sectionBars;
  ChordName chord;
};

Bar barAt(int bar) {
  static constexpr int kStarts[] = {0, 4, 12, 20, 28, 36, 44};
  static constexpr ChordName kTheme[] = {Am, F, C, G};
  static constexpr ChordName kSecond[] = {Dm, Am, F, E};
  static constexpr ChordName kBreak[] = {F, G, Am, Am, F, G, E, E};
  int s = 0;
  while (bar >= kStarts[s + 1]) ++s;
  const auto section = static_cast<Section>(s);
  const int in = bar - kStarts[s];
  ChordName chord = Am;
  switch (section) {
    case Section::Breakdown:
      chord = kBreak[in];
      break;
    case Section::Second:
    case Section::SecondAgain:
      chord = kSecond[in % 4];
      break;
    default:
      chord = kTheme[in % 4];
      break;
  }
  return {section, in, kStarts[s + 1] - kStarts[s], chord};
}

struct Note {
  int start;  // sixteenth within the bar
  int len;    // sixteenths
  int midi;
};
using Phrase = std::vector<std::vector<Note>>;  // one list of notes per bar

const Phrase& themeMelody() {
  static const Phrase p = {
      {{0, 2, 69}, {2, 2, 72}, {4, 2, 76}, {6, 4, 81}, {10, 2, 79}, {12, 4, 76}},
      {{0, 3, 77}, {3, 1, 76}, {4, 2, 72}, {6, 4, 69}, {10, 2, 72}, {12, 4, 74}},
      {{0, 2, 76}, {2, 2, 79}, {4, 2, 76}, {6, 2, 72}, {8, 4, 76}, {12, 2, 74}, {14, 2, 72}},
      {{0, 6, 74}, {6, 2, 71}, {8, 2, 74}, {10, 6, 79}},                           // first ending
      {{0, 2, 74}, {2, 2, 71}, {4, 4, 67}, {8, 2, 71}, {10, 2, 74}, {12, 4, 71}},  // second ending
  };
  return p;
}

const Phrase& secondMelody() {
  static const Phrase p = {
      {{0, 4, 74}, {4, 2, 77}, {6, 6, 81}, {12, 2, 79}, {14, 2, 77}},
      {{0, 4, 76}, {4, 4, 72}, {8, 2, 76}, {10, 6, 81}},
      {{0, 2, 81}, {2, 2, 79}, {4, 4, 77}, {8, 4, 72}, {12, 4, 77}},
      {{0, 6, 76}, {6, 2, 80}, {8, 4, 83}, {12, 4, 80}},
      {{0, 4, 76}, {4, 2, 74}, {6, 2, 71}, {8, 8, 68}},
  };
  return p;
}

const Phrase& breakdownMelody() {
  static const Phrase p = {
      {{0, 16, 72}},
      {{0, 8, 71}, {8, 8, 74}},
      {{0, 16, 76}},
      {{0, 12, 72}, {12, 4, 71}},
      {{0, 8, 69}, {8, 8, 72}},
      {{0, 8, 74}, {8, 8, 71}},
      {{0, 16, 68}},
      {{0, 8, 71}, {8, 8, 76}},
  };
  return p;
}

// The note `steps` scale steps (A natural minor) above or below `midi`, for ornaments and the
// second voice. G sharp, the raised seventh, counts as G.
int scaleStep(int midi, int steps) {
  static const std::vector<int> kNotes = [] {
    std::vector<int> notes;
    static constexpr bool kInScale[12] = {true, false, true, false, true, true, false, true, false, true, false, true};
    for (int m = 21; m <= 108; ++m) {
      if (kInScale[m % 12]) notes.push_back(m);
    }
    return notes;
  }();
  const int natural = midi % 12 == 8 ? midi - 1 : midi;
  const auto it = std::lower_bound(kNotes.begin(), kNotes.end(), natural);
  const auto index =
      std::clamp<std::ptrdiff_t>((it - kNotes.begin()) + steps, 0, static_cast<std::ptrdiff_t>(kNotes.size()) - 1);
  return kNotes[static_cast<std::size_t>(index)];
}

// ---- the grooves of the theme sections, one per half section ----

struct BassStep {
  int start;  // sixteenth
  int len;    // sixteenths; 0 ends the line
  int interval;
};
constexpr BassStep kBassLines[][12] = {
    // 0: root on the downbeat, then driving off-beat eighths
    {{0, 2, 0}, {2, 2, 0}, {6, 2, 0}, {10, 2, 0}, {14, 2, 0}, {0, 0, 0}},
    // 1: straight eighths jumping an octave on the off-beats
    {{0, 2, 0}, {2, 2, 12}, {4, 2, 0}, {6, 2, 12}, {8, 2, 0}, {10, 2, 12}, {12, 2, 0}, {14, 2, 12}, {0, 0, 0}},
    // 2: a gallop, one-and-a, with the fifth and octave
    {{0, 1, 0},
     {2, 1, 0},
     {3, 1, 7},
     {4, 1, 0},
     {6, 1, 0},
     {7, 1, 12},
     {8, 1, 0},
     {10, 1, 0},
     {11, 1, 7},
     {12, 1, 0},
     {14, 2, 12},
     {0, 0, 0}},
    // 3: syncopated dotted eighths, three and three and two
    {{0, 3, 0}, {3, 3, 7}, {6, 2, 12}, {8, 3, 0}, {11, 3, 7}, {14, 2, 12}, {0, 0, 0}},
};

enum class Arp { None, Up, UpDown, Down, Random, Eighths };

struct Groove {
  int kicks[6];  // sixteenths, -1 ends the list
  int hatEvery;  // 1: sixteenths, 2: eighths
  int openHats;  // 0: none, 1: on the last beat, 2: every beat
  bool clap;
  int bassLine;
  Arp arp;
};

const Groove& grooveOf(const Bar& b) {
  static constexpr Groove kGrooves[] = {
      {{0, 4, 8, 12, -1}, 1, 0, false, 0, Arp::None},         // theme, first half
      {{0, 4, 8, 12, 14, -1}, 1, 1, false, 2, Arp::Eighths},  // theme, second half
      {{0, 3, 8, 10, 14, -1}, 2, 0, false, 1, Arp::UpDown},   // second theme, first half: broken
      {{0, 4, 8, 12, -1}, 1, 0, true, 3, Arp::UpDown},        // second theme, second half
      {{0, 4, 8, 12, -1}, 1, 1, true, 3, Arp::Up},            // theme again
      {{0, 4, 8, 12, 14, -1}, 1, 2, false, 1, Arp::Down},
      {{0, 3, 8, 10, 14, -1}, 1, 2, false, 2, Arp::Down},  // second theme again
      {{0, 4, 8, 12, -1}, 1, 1, true, 0, Arp::Random},
  };
  int section = 0;
  switch (b.section) {
    case Section::Second:
      section = 1;
      break;
    case Section::ThemeAgain:
      section = 2;
      break;
    case Section::SecondAgain:
      section = 3;
      break;
    default:
      break;
  }
  return kGrooves[2 * section + (b.inSection >= 4 ? 1 : 0)];
}

class Score {
 public:
  Score() {
    compose();
    primeEcho();
  }
  Score(const Score&) = delete;
  Score& operator=(const Score&) = delete;

  // Adds frames [from, from + n) of the loop (n <= kPiece, from + n <= kN) into l and r, and
  // what the echo hears into send, all three zeroed by the caller; l and r may be nullptr.
  // `leads` are the reader's sounding lead notes, carried from its previous piece.
  void mixPiece(std::size_t from, std::size_t n, float* l, float* r, float* send, LeadVoices& leads) const {
    const std::size_t to = from + n;
    // Sounds composed in a bar start in that bar, so only the bars that can reach the piece
    // are looked at, in their composed order; sounds wrapping past the end come from the last.
    const auto firstOfBarAt = [&](std::size_t frame) {
      const std::size_t bar = frame / kBar;
      return bar >= barFirst_.size() ? placed_.size() : barFirst_[bar];
    };
    const std::size_t lo = firstOfBarAt(from > longest_ ? from - longest_ : 0);
    const std::size_t hi = firstOfBarAt((to - 1) / kBar * kBar + kBar);
    const bool wraps = from < longest_;
    const std::size_t wrapLo = wraps ? firstOfBarAt(from + kN - longest_) : placed_.size();
    const auto each = [&](std::size_t first, std::size_t last) {
      for (std::size_t k = first; k < last; ++k) {
        const Placed& p = placed_[k];
        const std::size_t end = p.at + p.len;
        if (p.at < to && end > from) {
          const std::size_t a = std::max(from, p.at);
          add(k, a - p.at, a - from, std::min(to, end) - a, l, r, send, leads);
        }
        if (end > kN && end - kN > from) {
          // The wrapped part starts at frame 0, at or before `from`.
          add(k, from + kN - p.at, 0, std::min(to, end - kN) - from, l, r, send, leads);
        }
      }
    };
    if (wrapLo < hi) {
      each(lo, placed_.size());
    } else {
      each(lo, hi);
      each(wrapLo, placed_.size());
    }
  }

  // The echo's state at the loop's first frame: it has heard the end of the loop.
  const Echo& startEcho() const { return startEcho_; }

  // Readies a reader starting at the loop's first frame: the notes that ring on past the
  // loop's end into its start are made up to there (on the opening thread, not the audio one).
  void startLeads(LeadVoices& leads) const {
    for (std::size_t k = 0; k < placed_.size(); ++k) {
      const Placed& p = placed_[k];
      if (!p.l && p.at + p.len > kN) static_cast<void>(leadVoice(k, kN - p.at, leads));
    }
  }

 private:
  // The voice making placed note k, made up to frame i0 of the note. One that stopped
  // elsewhere, or a new one, starts the note again and runs it up to there.
  LeadNote& leadVoice(std::size_t k, std::size_t i0, LeadVoices& leads) const {
    LeadVoices::Voice* voice = nullptr;
    for (LeadVoices::Voice& v : leads.voices) {
      if (v.placed == k) voice = &v;
    }
    for (std::size_t i = 0; !voice && i < leads.voices.size(); ++i) {
      if (leads.voices[i].placed == kNoPlaced) voice = &leads.voices[i];
    }
    if (!voice) voice = &leads.voices[0];  // never with the score's dozen at once
    if (voice->placed != k || voice->note.made() != i0) {
      const Placed& p = placed_[k];
      voice->placed = k;
      voice->note = LeadNote(p.leadMidi, static_cast<std::size_t>(p.leadLen16), p.leadTimbre);
      while (voice->note.made() < i0) static_cast<void>(voice->note.next());
    }
    return voice->note;
  }

  void add(std::size_t placedIndex, std::size_t i0, std::size_t j0, std::size_t n, float* l, float* r, float* send,
           LeadVoices& leads) const {
    const Placed& p = placed_[placedIndex];
    // The sound's frames i0 onwards: kept ones from the instruments, a lead note as it is made.
    const float* s = p.l ? p.l + i0 : leads.made.data();
    if (!p.l) {
      LeadNote& note = leadVoice(placedIndex, i0, leads);
      for (std::size_t k = 0; k < n; ++k) leads.made[k] = note.next();
      if (note.made() == note.size()) {
        for (LeadVoices::Voice& v : leads.voices) {
          if (v.placed == placedIndex) v.placed = kNoPlaced;
        }
      }
    }
    if (l) {
      if (p.r) {
        // i0 counts from the sound's start, which falls on a beat.
        for (std::size_t k = 0; k < n; ++k) {
          const std::size_t i = i0 + k;
          const float g = p.pumped ? p.gl * pump_[i % kBeat] : p.gl;
          l[j0 + k] += s[k] * g;
          r[j0 + k] += p.r[i] * g;
        }
      } else {
        for (std::size_t k = 0; k < n; ++k) {
          l[j0 + k] += s[k] * p.gl;
          r[j0 + k] += s[k] * p.gr;
        }
      }
    }
    if (p.send && send) {
      for (std::size_t k = 0; k < n; ++k) send[j0 + k] += s[k] * p.gl * p.sendLevel;
    }
  }

  void place(const std::vector<float>& s, std::size_t at, float gl, float gr) {
    placed_.push_back({s.data(), nullptr, at % kN, s.size(), gl, gr});
  }

  // The echo of the loop's end sounds at its start, so its delay lines are first run over the
  // last seconds of the loop.
  void primeEcho() {
    const std::size_t prime = frames(3.0F);
    std::array<float, kPiece> send{};
    auto leads = std::make_unique<LeadVoices>();
    float ol = 0.0F;
    float orr = 0.0F;
    for (std::size_t at = kN - prime; at < kN; at += kPiece) {
      const std::size_t n = std::min(kPiece, kN - at);
      std::fill_n(send.begin(), n, 0.0F);
      mixPiece(at, n, nullptr, nullptr, send.data(), *leads);
      for (std::size_t k = 0; k < n; ++k) startEcho_.step(send[k], ol, orr);
    }
  }

  void compose() {
    kick_ = renderKick();
    snare_ = renderSnare();
    clap_ = renderClap();
    hat_ = renderHat(0.05F, 0.014F, 21);
    openHat_ = renderHat(0.32F, 0.09F, 22);
    for (std::size_t i = 0; i < kBeat; ++i) pump_[i] = 1.0F - 0.45F * std::exp(-seconds(i) / 0.09F);
    for (int bar = 0; bar < kMusicBars; ++bar) {
      barFirst_.push_back(placed_.size());
      const Bar b = barAt(bar);
      const std::size_t at = static_cast<std::size_t>(bar) * kBar;
      drums(b, at);
      bass(b, at);
      pad(b, at);
      arpeggio(b, at, bar);
      melody(b, at);
    }
    for (const Placed& p : placed_) longest_ = std::max(longest_, p.len);
  }

 private:
  static std::size_t pos(std::size_t barStart, int sixteenth) {
    return barStart + static_cast<std::size_t>(sixteenth) * k16;
  }

  void drums(const Bar& b, std::size_t at) {
    const bool fill = b.inSection == b.sectionBars - 1 && b.section != Section::Breakdown;
    switch (b.section) {
      case Section::Intro:
        for (int s = 2; s < 16; s += 4) place(hat_, pos(at, s), 0.25F, 0.35F);
        if (b.inSection >= 2) {
          place(kick_, pos(at, 0), 0.8F, 0.8F);
          place(kick_, pos(at, 8), 0.8F, 0.8F);
        }
        if (fill) snareFill(at, 12);
        return;
      case Section::Breakdown: {
        for (int s = 2; s < 16; s += 4) place(hat_, pos(at, s), 0.18F, 0.26F);
        if (b.inSection < 4) {
          place(clap_, pos(at, 12), 0.25F, 0.15F);
        } else if (b.inSection < 6) {
          place(kick_, pos(at, 0), 0.8F, 0.8F);
          place(clap_, pos(at, 12), 0.3F, 0.2F);
        } else {
          // The build back up: snares on every eighth, then every sixteenth, growing louder.
          const int every = b.inSection == 6 ? 2 : 1;
          for (int s = 0; s < 16; s += every) {
            const float v = 0.15F + 0.5F * (static_cast<float>(s) / 16.0F + (b.inSection == 7 ? 1.0F : 0.0F)) / 2.0F;
            place(snare_, pos(at, s), v, v);
          }
          for (int s = 0; s < 16; s += 4) place(kick_, pos(at, s), 0.8F, 0.8F);
        }
        return;
      }
      default:
        break;
    }
    // The grooves: each half of each theme section has its own kick, hat and clap pattern.
    const Groove& g = grooveOf(b);
    static constexpr float kHatAccent[4] = {0.45F, 0.2F, 0.7F, 0.22F};
    for (int k : g.kicks) {
      if (k < 0) break;
      if (!(fill && k >= 12)) place(kick_, pos(at, k), 0.9F, 0.9F);
    }
    for (int beat = 0; beat < 4; ++beat) {
      if (fill && beat == 3) break;
      if (beat % 2 == 1) {
        place(snare_, pos(at, 4 * beat), 0.55F, 0.5F);
        if (g.clap) place(clap_, pos(at, 4 * beat), 0.25F, 0.3F);
      }
      for (int s = 0; s < 4; s += g.hatEvery) {
        const float v = kHatAccent[s] * (0.85F + 0.3F * humanize_.unit());
        place(hat_, pos(at, 4 * beat + s), 0.25F * v, 0.4F * v);
      }
      if (g.openHats == 2 || (g.openHats == 1 && beat == 3)) place(openHat_, pos(at, 4 * beat + 2), 0.18F, 0.24F);
    }
    if (fill) snareFill(at, 12);
  }

  void snareFill(std::size_t at, int from) {
    for (int s = from; s < 16; ++s) {
      const float v = 0.25F + 0.35F * static_cast<float>(s - from) / static_cast<float>(16 - from);
      place(snare_, pos(at, s), v * 0.9F, v);
    }
  }

  const std::vector<float>& bassNote(int midi, int len16) {
    auto key = std::make_pair(midi, len16);
    auto it = bass_.find(key);
    if (it == bass_.end()) it = bass_.emplace(key, renderBass(midi, static_cast<std::size_t>(len16))).first;
    return it->second;
  }

  void bass(const Bar& b, std::size_t at) {
    const int root = kChords[b.chord].bass;
    constexpr float kG = 0.42F;
    switch (b.section) {
      case Section::Intro:
        if (b.inSection >= 2) place(bassNote(root, 16), at, kG, kG);
        return;
      case Section::Breakdown:
        if (b.inSection < 6) {
          place(bassNote(root, 16), at, kG, kG);
        } else {
          for (int s = 0; s < 16; s += 2) place(bassNote(root, 2), pos(at, s), kG, kG);
        }
        return;
      default:
        break;
    }
    for (const BassStep& n : kBassLines[grooveOf(b).bassLine]) {
      if (n.len == 0) break;
      place(bassNote(root + n.interval, n.len), pos(at, n.start), kG, kG);
    }
    // Every other bar of the later sections climbs into the next one.
    if ((b.section == Section::ThemeAgain || b.section == Section::SecondAgain) && b.inSection % 2 == 1) {
      place(bassNote(root + 7, 1), pos(at, 13), kG, kG);
      place(bassNote(root + 12, 1), pos(at, 15), kG, kG);
    }
  }

  void pad(const Bar& b, std::size_t at) {
    auto it = pads_.find(b.chord);
    if (it == pads_.end()) it = pads_.emplace(b.chord, renderPad(kChords[b.chord].pad)).first;
    const StereoSound& p = it->second;
    float gain = 0.16F;
    if (b.section == Section::Intro) gain = 0.08F + 0.03F * static_cast<float>(b.inSection);
    if (b.section == Section::Breakdown) gain = 0.2F;
    // The pad ducks under each kick in the grooves, which gives the beat its pulse.
    const bool pump = b.section != Section::Intro && b.section != Section::Breakdown;
    Placed placed{p.l.data(), p.r.data(), at % kN, p.l.size(), gain, gain};
    placed.pumped = pump;
    placed_.push_back(placed);
  }

  const std::vector<float>& pluck(int midi) {
    auto it = plucks_.find(midi);
    if (it == plucks_.end()) it = plucks_.emplace(midi, renderPluck(midi)).first;
    return it->second;
  }

  void arpeggio(const Bar& b, std::size_t at, int bar) {
    const int* tones = kChords[b.chord].pad;
    // Chord tones over two octaves, from the pad's voicing up.
    const int ladder[6] = {tones[0] + 12, tones[1] + 12, tones[2] + 12, tones[0] + 24, tones[1] + 24, tones[2] + 24};
    static constexpr int kUp[16] = {0, 1, 2, 3, 1, 2, 3, 4, 2, 3, 4, 5, 3, 4, 5, 4};
    static constexpr int kUpDown[16] = {0, 1, 2, 3, 4, 3, 2, 1, 0, 2, 4, 5, 4, 2, 1, 2};
    static constexpr int kDown[16] = {5, 4, 3, 2, 4, 3, 2, 1, 3, 2, 1, 0, 2, 1, 0, 1};
    const int* pattern = kUp;
    int step = 1;
    float gain = 0.12F;
    if (b.section == Section::Intro) {
      gain = 0.07F + 0.02F * static_cast<float>(b.inSection);
    } else if (b.section == Section::Breakdown) {
      pattern = nullptr;
      gain = 0.13F;
    } else {
      const Groove& g = grooveOf(b);
      if (g.arp == Arp::None) return;  // the melody has the space alone
      static constexpr const int* kPatterns[] = {nullptr, kUp, kUpDown, kDown, nullptr, kUp};
      pattern = kPatterns[static_cast<int>(g.arp)];
      step = g.arp == Arp::Eighths ? 2 : 1;
      gain = g.arp == Arp::Eighths ? 0.1F : 0.09F;
    }
    Noise pick(static_cast<std::uint32_t>(1000 + bar));
    for (int s = 0; s < 16; s += step) {
      const int idx = pattern ? pattern[s] : static_cast<int>(pick.bits() % 6U);
      const float pan = (s / step) % 2 == 0 ? 0.7F : 1.3F;  // left and right in turn
      place(pluck(ladder[idx]), pos(at, s), gain * (2.0F - pan), gain * pan);
    }
  }

  void playNote(std::size_t at, const Note& n, int transpose, Timbre timbre, float gain, float sendLevel) {
    const std::size_t start = pos(at, n.start);
    Placed placed{nullptr, nullptr, start % kN, LeadNote::sizeOf(static_cast<std::size_t>(n.len), timbre), gain, gain};
    placed.leadMidi = n.midi + transpose;
    placed.leadLen16 = n.len;
    placed.leadTimbre = timbre;
    placed.send = true;
    placed.sendLevel = sendLevel;
    placed_.push_back(placed);
  }

  void melody(const Bar& b, std::size_t at) {
    auto phraseBar = [&](const Phrase& p) -> const std::vector<Note>& {
      const int inPhrase = b.inSection % 4;
      if (inPhrase < 3) return p[static_cast<std::size_t>(inPhrase)];
      return p[b.inSection < 4 ? 3 : 4];  // first ending, then second
    };
    switch (b.section) {
      case Section::Intro:
        return;
      case Section::Theme:
        for (const Note& n : phraseBar(themeMelody())) playNote(at, n, 0, Timbre::Lead, 0.2F, 0.35F);
        return;
      case Section::Second:
        for (const Note& n : phraseBar(secondMelody())) playNote(at, n, 0, Timbre::Lead, 0.2F, 0.35F);
        return;
      case Section::Breakdown:
        for (const Note& n : breakdownMelody()[static_cast<std::size_t>(b.inSection)])
          playNote(at, n, 0, Timbre::Soft, 0.3F, 0.6F);
        return;
      case Section::ThemeAgain:
        // Ornamented: long notes open with the scale step above; a second voice a third below.
        for (const Note& n : phraseBar(themeMelody())) {
          if (n.len >= 4) {
            playNote(at, {n.start, 1, scaleStep(n.midi, 1)}, 0, Timbre::Lead, 0.18F, 0.35F);
            playNote(at, {n.start + 1, n.len - 1, n.midi}, 0, Timbre::Lead, 0.2F, 0.35F);
          } else {
            playNote(at, n, 0, Timbre::Lead, 0.2F, 0.35F);
          }
          playNote(at, {n.start, n.len, scaleStep(n.midi, -2)}, 0, Timbre::Lead, 0.11F, 0.2F);
        }
        return;
      case Section::SecondAgain:
        for (const Note& n : phraseBar(secondMelody())) playNote(at, n, 12, Timbre::Dark, 0.2F, 0.45F);
        return;
    }
  }

  std::vector<float> kick_;
  std::vector<float> snare_;
  std::vector<float> clap_;
  std::vector<float> hat_;
  std::vector<float> openHat_;
  std::array<float, kBeat> pump_{};
  std::map<std::pair<int, int>, std::vector<float>> bass_;
  std::map<int, StereoSound> pads_;
  std::map<int, std::vector<float>> plucks_;
  Noise humanize_{77};
  std::vector<Placed> placed_;
  std::vector<std::size_t> barFirst_;  // the first placed sound of each bar
  std::size_t longest_ = 0;            // frames of the longest placed sound
  Echo startEcho_;
};

// Makes the loop piece by piece from its first frame, going on from the start again after the
// last: what the mixer reads on the audio thread. Allocates nothing once made.
class MusicStream final : public engine::AudioStream {
 public:
  explicit MusicStream(std::shared_ptr<const Score> score) : score_(std::move(score)), echo_(score_->startEcho()) {
    score_->startLeads(leads_);
  }

  void read(std::span<std::int16_t> out) override {
    const std::size_t total = out.size() / 2;
    for (std::size_t done = 0; done < total;) {
      if (at_ == kN) {
        at_ = 0;
        echo_ = score_->startEcho();
      }
      const std::size_t n = std::min({kPiece, total - done, kN - at_});
      std::fill_n(l_.begin(), n, 0.0F);
      std::fill_n(r_.begin(), n, 0.0F);
      std::fill_n(send_.begin(), n, 0.0F);
      score_->mixPiece(at_, n, l_.data(), r_.data(), send_.data(), leads_);
      float ol = 0.0F;
      float orr = 0.0F;
      for (std::size_t k = 0; k < n; ++k) {
        echo_.step(send_[k], ol, orr);
        l_[k] += kEchoWet * ol;
        r_[k] += kEchoWet * orr;
        out[2 * (done + k)] = toPcm(l_[k]);
        out[2 * (done + k) + 1] = toPcm(r_[k]);
      }
      at_ += n;
      done += n;
    }
  }

 private:
  static std::int16_t toPcm(float v) {
    return static_cast<std::int16_t>(std::clamp(std::lrint(v * kPcmGain), -32768L, 32767L));
  }

  std::shared_ptr<const Score> score_;
  Echo echo_;
  std::size_t at_ = 0;
  std::array<float, kPiece> l_{};
  std::array<float, kPiece> r_{};
  std::array<float, kPiece> send_{};
  LeadVoices leads_;
};

// The one score of the process, composed once on another thread.
struct ScoreMaker {
  std::mutex mutex;
  std::shared_future<std::shared_ptr<const Score>> score;
};
ScoreMaker& scoreMaker() {
  static ScoreMaker maker;
  return maker;
}
std::shared_future<std::shared_ptr<const Score>> scoreBeingMade() {
  ScoreMaker& m = scoreMaker();
  const std::lock_guard lock(m.mutex);
  if (!m.score.valid()) {
    m.score = std::async(std::launch::async, []() -> std::shared_ptr<const Score> {
                return std::make_shared<Score>();
              }).share();
  }
  return m.score;
}

}  // namespace

engine::AudioClip makeIngameMusic() {
  MusicStream stream(std::make_shared<Score>());
  std::vector<std::int16_t> pcm(2 * kN);
  stream.read(pcm);
  return engine::AudioClip("IngameMusic", 2, std::move(pcm));
}

void prepareIngameMusic() { static_cast<void>(scoreBeingMade()); }

void waitForIngameMusic() {
  std::shared_future<std::shared_ptr<const Score>> score;
  {
    ScoreMaker& m = scoreMaker();
    const std::lock_guard lock(m.mutex);
    score = m.score;
  }
  if (score.valid()) score.wait();
}

const engine::AudioClip& ingameMusic() {
  static const engine::AudioClip music = engine::AudioClip::streamed(
      "IngameMusic", 2, kN,
      []() -> std::unique_ptr<engine::AudioStream> { return std::make_unique<MusicStream>(scoreBeingMade().get()); });
  return music;
}

}  // namespace game::content
