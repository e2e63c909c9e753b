#pragma once
// SDL2_mixer on the sound device. Every voice, the music included, plays on a mixer channel
// from a chunk made of the clip's samples: one master volume then covers everything (the
// mixer's master volume scales chunks only, not its separate music stream, which we do not
// use), muting is a channel volume of 0 that keeps the position running, and a clip that
// already has the mix format (stereo, 16 bit, 44.1 kHz: the music) is played from the clip's
// own samples without a copy.
//
// Only one mixer can be open in a process. The device opens at 44.1 kHz, 16-bit stereo; SDL
// converts to whatever the hardware takes. If the device cannot be opened, openSdlAudio logs one
// line and gives the null backend instead, so nothing else changes. A device lost while
// running is left to SDL2, which keeps running the mix at the device's pace and discards it, so
// voices still start, end and report as before, unheard.
//
// Implements: prepare, start, stop, setMuted, setVolume, isPlaying, setListenerVolume,
// releaseUnused; plus the mix tap and counters below for tests and measurements.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/audio/audio_backend.h"

namespace engine {

struct SdlAudioOptions {
  // Device buffer in frames. 512 at 44.1 kHz is 11.6 ms a buffer: a call reaches the mix in
  // 6 ms on average (12 at most), then waits one or two buffers in the device's queue, about
  // 23 ms in all on average. 256 halves that at a higher risk of crackle on a busy machine.
  int bufferFrames = 512;
  // Mixer channels to start with; doubled when all are busy, up to kMaxChannels.
  int channels = 32;
};

// The device's mixer, or (one log line) the null backend without its record; SDL's audio is as
// it was found once that backend is gone.
std::unique_ptr<AudioBackend> openSdlAudio(const SdlAudioOptions& options = {});

class SdlAudioBackend final : public AudioBackend {
 public:
  static constexpr int kMaxChannels = 256;

  // Opens the device; nullptr and a one-line reason in `error` on failure, with SDL's audio
  // left as it was found. Most code wants openSdlAudio.
  static std::unique_ptr<SdlAudioBackend> open(const SdlAudioOptions& options, std::string& error);
  // Halts every voice, closes the device and SDL's audio subsystem.
  ~SdlAudioBackend() override;

  const char* name() const override { return "sdl"; }
  void prepare(const AudioClip& clip) override;
  VoiceId start(const AudioClip& clip, const VoiceStart& how) override;
  void stop(VoiceId voice) override;
  void setMuted(VoiceId voice, bool muted) override;
  void setVolume(VoiceId voice, float volume) override;
  bool isPlaying(VoiceId voice) const override;
  void setListenerVolume(float volume) override;
  void releaseUnused() override;

  // What the device took: SDL's driver name and the buffer size in frames.
  const std::string& driver() const;
  int bufferFrames() const;
  // Frames mixed and handed to the device so far (counted on the audio thread).
  std::uint64_t framesMixed() const;
  // Sees every mixed buffer (interleaved stereo s16) on the audio thread, after the mix and
  // before the device. Must not block. nullptr removes it. For tests and measurements.
  using MixTap = void (*)(void* user, const std::int16_t* samples, int frames);
  void setMixTap(MixTap tap, void* user);

 private:
  SdlAudioBackend();
  struct State;
  std::unique_ptr<State> s_;
};

}  // namespace engine
