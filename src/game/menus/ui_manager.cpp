/*
 * Routes the back key by active scene name and keeps one press counter, doublePressInt, for all
 * scenes. What a press does depends on the counter's value before it, so code that leaves a scene
 * or closes a panel sets it back to zero. Only the registered instance acts: the frame and pause
 * entries return early on any other.
 */
#include "game/menus/ui_manager.h"

#include <string>

#include "engine/log.h"
#include "game/menus/phrases.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/services/audio_manager.h"
#include "game/track/object_pool.h"

void UIManager::onCreate() {
  // A second manager must leave before the assignments below, or it would replace the registered
  // instance and lose that one's state.
  if (instance && instance != this) {
    engine::App::current().destroy(gameObject());
    return;
  }
  HelpBool = AboutBool = updateTotalCoins = GamePauseOnbackGround = false;
  doublePressInt = 0;
  startLoading = rewardVideoClose = true;
  instance = this;
  engine::App::current().dontDestroyOnLoad(gameObject());
}

void UIManager::onDestroy() {
  // A duplicate's destruction must not unregister the surviving manager.
  if (instance == this) instance = nullptr;
}

void UIManager::onAppPause(bool /*paused*/) {
  if (instance != this) return;
  if (!isGamePause) GamePauseOnbackGround = true;
  // Presets the counter during a run so that the next back press takes the n == 1 branch of
  // runFrame and just clears the pause flags. An open save-me offer is left out, because its
  // branch needs the counter at 0.
  if (!startLoading && !PopUPScript::showSaveMeBool) doublePressInt = 1;
}

void UIManager::onFrame() {
  if (instance != this) return;
  engine::App& app = engine::App::current();
  const bool back = app.input().backKeyDown();
  const std::string& scene = app.activeSceneName();
  const AudioManager* board = AudioManager::instance;
  const bool splashDue = board && board->SplashBool;
  if (scene == kMenuScene) {
    if (!splashDue) mainMenuFrame(back);
  } else if (scene == kRosterScene) {
    rosterFrame(back);
  } else if (scene == kRunScene) {
    runFrame(back);
  }
  // The intro, the loading scene and the menu under its splash ignore the back key.
}

void UIManager::mainMenuFrame(bool back) {
  engine::App& app = engine::App::current();
  startLoading = true;
  help = app.find("Help");
  about = app.find("About");
  if (!back) return;
  if (HelpBool) {
    if (engine::GameObject* h = help.get()) h->setActive(false);
    HelpBool = AboutBool = false;
    doublePressInt = 0;
  } else if (AboutBool) {
    if (engine::GameObject* a = about.get()) a->setActive(false);
    HelpBool = AboutBool = false;
    doublePressInt = 0;
  } else {
    // The first press (counter 0) shows the hint, the second (counter 1) quits, and further
    // presses do nothing. No timeout applies here: the count stands until something resets it.
    const int before = doublePressInt++;
    if (before == 0) {
      showExitHint(app);
    } else if (before == 1) {
      quitGame();
    }
  }
}

void UIManager::rosterFrame(bool back) {
  startLoading = true;
  if (!back) return;
  // The increment comes before the test, so from 0 a single press already leaves. Zeroing the
  // counter makes the menu's next press show the exit hint, and clearing SplashBool lets
  // mainMenuFrame run at all.
  if (++doublePressInt >= 1) {
    doublePressInt = 0;
    if (AudioManager* board = AudioManager::instance) board->SplashBool = false;
    goToMainMenu();
  }
}

void UIManager::runFrame(bool back) {
  startLoading = false;
  if (!back) return;
  const int n = doublePressInt++;
  if (n == 1) {
    // (a): the press that follows the pause button (or a trip to the background) only clears
    // the two pause flags.
    isGamePause = false;
    GamePauseOnbackGround = false;
  } else if (n == 0) {
    if (PopUPScript::showSaveMeBool && SaveMEScript::timer > 0.0F) {
      // (b): end the save-me offer now; the game-over popup follows.
      PopUPScript::showSaveMeBool = false;
      SaveMEScript::startSavemeBool = true;
      SaveMEScript::timer = 0.0F;
      doublePressInt = 0;
    } else if (isGameOver) {
      // (c): back from the game-over popup.
      doublePressInt = 0;
      if (AudioManager* board = AudioManager::instance) board->SplashBool = false;
      // Cleared before the shared step below, which would otherwise see the flag still set and
      // load the menu a second time.
      isGameOver = false;
      goToMainMenu();
    }
  }
  // (d), in every case.
  if (GamePauseOnbackGround) doublePressInt = 0;
  if (isGameOver) {
    if (AudioManager* board = AudioManager::instance) board->SplashBool = false;
    isGameOver = false;
    goToMainMenu();
  } else {
    isGamePause = false;
    GamePauseOnbackGround = false;
  }
}

void UIManager::goToMainMenu() {
  engine::App& app = engine::App::current();
  app.loadScene(kMenuScene);
  app.unloadUnusedAssets();
}

void UIManager::quitGame() {
  engine::App& app = engine::App::current();
  app.unloadUnusedAssets();
  ObjectPoolManager::Instance().objectsPool.clear();
  app.quit();
}
