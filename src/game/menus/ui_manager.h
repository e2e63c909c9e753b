#pragma once
// The UI manager: lives as long as the app (the first one registers and survives scene loads,
// later ones remove themselves) and carries the flags the popups, the controller and the back
// key share.
#include "engine/app.h"

class UIManager : public engine::ComponentOf<UIManager> {
 public:
  static inline UIManager* instance = nullptr;
  ENGINE_CLASS_WIDE(UIManager, instance);

  bool isGamePause = false;
  bool isGameOver = false;
  bool GamePauseOnbackGround = false;
  int doublePressInt = 0;
  bool RightArrowbool = false, LeftArrowbool = false;
  bool HelpBool = false, AboutBool = false;
  bool rewardVideoClose = false;
  bool updateTotalCoins = false;

  void onCreate() override;
  void onDestroy() override;
};
