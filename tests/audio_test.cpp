#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/app.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/audio/sdl_audio_backend.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioEvent;
using engine::AudioListener;
using engine::AudioOp;
using engine::AudioSource;
using engine::AudioSystem;
using engine::NullAudioBackend;

constexpr double kFrame = 1.0 / 60.0;
constexpr int kRate = AudioClip::kSampleRate;

AudioClip constantClip(const char* name, double seconds, int channels = 1) {
  const auto frames = static_cast<std::size_t>(std::lround(seconds * kRate));
  return AudioClip(name, channels, std::vector<std::int16_t>(frames * static_cast<std::size_t>(channels), 1000));
}

// Captures log lines for the life of the fixture.
struct LogCapture {
  std::vector<std::string> lines;
  LogCapture() {
    engine::setLogToStderr(false);
    engine::setLogSink([this](std::string_view t) { lines.emplace_back(t); });
  }
  ~LogCapture() {
    engine::setLogSink({});
    engine::setLogToStderr(true);
  }
};

// An app with the null backend, as the headless runner has it.
class NullAudioTest : public ::testing::Test {
 protected:
  NullAudioTest() {
    auto b = std::make_unique<NullAudioBackend>();
    backend = b.get();
    app.addSystem(std::make_unique<AudioSystem>(std::move(b)));
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.runFrame(kFrame);
  }
  AudioSource& source(const char* name = "Source") { return app.createObject(name).addComponent<AudioSource>(); }
  // Voice of the last event of this op.
  engine::VoiceId lastVoice(AudioOp op) const {
    for (auto it = backend->events().rbegin(); it != backend->events().rend(); ++it) {
      if (it->op == op) return it->voice;
    }
    return engine::kNoVoice;
  }

  LogCapture logs;
  engine::App app;
  NullAudioBackend* backend = nullptr;
};

TEST_F(NullAudioTest, RecordsEachOperationWithItsFrameClipAndValue) {
  AudioSource& music = source("Music");
  music.setClip(constantClip("music", 10.0, 2));
  music.setLoop(true);
  music.setVolume(0.8F);
  frames(3);
  music.play();
  frames(2);
  music.setMute(true);
  music.playOneShot(constantClip("coin", 0.2), 0.5F);
  frames(1);
  music.setMute(false);
  AudioListener::setVolume(0.0F);
  frames(20);  // the coin has ended by now
  music.setVolume(0.25F);
  music.stop();
  AudioListener::setVolume(1.0F);

  struct Expected {
    AudioOp op;
    std::uint64_t frame;
    const char* clip;
    float value;
  };
  const Expected expected[] = {
      {AudioOp::Play, 3, "music", 0.8F},       {AudioOp::Mute, 5, "music", 0.0F},
      {AudioOp::PlayOneShot, 5, "coin", 0.4F}, {AudioOp::Unmute, 6, "music", 0.0F},
      {AudioOp::Unmute, 6, "coin", 0.0F},      {AudioOp::ListenerVolume, 6, "", 0.0F},
      {AudioOp::Volume, 26, "music", 0.25F},   {AudioOp::Stop, 26, "music", 0.0F},
      {AudioOp::ListenerVolume, 26, "", 1.0F},
  };
  const std::vector<AudioEvent>& events = backend->events();
  ASSERT_EQ(events.size(), std::size(expected));
  for (std::size_t i = 0; i < events.size(); ++i) {
    SCOPED_TRACE("event " + std::to_string(i) + " " + engine::audioOpName(events[i].op));
    EXPECT_EQ(events[i].op, expected[i].op);
    EXPECT_EQ(events[i].frame, expected[i].frame);
    EXPECT_EQ(events[i].clip.name(), expected[i].clip);
    EXPECT_FLOAT_EQ(events[i].value, expected[i].value);
  }
  EXPECT_TRUE(events[0].loop);
  EXPECT_EQ(backend->count(AudioOp::Unmute), 2U);
  EXPECT_EQ(backend->count(AudioOp::PlayOneShot, "coin"), 1U);
  EXPECT_EQ(backend->count(AudioOp::PlayOneShot, "music"), 0U);
}

