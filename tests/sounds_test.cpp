/*
 * Checks generated game audio by measuring it: samples are averaged to one channel, turned into a
 * power spectrum or a loudness curve, and reduced to a few numbers that are held against limits.
 * The effect tests share one set of clips made before the first of them runs, and read their
 * expectations from a table of names, lengths and audible traits. The music tests look at level,
 * gaps, the loop's seam and repeated phrases. For effects and music alike, the streamed clips must
 * match the generated ones sample for sample.
 */
#include "game/content/sounds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "game/content/music.h"

namespace {

using engine::AudioClip;
namespace content = game::content;

// Held as a double so that products and quotients of seconds, frames and bins stay in floating
// point until they are deliberately truncated.
constexpr double kRate = AudioClip::kSampleRate;

// ---- measuring a clip -----------------------------------------------------------------------

std::vector<double> mono(const AudioClip& c, double from = 0.0, double to = 1e9) {
  // Samples are interleaved, so frame i of a stereo clip sits at 2i and 2i + 1. Both ends of the
  // window are cut to the clip's length: the default end of 1e9 seconds simply means the last
  // frame, and a window past the end yields an empty vector. Times must not be negative, since
  // they are converted to an unsigned index.
  const std::span<const std::int16_t> s = c.samples();
  const auto ch = static_cast<std::size_t>(c.channels());
  const std::size_t a = std::min(c.frames(), static_cast<std::size_t>(from * kRate));
  const std::size_t b = std::min(c.frames(), static_cast<std::size_t>(to * kRate));
  std::vector<double> out;
  for (std::size_t i = a; i < b; ++i) {
    double v = 0.0;
    for (std::size_t k = 0; k < ch; ++k) v += s[i * ch + k];
    // Dividing by 32768 per channel brings the average into -1 to 1, so levels compare directly
    // between mono and stereo clips.
    out.push_back(v / (32768.0 * static_cast<double>(ch)));
  }
  return out;
}

double rms(const std::vector<double>& x) {
  double e = 0.0;
  for (double v : x) e += v * v;
  // An empty stretch counts as silence, which matters to the tests that look at windows a short
  // clip may not reach.
  return x.empty() ? 0.0 : std::sqrt(e / static_cast<double>(x.size()));
}

// Power spectrum of a Hann-windowed stretch, zero-padded to a power of two.
std::vector<double> spectrum(const std::vector<double>& x) {
  std::size_t n = 1;
  while (n < x.size()) n <<= 1U;
  std::vector<std::complex<double>> a(n);
  for (std::size_t i = 0; i < x.size(); ++i) {
    // The window spans the real samples, not the padding. It fades the cut edges towards zero,
    // which keeps an abrupt start or end from smearing energy over the whole spectrum.
    const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(x.size()));
    a[i] = x[i] * w;
  }
  // Puts the input in bit-reversed order, as the in-place transform below needs. j counts upwards
  // with its bits mirrored: for n = 8 it runs 4, 2, 6, 1, 5, 3, 7 while i runs 1 to 7. Swapping
  // only when i < j exchanges each pair once; without that test the second visit would undo the
  // first.
  for (std::size_t i = 1, j = 0; i < n; ++i) {
    std::size_t bit = n >> 1U;
    for (; j & bit; bit >>= 1U) j ^= bit;
    j ^= bit;
    if (i < j) std::swap(a[i], a[j]);
  }
  // Each pass joins neighbouring transforms of len / 2 points into one of len points, so the
  // passes must run from short to long. wk steps around the unit circle by w, and u and v are
  // copied first because both results overwrite their inputs.
  for (std::size_t len = 2; len <= n; len <<= 1U) {
    const std::complex<double> w = std::polar(1.0, -2.0 * M_PI / static_cast<double>(len));
    for (std::size_t i = 0; i < n; i += len) {
      std::complex<double> wk = 1.0;
      for (std::size_t k = 0; k < len / 2; ++k) {
        const std::complex<double> u = a[i + k];
        const std::complex<double> v = a[i + k + len / 2] * wk;
        a[i + k] = u + v;
        a[i + k + len / 2] = u - v;
        wk *= w;
      }
    }
  }
  // For real input the upper half mirrors the lower, so only n / 2 bins are kept. Input of fewer
  // than two samples gives an empty result.
  std::vector<double> p(n / 2);
  for (std::size_t i = 0; i < n / 2; ++i) p[i] = std::norm(a[i]);
  return p;
}

