// Buying characters on the roster: the state table of the card on show, the purchase and its
// price, the unlock animation's end booked for the card then on show, the play button refused
// for a card on sale, free coins for a rewarded video (exactly 50, once, even across visits) and
// the alerts; and that a purchase survives the process being killed at once.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/ui/animator.h"
#include "engine/ui/graphic.h"
#include "game/menus/character_selection.h"
#include "game/menus/phrases.h"
#include "game/menus/player_unlock_script.h"
#include "game/menus/ui_manager.h"
#include "game/services/orvik_memory_handler.h"
#include "game_test_support.h"
#include "platform/data_dir.h"
#include "platform/localization.h"
#include "platform/network.h"
#include "platform/rewarded_video_provider.h"

namespace {

using platform::RewardedVideoProvider;

class RosterShop : public ::testing::Test {
 protected:
  // Runs before enter() loads the scene, so the phrases and the video provider are in place when
  // the roster starts. The app's services own the provider; the fixture keeps a plain pointer to
  // it.
  void SetUp() override {
    game.app().addSystem(std::make_unique<platform::Localization>(platform::dataDir() / "locale"));
    provider = &game.app().services().add(std::make_unique<RewardedVideoProvider>(RewardedVideoProvider::Settings{}));
  }
  // The network state is static and would outlive the fixture. Restoring it here also covers a
  // test that stops early.
  void TearDown() override { platform::Network::setOnline(true); }
  // The balance is written before the load so that the scene starts with it. A failed assertion in
  // here leaves this helper only, and the calling test goes on.
  void enter(int coins) {
    OrvikMemoryHandler::SetTotalCoins(coins);
    game.load("PlayerSelection");
    game.frames(40);  // the roster's video has loaded
    shop = game.app().findObjectOfType<PlayerUnlockScript>();
    ASSERT_NE(shop, nullptr);
  }
  // Slides to the card with index k through the next button.
  void showCard(int k) {
    // Goes forward only: with k at or below the current index nothing happens. The loop relies on
    // each click raising the index, and the 70 frames let one slide finish before the next click.
    while (CharacterSelection::i < k) {
      game.app().click("Rightbutton");
      game.frames(70);
    }
  }
  // A missing object or one without an Image counts as off, so a false result does not prove that
  // the object exists.
  bool imageOn(const char* name) {
    engine::GameObject* o = game.app().find(name);
    auto* image = o ? o->getComponent<engine::Image>() : nullptr;
    return image && image->enabled();
  }
  std::string text(const char* name) {
    engine::GameObject* o = game.app().find(name);
    auto* label = o ? o->getComponent<engine::Label>() : nullptr;
    return label ? label->text : "<none>";
  }
  bool badgeUp() { return game.app().find("RequiredScoreImg") != nullptr; }

