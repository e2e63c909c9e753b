#pragma once
// The UI manager: lives as long as the app (the first one registers and survives scene loads,
// later ones remove themselves), carries the flags the popups, the controller and the back key
// share, and handles the back key in every scene and the app's going to the background.
#include "engine/app.h"

class UIManager : public engine::ComponentOf<UIManager> {
 public:
  static inline UIManager* instance = nullptr;
  ENGINE_CLASS_WIDE(UIManager, instance);

  static constexpr const char* kMenuScene = "StartUpLoading";
  static constexpr const char* kRosterScene = "PlayerSelection";
  static constexpr const char* kRunScene = "Game2";
  static constexpr const char* kExitHintPhrase = "PressBackAgain";

  bool isGamePause = false;
  bool isGameOver = false;
  bool GamePauseOnbackGround = false;
  int doublePressInt = 0;
  bool RightArrowbool = false, LeftArrowbool = false;
  bool HelpBool = false, AboutBool = false;
  bool rewardVideoClose = false;
  bool updateTotalCoins = false;
  // False only while a run is on.
  bool startLoading = true;
  // The main menu's panels, looked up by name on every main-menu frame.
  engine::Ref<engine::GameObject> help, about;

  void onCreate() override;
  void onDestroy() override;
  void onFrame() override;
  // The platform calls this on going to the background and on coming back alike.
  void onAppPause(bool paused) override;

 private:
  void mainMenuFrame(bool back);
  void rosterFrame(bool back);
  void runFrame(bool back);
  void goToMainMenu();
  void quitGame();
};
