/*
 * Routes each named effect method through playEffect, which traces the request and then plays a
 * clip by its fixed index on source_0, while the music methods trace and then act on source_1 or
 * on the global listener volume. onCreate finds both sources, so calls made before it trace but
 * play nothing. Callers reach the board through the shared instance pointer, which onCreate sets
 * and onDestroy clears.
 */
#include "game/services/audio_manager.h"

#include <string>

#include "engine/audio/audio_listener.h"
#include "engine/audio/audio_source.h"
#include "engine/log.h"
#include "engine/ui/graphic.h"
#include "game/services/orvik_memory_handler.h"

AudioManager* AudioManager::Instance() {
  if (!instance) instance = engine::App::current().findObjectOfType<AudioManager>();
  return instance;
}

void AudioManager::onCreate() {
  SplashBool = true;
  engine::App& app = engine::App::current();
  app.dontDestroyOnLoad(gameObject());
  if (!instance) {
    instance = this;
  } else if (instance != this) {
    // There is no return here because destruction is deferred: a duplicate still goes on to fill
    // its own scene's labels from the records.
    app.destroy(gameObject());  // the registered board keeps playing; this one goes at frame end
  }
  source_0 = gameObject().getComponent<engine::AudioSource>();
  engine::GameObject* music = InGameMusicAudio.get();
  source_1 = music ? music->getComponent<engine::AudioSource>() : nullptr;
  auto fill = [](engine::GameObject* label, int value) {
    if (auto* text = label ? label->getComponent<engine::Label>() : nullptr) text->text = std::to_string(value);
  };
  fill(HighScore.get(), OrvikMemoryHandler::GetHighScore());
  fill(TotalCoins.get(), OrvikMemoryHandler::GetTotalCoins());
}

void AudioManager::onDestroy() {
  // A duplicate's destruction must leave the registered board in place, hence the comparison.
  if (instance == this) instance = nullptr;
}

void AudioManager::playEffect(int index, float volumeScale, const char* name) {
  // Traced before the checks below, so the event is recorded even when no clip can be played.
  if (engine::JsonWriter* w = engine::App::current().trace().beginEvent("sound")) {
    w->key("name").value(name);
    engine::App::current().trace().endEvent();
  }
  // A negative index turns into a huge unsigned value, so the single upper-bound test below
  // rejects it too.
  const auto i = static_cast<std::size_t>(index);
  if (!source_0 || i >= audioClips.size()) return;
  source_0->playOneShot(audioClips[i], volumeScale);
}

void AudioManager::alien_from_down() { playEffect(0, 1.0F, "alien_from_down"); }
void AudioManager::alien_from_Up() { playEffect(1, 1.0F, "alien_from_Up"); }
void AudioManager::PowerUp() { playEffect(2, 1.0F, "PowerUp"); }
void AudioManager::OncollisionGameOver() { playEffect(3, 1.0F, "OncollisionGameOver"); }
void AudioManager::OnbuttonClick() { playEffect(4, 0.3F, "OnbuttonClick"); }
void AudioManager::OnFallinGameOver() { playEffect(5, 0.5F, "OnFallinGameOver"); }
void AudioManager::OnBluecoincollision() { playEffect(6, 1.0F, "OnBluecoincollision"); }
void AudioManager::OnYellowcoincollision() { playEffect(7, 1.0F, "OnYellowcoincollision"); }
void AudioManager::PlayerSelection() { playEffect(8, 1.0F, "PlayerSelection"); }
void AudioManager::CubeSlide() { playEffect(9, 0.2F, "CubeSlide"); }
void AudioManager::ThunderSounds() { playEffect(10, 1.0F, "ThunderSounds"); }
void AudioManager::WingPowerUp() { playEffect(11, 1.0F, "WingPowerUp"); }

void AudioManager::traceMusic(const char* op) const {
  if (engine::JsonWriter* w = engine::App::current().trace().beginEvent("music")) {
    w->key("op").value(op);
    engine::App::current().trace().endEvent();
  }
}

void AudioManager::IngameMusicPLay() {
  traceMusic("IngameMusicPLay");
  const std::string music = OrvikMemoryHandler::GetIngameMusicMuted();
  // An empty setting counts as unmuted; any other text than "UnMuted" keeps the music from
  // starting.
  if (source_1 && (music == "UnMuted" || music.empty())) source_1->play();
}

void AudioManager::StopIngameMusic() {
  traceMusic("StopIngameMusic");
  if (source_1) source_1->stop();
}

void AudioManager::MuteIngameMusic() {
  traceMusic("MuteIngameMusic");
  if (source_1) source_1->setMute(true);
}

void AudioManager::UnmuteIngameMusic() {
  traceMusic("UnmuteIngameMusic");
  if (source_1) source_1->setMute(false);
}

void AudioManager::StopAllMusic() {
  traceMusic("StopAllMusic");
  // Works on the listener, not on source_1, so the music source's own play and mute state is not
  // touched here.
  engine::AudioListener::setVolume(0.0F);
}

void AudioManager::StartAllMusic() {
  traceMusic("StartAllMusic");
  engine::AudioListener::setVolume(1.0F);
}
