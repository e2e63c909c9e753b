// "LoadingScene": what shows while the next scene is built in the background.
#include "engine/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "game/content/ui_art.h"
#include "game/menus/loading_screen.h"
#include "game/scenes/app_services.h"
#include "game/scenes/menu_look.h"
#include "game/scenes/menu_scenes.h"

namespace game::scenes {

// Adds the parts from back to front: background, text, frame, then the bar inside the frame. The
// script comes last because it needs the finished bar.
void buildLoadingScene(engine::App& app) {
  ensureAppServices(app);
  engine::Canvas& canvas = engine::makeCanvas(app, "LoadingCanvas");
  engine::GameObject& root = canvas.gameObject();
  menu_look::fullScreen(app, root, "Background", menu_look::kBackground);
  menu_look::phraseLabel(app, root, "LoadingText", {0.5F, 0.5F}, {0.0F, 60.0F}, {800.0F, 70.0F}, "Loading", 44).bold =
      true;
  engine::Image& frame = engine::addUiImage(app, root, "ProgressFrame", {0.5F, 0.5F}, {0.0F, -30.0F}, {640.0F, 36.0F},
                                            {1.0F, 1.0F, 1.0F, 0.15F}, content::roundedPanel());
  // Four pixels smaller than the frame on every side: (640 - 632) / 2 and (36 - 28) / 2.
  engine::Image& bar = engine::addUiImage(app, frame.gameObject(), "ProgressBar", {0.5F, 0.5F}, {0.0F, 0.0F},
                                          {632.0F, 28.0F}, menu_look::kAccent);
  // As a filled image the bar keeps its width of 632, and fillAmount alone sets how much of it
  // shows, from 0 at the start.
  bar.type = engine::ImageType::Filled;
  bar.fillAmount = 0.0F;

  engine::GameObject& script = app.createObject("LoadingScreen");
  script.addComponent<LoadingScreen>().progressBar = &bar;
}

}  // namespace game::scenes
