/*
 * Builds the track one tile at a time, each taken from an object pool and laid a fixed step beyond
 * the one before. SpawnTile drives a lay: LoadStages settles the kind in randomIndex, the pool
 * delivers the tile, and a plain tile (kind 0) then passes through SpwanCubes and
 * changeObstaclePos, which place and dress its coin and cubes. The methods hand results on through
 * members such as currentTile, stages, changeTileBool, changeTileIncr and startNewStage, so their
 * order matters. Pooled tiles are used again, so a lay sets positions, looks and active flags
 * outright instead of relying on defaults.
 */
#include "game/track/tile_manager.h"

#include <string>

#include "engine/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/services/audio_manager.h"
#include "game/services/colour_hex.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/object_pool.h"
#include "game/track/scenery.h"
#include "game/track/tile_anatomy.h"
#include "game/track/tile_components.h"

namespace {

engine::App& app() { return engine::App::current(); }

using game::cubeOf;
using game::kCubeCount;

enum class Look { Plain, MoveUp, Falling };

// Without a JumpScript instance both queries answer false, and tiles are laid as if no power were
// on.
bool wingOn() {
  const JumpScript* js = JumpScript::Instance();
  return js && js->wingPowerBool;
}
bool boostOn() {
  const JumpScript* js = JumpScript::Instance();
  return js && js->doubleTapBool;
}

engine::MeshRenderer* rendererOf(engine::GameObject* o) {
  return o ? o->getComponent<engine::MeshRenderer>() : nullptr;
}

void setRendererOn(engine::GameObject* cube, bool on) {
  if (engine::MeshRenderer* r = rendererOf(cube)) r->setEnabled(on);
}

// The cube's own mesh, its drop part and its rise part exclude one another: choosing one switches
// the other two off, so a reused cube cannot show two at once. changeObstaclePos later reads these
// same switches to choose the height.
void setLook(engine::GameObject* cube, Look look) {
  if (!cube) return;
  setRendererOn(cube, look == Look::Plain);
  if (engine::GameObject* drop = game::dropPartOf(*cube)) drop->setActive(look == Look::Falling);
  if (engine::GameObject* rise = game::risePartOf(*cube)) rise->setActive(look == Look::MoveUp);
}

void setWorldX(engine::GameObject* o, float x) {
  if (!o) return;
  glm::vec3 p = o->transform().position();
  p.x = x;
  o->transform().setPosition(p);
}

// The parts are tested with activeSelf, so a cube that is itself switched off still reports the
// look it was given. The cube must not be null.
const char* lookName(engine::GameObject* cube) {
  engine::GameObject* rise = game::risePartOf(*cube);
  engine::GameObject* drop = game::dropPartOf(*cube);
  if (rise && rise->activeSelf()) return "rise";
  const engine::MeshRenderer* r = rendererOf(cube);
  if (drop && drop->activeSelf() && !(r && r->enabled())) return "fall";
  return "plain";
}

}  // namespace

TileManager* TileManager::Instance() { return instance.get(); }

// Tolerates white space around the text, as a hexadecimal parse does; bytes that do not parse
// read as 0 (the callers pass 8 hexadecimal digits).
engine::Color TileManager::HexToColor(std::string_view hex) { return game::colourFromHex(hex); }

// ---------------------------------------------------------------------------------------------
// Creation and start

void TileManager::onCreate() {
  instance.forgetMiss();
  stages = -2;
  // This timer and pSpeed below are static members, so they outlive the scene; without these
  // writes a new run would begin with the last run's values.
  SaveMEScript::timer = 0.0F;
  if (JumpScript* js = JumpScript::Instance()) js->isGameOver = false;
  moveUpCubeBool = false;
  staticCubeBool = false;
  fallingCubeBool = true;
  randPickUp = 0;
  // Drawn once per run, with the upper bound excluded. The same number indexes the floor texture,
  // the sky and the fog colour, which is what keeps them matched.
  randTexture = app().random().range(0, game::kThemeCount);
  Platform_Movement::pSpeed = normalspeed;
}