TEST_F(NullAudioTest, AClipPlaysForItsLengthAndALoopForever) {
  AudioSource& once = source("Once");
  once.setClip(constantClip("half", 0.5));
  AudioSource& looped = source("Looped");
  looped.setClip(constantClip("half", 0.5));
  looped.setLoop(true);
  frames(1);
  once.play();
  looped.play();
  frames(29);  // 29/60 s later: still inside the half second
  EXPECT_TRUE(once.isPlaying());
  frames(1);
  EXPECT_FALSE(once.isPlaying());
  frames(120);
  EXPECT_TRUE(looped.isPlaying());
  EXPECT_NEAR(backend->position(lastVoice(AudioOp::Play)), std::fmod(150.0 / 60.0, 0.5), 1e-9);
  looped.stop();
  EXPECT_FALSE(looped.isPlaying());
  EXPECT_EQ(backend->playingCount(), 0U);
}

TEST_F(NullAudioTest, MutingKeepsThePositionRunningAndCoversOneShots) {
  AudioSource& music = source("Music");
  music.setClip(constantClip("music", 4.0, 2));
  music.setLoop(true);
  frames(1);
  music.play();
  const engine::VoiceId voice = lastVoice(AudioOp::Play);
  frames(30);
  music.setMute(true);
  EXPECT_TRUE(backend->isMuted(voice));
  EXPECT_TRUE(music.isPlaying());
  music.playOneShot(constantClip("coin", 2.0));
  const engine::VoiceId shot = lastVoice(AudioOp::PlayOneShot);
  EXPECT_TRUE(backend->isMuted(shot)) << "a one-shot of a muted source starts silent";
  frames(30);
  music.setMute(false);
  // Unmuted one second after the start: the music is one second in, not half a second.
  EXPECT_NEAR(backend->position(voice), 1.0, 1e-9);
  EXPECT_FALSE(backend->isMuted(voice));
  EXPECT_FALSE(backend->isMuted(shot));
}

TEST_F(NullAudioTest, PlayRestartsOneShotsGoOnTopAndStopLeavesThem) {
  AudioSource& s = source();
  s.setClip(constantClip("music", 4.0, 2));
  s.setVolume(0.5F);
  frames(1);
  s.play();
  const engine::VoiceId first = lastVoice(AudioOp::Play);
  frames(30);
  s.play();
  const engine::VoiceId second = lastVoice(AudioOp::Play);
  EXPECT_NE(first, second);
  EXPECT_FALSE(backend->isPlaying(first));
  EXPECT_DOUBLE_EQ(backend->position(second), 0.0) << "play() starts from the beginning";
  EXPECT_EQ(backend->count(AudioOp::Stop), 1U);

  s.playOneShot(constantClip("click", 1.0), 0.3F);
  const engine::VoiceId shot = lastVoice(AudioOp::PlayOneShot);
  EXPECT_TRUE(backend->isPlaying(second)) << "a one-shot plays on top of the clip";
  EXPECT_FLOAT_EQ(backend->volume(shot), 0.15F);
  s.setVolume(1.0F);
  EXPECT_FLOAT_EQ(backend->volume(second), 1.0F);
  EXPECT_FLOAT_EQ(backend->volume(shot), 0.3F);
  s.playOneShot(constantClip("loud", 1.0), 4.0F);
  EXPECT_FLOAT_EQ(backend->volume(lastVoice(AudioOp::PlayOneShot)), 1.0F) << "volumes stay within 0..1";
  s.stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(backend->isPlaying(shot));
}

TEST_F(NullAudioTest, SwitchingOffOrDestroyingStopsAllCopiesTakeSettingsOnly) {
  AudioSource& s = source("Board");
  s.setClip(constantClip("music", 4.0, 2));
  s.setLoop(true);
  s.setMute(true);
  frames(1);
  s.play();
  s.playOneShot(constantClip("coin", 2.0));
  const engine::VoiceId shot = lastVoice(AudioOp::PlayOneShot);

  engine::GameObject* copyObject = app.instantiate(s.gameObject());
  auto* copy = copyObject->getComponent<AudioSource>();
  EXPECT_FALSE(copy->isPlaying());
  EXPECT_TRUE(copy->loop());
  EXPECT_TRUE(copy->mute());
  EXPECT_EQ(copy->clip(), s.clip());
  EXPECT_TRUE(s.isPlaying()) << "cloning leaves the original playing";

  s.gameObject().setActive(false);
  EXPECT_FALSE(s.isPlaying());
  EXPECT_FALSE(backend->isPlaying(shot));
  const std::size_t before = backend->events().size();
  s.play();
  EXPECT_EQ(backend->events().size(), before) << "an inactive source plays nothing";

  s.setPlayOnAwake(true);
  s.gameObject().setActive(true);
  EXPECT_TRUE(s.isPlaying()) << "play on awake";
  const engine::VoiceId again = lastVoice(AudioOp::Play);
  app.destroy(s.gameObject());
  frames(1);
  EXPECT_FALSE(backend->isPlaying(again));
}

