#pragma once
// The backend with no device. Each voice's state follows the app's real-time clock (sound does
// not slow with the game's time scale), so isPlaying is true for a clip's length and a muted
// voice's position keeps running, exactly as with a device. Every operation is recorded with
// the frame and time it happened in; traces and tests read the record.
//
// Implements: start, stop, setMuted, setVolume, isPlaying, setListenerVolume, update.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"

namespace engine {

struct AudioEvent {
  std::uint64_t frame = 0;  // the app's frame count when it happened (0 with no app)
  double time = 0.0;        // the app's real time, seconds
  AudioOp op = AudioOp::Play;
  VoiceId voice = kNoVoice;  // kNoVoice for ListenerVolume and for a start that was refused
  AudioClip clip;            // the voice's clip; invalid for ListenerVolume
  float value = 0.0F;        // the volume, for Play, PlayOneShot, Volume and ListenerVolume
  bool loop = false;         // for Play
};

class NullAudioBackend : public AudioBackend {
 public:
  enum class Recording { On, Off };
  // The record holds at most this many events; later ones are counted as dropped (one log line).
  static constexpr std::size_t kMaxEvents = std::size_t{1} << 20;

  explicit NullAudioBackend(Recording recording = Recording::On) : recording_(recording == Recording::On) {}

  const char* name() const override { return "null"; }
  VoiceId start(const AudioClip& clip, const VoiceStart& how) override;
  void stop(VoiceId voice) override;
  void setMuted(VoiceId voice, bool muted) override;
  void setVolume(VoiceId voice, float volume) override;
  bool isPlaying(VoiceId voice) const override;
  void setListenerVolume(float volume) override;
  void update() override;

  // ---- the record ----
  const std::vector<AudioEvent>& events() const { return events_; }
  // Events of one operation, optionally only those of clips with this name.
  std::size_t count(AudioOp op, std::string_view clipName = {}) const;
  std::size_t droppedEvents() const { return dropped_; }
  void clearEvents();

  // ---- the simulated state ----
  bool isMuted(VoiceId voice) const;
  float volume(VoiceId voice) const;  // -1 for a voice that is not playing
  // Seconds into the clip now (wrapped for a loop); -1 for a voice that is not playing.
  double position(VoiceId voice) const;
  float listenerVolume() const { return listenerVolume_; }
  std::size_t playingCount() const;

 private:
  struct Voice {
    VoiceId id = kNoVoice;
    AudioClip clip;
    double startTime = 0.0;
    float volume = 1.0F;
    bool loop = false;
    bool muted = false;
  };
  const Voice* find(VoiceId voice) const;
  Voice* find(VoiceId voice);
  bool finished(const Voice& v, double now) const;
  void record(AudioOp op, const Voice* v, float value);
  void prune();

  std::vector<Voice> voices_;
  std::vector<AudioEvent> events_;
  std::size_t dropped_ = 0;
  VoiceId nextVoice_ = 1;
  float listenerVolume_ = 1.0F;
  bool recording_ = true;
};

}  // namespace engine
