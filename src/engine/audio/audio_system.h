#pragma once
// The app's sound: owns the backend and the listener's volume; sources reach the backend
// through it. One per app, added by whoever builds the app:
//
//   headless:  app.addSystem(std::make_unique<engine::AudioSystem>(std::make_unique<engine::NullAudioBackend>()));
//   window:    app.addSystem(std::make_unique<engine::AudioSystem>(engine::openSdlAudio()));
//
// Without an AudioSystem, sources keep their settings and play nothing.
#include <memory>

#include "engine/app.h"
#include "engine/audio/audio_backend.h"

namespace engine {

class AudioSystem final : public System {
 public:
  explicit AudioSystem(std::unique_ptr<AudioBackend> backend);
  ~AudioSystem() override;

  // The current app's audio system, or nullptr when there is no app or it has none.
  static AudioSystem* current();

  AudioBackend& backend() { return *backend_; }
  // 0 silences every sound of the app, music included; 1 restores it. Clamped to 0..1.
  float listenerVolume() const { return listenerVolume_; }
  void setListenerVolume(float volume);

  void draw() override;           // the backend's per-frame update
  void sceneUnloaded() override;  // the backend drops copies of clips that no longer play

 private:
  std::unique_ptr<AudioBackend> backend_;
  float listenerVolume_ = 1.0F;
};

}  // namespace engine