TEST_F(NullAudioTest, ListenerVolumeIsClampedAndAMissingClipLogsOnce) {
  AudioListener::setVolume(1.5F);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0F);
  AudioListener::setVolume(-1.0F);
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0F);
  EXPECT_FLOAT_EQ(backend->listenerVolume(), 0.0F);
  AudioListener::setVolume(std::nanf(""));
  EXPECT_FLOAT_EQ(AudioListener::volume(), 0.0F);
  ASSERT_EQ(logs.lines.size(), 1U);

  AudioSource& s = source("Empty");
  for (int i = 0; i < 3; ++i) {
    s.play();
    s.playOneShot(AudioClip());
  }
  EXPECT_EQ(logs.lines.size(), 2U);
  EXPECT_EQ(backend->count(AudioOp::Play) + backend->count(AudioOp::PlayOneShot), 0U);
}

// The same loop made as it is read, as the game's music is: it hands out the clip's samples
// from wherever the last read stopped.
AudioClip streamedCopy(const AudioClip& clip) {
  struct Reader final : engine::AudioStream {
    explicit Reader(AudioClip c) : clip(std::move(c)) {}
    void read(std::span<std::int16_t> out) override {
      const std::span<const std::int16_t> s = clip.samples();
      for (std::int16_t& v : out) {
        v = s[at];
        at = (at + 1) % s.size();
      }
    }
    AudioClip clip;
    std::size_t at = 0;
  };
  return AudioClip::streamed(clip.name(), clip.channels(), clip.frames(),
                             [clip] { return std::make_unique<Reader>(clip); });
}

TEST(AudioClipTest, RejectsBadShapesAndWritesAWav) {
  LogCapture logs;
  EXPECT_FALSE(AudioClip("x", 3, std::vector<std::int16_t>(6)).isValid());
  EXPECT_FALSE(AudioClip("x", 2, std::vector<std::int16_t>(5)).isValid());
  const auto opener = [] { return std::unique_ptr<engine::AudioStream>(); };
  EXPECT_FALSE(AudioClip::streamed("x", 3, 10, opener).isValid());
  EXPECT_FALSE(AudioClip::streamed("x", 2, 0, opener).isValid());
  EXPECT_FALSE(AudioClip::streamed("x", 2, 10, nullptr).isValid());
  EXPECT_EQ(logs.lines.size(), 5U);
  const AudioClip unopenable = AudioClip::streamed("x", 2, 10, opener);
  ASSERT_TRUE(unopenable.isValid());
  EXPECT_FALSE(unopenable.inMemory().isValid()) << "a stream that cannot open reads as nothing, with a log line";
  EXPECT_EQ(logs.lines.size(), 6U);

  const float in[] = {0.0F, 1.0F, -1.0F, 2.0F, 0.5F, -3.0F};
  const AudioClip c = AudioClip::fromFloat("s", 2, in);
  ASSERT_TRUE(c.isValid());
  EXPECT_EQ(c.frames(), 3U);
  const std::vector<std::int16_t> expected = {0, 32767, -32767, 32767, 16384, -32767};
  EXPECT_EQ(std::vector<std::int16_t>(c.samples().begin(), c.samples().end()), expected);

  const std::vector<std::uint8_t> wav = c.toWav();
  ASSERT_EQ(wav.size(), 44U + 12U);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(wav[22], 2);  // channels
  EXPECT_EQ(wav[24] | (wav[25] << 8), 44100 & 0xFFFF);
  EXPECT_EQ(wav[46] | (wav[47] << 8), 32767);  // second sample, little-endian

  // A streamed clip has a length but no samples until it is read; read whole it is the clip.
  const AudioClip streamed = streamedCopy(c);
  EXPECT_TRUE(streamed.isStreamed());
  EXPECT_EQ(streamed.frames(), 3U);
  EXPECT_TRUE(streamed.samples().empty());
  EXPECT_EQ(streamed.toWav(), wav);
}

// ---------------------------------------------------------------------------------------------
// The SDL2_mixer backend