void TileManager::onStart() {
  level = 0;
  startNewStage = false;
  if (engine::GameObject* button = PowerButton.get()) {
    if (auto* image = button->getComponent<engine::Image>()) image->color = {1.0F, 1.0F, 1.0F, 0.0F};
  }
  if (engine::GameObject* mask = PowerUPMask.get()) {
    if (auto* rect = mask->getComponent<engine::RectTransform>()) {
      rect->setSizeDelta({kPowerMaskWidth, kPowerMaskEmptyHeight});
    }
  }
  pickupColorInt = 0;
  cubeAnimationIncr = 0;
  changeTileBool = false;
  noOfTileGapPlane = 1;
  Cube5randInt = 0;
  CoinRandInt = 0;
  TileIncrement = 0;
  changeTileIncr = 0;

  // The cast turns a negative index into a huge one, so the single comparison with each list's
  // size rejects values off either end.
  const auto theme = static_cast<std::size_t>(randTexture);
  if (engine::MeshRenderer* r = rendererOf(StartBoxObj.get()); r && theme < texture.size()) {
    r->material().mainTexture = texture[theme];
  }
  // Comes before the first tiles are laid at the end of this method, so they leave the pools
  // already dressed.
  dressPools();
  factor = {0.0F, 0.0F, 48.0F};
  engine::RenderSettings& look = engine::RenderWorld::of(engine::App::current()).settings();
  if (theme < skyMaterial.size()) look.skybox = skyMaterial[theme];
  if (theme < FogColor.size()) look.fogColor = HexToColor(FogColor[theme]);

  if (AudioManager* board = AudioManager::instance) {
    board->MuteIngameMusic();
    board->UnmuteIngameMusic();
    board->StopIngameMusic();
    board->IngameMusicPLay();
  }
  if (UIManager::instance) UIManager::instance->doublePressInt = 0;

  // With a count of 5 the tiles land 48, 96, 144, 192 and 240 units in z beyond the start
  // platform. They begin in stage -2; if the player already knows every move, the fifth one ends
  // that stage.
  for (int i = 0; i < levelChangeCount; ++i) SpawnTile();  // the count is read before each tile
}

// Every tile wears the run's floor texture, and its coin a colour, on materials of their own.
// Made here for every template and every copy the pools hold, the copies take them now rather
// than on their first lay in the middle of the run, and a copy a pool makes later starts with them.
void TileManager::dressPools() {
  const auto theme = static_cast<std::size_t>(randTexture);
  if (theme >= texture.size()) return;
  for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
    if (!pool) continue;
    auto dress = [&](engine::GameObject* tile) {
      if (!tile) return;
      if (engine::MeshRenderer* r = rendererOf(tile)) r->material().mainTexture = texture[theme];
      // The coin is recoloured at every lay, a glow surface at every pulse: their own
      // materials are made here too.
      if (engine::MeshRenderer* r = rendererOf(game::coinOf(*tile))) r->material();
      engine::walkSubtree(*tile, [](engine::GameObject& o) {
        if (!o.getComponent<PatternGlowScript>()) return;
        if (engine::MeshRenderer* r = rendererOf(&o)) r->material();
      });
    };
    dress(pool->templateObject());
    for (const engine::Ref<engine::GameObject>& copy : pool->all()) dress(copy.get());
  }
}

// A restart is a reload of the current scene, so whatever must start afresh has to be set in
// onCreate or onStart.
void TileManager::ResetGame() { app().loadScene(app().activeSceneName()); }

// ---------------------------------------------------------------------------------------------
// Laying a tile