double binHz(const std::vector<double>& p, std::size_t bin) {
  // The spectrum holds half the transform's bins, hence the factor of 2. At 44100 Hz, a stretch of
  // 2646 samples is padded to 4096 and gives 2048 bins about 10.8 Hz apart.
  return static_cast<double>(bin) * kRate / (2.0 * static_cast<double>(p.size()));
}

double centroidHz(const std::vector<double>& x) {
  const std::vector<double> p = spectrum(x);
  double num = 0.0;
  double den = 0.0;
  // Bin 0 is left out: it holds the constant offset, which is no audible pitch but would pull the
  // average down. Silence returns 0.
  for (std::size_t i = 1; i < p.size(); ++i) {
    num += binHz(p, i) * p[i];
    den += p[i];
  }
  return den > 0.0 ? num / den : 0.0;
}

double dominantHz(const std::vector<double>& x) {
  const std::vector<double> p = spectrum(x);
  std::size_t best = 1;
  for (std::size_t i = 1; i < p.size(); ++i) {
    // The strict comparison keeps the lower frequency on a tie.
    if (p[i] > p[best]) best = i;
  }
  return binHz(p, best);
}

// The strongest rate, in Hz, at which the loudness of a stretch swells and fades: a flutter's
// flaps, a scrape's judder.
double modulationHz(const std::vector<double>& x) {
  constexpr std::size_t kBlock = 44;  // about 1 ms
  std::vector<double> env;
  // Loudness is taken block by block, and an incomplete last block is dropped. The stretch must
  // hold at least one whole block, or the mean below divides by zero.
  for (std::size_t i = 0; i + kBlock <= x.size(); i += kBlock) {
    env.push_back(rms(std::vector<double>(x.begin() + static_cast<std::ptrdiff_t>(i),
                                          x.begin() + static_cast<std::ptrdiff_t>(i + kBlock))));
  }
  double mean = 0.0;
  for (double v : env) mean += v;
  mean /= static_cast<double>(env.size());
  // Without removing the mean, the steady level would leak into the lowest bins through the window
  // and could hide the real modulation.
  for (double& v : env) v -= mean;
  const std::vector<double> p = spectrum(env);
  std::size_t best = 1;
  for (std::size_t i = 2; i < p.size(); ++i) {
    if (p[i] > p[best]) best = i;
  }
  // The envelope has kRate / kBlock values a second, about 1000, and that takes the place of the
  // sample rate here. At 44100 Hz, half a second gives 501 blocks, padded to 512, so a peak in bin
  // 8 means about 15.7 Hz.
  return static_cast<double>(best) * (kRate / kBlock) / (2.0 * static_cast<double>(p.size()));
}

// Noise rather than a tone: no single frequency holds more than a small share of the energy.
double strongestShare(const std::vector<double>& x) {
  const std::vector<double> p = spectrum(x);
  double total = 0.0;
  double top = 0.0;
  for (double v : p) {
    total += v;
    top = std::max(top, v);
  }
  // Silence would give 0 / 0, and a comparison with that result fails, so a silent clip cannot
  // pass as noise.
  return top / total;
}

// Share of the energy in each of ten octave bands from 20 Hz up: a coarse fingerprint.
std::vector<double> bandProfile(const std::vector<double>& x) {
  const std::vector<double> p = spectrum(x);
  std::vector<double> bands(10, 0.0);
  double total = 0.0;
  for (std::size_t i = 1; i < p.size(); ++i) {
    const double hz = binHz(p, i);
    // Truncating the logarithm picks the octave: 1000 Hz gives log2(50) = 5.64, so band 5, which
    // covers 640 to 1280 Hz. The clamp puts everything below 20 Hz into band 0 and everything from
    // 10240 Hz up into band 9.
    const auto band = static_cast<std::size_t>(std::clamp(std::log2(hz / 20.0), 0.0, 9.0));
    bands[band] += p[i];
    total += p[i];
  }
  // The shares add up to 1, so overall loudness drops out and the summed difference of two
  // profiles lies between 0 and 2.
  for (double& b : bands) b /= total;
  return bands;
}