// Sets environment variables for SDL, putting back what was there.
class EnvGuard {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

fs::path tempFile(const char* stem) {
  return fs::temp_directory_path() / (std::string(stem) + "-" + std::to_string(getpid()) + ".raw");
}

TEST(SdlAudioTest, AFailingDeviceGivesOneLogLineAndTheSilentBackend) {
  struct Case {
    const char* what;
    const char* driver;
    const char* file;
  };
  const Case cases[] = {
      {"no such driver", "nonexistent", nullptr},
      {"a device that cannot open", "disk", "/nonexistent-dir/laneshift/out.raw"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EnvGuard env;
    env.set("SDL_AUDIODRIVER", c.driver);
    env.set("SDL_DISKAUDIOFILE", c.file);
    LogCapture logs;
    auto app = std::make_unique<engine::App>();
    std::unique_ptr<engine::AudioBackend> backend = engine::openSdlAudio();
    ASSERT_EQ(logs.lines.size(), 1U);
    auto* silent = dynamic_cast<NullAudioBackend*>(backend.get());
    ASSERT_NE(silent, nullptr) << "got backend " << backend->name();

    // Nothing else changes: sources play, stop and report as with a device.
    auto* b = &app->addSystem(std::make_unique<AudioSystem>(std::move(backend)));
    AudioSource& s = app->createObject("Music").addComponent<AudioSource>();
    s.setClip(constantClip("music", 1.0));
    s.play();
    EXPECT_TRUE(s.isPlaying());
    AudioListener::setVolume(0.0F);
    EXPECT_FLOAT_EQ(b->listenerVolume(), 0.0F);
    EXPECT_TRUE(silent->events().empty()) << "the fallback keeps no record";
    EXPECT_EQ(logs.lines.size(), 1U);
    app.reset();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U) << "SDL's audio is left as it was found once the backend is gone";
  }
}

TEST(SdlAudioTest, OnlyOneMixerOpensAtATime) {
  EnvGuard env;
  env.set("SDL_AUDIODRIVER", "dummy");
  std::string error;
  std::unique_ptr<engine::SdlAudioBackend> first = engine::SdlAudioBackend::open({}, error);
  ASSERT_NE(first, nullptr) << error;
  EXPECT_EQ(first->driver(), "dummy");
  EXPECT_EQ(engine::SdlAudioBackend::open({}, error), nullptr);
  EXPECT_FALSE(error.empty());
  first.reset();
  EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0U);
  EXPECT_NE(engine::SdlAudioBackend::open({}, error), nullptr) << "a closed mixer can be opened again";
}

// A short run rendered to a file by SDL's disk driver, then read back. Every step notes the
// mixer's frame count just before and just after the call: the step's first audible frame in
// the mix lies between the two. The file starts with whatever silence the device wrote while it
// was still paused, before the mixer's first buffer: whole device buffers, none on a quiet
// machine, one or more when the opening thread is slow. The mix tap sees every buffer the mixer
// makes, so the file is lined up with it (and must hold it exactly) before anything is read.
class DiskRender : public ::testing::TestWithParam<bool> {
 protected:
  struct Mark {
    std::int64_t before = 0;
    std::int64_t after = 0;
  };

  void SetUp() override {
    env.set("SDL_AUDIODRIVER", "disk");
    env.set("SDL_DISKAUDIOFILE", file.c_str());
    std::string error;
    std::unique_ptr<engine::SdlAudioBackend> b = engine::SdlAudioBackend::open({}, error);
    ASSERT_NE(b, nullptr) << error;
    sdl = b.get();
    tap.samples.reserve(static_cast<std::size_t>(kTapSeconds * kRate * 2));
    tap.backend = sdl;
    sdl->setMixTap(&Tap::take, &tap);
    app->addSystem(std::make_unique<AudioSystem>(std::move(b)));
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove(file, ec);
  }

  std::int64_t mixed() const { return static_cast<std::int64_t>(sdl->framesMixed()); }
  // The disk driver runs at the real pace: wait for the mix to reach a frame.
  bool waitUntil(std::int64_t frame) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (mixed() < frame) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  template <class F>
  Mark step(F&& action) {
    Mark m;
    m.before = mixed();
    action();
    m.after = mixed();
    return m;
  }
  // What the mixer made, from the audio thread: the frame count at the first buffer seen and
  // every buffer after it. Never allocates there (the room is reserved).
  struct Tap {
    engine::SdlAudioBackend* backend = nullptr;
    std::vector<std::int16_t> samples;
    std::int64_t firstFrame = -1;
    bool overflow = false;
    static void take(void* user, const std::int16_t* s, int frames) {
      auto* t = static_cast<Tap*>(user);
      if (t->firstFrame < 0) t->firstFrame = static_cast<std::int64_t>(t->backend->framesMixed());
      const auto n = static_cast<std::size_t>(frames) * 2;
      if (t->samples.size() + n > t->samples.capacity()) {
        t->overflow = true;
        return;
      }
      t->samples.insert(t->samples.end(), s, s + n);
    }
  };
  static constexpr int kTapSeconds = 30;

