#include "game/track/tile_components.h"

#include "game/player/jump_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/track/tile_manager.h"

namespace {
bool runIsOver() {
  const JumpScript* js = JumpScript::Instance();
  return js && js->isGameOver;
}
}  // namespace

void TileScript::onTriggerExit(engine::Component& other) {
  if (runIsOver() || SaveMEScript::timer != 0.0F || !other.gameObject().compareTag("Box")) return;
  TileManager* tm = TileManager::Instance();
  if (!tm) return;
  // The stage machine inside SpawnTile sees level and noOfTileGapPlane before this tile counts.
  tm->SpawnTile();
  tm->level += 1;
  if (tm->level == tm->levelChangeCount) {
    tm->level = 0;
    tm->noOfTileGapPlane += 1;
  }
}

void BlockScript::onFrame() {
  if (transform().position().z <= kTileReturnZ) ObjectPoolManager::Destroy(poolType, &gameObject());
}

void BlockScript::onEnable() {
  if (poolType == PoolType::Box_0) return;  // a plain tile's cubes are shown by the placement
  for (engine::GameObject* part : gameObject().children()) {
    if (part->compareTag("Hurdle_cube") && !part->activeSelf()) part->setActive(true);
  }
}

void StartTileDestroy::onFrame() {
  if (transform().position().z <= kTileReturnZ) engine::App::current().destroy(gameObject());
}

void Platform_Movement::onPhysicsStep() {
  if (runIsOver()) return;
  // The smoothed frame duration, per physics step: the track's pace follows the frame rate, as
  // the game's other per-step counters do.
  const float step = engine::App::current().time().smoothDeltaTime * pSpeed;
  transform().setPosition(transform().position() + transform().rotation() * glm::vec3(0.0F, 0.0F, -step));
}
