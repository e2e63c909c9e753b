// The video layer on real clips: small ones of known content made with our clip writer, the
// game's own intro and reward clips, and damaged files.
#include "platform/video_clip.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/log.h"
#include "intro_clip/clip_writer.h"
#include "platform/data_dir.h"

namespace {

namespace fs = std::filesystem;

// Each frame of the small clip is one flat colour, far enough apart to tell after VP8.
constexpr std::array<std::array<std::uint8_t, 3>, 10> kColours = {{{240, 20, 20},
                                                                   {20, 240, 20},
                                                                   {20, 20, 240},
                                                                   {240, 240, 20},
                                                                   {20, 240, 240},
                                                                   {240, 20, 240},
                                                                   {128, 128, 128},
                                                                   {250, 250, 250},
                                                                   {10, 10, 10},
                                                                   {250, 140, 30}}};

// Gives each test its own temporary directory and a log sink that gathers lines into `logged_`, so
// a test can demand either silence or a particular report. The helpers write clips and raw files
// into that directory and compare decoded pixels with the colour table.
class VideoClipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // `mkdtemp` overwrites the trailing X's in place, so it needs a writable buffer rather than a
    // literal.
    std::string pattern = (fs::temp_directory_path() / "laneshift-video-XXXXXX").string();
    dir_ = mkdtemp(pattern.data());
    engine::setLogToStderr(false);
    // The sink captures `this`, so it must be removed before the fixture is destroyed.
    engine::setLogSink([this](std::string_view line) { logged_.emplace_back(line); });
  }
  void TearDown() override {
    // Detaches the sink first: a line logged after this test would otherwise be appended to a
    // vector that no longer exists.
    engine::setLogSink({});
    engine::setLogToStderr(true);
    fs::remove_all(dir_);
  }

  // 64x48 at 10 frames a second, one frame per colour; a 440 Hz tone when `sound`.
  fs::path makeClip(const std::string& name, bool sound) {
    const fs::path file = dir_ / name;
    clip_art::ClipSettings settings{64, 48, 10, 400'000, sound, 96'000};
    std::string error;
    auto writer = clip_art::ClipWriter::open(file, settings, error);
    EXPECT_TRUE(writer) << error;
    // The helper returns a path, so a fatal ASSERT cannot be used here. The failure is recorded by
    // the EXPECT above and this return keeps the null writer from being used.
    if (!writer) return file;
    std::vector<std::uint8_t> rgba(64 * 48 * 4);
    // Ten colours at 10 frames a second make one second of video, and a frame's index is also its
    // index in `kColours`. The tests rely on both.
    for (const auto& c : kColours) {
      for (std::size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = c[0];
        rgba[i + 1] = c[1];
        rgba[i + 2] = c[2];
        rgba[i + 3] = 255;
      }
      EXPECT_TRUE(writer->addFrame(rgba, error)) << error;
    }
    if (sound) {
      // Interleaved stereo: two floats for each sample time, `kSampleRate` times in all, so the
      // tone lasts as long as the ten frames.
      std::vector<float> tone(clip_art::ClipWriter::kSampleRate * 2);
      for (std::size_t i = 0; i < tone.size() / 2; ++i) {
        const float v = 0.5F * std::sin(2.0F * 3.14159265F * 440.0F * static_cast<float>(i) / 44100.0F);
        tone[2 * i] = v;
        tone[2 * i + 1] = v;
      }
      EXPECT_TRUE(writer->addSound(tone, error)) << error;
    }
    EXPECT_TRUE(writer->finish(error)) << error;
    return file;
  }

  fs::path writeBytes(const std::string& name, const std::vector<char>& bytes) {
    const fs::path file = dir_ / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before its path is returned. An empty vector still creates a file, of zero
    // length.
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

  static std::vector<char> readBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The ASSERT inside leaves only this helper, not the calling test. For a 64x48 frame the pixel
  // read is at (24 * 64 + 32) * 4 = byte 6272.
  static void expectColour(const platform::VideoFrame& f, std::size_t colour) {
    ASSERT_FALSE(f.rgba.empty());
    // The centre pixel: VP8's 4:2:0 colour and rounding move a flat colour by a few steps.
    const std::size_t at = (static_cast<std::size_t>(f.height / 2) * static_cast<std::size_t>(f.width) +
                            static_cast<std::size_t>(f.width / 2)) *
                           4U;
    // A tolerance of 16 cannot confuse two frames: any two colours in the table differ by at least
    // 100 in some channel.
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(f.rgba[at + c], kColours[colour][c], 16) << "frame " << f.index << " channel " << c;
    }
    EXPECT_EQ(f.rgba[at + 3], 255);
  }

  fs::path dir_;
  // Lines in the order they were logged. It grows until a test clears it.
  std::vector<std::string> logged_;
};

