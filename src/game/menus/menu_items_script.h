#pragma once
// The main menu's script ("StartUpLoading"): the splash once per app start, the turning ring
// behind the play button, the help and about panels, the sliding settings panel with the sound
// and music switches and the language choice, and the one click handler of all its buttons.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/app.h"
#include "engine/render/sprite.h"

class MenuItemsScript : public engine::ComponentOf<MenuItemsScript> {
 public:
  using Looks = std::vector<std::shared_ptr<engine::Sprite>>;  // the two looks of a button

  static constexpr const char* kRosterScene = "PlayerSelection";
  static constexpr float kSplashSeconds = 3.0F;
  static constexpr float kSlideRate = 10.0F;  // share of the remaining way per second
  // Language buttons are named this followed by the language's name ("Language_French").
  static constexpr std::string_view kLanguagePrefix = "Language_";

  float turnSpeed = 45.0F;  // degrees a second
  engine::Ref<engine::GameObject> PlayButtonBack_Anim;
  // Image 0 on / image 1 off for sound and music; 0 closed / 1 open for the settings button.
  Looks helpButtonTexs, aboutButtonTexs, settingButtonTexs, soundButtonTexs, musicButtonTexs;
  engine::Ref<engine::GameObject> setting;
  engine::Ref<engine::GameObject> HelpPopUp, AboutPopUp;
  bool isButtonUp = false, isButtonDown = false;
  engine::Ref<engine::GameObject> Splash;

  void onStart() override;
  void onFrame() override;
  void MenuBottonClick(std::string_view buttonName);

  // The index of the look the named button shows among its two, or -1 (no such button, or a
  // button without looks). For the probe.
  int currentLook(std::string_view buttonName) const;
  // "rest", "opening" or "closing".
  const char* panelState() const;
  // The ring's turn about its forward axis, degrees in -180..180.
  float ringAngle() const;

 private:
  const Looks* looksOf(std::string_view buttonName) const;
  void showLook(std::string_view buttonName, int index);
  engine::Routine splashWait();
  bool splashWaiting_ = false;
};
