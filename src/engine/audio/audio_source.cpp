/*
 * Turns a source's settings into calls on the current app's backend, which is looked up afresh
 * each time and never stored. play() keeps one voice id and playOneShot() a list of ids with their
 * scales; later volume, mute and stop calls go to those ids. An id may outlive its sound, so the
 * code relies on the backend ignoring voices that have ended.
 */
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

AudioSource::~AudioSource() { stopAll(); }

void AudioSource::setVolume(float volume) {
  settings_.volume = clamp01(volume);
  AudioBackend* b = backendNow();
  if (!b) return;
  if (playback_.voice != kNoVoice) b->setVolume(playback_.voice, settings_.volume);
  // The stored scale may exceed 1, so the product is clamped: volume 0.5 with scale 3 plays at 1,
  // and lowering the volume to 0.2 then gives 0.6.
  for (const OneShot& o : playback_.oneShots) b->setVolume(o.voice, clamp01(settings_.volume * o.scale));
}

void AudioSource::setMute(bool mute) {
  if (settings_.mute == mute) return;
  settings_.mute = mute;
  AudioBackend* b = backendNow();
  if (!b) return;
  if (playback_.voice != kNoVoice) b->setMuted(playback_.voice, settings_.mute);
  for (const OneShot& o : playback_.oneShots) b->setMuted(o.voice, settings_.mute);
}

bool AudioSource::canPlay(const AudioClip& clip, const char* what) {
  if (!isActiveAndEnabled()) {
    log(std::string("audio source: ") + what + " on an inactive source" +
        (created() ? " on '" + gameObject().name() + "'" : std::string()) + " ignored");
    return false;
  }
  if (!clip.isValid()) {
    // Once per source: a missing clip would otherwise repeat on every coin.
    if (!playback_.warnedNoClip)
      log(std::string("audio source on '") + gameObject().name() + "': " + what + " with no clip; nothing plays");
    // play() and playOneShot() share this flag and nothing resets it, so whichever fails first
    // uses up the source's one warning.
    playback_.warnedNoClip = true;
    return false;
  }
  return true;
}

void AudioSource::play() {
  if (!canPlay(settings_.clip, "play")) return;
  AudioBackend* b = backendNow();
  if (!b) return;
  // The old voice is ended before its id is overwritten; otherwise it would play on with nothing
  // able to stop it. A play() refused by canPlay() returns earlier and leaves it running.
  if (playback_.voice != kNoVoice) b->stop(playback_.voice);
  playback_.voice = b->start(settings_.clip, VoiceStart{settings_.volume, settings_.loop, settings_.mute, false});
}

void AudioSource::stop() {
  if (playback_.voice == kNoVoice) return;
  if (AudioBackend* b = backendNow()) b->stop(playback_.voice);
  playback_.voice = kNoVoice;
}

bool AudioSource::isPlaying() const {
  if (playback_.voice == kNoVoice) return false;
  const AudioBackend* b = backendNow();
  return b && b->isPlaying(playback_.voice);
}

void AudioSource::playOneShot(const AudioClip& clip, float volumeScale) {
  if (!canPlay(clip, "playOneShot")) return;
  AudioBackend* b = backendNow();
  if (!b) return;
  // Finished one-shots leave the list only here and in stopAll(), so it grows with overlapping
  // sounds, not with every sound played.
  std::erase_if(playback_.oneShots, [b](const OneShot& o) { return !b->isPlaying(o.voice); });
  const float scale = std::isnan(volumeScale) ? 0.0F : std::max(volumeScale, 0.0F);
  const VoiceId v = b->start(clip, VoiceStart{clamp01(settings_.volume * scale), false, settings_.mute, true});
  if (v != kNoVoice) playback_.oneShots.push_back({v, scale});
}

void AudioSource::onEnable() {
  if (settings_.playOnAwake) play();
}

void AudioSource::onDisable() { stopAll(); }

void AudioSource::stopAll() {
  AudioBackend* b = backendNow();
  if (b) {
    if (playback_.voice != kNoVoice) b->stop(playback_.voice);
    for (const OneShot& o : playback_.oneShots) b->stop(o.voice);
  }
  // Ids are forgotten even with no backend, since they mean nothing to another one. A second call,
  // as when destruction follows onDisable(), finds nothing to stop.
  playback_.voice = kNoVoice;
  playback_.oneShots.clear();
}

}  // namespace engine