  // Closes the device (the file is complete then), reads the file as stereo frames and lines
  // it up with the mix: frame n of the result is the mixer's frame n. Empty when the file does
  // not hold every tapped buffer exactly, after a leading silence of whole device buffers.
  std::vector<std::int16_t> finish() {
    const auto period = static_cast<std::size_t>(sdl->bufferFrames());
    app.reset();  // joins the audio thread: the tap is complete
    std::ifstream in(file, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::int16_t> out(bytes.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[2 * i]) |
                                         (static_cast<unsigned>(static_cast<std::uint8_t>(bytes[2 * i + 1])) << 8U));
    }
    if (tap.overflow || tap.firstFrame < 0 || tap.samples.empty()) return {};
    const auto first = static_cast<std::size_t>(tap.firstFrame) * 2;
    // The mix is noise wherever music plays: one lead-in only lines every tapped sample up.
    for (std::size_t lead = 0; lead <= 64 * period * 2; lead += period * 2) {
      if (lead + first + tap.samples.size() > out.size()) break;
      if (std::equal(tap.samples.begin(), tap.samples.end(), out.begin() + static_cast<std::ptrdiff_t>(lead + first))) {
        leadIn = static_cast<std::int64_t>(lead / 2);
        out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(lead));
        return out;
      }
    }
    return {};
  }

  EnvGuard env;
  fs::path file = tempFile("laneshift-audio");
  LogCapture logs;
  std::unique_ptr<engine::App> app = std::make_unique<engine::App>();
  engine::SdlAudioBackend* sdl = nullptr;
  Tap tap;
  std::int64_t leadIn = -1;  // frames of silence before the mixer's first buffer, in the file
};

// Deterministic noise: any stretch of it lines up with the clip at one offset only.
AudioClip noiseMusic(double seconds) {
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  std::vector<std::int16_t> s(frames * 2);
  std::uint32_t x = 12345U;
  for (std::int16_t& v : s) {
    x ^= x << 13U;
    x ^= x >> 17U;
    x ^= x << 5U;
    v = static_cast<std::int16_t>(static_cast<int>(x % 16001U) - 8000);
  }
  return AudioClip("music", 2, std::move(s));
}

AudioClip toneEffect(double seconds, double hz, double amplitude) {
  const auto frames = static_cast<std::size_t>(seconds * kRate);
  std::vector<std::int16_t> s(frames);
  for (std::size_t i = 0; i < frames; ++i) {
    s[i] =
        static_cast<std::int16_t>(std::lround(amplitude * std::cos(2.0 * M_PI * hz * static_cast<double>(i) / kRate)));
  }
  return AudioClip("tone", 1, std::move(s));
}

// Normalised correlation of out[from, to) with the looping clip placed so that clip frame 0
// is at output frame `start`.
double correlation(const std::vector<std::int16_t>& out, std::int64_t from, std::int64_t to, const AudioClip& clip,
                   std::int64_t start) {
  const auto clipFrames = static_cast<std::int64_t>(clip.frames());
  const std::span<const std::int16_t> c = clip.samples();
  double xy = 0.0;
  double xx = 0.0;
  double yy = 0.0;
  for (std::int64_t n = from; n < to; ++n) {
    const std::int64_t k = ((n - start) % clipFrames + clipFrames) % clipFrames;
    for (int ch = 0; ch < 2; ++ch) {
      const double x = out[static_cast<std::size_t>(2 * n + ch)];
      const double y = c[static_cast<std::size_t>(2 * k + ch)];
      xy += x * y;
      xx += x * x;
      yy += y * y;
    }
  }
  return xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
}

bool silent(const std::vector<std::int16_t>& out, std::int64_t from, std::int64_t to) {
  for (std::int64_t i = 2 * from; i < 2 * to; ++i) {
    if (out[static_cast<std::size_t>(i)] != 0) return false;
  }
  return true;
}