// ---- the effects ----------------------------------------------------------------------------

// What makes each effect recognisable, measured. Times are seconds into the clip.
enum class Trait { Rises, Falls, Low, TwoNotes, Bell, Short, Swish, Scrape, Flutter };
// One row of expectations: index is the clip's position on the board, and both length limits are
// inclusive.
struct EffectCase {
  int index;
  const char* name;
  double minSeconds;
  double maxSeconds;
  Trait trait;
};
// Names are compared exactly, including their uneven capitals, with both the clip and
// content::kEffectNames. A new effect needs a row here as well as a new count in the size check,
// or its sound goes unmeasured.
const EffectCase kEffects[] = {
    {0, "alien_from_down", 0.4, 1.2, Trait::Rises},
    {1, "alien_from_Up", 0.2, 0.8, Trait::Low},
    {2, "PowerUp", 0.5, 1.5, Trait::Rises},
    {3, "OncollisionGameOver", 0.6, 2.0, Trait::Low},
    {4, "OnbuttonClick", 0.02, 0.1, Trait::Short},
    {5, "OnFallinGameOver", 0.6, 2.0, Trait::Falls},
    {6, "OnBluecoincollision", 0.3, 1.2, Trait::Bell},
    {7, "OnYellowcoincollision", 0.2, 0.8, Trait::TwoNotes},
    {8, "PlayerSelection", 0.1, 0.5, Trait::Swish},
    {9, "CubeSlide", 0.2, 0.8, Trait::Scrape},
    {10, "ThunderSounds", 1.5, 4.0, Trait::Low},
    {11, "WingPowerUp", 0.5, 1.5, Trait::Flutter},
};

// Makes the clips once for the whole suite instead of once per test. The tests share them, so none
// may change them; the pointer is valid only between suite set-up and tear-down.
class EffectClips : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { clips = new std::vector<AudioClip>(content::makeEffectClips()); }
  static void TearDownTestSuite() {
    delete clips;
    clips = nullptr;
  }
  static const AudioClip& clip(int i) { return (*clips)[static_cast<std::size_t>(i)]; }
  static std::vector<AudioClip>* clips;
};
std::vector<AudioClip>* EffectClips::clips = nullptr;

TEST_F(EffectClips, TwelveInTheBoardsOrderEachCleanAndAudible) {
  // Fatal on purpose: clip() indexes without a bounds check, so a wrong count must end the test
  // before the loop.
  ASSERT_EQ(clips->size(), 12U);
  for (const EffectCase& e : kEffects) {
    SCOPED_TRACE(e.name);
    const AudioClip& c = clip(e.index);
    ASSERT_TRUE(c.isValid());
    EXPECT_EQ(c.name(), e.name);
    EXPECT_STREQ(content::kEffectNames[e.index], e.name);
    EXPECT_EQ(c.channels(), 1);
    EXPECT_GE(c.seconds(), e.minSeconds);
    EXPECT_LE(c.seconds(), e.maxSeconds);
    int peak = 0;
    // Widened to int because -32768 has no positive counterpart in 16 bits.
    for (std::int16_t s : c.samples()) peak = std::max(peak, std::abs(static_cast<int>(s)));
    EXPECT_NEAR(peak / 32767.0, content::kEffectPeak, 0.01) << "normalised, never clipped";
    const std::vector<double> all = mono(c);
    EXPECT_GT(rms(all), 0.05) << "audible";
    // Starts and ends without a click: first and last samples near zero.
    EXPECT_LT(std::abs(all.front()), 0.01);
    EXPECT_LT(std::abs(all.back()), 0.01);
  }
}

