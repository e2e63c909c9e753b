#include "game/menus/ui_manager.h"

void UIManager::onCreate() {
  if (instance && instance != this) {
    engine::App::current().destroy(gameObject());
    return;
  }
  instance = this;
  rewardVideoClose = true;
  engine::App::current().dontDestroyOnLoad(gameObject());
}

void UIManager::onDestroy() {
  if (instance == this) instance = nullptr;
}
