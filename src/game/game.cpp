#include "game/game.h"

#include "engine/app.h"
#include "engine/physics/physics_world.h"
#include "engine/render/render_world.h"
#include "game/menus/character_selection.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/player/swipe_manager.h"
#include "game/player/trails.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/run_interface/score_script.h"
#include "game/scenes/character_showcase_scene.h"
#include "game/scenes/game2_scene.h"
#include "game/services/layers.h"
#include "game/scenes/render_sandbox_scene.h"
#include "game/scenes/sandbox_scene.h"
#include "game/services/audio_manager.h"
#include "game/track/object_pool.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"

namespace game {
namespace {
void resetGameStatics() {
  ObjectPoolManager::resetStatics();
  ObjectPoolsInitializers::resetStatics();
  TileManager::resetStatics();
  Platform_Movement::resetStatics();
  JumpScript::resetStatics();
  UIManager::resetStatics();
  AudioManager::resetStatics();
  SaveMEScript::resetStatics();
  PopUPScript::resetStatics();
  ScoreScript::resetStatics();
  SwipeManager::resetStatics();
  DoubleTapTest::resetStatics();
  coinLerpWingPowerUpScript::resetStatics();
  clearTrailFlares();
  CharacterSelection::resetStatics();
}
}  // namespace

void registerGame(engine::App& app) {
  engine::App::addStaticReset(&resetGameStatics);
  resetGameStatics();
  auto& physics = app.addSystem(std::make_unique<engine::PhysicsWorld>());
  layers::configure(physics);
  engine::installPresentation(app);
  scenes::registerSandbox(app);
  scenes::registerRenderSandbox(app);
  scenes::registerGame2(app);
  scenes::registerCharacterShowcase(app);
}

const char* defaultHeadlessScene() { return "Game2"; }

}  // namespace game