TEST_F(EffectClips, EachSoundsLikeWhatItStandsFor) {
  for (const EffectCase& e : kEffects) {
    SCOPED_TRACE(e.name);
    const AudioClip& c = clip(e.index);
    const double len = c.seconds();
    // There is no default case, so a trait added to the enum is checked by nothing until it gets a
    // case here.
    switch (e.trait) {
      case Trait::Rises:
        // Brighter at the end than at the start.
        EXPECT_GT(centroidHz(mono(c, 0.6 * len, 0.9 * len)), 1.4 * centroidHz(mono(c, 0.05 * len, 0.3 * len)));
        break;
      // Compares the strongest pitch, not the average brightness: a start at 300 Hz must end below
      // 100 Hz, a fall of more than an octave and a half.
      case Trait::Falls:
        EXPECT_LT(dominantHz(mono(c, 0.75 * len, 0.9 * len)), dominantHz(mono(c, 0.05, 0.15)) / 3.0);
        break;
      case Trait::Low:
        // Heavy in the lows once the first hit has passed.
        EXPECT_LT(centroidHz(mono(c, 0.3 * len, len)), 600.0);
        break;
      // The tolerance of 30 Hz is about half the distance to the neighbouring semitones, so a
      // wrong note fails. The windows skip 65 to 80 ms, around the change of note, and mono() cuts
      // the second one short if the clip ends before 0.3 s.
      case Trait::TwoNotes:
        EXPECT_NEAR(dominantHz(mono(c, 0.005, 0.065)), 987.8, 30.0);  // B5
        EXPECT_NEAR(dominantHz(mono(c, 0.08, 0.3)), 1318.5, 30.0);    // then E6
        break;
      // The braces confine ring to this case; without them the later labels would jump past its
      // initialisation, which does not compile. The ringing check also needs a clip longer than
      // 0.3 s, since an empty window measures 0.
      case Trait::Bell: {
        const std::vector<double> ring = mono(c, 0.0, 0.4);
        EXPECT_GT(dominantHz(ring), 1900.0) << "a high, bright strike";
        EXPECT_GT(rms(mono(c, 0.3, 0.4)), 0.1 * rms(mono(c, 0.0, 0.1))) << "it rings on";
        break;
      }
      // After 30 ms the level must be under a tenth of the opening 10 ms. A clip that has already
      // ended by then measures 0 and passes.
      case Trait::Short:
        EXPECT_LT(rms(mono(c, 0.03, len)), 0.1 * rms(mono(c, 0.0, 0.01)));
        break;
      case Trait::Swish:
        // A soft, airy noise.
        EXPECT_LT(strongestShare(mono(c)), 0.02);
        EXPECT_GT(centroidHz(mono(c)), 2000.0);
        EXPECT_LT(modulationHz(mono(c)), 10.0) << "one smooth swell";
        break;
      // The modulation window leaves out the first 0.05 s and last 0.1 s, so that the clip's own
      // start and end weigh less than the judder. Even the shortest length allowed, 0.2 s, leaves
      // about 50 loudness blocks.
      case Trait::Scrape:
        // A rough mid-range noise that judders.
        EXPECT_LT(strongestShare(mono(c)), 0.02);
        EXPECT_NEAR(centroidHz(mono(c)), 1000.0, 500.0);
        EXPECT_GT(modulationHz(mono(c, 0.05, len - 0.1)), 40.0) << "a judder, tens of times a second";
        break;
      // The beat rate must fall between 10 and 25 Hz, which sets it apart from both the single
      // swell of the swish and the faster judder of the scrape.
      case Trait::Flutter:
        EXPECT_LT(strongestShare(mono(c)), 0.02);
        EXPECT_GT(modulationHz(mono(c, 0.1, len - 0.2)), 10.0) << "wing beats";
        EXPECT_LT(modulationHz(mono(c, 0.1, len - 0.2)), 25.0);
        break;
    }
  }
}

TEST_F(EffectClips, NoTwoSoundAlike) {
  std::vector<std::vector<double>> profiles;
  for (const AudioClip& c : *clips) profiles.push_back(bandProfile(mono(c)));
  for (std::size_t a = 0; a < profiles.size(); ++a) {
    for (std::size_t b = a + 1; b < profiles.size(); ++b) {
      double distance = 0.0;
      // Sums the differences band by band. Moving a fifth of the energy from one band to another
      // counts twice, once where it leaves and once where it arrives, giving 0.4, which is over
      // the limit of 0.3.
      for (std::size_t k = 0; k < profiles[a].size(); ++k) distance += std::abs(profiles[a][k] - profiles[b][k]);
      const bool differentLength = std::abs((*clips)[a].seconds() - (*clips)[b].seconds()) > 0.1;
      EXPECT_TRUE(distance > 0.3 || differentLength)
          << (*clips)[a].name() << " and " << (*clips)[b].name() << " have the same length and spectrum (distance "
          << distance << ")";
    }
  }
  // The two coins in particular: same moment in the game, plainly different sounds.
  const std::vector<double>& blue = profiles[6];
  const std::vector<double>& yellow = profiles[7];
  double coins = 0.0;
  for (std::size_t k = 0; k < blue.size(); ++k) coins += std::abs(blue[k] - yellow[k]);
  EXPECT_GT(coins, 0.3);
}

