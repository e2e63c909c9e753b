#pragma once
// The sound board: one object that survives scene loads, plays every effect of the game from a
// numbered list of clips on its own source, owns the in-game music on the source of
// InGameMusicAudio, and applies the global sound switch. A later sound board object (a scene
// that carries its own) refreshes its scene's two labels and removes itself.
#include <vector>

#include "engine/app.h"
#include "engine/audio/audio_clip.h"

namespace engine {
class AudioSource;
}

class AudioManager : public engine::ComponentOf<AudioManager> {
 public:
  static inline AudioManager* instance = nullptr;
  ENGINE_CLASS_WIDE(AudioManager, instance);

  bool SplashBool = false;
  bool StopMusicBool = false, StopAllMusicBool = false;
  engine::Ref<engine::GameObject> InGameMusicAudio;
  engine::Ref<engine::GameObject> HighScore, TotalCoins;  // labels filled from the records
  std::vector<engine::AudioClip> audioClips;              // the effects, by index
  engine::AudioClip ingame;
  engine::AudioSource* source_0 = nullptr;
  engine::AudioSource* source_1 = nullptr;

  // The registered sound board, after looking one up among the loaded objects if none is.
  static AudioManager* Instance();
  static AudioManager* GetInstance() { return Instance(); }

  void onCreate() override;
  void onDestroy() override;

  // ---- effects ----
  void alien_from_down();
  void alien_from_Up();
  void PowerUp();
  void OncollisionGameOver();
  void OnbuttonClick();
  void OnFallinGameOver();
  void OnBluecoincollision();
  void OnYellowcoincollision();
  void PlayerSelection();
  void CubeSlide();
  void ThunderSounds();
  void WingPowerUp();

  // ---- music ----
  void IngameMusicPLay();
  void StopIngameMusic();
  void MuteIngameMusic();
  void UnmuteIngameMusic();
  void StopAllMusic();
  void StartAllMusic();

 private:
  void playEffect(int index, float volumeScale, const char* name);
  void traceMusic(const char* op) const;
};