TEST_F(VideoClipTest, DeliversTheFrameDueAtEachClipTime) {
  platform::VideoClip clip = platform::VideoClip::open(makeClip("ten.webm", false));
  ASSERT_TRUE(clip.isValid()) << clip.failure();
  EXPECT_EQ(clip.width(), 64);
  EXPECT_EQ(clip.height(), 48);
  EXPECT_DOUBLE_EQ(clip.frameRate(), 10.0);
  EXPECT_NEAR(clip.duration(), 1.0, 0.011);
  EXPECT_FALSE(clip.hasSound());

  // The expected frame is the one whose tenth of a second contains `t`: 0.35 gives frame 3 and
  // 0.71 gives frame 7. Past the end the last frame stays, so 1.7 gives 9.
  struct Case {
    double t;
    std::int64_t frame;
  };
  // Forward, skipping frames, standing still, then back in time (which rewinds).
  const Case cases[] = {{0.0, 0},  {0.05, 0}, {0.1, 1}, {0.35, 3}, {0.35, 3}, {0.71, 7},
                        {0.99, 9}, {0.2, 2},  {0.0, 0}, {0.55, 5}, {1.7, 9}};
  for (const Case& c : cases) {
    const platform::VideoFrame* f = clip.frameAt(c.t);
    ASSERT_NE(f, nullptr) << "t " << c.t;
    EXPECT_EQ(f->index, c.frame) << "t " << c.t;
    // `time` is when the frame starts, not the time asked for: a request for 0.35 must report 0.3.
    EXPECT_NEAR(f->time, static_cast<double>(c.frame) / 10.0, 1e-9);
    EXPECT_EQ(f->width, 64);
    expectColour(*f, static_cast<std::size_t>(c.frame));
  }
  // The last request above was for 1.7, beyond the end, so this also checks that `endedAt` answers
  // for the time it is given and does not stay true. Frame 9 starts at 0.9 but is due until 1.0.
  EXPECT_FALSE(clip.endedAt(0.95));
  EXPECT_TRUE(clip.endedAt(1.0));
  // The streamed message is evaluated only when the check fails, so `front()` is never called on
  // an empty vector.
  EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(VideoClipTest, ScalesOnRequestAndKeepsTheClockWithoutConverting) {
  const fs::path file = makeClip("ten.webm", false);
  platform::VideoClip clip = platform::VideoClip::open(file);
  clip.setOutputSize(32, 24);
  const platform::VideoFrame* f = clip.frameAt(0.45);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->width, 32);
  EXPECT_EQ(f->height, 24);
  EXPECT_EQ(f->rgba.size(), 32U * 24U * 4U);
  expectColour(*f, 4);

  // Headless: the clock runs through the frames, no pixels are made, and the end is found.
  platform::VideoClip quiet = platform::VideoClip::open(file);
  quiet.setConvert(false);
  double t = 0.0;
  while (!quiet.endedAt(t)) {
    quiet.frameAt(t);
    t += 1.0 / 60.0;
    ASSERT_LT(t, 5.0) << "the clip never ends";
  }
  // Adding 1/60 repeatedly may land just under 1.0 after 60 steps and need one more, so the
  // tolerance is one step plus a little for rounding.
  EXPECT_NEAR(t, 1.0, 1.0 / 60.0 + 1e-9);
  // Asking at or after the end still yields the last frame, with its index kept but no pixels.
  const platform::VideoFrame* last = quiet.frameAt(t);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->index, 9);
  EXPECT_TRUE(last->rgba.empty());
}

