#include "game/menus/loading_screen.h"

#include "engine/log.h"
#include "engine/ui/graphic.h"

void LoadingScreen::onStart() {
  engine::App::current().trace().addSection(handle(), "loading", [this](engine::JsonWriter& w) {
    w.beginObject().key("target").value(loadSceneName).key("progress").value(progress()).endObject();
  });
  startRoutine(LoadNewScene());
}

void LoadingScreen::onFrame() {
  if (engine::Image* bar = progressBar.get()) bar->fillAmount = progress();
}

engine::Routine LoadingScreen::LoadNewScene() {
  co_await engine::WaitForSeconds{loadSceneName == kRunScene ? kRunWait : kOtherWait};
  engine::log("Loading Screen Scene Name : " + loadSceneName);
  engine::App& app = engine::App::current();
  load_ = app.loadSceneAsync(loadSceneName);
  if (!load_) {
    // The loader has said why; nothing on this screen leaves it (the back key is ignored here),
    // so the player goes to the main menu rather than waiting for ever.
    app.loadScene(kMenuScene);
    co_return;
  }
  while (!load_->isDone) co_await engine::NextFrame{};
}
