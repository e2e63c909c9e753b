#pragma once
// The game's persistent records, read and written straight through to the current
// settings store (platform::SettingsStore::current()). A record never written reads as 0 or
// the empty text. With no current store, getters read 0 / "" and setters do nothing (one log
// line says so, once).
#include <string>
#include <string_view>

class OrvikMemoryHandler {
 public:
  OrvikMemoryHandler() = delete;
  static int GetTotalCoins();
  static void SetTotalCoins(int totalCoins);
  // Adds to the coin balance (read, add, write back). The sum saturates at the ends of int
  // instead of wrapping: a balance at INT_MAX stays there rather than turning negative.
  static void AddTotalCoins(int coins);
  static int GetHighScore();
  static void SetHighScore(int HighScore);
  static int GetGameOverCounter();
  static void SetGameOverCounter(int counter);
  static std::string getGameLaunched();
  static void SetGameLaunched(std::string_view str);
  static std::string getGameChangePath();
  static void SetGameChangePath(std::string_view str);
  static std::string GetRightArrowTut();
  static void SetRightArrowTut(std::string_view rightArrow);
  static std::string GetLeftArrowTut();
  static void SetLeftArrowTut(std::string_view leftArrow);
  static std::string GetDownArrowTut();
  static void SetDownArrowTut(std::string_view downArrow);
  static std::string GetPlayer2Purchased();
  static void SetPlayer2Purchased(std::string_view Player2Purchased);
  static std::string GetPlayer3Purchased();
  static void SetPlayer3Purchased(std::string_view Player3Purchased);
  static std::string GetPlayer4Purchased();
  static void SetPlayer4Purchased(std::string_view Player4Purchased);
  static std::string GetPlayer5Purchased();
  static void SetPlayer5Purchased(std::string_view Player5Purchased);
  static std::string GetPlayer2CompStr();
  static void SetPlayer2CompStr(std::string_view Player2CompStr);
  static std::string GetPlayer3CompStr();
  static void SetPlayer3CompStr(std::string_view Player3CompStr);
  static std::string GetPlayer4CompStr();
  static void SetPlayer4CompStr(std::string_view Player4CompStr);
  static std::string GetPlayer5CompStr();
  static void SetPlayer5CompStr(std::string_view Player5CompStr);
  static std::string GetSoundMuted();
  static void SetSoundMuted(std::string_view soundMuted);
  static std::string GetIngameMusicMuted();
  static void SetIngameMusicMuted(std::string_view MusicMuted);
  static std::string GetCameraTutorialShown();
  static void SetCameraTutorialShown(std::string_view cameraTutorialShown);
  static std::string GetRememberMe();
  static void SetRememberMe(std::string_view rememberMe);
  static std::string GetLanguageSelected();
  static void SetLanguageSelected(std::string_view languageSelected);

  // Empties the whole store: every key, also those the game's records do not use.
  static void DeleteAllRecords();
};