// The sound board's clips are streamed: they must have the made clips' names and lengths
// before anything is made (headless runs time the sounds by them) and their samples once read.
TEST_F(EffectClips, AreTheSameEveryTimeAndAsTheBoardsStreamedClips) {
  const std::vector<AudioClip> again = content::makeEffectClips();
  const std::vector<AudioClip>& board = content::effectClips();
  // Both sizes are settled first, because the loop uses one index for all three sets.
  ASSERT_EQ(again.size(), clips->size());
  ASSERT_EQ(board.size(), clips->size());
  for (std::size_t i = 0; i < again.size(); ++i) {
    const AudioClip& made = (*clips)[i];
    SCOPED_TRACE(made.name());
    EXPECT_TRUE(
        std::equal(again[i].samples().begin(), again[i].samples().end(), made.samples().begin(), made.samples().end()));
    EXPECT_TRUE(board[i].isStreamed());
    EXPECT_EQ(board[i].name(), made.name());
    EXPECT_EQ(board[i].channels(), made.channels());
    EXPECT_EQ(board[i].frames(), made.frames());
    // Kept in a variable because samples() gives a view that does not own the data.
    const AudioClip read = board[i].inMemory();
    EXPECT_TRUE(std::equal(read.samples().begin(), read.samples().end(), made.samples().begin(), made.samples().end()));
  }
}

// ---- the music ------------------------------------------------------------------------------

TEST(IngameMusic, ALongCleanLoopThatNeverRepeatsWithinItself) {
  const AudioClip music = content::makeIngameMusic();
  ASSERT_TRUE(music.isValid());
  EXPECT_EQ(music.channels(), 2);
  EXPECT_EQ(music.frames(), static_cast<std::size_t>(content::kMusicFrames));
  EXPECT_GE(music.seconds(), 60.0);

  const std::span<const std::int16_t> s = music.samples();
  int peak = 0;
  for (std::int16_t v : s) peak = std::max(peak, std::abs(static_cast<int>(v)));
  // The stream scales by the mix's peak measured beforehand: the loudest sample lands exactly
  // on the level only while that measure matches the score.
  EXPECT_EQ(peak, std::lrint(content::kMusicPeak * 32767.0F))
      << "normalised, never clipped; after a change of the score, measure the mix's peak again";

  // Never drops out: every beat has sound.
  constexpr std::size_t kBeatFrames = 4 * content::kMusicFramesPerSixteenth;
  // Starts at 1.0 because the level of samples scaled to -1 to 1 cannot exceed it.
  double quietest = 1.0;
  for (std::size_t at = 0; at + kBeatFrames <= music.frames(); at += kBeatFrames) {
    quietest = std::min(
        quietest, rms(mono(music, static_cast<double>(at) / kRate, static_cast<double>(at + kBeatFrames) / kRate)));
  }
  EXPECT_GT(quietest, 0.01);

  // The loop joins without a click: the step from the last frame to the first is no bigger
  // than the music's ordinary steps.
  double largestStep = 0.0;
  const std::size_t n = music.frames();
  // Steps are taken between samples two apart, so left is compared with left and right with right.
  // If the largest step inside the loop is 8000, the step across the seam must stay under 2000 in
  // each channel.
  for (std::size_t i = 1; i < n; ++i) {
    for (std::size_t ch = 0; ch < 2; ++ch)
      largestStep = std::max(largestStep, std::abs(static_cast<double>(s[2 * i + ch]) - s[2 * (i - 1) + ch]));
  }
  for (std::size_t ch = 0; ch < 2; ++ch)
    EXPECT_LT(std::abs(static_cast<double>(s[ch]) - s[2 * (n - 1) + ch]), 0.25 * largestStep);

  // No four-bar phrase comes back unchanged: every pair of phrases differs clearly.
  constexpr std::size_t kPhrase = 4 * content::kMusicFramesPerBar;
  // Rounds down, so a remainder shorter than four bars is not compared.
  const std::size_t phrases = n / kPhrase;
  double closest = 0.0;
  std::string closestPair;
  for (std::size_t a = 0; a < phrases; ++a) {
    for (std::size_t b = a + 1; b < phrases; ++b) {
      double xy = 0.0;
      double xx = 0.0;
      double yy = 0.0;
      // Runs over both channels, which is why the length and the starting offsets are doubled.
      for (std::size_t i = 0; i < 2 * kPhrase; ++i) {
        const double x = s[2 * a * kPhrase + i];
        const double y = s[2 * b * kPhrase + i];
        xy += x * y;
        xx += x * x;
        yy += y * y;
      }
      // Normalised correlation: 1 for identical phrases, near 0 for unrelated ones. Loudness
      // cancels out, so a phrase repeated at half volume still scores 1 and counts as a repeat.
      const double r = xy / std::sqrt(xx * yy);
      if (r > closest) {
        closest = r;
        closestPair = "bars " + std::to_string(4 * a) + " and " + std::to_string(4 * b);
      }
    }
  }
  EXPECT_LT(closest, 0.85) << closestPair;
  // Stored in the test's report, so that the closest pair can be seen even when the test passes.
  RecordProperty("closestPhrases", closestPair + " " + std::to_string(closest));
}

