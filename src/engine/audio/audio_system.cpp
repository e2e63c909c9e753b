/*
 * Holds a backend that is never null and the clamped listener volume, and passes the app's draw
 * and scene-unload calls on to that backend.
 */
#include "engine/audio/audio_system.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/null_audio_backend.h"
#include "engine/log.h"

namespace engine {

AudioSystem::AudioSystem(std::unique_ptr<AudioBackend> backend) : backend_(std::move(backend)) {
  if (!backend_) backend_ = std::make_unique<NullAudioBackend>(NullAudioBackend::Recording::Off);
}

AudioSystem::~AudioSystem() = default;

AudioSystem* AudioSystem::current() {
  App* app = App::currentOrNull();
  return app ? app->system<AudioSystem>() : nullptr;
}

void AudioSystem::setListenerVolume(float volume) {
  // Tested first because std::clamp would let NaN through.
  if (std::isnan(volume)) {
    log("listener volume: not a number; the volume stays " + std::to_string(listenerVolume_));
    return;
  }
  listenerVolume_ = std::clamp(volume, 0.0F, 1.0F);
  backend_->setListenerVolume(listenerVolume_);
}

void AudioSystem::draw() { backend_->update(); }

void AudioSystem::sceneUnloaded() { backend_->releaseUnused(); }

}  // namespace engine