  // Declared first and so destroyed last; the two pointers below borrow from it. The shop belongs
  // to the loaded scene and is looked up again by each enter(), so it must not be used after
  // another scene has loaded.
  test::GameApp game;
  RewardedVideoProvider* provider = nullptr;
  PlayerUnlockScript* shop = nullptr;
};

TEST(RosterShopStates, EachCardShowsItsStateFromTheRecords) {
  struct Case {
    const char* name;
    int index;
    // The purchase record's value; an empty string leaves the record unwritten. The "NO" row shows
    // that a written record other than "yes" still leaves the card for sale.
    const char* bought;
    const char* shown;
    const char* price;
    bool locked;
    bool badge;
  };
  // The two-space prices of the owned cards are not compared, because those rows expect no badge
  // and the price label is then absent.
  const Case cases[] = {
      {"character 1 is always owned", 0, "", "", "  ", false, false},
      {"character 2 for sale", 1, "", "", " 250", true, true},
      {"character 3 for sale", 2, "", "", " 800", true, true},
      {"character 4 for sale", 3, "", "", " 1600", true, true},
      {"character 5 for sale", 4, "NO", "", " 2500", true, true},
      {"character 3 unlocked", 2, "yes", "hasComplete", "  ", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new game for each row, with its records written before the scene loads, so that the roster
    // starts from them.
    test::GameApp fresh;
    fresh.app().addSystem(std::make_unique<platform::Localization>(platform::dataDir() / "locale"));
    PlayerUnlockScript::setUnlockShown(c.index, c.shown);
    if (*c.bought) {
      // Indexes count from 0 and record names from 1: index 2 writes "Orvik_Player3Purchased".
      fresh.store().setText(std::string("Orvik_Player") + std::to_string(c.index + 1) + "Purchased", c.bought);
    }
    fresh.load("PlayerSelection");
    fresh.frames(2);
    while (CharacterSelection::i < c.index) {
      fresh.app().click("Rightbutton");
      fresh.frames(70);
    }
    auto* price = fresh.app().find("PlayerPrice");
    EXPECT_EQ(c.badge, price != nullptr) << "the badge holds the price";
    engine::GameObject* lock = fresh.app().find(PlayerUnlockScript::kLockName);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->getComponent<engine::Image>()->enabled(), c.locked);
    if (price) {
      EXPECT_EQ(price->getComponent<engine::Label>()->text, c.price);
    }
  }
}

// What the player sees follows the lock and buy images: the padlock drawn on the lock and the
// buy button's word go with them, so the free first runner shows neither.
TEST_F(RosterShop, ThePadlockAndTheBuyWordShowOnlyOnACardForSale) {
  enter(0);
  game.frames(1);
  // Looks the child up under its parent and reads the child's own enabled flag, so it fails if
  // only the parent image is switched and the drawing on it is left behind.
  const auto shown = [this](const char* parent, const char* child) {
    engine::GameObject* p = game.app().find(parent);
    engine::GameObject* c = p ? p->findChild(child) : nullptr;
    auto* g = c ? c->getComponent<engine::Graphic>() : nullptr;
    return g != nullptr && g->enabled();
  };
  EXPECT_FALSE(shown(PlayerUnlockScript::kLockName, "Padlock"));
  EXPECT_FALSE(shown(PlayerUnlockScript::kBuyName, "Caption"));
  showCard(1);
  EXPECT_TRUE(shown(PlayerUnlockScript::kLockName, "Padlock"));
  EXPECT_TRUE(shown(PlayerUnlockScript::kBuyName, "Caption"));
  // showCard cannot go back, so the return to the first card is clicked directly.
  game.app().click("Leftbutton");
  game.frames(70);
  EXPECT_FALSE(shown(PlayerUnlockScript::kLockName, "Padlock"));
  EXPECT_FALSE(shown(PlayerUnlockScript::kBuyName, "Caption"));
}

TEST_F(RosterShop, BuyingTakesThePriceOnlyWhenTheCoinsSuffice) {
  // One coin below the price of 250, the largest balance that must still be refused.
  enter(249);
  showCard(1);
  game.app().click("PlayButton");
  game.frames(2);
  EXPECT_EQ(game.app().activeSceneName(), "PlayerSelection") << "no run with a card on sale";
  game.app().click(PlayerUnlockScript::kBuyName);
  game.frames(1);
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 249);
  EXPECT_NE(OrvikMemoryHandler::GetPlayer2Purchased(), "yes");

  // The scene is not reloaded, so the purchase has to read the balance at the click and not the
  // 249 it started with.
  OrvikMemoryHandler::SetTotalCoins(250);
  game.app().click(PlayerUnlockScript::kBuyName);
  game.frames(1);
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 0);
  EXPECT_EQ(OrvikMemoryHandler::GetPlayer2Purchased(), "yes");
  EXPECT_EQ(text("TotalAvailabeCoins"), "0");
  EXPECT_FALSE(imageOn(PlayerUnlockScript::kBuyName));
  EXPECT_TRUE(badgeUp()) << "character 2 keeps its badge while its lock opens";
  // Two records are involved: the purchase is written at the click, the completed unlock only when
  // the animation ends. Between the two the card is owned but its lock is still up.
  EXPECT_NE(OrvikMemoryHandler::GetPlayer2CompStr(), "hasComplete");
  game.frames(60);  // the unlock animation ends
  EXPECT_EQ(OrvikMemoryHandler::GetPlayer2CompStr(), "hasComplete");
  // The lock and badge follow the completion record, and this gives them one more frame to do so.
  game.frames(1);
  EXPECT_FALSE(imageOn(PlayerUnlockScript::kLockName));
  EXPECT_FALSE(badgeUp());
  game.app().click("PlayButton");
  game.frames(2);
  EXPECT_EQ(game.app().activeSceneName(), "LoadingScene");
}

TEST_F(RosterShop, TheUnlockEndIsBookedForTheCardThenOnShow) {
  enter(5000);
  showCard(2);
  game.app().click(PlayerUnlockScript::kBuyName);
  game.frames(1);
  EXPECT_EQ(OrvikMemoryHandler::GetPlayer3Purchased(), "yes");
  EXPECT_FALSE(badgeUp()) << "characters 3 to 5 drop the badge at once";
  // Sets the index directly, without a slide, while the animation started for index 2 is still
  // running.
  CharacterSelection::i = 3;  // another card is on show when the animation ends
  game.frames(60);
  EXPECT_EQ(OrvikMemoryHandler::GetPlayer3CompStr(), "");
  // The index is read when the animation ends, so 3 books the completion for character 4, although
  // the purchase record belongs to character 3.
  EXPECT_EQ(OrvikMemoryHandler::GetPlayer4CompStr(), "hasComplete");
}

