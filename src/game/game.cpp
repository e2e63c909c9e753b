/*
 * Sets up a new app in one pass: the physics world is added and its layers configured, the
 * presentation installed, then the scene groups, the ad fields and the playground registered. No
 * scene is loaded here; the two name functions only answer which scene to start in.
 */
#include "game/game.h"

#include "engine/app.h"
#include "engine/physics/physics_world.h"
#include "engine/ui/ui_system.h"
#include "game/ads/rewarded_video_screen.h"
#include "game/playground/playground_scene.h"
#include "game/scenes/character_showcase_scene.h"
#include "game/scenes/game2_scene.h"
#include "game/scenes/menu_scenes.h"
#include "game/scenes/render_sandbox_scene.h"
#include "game/scenes/sandbox_scene.h"
#include "game/services/layers.h"

namespace game {

void registerGame(engine::App& app, std::string version) {
  // addSystem takes ownership and hands back a reference.
  auto& physics = app.addSystem(std::make_unique<engine::PhysicsWorld>());
  layers::configure(physics);
  engine::installPresentation(app);
  scenes::registerSandbox(app);
  scenes::registerRenderSandbox(app);
  scenes::registerGame2(app);
  scenes::registerMenuScenes(app, std::move(version));
  ads::registerAdFields(app);
  scenes::registerCharacterShowcase(app);
  playground::registerPlayground(app);
}

const char* defaultHeadlessScene() { return "Game2"; }

const char* defaultWindowScene() { return scenes::kIntroScene; }

}  // namespace game