TEST_F(VideoClipTest, DecodesTheSoundTrackToEnginePcm) {
  platform::VideoClip clip = platform::VideoClip::open(makeClip("tone.webm", true));
  ASSERT_TRUE(clip.isValid()) << clip.failure();
  EXPECT_TRUE(clip.hasSound());
  const engine::AudioClip sound = clip.decodeSound("tone");
  ASSERT_TRUE(sound.isValid());
  EXPECT_EQ(sound.channels(), 2);
  EXPECT_NEAR(sound.seconds(), 1.0, 0.03);
  // A 440 Hz tone at half of full scale swings from well above zero to well below 440 times a
  // second (a swing counts when it passes a quarter of the level, so coding noise near zero
  // does not count).
  int swings = 0;
  int peak = 0;
  // Two thresholds make each cycle count once: after a rise past 4096 the signal must fall below
  // -4096 before another rise counts. 4096 is a quarter of the expected peak of 16384.
  bool high = false;
  const auto s = sound.samples();
  const std::size_t skip = 4410 * 2;  // the first and last 0.1 s, where the codec fades in and out
  // Steps by two to read only the left channel. Writing the bound as `i + skip < s.size()` avoids
  // an unsigned subtraction that would wrap if the sound were shorter than `skip`.
  for (std::size_t i = skip; i + skip < s.size(); i += 2) {
    const int v = s[i];
    if (!high && v > 4096) {
      high = true;
      ++swings;
    } else if (high && v < -4096) {
      high = false;
    }
    peak = std::max(peak, std::abs(v));
  }
  // Samples left after both ends are skipped, halved for stereo. For exactly one second: (88200 -
  // 17640) / 2 / 44100 = 0.8 s, or about 352 swings.
  const double seconds = static_cast<double>(s.size() - 2 * skip) / 2.0 / 44100.0;
  EXPECT_NEAR(swings / seconds, 440.0, 440.0 * 0.02);
  EXPECT_NEAR(peak, 16384, 2500);

  // No track: no sound and nothing to report.
  platform::VideoClip mute = platform::VideoClip::open(makeClip("mute.webm", false));
  EXPECT_FALSE(mute.decodeSound("mute").isValid());
  EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(VideoClipTest, TheGamesClipsPlayAtTheirOwnRate) {
  const fs::path clips = platform::dataDir() / "clips";
  for (const char* name : {"intro.webm", "reward.webm"}) {
    SCOPED_TRACE(name);
    platform::VideoClip clip = platform::VideoClip::open(clips / name);
    ASSERT_TRUE(clip.isValid()) << clip.failure();
    EXPECT_EQ(clip.width(), 1280);
    EXPECT_EQ(clip.height(), 720);
    EXPECT_DOUBLE_EQ(clip.frameRate(), 30.0);
    EXPECT_GE(clip.duration(), 3.0);
    EXPECT_LE(clip.duration(), 5.0);
    // Stepped at the game's 60 frames a second, every one of the clip's frames is shown for two.
    clip.setConvert(false);
    std::vector<int> shown;
    double t = 0.0;
    // `t` is computed afresh from the step count, not accumulated, so rounding errors do not build
    // up and move a step across a frame boundary. The exact count of two per frame depends on
    // this.
    for (int frame = 0; !clip.endedAt(t); ++frame, t = frame / 60.0) {
      const platform::VideoFrame* f = clip.frameAt(t);
      ASSERT_NE(f, nullptr);
      // Grows to the highest index seen and fills the gap with zeros, so a skipped frame shows up
      // as a 0 in the check below.
      if (shown.size() <= static_cast<std::size_t>(f->index)) shown.resize(static_cast<std::size_t>(f->index) + 1, 0);
      ++shown[static_cast<std::size_t>(f->index)];
      ASSERT_LT(frame, 600);
    }
    // 120 frames at 30 a second last 4 s, which is 240 steps of the loop.
    EXPECT_EQ(shown.size(), 120U);
    for (std::size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], 2) << "clip frame " << i;
    EXPECT_NEAR(t, 4.0, 1.0 / 60.0 + 1e-9);

    const engine::AudioClip sound = clip.decodeSound(name);
    ASSERT_TRUE(sound.isValid());
    EXPECT_NEAR(sound.seconds(), clip.duration(), 0.05);
    int peak = 0;
    // Widened to int because the magnitude of -32768 does not fit in 16 bits.
    for (std::int16_t v : sound.samples()) peak = std::max(peak, std::abs(static_cast<int>(v)));
    EXPECT_GT(peak, 32767 / 2) << "the sound track is audible";
  }
  EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(VideoClipTest, BrokenFilesGiveOneLineAndAnEndNeverACrash) {
  const fs::path good = makeClip("good.webm", true);
  const std::vector<char> bytes = readBytes(good);
  std::vector<char> garbage(20000);
  // A fixed, nonzero start for a xorshift generator: the rubbish is the same on every run, and a
  // start of zero would produce only zeros.
  std::uint32_t x = 2463534242U;
  for (char& c : garbage) {
    x ^= x << 13U;
    x ^= x >> 17U;
    x ^= x << 5U;
    c = static_cast<char>(x & 0xFFU);
  }
  std::vector<char> headThenGarbage(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 3 / 10));
  headThenGarbage.insert(headThenGarbage.end(), garbage.begin(), garbage.end());

  struct Case {
    const char* what;
    fs::path file;
    // The expected `isValid()`, checked after playback. The cut clip must stay valid even though
    // it also reports a failure.
    bool opens;
  };
  const Case cases[] = {
      {"a missing file", dir_ / "no-such-clip.webm", false},
      {"an empty file", writeBytes("empty.webm", {}), false},
      {"random bytes", writeBytes("random.webm", garbage), false},
      {"a header then rubbish", writeBytes("head.webm", headThenGarbage), false},
      {"a clip cut at 60 %",
       writeBytes("cut.webm",
                  std::vector<char>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() * 6 / 10))),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The sink keeps appending across cases, so without this the checks on the first line and the
    // line count would see earlier files' reports.
    logged_.clear();
    platform::VideoClip clip = platform::VideoClip::open(c.file);
    double t = 0.0;
    // Stays -1 when no frame ever arrives, which also satisfies the check that fewer than all ten
    // frames were seen.
    std::int64_t last = -1;
    while (!clip.endedAt(t) && t < 3.0) {
      if (const platform::VideoFrame* f = clip.frameAt(t)) last = f->index;
      t += 1.0 / 60.0;
    }
    // The loop can also stop at its 3 s limit, so this tells a real end from a clip that never
    // finishes.
    EXPECT_TRUE(clip.endedAt(t)) << "a damaged clip still ends";
    EXPECT_LT(t, 1.0) << "and ends where its frames stop, not at its header's length";
    EXPECT_LT(last, 9) << "no more frames than the file holds";
    EXPECT_FALSE(clip.failure().empty());
    EXPECT_EQ(clip.isValid(), c.opens);
    if (!c.opens) {
      EXPECT_EQ(clip.frameAt(0.5), nullptr);
    }
    (void)clip.decodeSound("broken");
    // Fatal, because the next check reads `logged_[0]`. That first line must name the damaged
    // file.
    ASSERT_GE(logged_.size(), 1U);
    EXPECT_NE(logged_[0].find(c.file.string()), std::string::npos) << logged_[0];
    // One line for the pictures; the sound's own decoding may add its line.
    EXPECT_LE(logged_.size(), 2U) << logged_.back();
  }
}

}  // namespace
