#include "engine/audio/audio_source.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_system.h"
#include "engine/game_object.h"
#include "engine/log.h"

namespace engine {
namespace {

AudioBackend* backendNow() {
  AudioSystem* s = AudioSystem::current();
  return s ? &s->backend() : nullptr;
}

float clamp01(float v) { return std::isnan(v) ? 0.0F : std::clamp(v, 0.0F, 1.0F); }

}  // namespace

AudioSource::AudioSource(const AudioSource& other)
    : ComponentOf<AudioSource>(other),
      clip_(other.clip_),
      volume_(other.volume_),
      loop_(other.loop_),
      mute_(other.mute_),
      playOnAwake_(other.playOnAwake_) {}

AudioSource::~AudioSource() { stopAll(); }

void AudioSource::setVolume(float volume) {
  volume_ = clamp01(volume);
  AudioBackend* b = backendNow();
  if (!b) return;
  if (voice_ != kNoVoice) b->setVolume(voice_, volume_);
  for (const OneShot& o : oneShots_) b->setVolume(o.voice, clamp01(volume_ * o.scale));
}

void AudioSource::setMute(bool mute) {
  if (mute_ == mute) return;
  mute_ = mute;
  AudioBackend* b = backendNow();
  if (!b) return;
  if (voice_ != kNoVoice) b->setMuted(voice_, mute_);
  for (const OneShot& o : oneShots_) b->setMuted(o.voice, mute_);
}

bool AudioSource::canPlay(const AudioClip& clip, const char* what) {
  if (!isActiveAndEnabled()) {
    log(std::string("audio source: ") + what + " on an inactive source" +
        (created() ? " on '" + gameObject().name() + "'" : std::string()) + " ignored");
    return false;
  }
  if (!clip.isValid()) {
    // Once per source: a missing clip would otherwise repeat on every coin.
    if (!warnedNoClip_) log(std::string("audio source on '") + gameObject().name() + "': " + what + " with no clip; nothing plays");
    warnedNoClip_ = true;
    return false;
  }
  return true;
}

void AudioSource::play() {
  if (!canPlay(clip_, "play")) return;
  AudioBackend* b = backendNow();
  if (!b) return;
  if (voice_ != kNoVoice) b->stop(voice_);
  voice_ = b->start(clip_, VoiceStart{volume_, loop_, mute_, false});
}

void AudioSource::stop() {
  if (voice_ == kNoVoice) return;
  if (AudioBackend* b = backendNow()) b->stop(voice_);
  voice_ = kNoVoice;
}

bool AudioSource::isPlaying() const {
  if (voice_ == kNoVoice) return false;
  const AudioBackend* b = backendNow();
  return b && b->isPlaying(voice_);
}

void AudioSource::playOneShot(const AudioClip& clip, float volumeScale) {
  if (!canPlay(clip, "playOneShot")) return;
  AudioBackend* b = backendNow();
  if (!b) return;
  std::erase_if(oneShots_, [b](const OneShot& o) { return !b->isPlaying(o.voice); });
  const float scale = std::isnan(volumeScale) ? 0.0F : std::max(volumeScale, 0.0F);
  const VoiceId v = b->start(clip, VoiceStart{clamp01(volume_ * scale), false, mute_, true});
  if (v != kNoVoice) oneShots_.push_back({v, scale});
}

void AudioSource::onEnable() {
  if (playOnAwake_) play();
}

void AudioSource::onDisable() { stopAll(); }

void AudioSource::stopAll() {
  AudioBackend* b = backendNow();
  if (b) {
    if (voice_ != kNoVoice) b->stop(voice_);
    for (const OneShot& o : oneShots_) b->stop(o.voice);
  }
  voice_ = kNoVoice;
  oneShots_.clear();
}

}  // namespace engine
