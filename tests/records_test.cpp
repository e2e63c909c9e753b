/*
 * Checks the game's saved records from the accessors down to the settings store. The accessors are
 * called without a store, so the fixture puts one into a new app's services and makes sure it is
 * the current one before a test goes on. Tables pair a written-out key with its getter and setter,
 * and the tests then look into the store directly to see what was really written. Further tests
 * cover the limits of the coin balance, deletion, a restart on a file, and calls made while no
 * store is there. The last test compares prices and names with literal values.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "game/services/constants.h"
#include "game/services/orvik_memory_handler.h"
#include "platform/settings_store.h"

namespace {

namespace fs = std::filesystem;
using platform::Record;
using platform::RecordKind;
using platform::SettingsStore;

// The keys are written out here, not taken from Constants, so a wrong constant shows.
struct IntRecord {
  // A key with the accessors that must use it. The accessors are static members, so plain function
  // pointers hold them and no handler object is needed.
  const char* key;
  int (*get)();
  void (*set)(int);
};

// The text counterpart of IntRecord: setters take a view, getters return a string of their own.
struct TextRecord {
  const char* key;
  std::string (*get)();
  void (*set)(std::string_view);
};

using H = OrvikMemoryHandler;

const IntRecord kIntRecords[] = {
    {"Orvik_TotalCoins", &H::GetTotalCoins, &H::SetTotalCoins},
    {"Orvik_HighScore", &H::GetHighScore, &H::SetHighScore},
    {"Orvik_Counter", &H::GetGameOverCounter, &H::SetGameOverCounter},
};

// In the first row "NO" is the key itself and not a value; the launched flag is stored under that
// name. A new text accessor needs a row here to be covered by the key and slot test.
const TextRecord kTextRecords[] = {
    {"NO", &H::getGameLaunched, &H::SetGameLaunched},
    {"Orvik_changePath", &H::getGameChangePath, &H::SetGameChangePath},
    {"RightArrowTut", &H::GetRightArrowTut, &H::SetRightArrowTut},
    {"LeftArrowTut", &H::GetLeftArrowTut, &H::SetLeftArrowTut},
    {"DownArrowTut", &H::GetDownArrowTut, &H::SetDownArrowTut},
    {"Orvik_Player2Purchased", &H::GetPlayer2Purchased, &H::SetPlayer2Purchased},
    {"Orvik_Player3Purchased", &H::GetPlayer3Purchased, &H::SetPlayer3Purchased},
    {"Orvik_Player4Purchased", &H::GetPlayer4Purchased, &H::SetPlayer4Purchased},
    {"Orvik_Player5Purchased", &H::GetPlayer5Purchased, &H::SetPlayer5Purchased},
    {"Orvik_Player2CompStr", &H::GetPlayer2CompStr, &H::SetPlayer2CompStr},
    {"Orvik_Player3CompStr", &H::GetPlayer3CompStr, &H::SetPlayer3CompStr},
    {"Orvik_Player4CompStr", &H::GetPlayer4CompStr, &H::SetPlayer4CompStr},
    {"Orvik_Player5CompStr", &H::GetPlayer5CompStr, &H::SetPlayer5CompStr},
    {"Orvik_soundMuted", &H::GetSoundMuted, &H::SetSoundMuted},
    {"Orvik_musicIngameMuted", &H::GetIngameMusicMuted, &H::SetIngameMusicMuted},
    {"Orvik_CameraTutorialShown", &H::GetCameraTutorialShown, &H::SetCameraTutorialShown},
    {"Orvik_RememberMe", &H::GetRememberMe, &H::SetRememberMe},
    {"Orvik_LanguageSelected", &H::GetLanguageSelected, &H::SetLanguageSelected},
};

// The app owns the store through its services, and store_ is only a plain pointer into it. It goes
// stale when app_ is reset, until restart() sets it again.
class Records : public testing::Test {
 protected:
  void SetUp() override { freshStore(); }
  // A new app, as after a restart of the game, whose store is the one at `file` (a new, empty
  // one in memory when no file is named).
  void restart(const fs::path& file = {}) {
    app_.reset();  // the old app closes its store first
    app_ = std::make_unique<engine::App>();
    store_ = &app_->services().add(
        std::make_unique<SettingsStore>(file.empty() ? SettingsStore::inMemory() : SettingsStore::open(file)));
    // The accessors take no store argument, so a test on the wrong store would prove nothing;
    // setup stops here if the new one is not current.
    ASSERT_EQ(SettingsStore::current(), store_);
  }
  void freshStore() { restart(); }
  std::unique_ptr<engine::App> app_;
  SettingsStore* store_ = nullptr;
};

// Each setter writes only its own key and slot, each getter reads that key and slot, and a
// fresh install reads 0 / "" everywhere (coins 0, high score 0, hints pending, sound on).
TEST_F(Records, EachAccessorUsesItsKeyAndSlot) {
  for (const IntRecord& r : kIntRecords) {
    SCOPED_TRACE(r.key);
    // A store emptied for each row is what gives the record count its meaning: exactly one record
    // after a set shows that no other key was written.
    freshStore();
    EXPECT_EQ(r.get(), 0);
    r.set(41);
    const std::vector<Record> all = store_->allRecords();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].key, r.key);
    EXPECT_EQ(all[0].kind, RecordKind::Int);
    EXPECT_EQ(all[0].intValue, 41);
    // Both slots of the same key are filled with different values, so a getter that read the text
    // slot could not return 1600.
    store_->setInt(r.key, 1600);
    store_->setText(r.key, "not this slot");
    EXPECT_EQ(r.get(), 1600);
  }
  for (const TextRecord& r : kTextRecords) {
    SCOPED_TRACE(r.key);
    freshStore();
    EXPECT_EQ(r.get(), "");
    r.set("YES");
    const std::vector<Record> all = store_->allRecords();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].key, r.key);
    EXPECT_EQ(all[0].kind, RecordKind::Text);
    EXPECT_EQ(all[0].textValue, "YES");
    // The same check the other way round: the number 7 under this key must not disturb the text.
    store_->setText(r.key, "hasComplete");
    store_->setInt(r.key, 7);
    EXPECT_EQ(r.get(), "hasComplete");
  }
}

// Coins are added by read-modify-write; near the top of int the sum used to wrap to a negative
// balance (and is undefined behaviour besides).
TEST_F(Records, AddingCoinsSaturatesInsteadOfWrapping) {
  // 2147483600 + 47 is exactly the largest int and passes unchanged; 48 is one too many and is
  // held there. The lower end is held too, while 100 - 250 simply gives -150, so a negative
  // balance is allowed. The smallest int is written as a subtraction because 2147483648 does not
  // fit an int literal.
  const struct {
    int balance;
    int add;
    int expected;
  } cases[] = {
      {0, 25, 25},
      {2147483600, 47, 2147483647},
      {2147483600, 48, 2147483647},
      {2147483647, 2147483647, 2147483647},
      {100, -250, -150},
      {-2147483647, -5, -2147483647 - 1},
  };
  for (const auto& c : cases) {
    H::SetTotalCoins(c.balance);
    H::AddTotalCoins(c.add);
    EXPECT_EQ(H::GetTotalCoins(), c.expected) << c.balance << " + " << c.add;
  }
}

TEST_F(Records, DeleteAllRecordsEmptiesEveryKeyAlsoForeignOnes) {
  H::SetTotalCoins(300);
  H::SetGameLaunched("YES");
  H::SetPlayer3Purchased("yes");
  // This key belongs to no accessor in the tables above, so it is written straight to the store.
  store_->setText("logo", "Start");
  H::DeleteAllRecords();
  EXPECT_TRUE(store_->allRecords().empty());
  EXPECT_EQ(H::GetTotalCoins(), 0);
  EXPECT_EQ(H::getGameLaunched(), "");
}

TEST_F(Records, SurviveARestartOfTheApp) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array; afterwards it
  // names the folder.
  char pattern[] = "/tmp/laneshift-records-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path file = fs::path(pattern) / "settings.sqlite3";
  {
    restart(file);
    // Read, add and write on a new file: the missing record reads 0, so 25 is stored.
    H::SetTotalCoins(H::GetTotalCoins() + 25);
    H::SetHighScore(812);
    H::SetGameLaunched("YES");
    H::SetDownArrowTut("NO");
  }
  app_.reset();
  EXPECT_EQ(SettingsStore::current(), nullptr) << "the store goes with its app";
  {
    restart(file);
    EXPECT_EQ(H::GetTotalCoins(), 25);
    EXPECT_EQ(H::GetHighScore(), 812);
    EXPECT_EQ(H::getGameLaunched(), "YES");
    EXPECT_EQ(H::GetDownArrowTut(), "NO");
    // This record was not written before the restart, so it must still read as empty rather than
    // pick up a neighbour's value.
    EXPECT_EQ(H::GetRightArrowTut(), "");
  }
  restart();  // closes the file before its folder goes
  std::error_code ec;
  fs::remove_all(pattern, ec);
}

TEST_F(Records, WithoutAStoreReadEmptyDropWritesAndLogOnce) {
  H::GetTotalCoins();  // a store is current: clears any earlier "no store" notice
  // Taking the store out of the services leaves the app without one, while `kept` keeps the object
  // alive so that store_ can be used again at the end.
  std::unique_ptr<SettingsStore> kept = app_->services().take<SettingsStore>();
  std::vector<std::string> lines;
  engine::setLogToStderr(false);
  // The sink holds a reference to the local `lines`, so it has to be removed before the test
  // returns.
  engine::setLogSink([&](std::string_view line) { lines.emplace_back(line); });
  H::SetTotalCoins(5);
  EXPECT_EQ(H::GetTotalCoins(), 0);
  H::SetSoundMuted("Muted");
  EXPECT_EQ(H::GetSoundMuted(), "");
  H::DeleteAllRecords();
  engine::setLogSink({});
  engine::setLogToStderr(true);
  // Five accessor calls ran without a store, and together they may log only one line.
  EXPECT_EQ(lines.size(), 1u);
  // With the store back in place, an empty record list shows that the writes were dropped and not
  // held back for later.
  app_->services().add(std::move(kept));
  EXPECT_TRUE(store_->allRecords().empty());
}

// The literals are repeated here on purpose, so changing a constant fails the test. The loop
// limits 5 and 7 must grow with the arrays if a price or name is added.
TEST(RecordsConstants, PricesAndNamesAreTheGamesValues) {
  EXPECT_EQ(Constants::Player1Price, " ");
  const int prices[] = {Constants::Player2Price, Constants::Player3Price, Constants::Player4Price,
                        Constants::Player5Price, Constants::SaveMeCoins};
  const int expectedPrices[] = {250, 800, 1600, 2500, 100};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(prices[i], expectedPrices[i]) << i;
  const std::string_view names[] = {Constants::LANG_ENG,
                                    Constants::LANG_FRE,
                                    Constants::LANG_ITA,
                                    Constants::LANG_GER,
                                    Constants::LANG_SPA,
                                    Constants::LANG_POR,
                                    Constants::KEY_REWARD_COOLDOWN_TIME};
  const std::string_view expectedNames[] = {"English", "French",     "Italian",           "German",
                                            "Spanish", "Portuguese", "RewardCooldownTime"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(names[i], expectedNames[i]) << i;
}

}  // namespace