TEST_F(RosterShop, AWatchedVideoPaysFiftyCoinsOnceEvenAcrossVisits) {
  enter(10);
  game.app().click("FreeCoinsButton");
  // The video is ready at once because the 40 frames in enter() have covered its load.
  ASSERT_NE(provider->showing(), nullptr);
  game.app().click("MenuButton");  // leave during the video (the screen stays up)
  game.frames(2);
  // close() only queues the callbacks; the frames after it deliver them, by then outside the
  // roster.
  provider->close();
  game.frames(2);
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 10) << "the coins wait for the roster";
  // This flag carries the unpaid reward from one scene to the next; the roster turns it into coins
  // on its next visit, 10 + 50 = 60.
  EXPECT_TRUE(UIManager::instance->updateTotalCoins);
  game.load("PlayerSelection");
  game.frames(2);
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 60);
  game.frames(60);
  // A further visit finds nothing left to pay. If the flag stayed set after the first payment, the
  // balance would reach 110 here.
  game.load("PlayerSelection");
  game.frames(2);
  EXPECT_EQ(OrvikMemoryHandler::GetTotalCoins(), 60) << "once";
}

TEST_F(RosterShop, WithoutAVideoOrOfflineTheAlertSaysWhyForOneSecond) {
  struct Case {
    const char* name;
    bool fill;
    bool online;
    const char* phraseKey;
  };
  for (const Case& c : {Case{"no video", false, true, "NoReward"}, Case{"offline", true, false, "NOInternet"}}) {
    SCOPED_TRACE(c.name);
    // Set before enter(), because the fill setting is read when the roster's load ends, within
    // that helper's frames.
    provider->settings().fill = c.fill;
    platform::Network::setOnline(c.online);
    enter(0);
    game.app().click("FreeCoinsButton");
    game.frames(1);
    EXPECT_EQ(provider->showing(), nullptr);
    // An empty phrase would let the next check pass with no alert on screen.
    EXPECT_FALSE(phrase(c.phraseKey).empty());
    EXPECT_EQ(text(PlayerUnlockScript::kAlertName), phrase(c.phraseKey));
    // One frame more than a second at 60 frames a second, after which the text must be cleared.
    game.frames(61);
    EXPECT_EQ(text(PlayerUnlockScript::kAlertName), "");
    platform::Network::setOnline(true);
  }
}

// The store writes each record through before the call returns: a process killed straight
// after the purchase record appears in its trace keeps the purchase and the new balance.
TEST(RosterShopStore, APurchaseSurvivesAKillRightAfterIt) {
  // The process id in the name keeps test runs at the same time out of each other's records.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("laneshift-kill-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  const std::filesystem::path script = dir / "buy.txt";
  {
    std::FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The gap between 5 and 90 leaves room for the slide to character 2, for which showCard allows
    // 70 frames, before the buy button is clicked.
    std::fputs("5 click Rightbutton\n90 click UnlockButton\n", f);
    std::fclose(f);
  }
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // The child sends its standard output into the pipe, where "--trace -" writes. The huge frame
  // count keeps it running until it is killed, and _exit ends a failed exec without running the
  // test program's own exit handlers.
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::execl(LANESHIFT_BINARY, LANESHIFT_BINARY, "--headless", "--scene", "PlayerSelection", "--data-dir", dir.c_str(),
            "--record", "Orvik_TotalCoins=int:300", "--script", script.c_str(), "--trace", "-", "--frames", "100000000",
            static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  // The parent has closed its copy of the write end first; otherwise fgets would never see the end
  // of the stream if the child exited early, and the test would hang.
  std::FILE* trace = ::fdopen(out[0], "r");
  char line[4096];
  bool bought = false;
  while (!bought && std::fgets(line, sizeof line, trace)) {
    // The child starts with 300 coins and character 2 costs 250, so a balance of 50 in the trace
    // marks the purchase.
    bought = std::string(line).find("\"key\":\"Orvik_TotalCoins\",\"value\":50") != std::string::npos;
  }
  ::kill(pid, SIGKILL);
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::fclose(trace);
  // Checked only after the child has been killed and reaped and the pipe closed, so a failure here
  // leaves no process running.
  ASSERT_TRUE(bought) << "the purchase happened";
  // Proves that the signal ended the child. A normal exit could have saved the records on the way
  // out and would say nothing about writing through.
  ASSERT_TRUE(WIFSIGNALED(status));

  // A second process reads the same data directory, so what it dumps can only have come from disk.
  const std::string cmd =
      std::string(LANESHIFT_BINARY) + " --headless --data-dir " + dir.string() + " --frames 1 --dump-records";
  std::FILE* dump = ::popen(cmd.c_str(), "r");
  ASSERT_NE(dump, nullptr);
  std::string records;
  while (std::fgets(line, sizeof line, dump)) records = line;  // the last line is the dump
  ::pclose(dump);
  EXPECT_NE(records.find("\"Orvik_Player2Purchased\":\"yes\""), std::string::npos) << records;
  EXPECT_NE(records.find("\"Orvik_TotalCoins\":50"), std::string::npos) << records;
  std::filesystem::remove_all(dir);
}

}  // namespace
