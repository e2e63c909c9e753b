#pragma once
// Prices, record keys and language names the game uses by value.
#include <string_view>

class Constants {
 public:
  Constants() = delete;

  // Character prices: character 1 is free and shows a blank price text.
  static constexpr std::string_view Player1Price = " ";
  static constexpr int Player2Price = 250;
  static constexpr int Player3Price = 800;
  static constexpr int Player4Price = 1600;
  static constexpr int Player5Price = 2500;
  // A coin price for save-me that nothing charges: save-me is paid by a rewarded video.
  static constexpr int SaveMeCoins = 100;

  // Record keys. The first-game-finished record is keyed by the text "NO" itself.
  static constexpr std::string_view GameLaunchFirstTime = "NO";
  static constexpr std::string_view Player2purchased = "Orvik_Player2Purchased";
  static constexpr std::string_view Player3purchased = "Orvik_Player3Purchased";
  static constexpr std::string_view Player4purchased = "Orvik_Player4Purchased";
  static constexpr std::string_view Player5purchased = "Orvik_Player5Purchased";
  static constexpr std::string_view Player2CompStr = "Orvik_Player2CompStr";
  static constexpr std::string_view Player3CompStr = "Orvik_Player3CompStr";
  static constexpr std::string_view Player4CompStr = "Orvik_Player4CompStr";
  static constexpr std::string_view Player5CompStr = "Orvik_Player5CompStr";
  static constexpr std::string_view RightArrowTut = "RightArrowTut";
  static constexpr std::string_view LeftArrowTut = "LeftArrowTut";
  static constexpr std::string_view DownArrowTut = "DownArrowTut";
  static constexpr std::string_view ChangePath = "Orvik_changePath";
  static constexpr std::string_view cameraTutorialShown = "Orvik_CameraTutorialShown";
  static constexpr std::string_view rememberMe = "Orvik_RememberMe";
  static constexpr std::string_view languageSelected = "Orvik_LanguageSelected";
  static constexpr std::string_view soundMuted = "Orvik_soundMuted";
  static constexpr std::string_view musicIngameMuted = "Orvik_musicIngameMuted";
  static constexpr std::string_view HighScore = "Orvik_HighScore";
  static constexpr std::string_view TotalCoins = "Orvik_TotalCoins";
  static constexpr std::string_view counter = "Orvik_Counter";
  // The desktop window as the player left it: size in window points, full screen "YES"/"NO".
  static constexpr std::string_view windowWidth = "Orvik_WindowWidth";
  static constexpr std::string_view windowHeight = "Orvik_WindowHeight";
  static constexpr std::string_view windowFullScreen = "Orvik_WindowFullScreen";

  // Language names; the language of the texts is the localization's own setting.
  static constexpr std::string_view LANG_ENG = "English";
  static constexpr std::string_view LANG_FRE = "French";
  static constexpr std::string_view LANG_ITA = "Italian";
  static constexpr std::string_view LANG_GER = "German";
  static constexpr std::string_view LANG_SPA = "Spanish";
  static constexpr std::string_view LANG_POR = "Portuguese";

  // A key name that no record uses.
  static constexpr std::string_view KEY_REWARD_COOLDOWN_TIME = "RewardCooldownTime";
};