// The music and the effect are held in memory (false) or streamed (true): the mix must not tell
// them apart.
TEST_P(DiskRender, ListenerVolumeMuteAndEffectsReachTheMixAsPlayed) {
  const AudioClip musicClip = noiseMusic(3.0);
  const AudioClip effect = toneEffect(0.1, 1000.0, 12000.0);
  constexpr std::int64_t kStep = kRate * 2 / 5;  // 0.4 s between the steps
  AudioSource& music = app->createObject("Music").addComponent<AudioSource>();
  music.setClip(GetParam() ? streamedCopy(musicClip) : musicClip);
  const AudioClip effectPlayed = GetParam() ? streamedCopy(effect) : effect;
  music.setLoop(true);
  AudioSource& board = app->createObject("Board").addComponent<AudioSource>();

  ASSERT_TRUE(waitUntil(2048));
  const Mark quiet = step([&] { AudioListener::setVolume(0.0F); });
  const Mark started = step([&] {
    music.play();
    board.playOneShot(effectPlayed);  // played while the listener hears nothing
  });
  ASSERT_TRUE(waitUntil(started.after + kStep));
  const Mark audible = step([&] { AudioListener::setVolume(1.0F); });
  ASSERT_TRUE(waitUntil(audible.after + kStep));
  const Mark muted = step([&] { music.setMute(true); });
  ASSERT_TRUE(waitUntil(muted.after + kStep / 2));
  const Mark shot = step([&] { board.playOneShot(effectPlayed, 0.5F); });
  ASSERT_TRUE(waitUntil(shot.after + kStep));
  const Mark unmuted = step([&] { music.setMute(false); });
  ASSERT_TRUE(waitUntil(unmuted.after + kStep));
  const std::int64_t end = mixed();
  ASSERT_TRUE(music.isPlaying());

  const std::vector<std::int16_t> out = finish();
  ASSERT_GE(leadIn, 0) << "the file holds every mixed buffer exactly, in order, after whole buffers of silence";
  const auto written = static_cast<std::int64_t>(out.size() / 2);
  ASSERT_GE(written, end) << "the file holds every mixed frame";
  EXPECT_TRUE(logs.lines.empty());

  // Silence while the listener volume is 0, though the music and an effect were playing.
  EXPECT_TRUE(silent(out, quiet.after, audible.before));

  // Where the music started: the offset that lines the audible stretch up with the clip.
  const std::int64_t heardFrom = audible.after + 1024;
  const std::int64_t heardTo = muted.before;
  std::int64_t start = -1;
  double best = 0.0;
  for (std::int64_t s = started.before; s <= started.after; ++s) {
    const double r = correlation(out, heardFrom, heardFrom + 4096, musicClip, s);
    if (r > best) {
      best = r;
      start = s;
    }
  }
  ASSERT_GT(best, 0.999) << "the music is heard, unchanged, once the listener volume is back";
  EXPECT_GT(correlation(out, heardFrom, heardTo, musicClip, start), 0.999);

  // No music while muted; only the effect played then, where it was played, at half volume.
  std::int64_t onset = -1;
  for (std::int64_t n = muted.after; n < unmuted.before && onset < 0; ++n) {
    if (out[static_cast<std::size_t>(2 * n)] != 0 || out[static_cast<std::size_t>(2 * n + 1)] != 0) onset = n;
  }
  ASSERT_GE(onset, shot.before) << "nothing sounds while muted before the effect";
  EXPECT_LE(onset, shot.after);
  const auto effectEnd = onset + static_cast<std::int64_t>(effect.frames());
  EXPECT_TRUE(silent(out, effectEnd, unmuted.before));
  double energy = 0.0;
  int peak = 0;
  for (std::int64_t n = onset; n < effectEnd; ++n) {
    const int v = out[static_cast<std::size_t>(2 * n)];
    energy += static_cast<double>(v) * v;
    peak = std::max(peak, std::abs(v));
  }
  EXPECT_NEAR(std::sqrt(energy / static_cast<double>(effectEnd - onset)), 6000.0 / std::sqrt(2.0), 100.0);
  EXPECT_NEAR(peak, 6000, 60);

  // After unmuting, the music is where it would be had it never been muted: the same start.
  const std::int64_t backFrom = unmuted.after + 1024;
  EXPECT_GT(correlation(out, backFrom, end, musicClip, start), 0.999);
  EXPECT_LT(std::abs(correlation(out, backFrom, end, musicClip, start + (unmuted.before - muted.before))), 0.05)
      << "the music did not stand still while muted";
}
INSTANTIATE_TEST_SUITE_P(MusicInMemoryOrStreamed, DiskRender, ::testing::Bool());

}  // namespace