void TileManager::SpawnTile() {
  // Counted before the coin is coloured, so starting from 0 the eighth tile reads 8 and is the one
  // that can turn blue.
  pickupColorInt += 1;
  // Has to run before the pool is asked, since it chooses randomIndex. It may also advance the
  // stage, and then this very tile is placed by the new stage's rules: the tile that ends stage -2
  // is laid with stages at -1.
  LoadStages();
  const int k = randomIndex;

  engine::GameObject* last = currentTile.get();
  const glm::vec3 at = (last ? last->transform().position() : glm::vec3(0.0F)) + factor;
  engine::GameObject* tile = ObjectPoolManager::Spawn(static_cast<PoolType>(k), at);
  obj = tile;
  if (!tile) return;  // the pools always deliver once the scene has built them
  tile->setActive(true);
  const auto theme = static_cast<std::size_t>(randTexture);
  if (engine::MeshRenderer* r = rendererOf(tile); r && theme < texture.size())
    r->material().mainTexture = texture[theme];
  // Set only after the position was worked out from the previous tile, and before SpwanCubes,
  // which finds the tile to fill through this member.
  currentTile = tile;
  // Restores the full local position, so it must precede SpwanCubes; run afterwards it would wipe
  // out the lane drawn for a plain tile's coin. On the other kinds the template position is final.
  putCoinHome(*tile, k);

  if (k == 0) {
    SpwanCubes();
    // The count stands still while the wing or the boost is on, so those tiles do not bring the
    // next wing nearer. At 29, a plain tile laid with no power on makes it 30 and shows the slot.
    if (!wingOn() && !boostOn()) randPickUp += 1;
    if (engine::GameObject* slot = game::powerUpSlotOf(*tile)) {
      if (randPickUp == kWingInterval) {
        slot->setActive(true);
        // Taking the wing switches the icon off; a slot shown again shows it again.
        if (engine::GameObject* icon = game::wingIconOf(*slot)) icon->setActive(true);
        randPickUp = 0;
      } else {
        // Needed because a reused tile may still have its slot switched on from an earlier lay.
        slot->setActive(false);
      }
    } else if (randPickUp == kWingInterval) {
      // A tile without a slot lets its turn pass. If the count were not cleared here it would go
      // on to 31 and the equality test would not match again.
      randPickUp = 0;
    }
  }

  bool blue = false;
  if (engine::GameObject* coin = game::coinOf(*tile)) {
    engine::MeshRenderer* r = rendererOf(coin);
    if (pickupColorInt == kBlueCoinInterval && !wingOn()) {
      if (r) r->material().color = HexToColor(game::kBlueCoinHex);
      pickupColorInt = 0;
      blue = true;
    } else {
      // While the wing is on, the eighth tile stays yellow but the count still restarts; left at 8
      // it would move on to 9 and miss the test for blue.
      if (pickupColorInt == kBlueCoinInterval) pickupColorInt = 0;
      if (r) r->material().color = HexToColor(game::kYellowCoinHex);
    }
    coin->setActive(true);
  }
  // Comes last, so the trace records the final positions and active flags.
  traceTile(*tile, blue);
}

void TileManager::putCoinHome(engine::GameObject& tile, int kind) {
  // The boost's pull moves a coin towards the runner; laid again, the coin stands where its
  // template has it (a plain tile's lane is then drawn by the placement).
  const ObjectPool* pool = ObjectPoolManager::Instance().GetPool(static_cast<PoolType>(kind));
  const engine::GameObject* tmpl = pool ? pool->templateObject() : nullptr;
  const engine::GameObject* home = tmpl ? game::coinOf(*tmpl) : nullptr;
  engine::GameObject* coin = game::coinOf(tile);
  if (home && coin) coin->transform().setLocalPosition(home->transform().localPosition());
}

// Does nothing when the trace opens no event. coinPos is left out for a tile without a coin, and
// the cubes array stays empty for kinds other than 0.
void TileManager::traceTile(engine::GameObject& tile, bool blueCoin) const {
  engine::Trace& trace = app().trace();
  engine::JsonWriter* w = trace.beginEvent("tile");
  if (!w) return;
  engine::GameObject* coin = game::coinOf(tile);
  engine::GameObject* wing = game::powerUpSlotOf(tile);
  engine::GameObject* icon = wing ? game::wingIconOf(*wing) : nullptr;
  w->key("kind").value(randomIndex);
  w->key("z").value(tile.transform().position().z);
  w->key("coin").value(blueCoin ? "blue" : "yellow");
  w->key("coinLane").value(coin ? game::laneNearestX(coin->transform().position().x) : game::kCentreLane);
  // The pick-up itself, not only its slot.
  w->key("wing").value(randomIndex == 0 && wing && wing->activeSelf() && icon && icon->activeSelf());
  if (coin) {
    const glm::vec3 c = coin->transform().position();
    w->key("coinPos").beginArray().value(c.x).value(c.y).value(c.z).endArray();
  }
  w->key("cubes").beginArray();
  if (randomIndex == 0) {
    for (int i = 0; i < kCubeCount; ++i) {
      engine::GameObject* cube = cubeOf(tile, i);
      if (!cube) continue;
      const glm::vec3 p = cube->transform().position();
      w->beginObject().key("x").value(p.x).key("y").value(p.y).key("look").value(lookName(cube));
      w->key("active").value(cube->activeSelf()).endObject();
    }
  }
  w->endArray();
  trace.endEvent();
}

