#pragma once
// The contract every sound backend keeps. Sources talk to it through the AudioSystem; the game
// never sees it. A voice is one playing clip; its id stays unique for the backend's life, so a
// stale id names nothing and every call on it is ignored.
//
// Backends (see their headers):
//   NullAudioBackend  no device; keeps each voice's state on the app's clock and records every
//                     operation with its frame, for traces and tests. The headless app uses it,
//                     and so does a window whose sound device cannot be opened.
//   SdlAudioBackend   SDL2_mixer on the sound device (openSdlAudio).
#include <cstdint>

namespace engine {

class AudioClip;

using VoiceId = std::uint32_t;
inline constexpr VoiceId kNoVoice = 0;

// How a voice starts. `volume` is final (a one-shot's scale already applied), 0..1.
struct VoiceStart {
  float volume = 1.0F;
  bool loop = false;
  bool muted = false;
  bool oneShot = false;  // only recorded; it changes nothing in playback
};

// The operations a backend hears, as recorded by the null backend.
enum class AudioOp { Play, PlayOneShot, Stop, Mute, Unmute, Volume, ListenerVolume };
const char* audioOpName(AudioOp op);

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  AudioBackend() = default;
  AudioBackend(const AudioBackend&) = delete;
  AudioBackend& operator=(const AudioBackend&) = delete;

  virtual const char* name() const = 0;
  // Makes the backend's copy of a clip now rather than at its first play (no hitch later).
  virtual void prepare(const AudioClip& /*clip*/) {}
  // Starts `clip` at its first frame, on top of whatever plays. kNoVoice for an invalid clip
  // or when no voice is free (with a log line).
  virtual VoiceId start(const AudioClip& clip, const VoiceStart& how) = 0;
  virtual void stop(VoiceId voice) = 0;
  // Muting silences a voice and keeps its playback position running.
  virtual void setMuted(VoiceId voice, bool muted) = 0;
  virtual void setVolume(VoiceId voice, float volume) = 0;
  // True from start until the clip ends (never for a loop) or the voice is stopped; muted or not.
  virtual bool isPlaying(VoiceId voice) const = 0;
  // The listener's volume, 0..1, scales every voice (effects and music alike).
  virtual void setListenerVolume(float volume) = 0;
  // Once a frame, after drawing.
  virtual void update() {}
  // Drops the backend's copies of clips that are not playing now (at scene changes).
  virtual void releaseUnused() {}
};

}  // namespace engine
