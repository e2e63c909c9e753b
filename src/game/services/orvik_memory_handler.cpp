/*
 * Maps the game's records onto the settings store by pairing each getter and setter with one
 * Constants key and the helper for its kind, whole number or text. The helpers ask store() for the
 * current store on each access and keep no copy of a value. The one piece of state held between
 * calls is the flag that limits the log line. Text passes through uninterpreted, so its meaning
 * lies with the callers.
 */
#include "game/services/orvik_memory_handler.h"

#include <algorithm>
#include <limits>

#include "engine/log.h"
#include "game/services/constants.h"
#include "platform/settings_store.h"

namespace {

using platform::SettingsStore;

// True once the lack of a store has been logged and no store has been seen since.
bool gNoStoreLogged = false;

// The pointer is looked up afresh each time, so a store opened or replaced later is picked up by
// the next access. Null is a normal answer that callers must test for.
SettingsStore* store() {
  SettingsStore* s = SettingsStore::current();
  if (s == nullptr && !gNoStoreLogged) {
    gNoStoreLogged = true;
    engine::log(
        "records: no settings store is open; records read as 0 or empty and writes are "
        "dropped");
  } else if (s != nullptr) {
    // Re-arms the message: ten reads with no store log once, and one access with a store open lets
    // the next gap log again.
    gNoStoreLogged = false;
  }
  return s;
}

// A 0 can mean a stored 0, a record not yet written or no open store; callers cannot tell these
// apart.
int readInt(std::string_view key) {
  SettingsStore* s = store();
  return s != nullptr ? s->getInt(key) : 0;
}

void writeInt(std::string_view key, int value) {
  if (SettingsStore* s = store()) s->setInt(key, value);
}

// Returns its own string, so the text stays valid after the record is rewritten.
std::string readText(std::string_view key) {
  SettingsStore* s = store();
  return s != nullptr ? s->getText(key) : std::string();
}

void writeText(std::string_view key, std::string_view value) {
  if (SettingsStore* s = store()) s->setText(key, value);
}

}  // namespace

