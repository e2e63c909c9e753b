// "Intro": our title clip full screen, with a hint that it can be skipped.
#include "engine/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "game/menus/scene_intro.h"
#include "game/scenes/app_services.h"
#include "game/scenes/menu_look.h"
#include "game/scenes/menu_scenes.h"
#include "game/widgets/blink.h"
#include "platform/data_dir.h"

namespace game::scenes {

void buildIntroScene(engine::App& app) {
  ensureAppServices(app);
  engine::Canvas& canvas = engine::makeCanvas(app, "IntroCanvas");
  engine::GameObject& screen = menu_look::fullScreen(app, canvas.gameObject(), "IntroScreen", {0.0F, 0.0F, 0.0F, 1.0F});
  engine::Label& hint = menu_look::phraseLabel(app, canvas.gameObject(), "SkipHint", {0.5F, 0.0F}, {0.0F, 36.0F},
                                               {900.0F, 40.0F}, "SkipIntro", 22);
  hint.color = {1.0F, 1.0F, 1.0F, 0.55F};
  hint.raycastTarget = false;
  // Blinking draws the eye to the one thing the player can do here.
  auto& blink = hint.gameObject().addComponent<Blink>();
  blink.imageToToggle = &hint;
  blink.startDelay = 1.0F;  // read first, then blinks
  blink.interval = 0.6F;

  engine::GameObject& player = app.createObject("IntroVideo");
  auto& intro = player.addComponent<SceneIntro>();
  intro.screen = screen.getComponent<engine::Image>();
  if (const std::filesystem::path& data = platform::dataDir(); !data.empty())
    intro.clipFile = data / "clips" / "intro.webm";
}

}  // namespace game::scenes

namespace game::scenes {

void registerMenuScenes(engine::App& app, std::string version) {
  app.registerScene(kIntroScene, buildIntroScene);
  registerMainMenu(app, std::move(version));
  registerRoster(app);
  app.registerScene(kLoadingScene, buildLoadingScene);
}

}  // namespace game::scenes