// ---------------------------------------------------------------------------------------------
// The stage machine

// Kinds 1 to 28: every kind after the plain one.
int TileManager::randomVariant() { return app().random().range(1, kPoolTypeCount); }

// n plain tiles, then one variant.
void TileManager::patternP(bool setStartNewStage) {
  // With noOfTileGapPlane at 1, the first tile raises TileIncrement to 1 and sets the flag, and
  // the second is the variant that clears both, so plain and variant tiles alternate. At 3 the
  // order would be three plain tiles, then a variant.
  if (!changeTileBool) {
    randomIndex = 0;
    TileIncrement += 1;
    if (TileIncrement == noOfTileGapPlane) changeTileBool = true;
    return;
  }
  // Plain cubes of stage 1 begin to slide at its second variant tile while n is still 1.
  if (stages == 1 && startNewStage && TileIncrement == 1) staticCubeBool = false;
  randomIndex = randomVariant();
  TileIncrement = 0;
  changeTileBool = false;
  // Set on the variant, so the plain tiles before it stay without cubes and the next plain tile is
  // the first to show them.
  if (setStartNewStage) startNewStage = true;
}

// n variant tiles, then one plain.
void TileManager::patternV() {
  if (!changeTileBool) {
    randomIndex = randomVariant();
    TileIncrement += 1;
    if (TileIncrement == noOfTileGapPlane) changeTileBool = true;
    return;
  }
  randomIndex = 0;
  TileIncrement = 0;
  changeTileBool = false;
}

// Plain tiles only; the marker is set on the tile that completes a run of n.
void TileManager::patternO() {
  // The flag selects the cubes' look in SpwanCubes. With noOfTileGapPlane at 3 it reads false,
  // false, true, false over four tiles, so one tile in four gets the other look; at 1 the two
  // looks alternate.
  randomIndex = 0;
  if (!changeTileBool) {
    TileIncrement += 1;
    if (TileIncrement == noOfTileGapPlane) changeTileBool = true;
  } else {
    TileIncrement = 0;
    changeTileBool = false;
  }
}

void TileManager::LoadStages() {
  // The stage is a public member; a value outside the range leaves randomIndex alone, so the
  // previous kind is laid again.
  if (stages < -2 || stages > 10) return;
  if (isPlainOnlyStage(stages)) {
    staticCubeBool = true;
    patternO();
    endStage();
    return;
  }
  switch (stages) {
    case -2:
      randomIndex = 0;
      // Counts the tiles of the opening stage, which endStage compares with its length.
      TileIncrement += 1;
      break;
    case -1:
      patternV();
      break;
    case 0:
      staticCubeBool = true;
      patternP(true);
      break;
    case 1:
    case 2:
      patternP(true);
      break;
    case 3:
      staticCubeBool = true;
      patternP(false);
      break;
    case 8:
      staticCubeBool = true;
      changeTileIncr += 1;
      // Plain and variant tiles alternate. The flag flips on plain tiles only, so it remembers
      // which look came last: starting from false, the first plain tile gets rising cubes, the
      // next falling ones.
      if (changeTileIncr % 2 == 1) {
        randomIndex = 0;
        changeTileBool = !changeTileBool;
      } else {
        randomIndex = randomVariant();
        changeTileIncr = 0;
      }
      break;
    case 9:
      staticCubeBool = true;
      changeTileIncr += 1;
      // Starting from 0, the counts 1, 2 and 3 give plain tiles with plain, rising and falling
      // cubes in turn, and the fourth tile is a variant that restarts the cycle.
      if (changeTileIncr == 4) {
        randomIndex = randomVariant();
        changeTileIncr = 0;
      } else {
        randomIndex = 0;
      }
      break;
    case 10:
      staticCubeBool = true;
      // Draws 1 to 4 afresh for each tile: 4 means a variant, while 1 to 3 pick the cubes' look
      // just as the running count does in stage 9.
      changeTileIncr = app().random().range(1, 5);
      if (changeTileIncr == 4) {
        randomIndex = randomVariant();
        changeTileIncr = 0;
      } else {
        randomIndex = 0;
      }
      break;
    default:
      break;
  }
  endStage();
}

