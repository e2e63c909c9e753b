#include "game/game.h"

#include "engine/app.h"
#include "game/scenes/sandbox_scene.h"

namespace game {

void registerGame(engine::App& app) {
  scenes::registerSandbox(app);
}

const char* defaultHeadlessScene() { return "Sandbox"; }

}  // namespace game
