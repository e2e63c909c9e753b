#pragma once
// A sound emitter on a scene object, as game code expects one: a clip with volume, loop and
// mute, played from its beginning, stopped, asked whether it plays; and one-shots of any clip
// on top of whatever plays.
//
// - play() starts the clip from its first frame; a clip already playing starts over.
// - stop() ends the clip of play(); one-shots run to their end.
// - setMute(true) silences the clip and the one-shots, and their positions keep running:
//   unmuting brings back the sound where it would be had it never been muted (as a muted
//   radio). One-shots started while muted start silent.
// - setVolume applies at once to what plays; a one-shot plays at volume x volumeScale.
// - Switching the source off (its object or itself), or destroying it, stops all it plays;
//   switching it on plays the clip when playOnAwake is set.
// - A copy (a cloned object) takes the settings, not what plays.
// The listener's volume (AudioListener) scales all of it.
#include <vector>

#include "engine/audio/audio_backend.h"
#include "engine/audio/audio_clip.h"
#include "engine/component.h"

namespace engine {

class AudioSource final : public ComponentOf<AudioSource> {
 public:
  // The editor values, all of what a copy takes.
  struct Settings {
    AudioClip clip;
    float volume = 1.0F;
    bool loop = false;
    bool mute = false;
    bool playOnAwake = false;
    friend bool operator==(const Settings&, const Settings&) = default;
  };

  AudioSource() = default;
  AudioSource(const AudioSource& other) = default;
  ~AudioSource() override;

  const Settings& settings() const { return settings_; }
  const AudioClip& clip() const { return settings_.clip; }
  void setClip(AudioClip clip) { settings_.clip = std::move(clip); }  // used by the next play()
  float volume() const { return settings_.volume; }
  void setVolume(float volume);  // clamped to 0..1
  bool loop() const { return settings_.loop; }
  void setLoop(bool loop) { settings_.loop = loop; }  // used by the next play()
  bool mute() const { return settings_.mute; }
  void setMute(bool mute);
  bool playOnAwake() const { return settings_.playOnAwake; }
  void setPlayOnAwake(bool value) { settings_.playOnAwake = value; }

  // Only an active and enabled source plays; otherwise one log line and nothing.
  void play();
  void stop();
  // The clip of play() is playing (muted or not); one-shots do not count.
  bool isPlaying() const;
  void playOneShot(const AudioClip& clip, float volumeScale = 1.0F);

  void onEnable() override;
  void onDisable() override;

 private:
  struct OneShot {
    VoiceId voice = kNoVoice;
    float scale = 1.0F;
  };
  bool canPlay(const AudioClip& clip, const char* what);
  void stopAll();

  // What plays: a copy starts silent.
  struct Playback {
    // Room for a few overlapping one-shots from the start, so a source's first sounds during a
    // run (a pooled cube's first hit) take no heap.
    static constexpr std::size_t kOneShotRoom = 4;
    Playback() { oneShots.reserve(kOneShotRoom); }
    VoiceId voice = kNoVoice;
    std::vector<OneShot> oneShots;  // may hold finished ones; pruned as new ones start
    bool warnedNoClip = false;
  };

  Settings settings_;
  RuntimeState<Playback> playback_;
};

}  // namespace engine