void TileManager::endStage() {
  const int L = levelChangeCount;
  bool thunder = true;
  if (stages == -2) {
    // The length is read anew at every tile: L when the player has made every first move, 2L
    // otherwise. Moves completed only after L tiles end the stage at the next tile: it would
    // never end otherwise, and the run would never get obstacles.
    const bool movesKnown = OrvikMemoryHandler::GetRightArrowTut() == "NO" &&
                            OrvikMemoryHandler::GetLeftArrowTut() == "NO" &&
                            OrvikMemoryHandler::GetDownArrowTut() == "NO";
    // With L at 5 and the moves unknown, the stage ends on tile 10. If they become known after
    // tile 7, tile 8 ends it, because 8 is not below 5.
    if (movesKnown ? TileIncrement < L : TileIncrement != 2 * L) return;
    thunder = !movesKnown;
  } else if (noOfTileGapPlane != L + 1) {
    return;
  }

  const int ending = stages;
  level = 0;
  // The count and the flag are cleared together so that the next stage's pattern starts at its
  // first step rather than halfway through.
  TileIncrement = 0;
  changeTileBool = false;
  noOfTileGapPlane = 1;
  // Stage 10 is the last one and follows itself.
  if (ending != 10) stages += 1;
  switch (ending) {
    case -2:
    case -1:
      staticCubeBool = true;
      fallingCubeBool = false;
      moveUpCubeBool = false;
      break;
    case 0:
    case 1:
      fallingCubeBool = false;
      moveUpCubeBool = true;
      // Hides the cubes again at the start of stages 1 and 2, until patternP lays a variant there.
      // No later ending clears it, and stage 3 depends on that: its patternP(false) does not set
      // the marker itself.
      startNewStage = false;
      break;
    case 2:
      staticCubeBool = true;
      fallingCubeBool = true;
      moveUpCubeBool = false;
      break;
    case 3:
      fallingCubeBool = true;
      moveUpCubeBool = false;
      break;
    case 4:
      fallingCubeBool = false;
      moveUpCubeBool = false;
      break;
    default:
      break;
  }
  if (engine::JsonWriter* w = app().trace().beginEvent("stage")) {
    w->key("stage").value(stages);
    app().trace().endEvent();
  }
  if (thunder && AudioManager::instance) AudioManager::instance->ThunderSounds();
}

// ---------------------------------------------------------------------------------------------
// Obstacle placement