int OrvikMemoryHandler::GetTotalCoins() { return readInt(Constants::TotalCoins); }
void OrvikMemoryHandler::SetTotalCoins(int totalCoins) { writeInt(Constants::TotalCoins, totalCoins); }
// A negative amount subtracts, and nothing stops the balance at zero: 5 with -8 stores -3.
void OrvikMemoryHandler::AddTotalCoins(int coins) {
  // Summed in long long because int overflow is undefined: 2147483640 plus 10 gives 2147483650
  // here, which the clamp brings down to 2147483647.
  const long long sum = static_cast<long long>(GetTotalCoins()) + coins;
  SetTotalCoins(
      static_cast<int>(std::clamp<long long>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
}

int OrvikMemoryHandler::GetHighScore() { return readInt(Constants::HighScore); }
// Stores the score as given without comparing it with the old one, so the caller decides whether
// it is a new best. The parameter shares its name with the key; the Constants:: prefix keeps the
// two apart.
void OrvikMemoryHandler::SetHighScore(int HighScore) { writeInt(Constants::HighScore, HighScore); }

int OrvikMemoryHandler::GetGameOverCounter() { return readInt(Constants::counter); }
void OrvikMemoryHandler::SetGameOverCounter(int counter) { writeInt(Constants::counter, counter); }

std::string OrvikMemoryHandler::getGameLaunched() { return readText(Constants::GameLaunchFirstTime); }
void OrvikMemoryHandler::SetGameLaunched(std::string_view str) { writeText(Constants::GameLaunchFirstTime, str); }

// ChangePatterbScript::onEnable compares this text with exactly "TRUE". The empty text of an
// unwritten record fails that test, so the mesh swap then depends on the stage alone.
std::string OrvikMemoryHandler::getGameChangePath() { return readText(Constants::ChangePath); }
// Passes the text on even when it is unchanged, which is why the tile code reads the record first.
void OrvikMemoryHandler::SetGameChangePath(std::string_view str) { writeText(Constants::ChangePath, str); }

std::string OrvikMemoryHandler::GetRightArrowTut() { return readText(Constants::RightArrowTut); }
void OrvikMemoryHandler::SetRightArrowTut(std::string_view rightArrow) {
  writeText(Constants::RightArrowTut, rightArrow);
}

std::string OrvikMemoryHandler::GetLeftArrowTut() { return readText(Constants::LeftArrowTut); }
void OrvikMemoryHandler::SetLeftArrowTut(std::string_view leftArrow) { writeText(Constants::LeftArrowTut, leftArrow); }

std::string OrvikMemoryHandler::GetDownArrowTut() { return readText(Constants::DownArrowTut); }
void OrvikMemoryHandler::SetDownArrowTut(std::string_view downArrow) { writeText(Constants::DownArrowTut, downArrow); }

std::string OrvikMemoryHandler::GetPlayer2Purchased() { return readText(Constants::Player2purchased); }
void OrvikMemoryHandler::SetPlayer2Purchased(std::string_view Player2Purchased) {
  writeText(Constants::Player2purchased, Player2Purchased);
}

std::string OrvikMemoryHandler::GetPlayer3Purchased() { return readText(Constants::Player3purchased); }
void OrvikMemoryHandler::SetPlayer3Purchased(std::string_view Player3Purchased) {
  writeText(Constants::Player3purchased, Player3Purchased);
}

std::string OrvikMemoryHandler::GetPlayer4Purchased() { return readText(Constants::Player4purchased); }
void OrvikMemoryHandler::SetPlayer4Purchased(std::string_view Player4Purchased) {
  writeText(Constants::Player4purchased, Player4Purchased);
}

std::string OrvikMemoryHandler::GetPlayer5Purchased() { return readText(Constants::Player5purchased); }
void OrvikMemoryHandler::SetPlayer5Purchased(std::string_view Player5Purchased) {
  writeText(Constants::Player5purchased, Player5Purchased);
}

std::string OrvikMemoryHandler::GetPlayer2CompStr() { return readText(Constants::Player2CompStr); }
void OrvikMemoryHandler::SetPlayer2CompStr(std::string_view Player2CompStr) {
  // Without the Constants:: prefix this name would mean the parameter, and the value would be used
  // as its own key.
  writeText(Constants::Player2CompStr, Player2CompStr);
}

std::string OrvikMemoryHandler::GetPlayer3CompStr() { return readText(Constants::Player3CompStr); }
void OrvikMemoryHandler::SetPlayer3CompStr(std::string_view Player3CompStr) {
  writeText(Constants::Player3CompStr, Player3CompStr);
}

std::string OrvikMemoryHandler::GetPlayer4CompStr() { return readText(Constants::Player4CompStr); }
void OrvikMemoryHandler::SetPlayer4CompStr(std::string_view Player4CompStr) {
  writeText(Constants::Player4CompStr, Player4CompStr);
}

std::string OrvikMemoryHandler::GetPlayer5CompStr() { return readText(Constants::Player5CompStr); }
void OrvikMemoryHandler::SetPlayer5CompStr(std::string_view Player5CompStr) {
  writeText(Constants::Player5CompStr, Player5CompStr);
}

std::string OrvikMemoryHandler::GetSoundMuted() { return readText(Constants::soundMuted); }
void OrvikMemoryHandler::SetSoundMuted(std::string_view soundMuted) { writeText(Constants::soundMuted, soundMuted); }

std::string OrvikMemoryHandler::GetIngameMusicMuted() { return readText(Constants::musicIngameMuted); }
void OrvikMemoryHandler::SetIngameMusicMuted(std::string_view MusicMuted) {
  writeText(Constants::musicIngameMuted, MusicMuted);
}

std::string OrvikMemoryHandler::GetCameraTutorialShown() { return readText(Constants::cameraTutorialShown); }
void OrvikMemoryHandler::SetCameraTutorialShown(std::string_view cameraTutorialShown) {
  writeText(Constants::cameraTutorialShown, cameraTutorialShown);
}

std::string OrvikMemoryHandler::GetRememberMe() { return readText(Constants::rememberMe); }
void OrvikMemoryHandler::SetRememberMe(std::string_view rememberMe) { writeText(Constants::rememberMe, rememberMe); }

std::string OrvikMemoryHandler::GetLanguageSelected() { return readText(Constants::languageSelected); }
void OrvikMemoryHandler::SetLanguageSelected(std::string_view languageSelected) {
  writeText(Constants::languageSelected, languageSelected);
}

// With no store open nothing is removed. Once the store is emptied, getGameChangePath no longer
// returns "TRUE", so the mesh swap waits for stage 2 again.
void OrvikMemoryHandler::DeleteAllRecords() {
  if (SettingsStore* s = store()) s->deleteAll();
}
