#pragma once
// The run's popups and the life of a run around them, on the object "PopUpObjects": pause and
// resume, the game-over sequence that follows a hit or a fall (0.8 s of game time later the
// save-me offer or the game-over popup), the one-time save-me offer and the continue after a
// rewarded video, restart and leaving for the main menu.
//
// The pause and game-over objects (tags "ShowOnPause", "ShowOnFinish") are collected at the
// start of the run, so the scene starts with them switched on; the save-me popup starts off.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/scene_lookup.h"

namespace engine {
class Button;
}
class AdLoadService;
class RewardedVideoSource;

class PopUPScript : public engine::ComponentOf<PopUPScript> {
 public:
  std::vector<engine::Ref<engine::GameObject>> pauseObjects;   // the pause popup
  std::vector<engine::Ref<engine::GameObject>> finishObjects;  // the game-over popup
  engine::Ref<engine::GameObject> SaveMEPop;                   // the save-me popup
  // The run screen's pause button; the P key presses it.
  engine::Ref<engine::Button> PauseButton;

  // Game time since the run ended; counts while the run is over and no rewarded video plays.
  static inline float popUptime = 0.0F;
  // The save-me offer of this run is still available.
  static inline bool showSaveMeBool = false;
  // A rewarded video for the save-me plays: the game-over sequence and the countdown wait.
  static inline bool rewardBool = false;

  static constexpr float kGameOverDelay = 0.8F;
  static constexpr const char* kAlertName = "AlertMsg";
  // The main menu: the scene the menu buttons leave for.
  static constexpr const char* kMenuSceneName = "StartUpLoading";

  // The popups of the run scene, looked up when none is known.
  static PopUPScript* Instance() { return instance.get(); }

  void onCreate() override { instance.forgetMiss(); }
  void onStart() override;
  void onFrame() override;
  // Sent to the background (a desktop window minimised or out of focus): a run in progress
  // pauses as its pause button would. Coming back leaves the popup up for the player.
  void onAppPause(bool paused) override;
  void pauseForBackground();

  void PausePlay();
  void showPaused();
  void hidePaused();
  void showFinished();
  void hideFinished();
  void Rewards();
  void hideAlert();
  // The continue after a watched video: the runner stands again in the centre lane and blinks.
  void checkSaveMe();
  // A video that ended without a close (its activity died): no reward; the game-over sequence
  // goes on instead of waiting for ever (the offer closes unless another video is ready).
  void rewardedVideoAbandoned();
  void Reload();
  void LoadLevel(std::string_view level);

  // Which popup is up: "none", "pause", "saveme" or "gameover".
  const char* shownPopup() const;

 private:
  engine::Routine resume();
  void setPauseShown(bool shown);
  void setFinishShown(bool shown);
  void setSaveMeShown(bool shown);
  bool videoReady();
  void loadAds();
  void pressPause();

  bool onceAd = true;
  bool pauseShown_ = false;
  bool pauseOnReturn_ = false;  // the app went to the background: pause at the next frame
  bool finishShown_ = false;
  bool musicStopped_ = false;  // this game-over sequence has stopped the music
  engine::Ref<engine::Component> video_;
  std::uint64_t videoMissFrame_ = 0;
  static inline engine::SceneLookup<PopUPScript> instance;
  ENGINE_CLASS_WIDE(PopUPScript, popUptime, showSaveMeBool, rewardBool, instance);
};