void TileManager::SpwanCubes() {
  engine::GameObject* tile = currentTile.get();
  if (!tile) return;
  engine::Random& random = app().random();
  int d[6];
  // All six lanes are drawn before any is used, so a plain tile takes the same number of random
  // draws whatever the rules below decide.
  for (int& v : d) v = random.range(0, game::kLaneCount);
  // Read before it is overwritten below: it holds the lane of cube 2 on the previous plain tile.
  const int stored = Cube5randInt;
  // Gives a different lane for any input: centre becomes left, left and right become centre.
  auto shifted = [](int lane) { return lane == game::kCentreLane ? game::kLeftLane : game::kCentreLane; };

  // Keeps cube 0 out of the lane cube 2 had on the previous plain tile. If that was the centre and
  // the centre is drawn again, cube 0 goes left.
  const int lane3 = d[0] == stored ? shifted(d[0]) : d[0];
  // This cube never stands in the left lane.
  const float x4 = game::laneX(d[1] == game::kCentreLane ? game::kCentreLane : game::kRightLane);
  const int lane5 = d[2];
  const int coinLane = d[3];
  // Cube 3 never shares the coin's lane; the other cubes are not checked against it.
  const int lane6 = d[4] == coinLane ? shifted(d[4]) : d[4];
  const int lane7 = d[5];
  Cube5randInt = d[2];
  CoinRandInt = d[3];

  setWorldX(cubeOf(*tile, 0), game::laneX(lane3));
  setWorldX(cubeOf(*tile, 1), x4);
  setWorldX(cubeOf(*tile, 2), game::laneX(lane5));
  setWorldX(game::coinOf(*tile), game::laneX(coinLane));
  setWorldX(cubeOf(*tile, 3), game::laneX(lane6));
  setWorldX(cubeOf(*tile, 4), game::laneX(lane7));

  auto forCubes = [&](auto&& fn) {
    for (int i = 0; i < kCubeCount; ++i) fn(cubeOf(*tile, i));
  };
  auto lookAll = [&](Look look) { forCubes([look](engine::GameObject* c) { setLook(c, look); }); };
  switch (stages) {
    case 0:
    case 1:
      // Only the mesh is switched here; the drop and rise parts are first touched by the looks of
      // stage 2 onwards.
      forCubes([](engine::GameObject* c) { setRendererOn(c, true); });
      break;
    case 2:
      lookAll(Look::MoveUp);
      break;
    case 3:
      lookAll(Look::Falling);
      break;
    case 4:
      lookAll(changeTileBool ? Look::Plain : Look::MoveUp);
      break;
    case 5:
      lookAll(changeTileBool ? Look::Plain : Look::Falling);
      break;
    case 6:
      lookAll(changeTileBool ? Look::Falling : Look::MoveUp);
      break;
    case 7:
    case 8:
      lookAll(changeTileBool ? Look::MoveUp : Look::Falling);
      break;
    case 9:
    case 10:
      // A count of 0 belongs to a variant tile, which SpawnTile does not send through this method.
      if (changeTileIncr == 1) {
        lookAll(Look::Plain);
      } else if (changeTileIncr == 2) {
        lookAll(Look::MoveUp);
      } else if (changeTileIncr == 3) {
        lookAll(Look::Falling);
      } else {
        forCubes([](engine::GameObject* c) { setRendererOn(c, false); });
      }
      break;
    default:
      break;  // stages -2 and -1: the cubes are hidden below
  }

  // Both conditions are needed: the first two stages have no cubes, and stages 0 to 2 hold them
  // back until their first variant has been laid.
  const bool show = stages >= 0 && startNewStage;
  forCubes([show](engine::GameObject* c) {
    if (c) c->setActive(show);
  });
  // Must follow the activation above, because it tests the parts with activeInHierarchy, which is
  // false for as long as the cube itself is off.
  changeObstaclePos();
}

// Cube 0 stands for the whole tile, since the placement gives all its cubes the same look. Hidden
// cubes fail both part tests and so get the resting height.
void TileManager::changeObstaclePos() {
  engine::GameObject* tile = currentTile.get();
  engine::GameObject* judge = tile ? cubeOf(*tile, 0) : nullptr;
  if (!judge) return;
  engine::GameObject* drop = game::dropPartOf(*judge);
  engine::GameObject* rise = game::risePartOf(*judge);
  const bool dropActive = drop && drop->activeInHierarchy();
  const bool riseActive = rise && rise->activeInHierarchy();
  const engine::MeshRenderer* r = rendererOf(judge);
  const bool rendererOn = r && r->enabled();

  float y = game::kCubeRestingY;
  bool makeKinematic = true;
  if (riseActive) {
    makeKinematic = false;  // rising: the body is left as it is
  } else if (!rendererOn && dropActive) {
    y = game::kCubeHangingY;  // hanging until the cube drops
  }
  for (int i = 0; i < kCubeCount; ++i) {
    engine::GameObject* cube = cubeOf(*tile, i);
    if (!cube) continue;
    glm::vec3 p = cube->transform().position();
    p.y = y;
    cube->transform().setPosition(p);
    if (makeKinematic) {
      // A kinematic body is not moved by gravity or collisions, so the cube keeps the height just
      // set.
      if (auto* body = cube->getComponent<engine::Rigidbody>()) body->setIsKinematic(true);
    }
  }
}
