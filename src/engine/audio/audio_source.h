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
  AudioSource() = default;
  AudioSource(const AudioSource& other);
  ~AudioSource() override;

  const AudioClip& clip() const { return clip_; }
  void setClip(AudioClip clip) { clip_ = std::move(clip); }  // used by the next play()
  float volume() const { return volume_; }
  void setVolume(float volume);  // clamped to 0..1
  bool loop() const { return loop_; }
  void setLoop(bool loop) { loop_ = loop; }  // used by the next play()
  bool mute() const { return mute_; }
  void setMute(bool mute);
  bool playOnAwake() const { return playOnAwake_; }
  void setPlayOnAwake(bool value) { playOnAwake_ = value; }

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

  AudioClip clip_;
  float volume_ = 1.0F;
  bool loop_ = false;
  bool mute_ = false;
  bool playOnAwake_ = false;
  bool warnedNoClip_ = false;
  VoiceId voice_ = kNoVoice;
  std::vector<OneShot> oneShots_;  // may hold finished ones; pruned as new ones start
};

}  // namespace engine