// The music is streamed: whatever pieces a mixer asks for, it hears the loop, and after its
// last frame the first again, exactly.
TEST(IngameMusic, AStreamInAnyPiecesPlaysTheSameLoopOverAndOver) {
  const AudioClip& streamed = content::ingameMusic();
  ASSERT_TRUE(streamed.isStreamed());
  EXPECT_EQ(streamed.frames(), static_cast<std::size_t>(content::kMusicFrames));
  EXPECT_EQ(&content::ingameMusic(), &streamed) << "one copy per process";
  // Must outlive loop, which only views its samples.
  const AudioClip whole = content::makeIngameMusic();
  const std::span<const std::int16_t> loop = whole.samples();

  struct Case {
    const char* name;
    std::vector<std::size_t> pieces;  // frames a read, in turn
  };
  // The uneven sizes add up to 6056 frames a round, with reads ending at 7, 1030, 1031, 2056 and
  // 6056, so the boundaries keep shifting. A size above 100000 frames would also call for a larger
  // reserve below.
  const Case cases[] = {
      {"device buffers", {512}},
      {"odd sizes across the stream's own pieces", {7, 1023, 1, 1025, 4000}},
      {"long reads", {100000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh stream for each case, expected to begin at the loop's first frame whatever earlier
    // streams have read.
    std::unique_ptr<engine::AudioStream> stream = streamed.openStream();
    ASSERT_NE(stream, nullptr);
    // Counted in samples, two to a frame: the whole loop and 200000 frames more.
    const std::size_t want = loop.size() + 2 * 200000;  // on into the second time round
    std::vector<std::int16_t> heard;
    heard.reserve(want + 2 * 100000);
    std::vector<std::int16_t> piece;
    for (std::size_t k = 0; heard.size() < want; ++k) {
      // Cleared before each read, so samples the stream failed to write show up as zeros instead
      // of passing as leftovers from the previous read.
      piece.assign(2 * c.pieces[k % c.pieces.size()], 0);
      stream->read(piece);
      heard.insert(heard.end(), piece.begin(), piece.end());
    }
    // The full size stands for no difference found, and the loop stops at the first mismatch.
    // Dividing by 2 in the message turns the sample index into a frame.
    std::size_t firstDifference = heard.size();
    for (std::size_t i = 0; i < heard.size() && firstDifference == heard.size(); ++i) {
      if (heard[i] != loop[i % loop.size()]) firstDifference = i;
    }
    EXPECT_EQ(firstDifference, heard.size()) << "at frame " << firstDifference / 2;
  }
  // Reading the clip in one go must agree with the generated loop too, in length as well as
  // content.
  const AudioClip readWhole = streamed.inMemory();
  EXPECT_TRUE(std::equal(loop.begin(), loop.end(), readWhole.samples().begin(), readWhole.samples().end()));
}

}  // namespace
