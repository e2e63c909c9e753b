/*
 * Builds the run scene object by object and registers it together with its tunable fields. The
 * build is one pass whose order matters: services first, then camera, start platform, trigger and
 * run screen, because the track manager made afterwards stores pointers to the platform and to the
 * meter's parts. Tile templates come from the app's stored assets and go to the pools with one
 * size for each kind. The player and the remaining screen parts come last and receive the canvas
 * made earlier.
 */
#include "game/scenes/game2_scene.h"

#include <glm/gtc/quaternion.hpp>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/camera_shake.h"
#include "engine/render/render_world.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/content/music.h"
#include "game/content/sounds.h"
#include "game/content/themes.h"
#include "game/content/ui_art.h"
#include "game/menus/ui_manager.h"
#include "game/obstacles/cube_blast_script.h"
#include "game/obstacles/cube_movement.h"
#include "game/obstacles/sphere_rotation.h"
#include "game/player/game_over_shake.h"
#include "game/player/jump_script.h"
#include "game/player/swipe_manager.h"
#include "game/scenes/app_services.h"
#include "game/scenes/plain_tile.h"
#include "game/scenes/player_scene.h"
#include "game/scenes/run_screen.h"
#include "game/scenes/run_trace.h"
#include "game/scenes/spinner.h"
#include "game/scenes/tile_kit.h"
#include "game/scenes/tutorial_arrow.h"
#include "game/scenes/variant_tiles.h"
#include "game/services/audio_manager.h"
#include "game/services/layers.h"
#include "game/track/object_pool.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;

// How many copies of each kind wait in the pools: enough that a run never has to make one
// (about ten tiles are out at a time; a variant kind rarely shows twice within that window).
constexpr int kPlainPoolSize = 12;
constexpr int kVariantPoolSize = 3;

// The templates outlive the scene as stored assets, made once per app.
std::vector<engine::Ref<GameObject>> tileTemplates(App& app) {
  std::vector<engine::Ref<GameObject>> out;
  for (int k = 0; k < kPoolTypeCount; ++k) {
    // The name is the key of the stored asset, so a later load of the scene finds the tile and
    // builds nothing. This holds only while the builders store their tile under the same "Tile_"
    // name.
    GameObject* t = app.findAsset("Tile_" + std::to_string(k));
    if (!t) t = k == static_cast<int>(PoolType::Box_0) ? &buildPlainTile(app) : &buildVariantTile(app, k);
    // Appended in the order of k, so a template's index equals its PoolType value; the pool sizes
    // in buildGame2 rely on the same index.
    out.emplace_back(t);
  }
  return out;
}

void buildCameraAndLight(App& app) {
  GameObject& cam = app.createObject("Main Camera");
  cam.setTag("MainCamera");
  cam.transform().setPosition({0.0F, 4.2F, -7.0F});
  cam.transform().setEulerAngles({14.0F, 0.0F, 0.0F});
  auto& camera = cam.addComponent<engine::Camera>();
  camera.fieldOfView = 60.0F;
  // Well past the fog's end at 260, so what reaches the clip plane has already faded into the fog.
  camera.farClipPlane = 400.0F;
  cam.addComponent<engine::CameraShake>();
  cam.addComponent<tst0>();  // shakes it at the run's first game over

  GameObject& sun = app.createObject("Directional Light");
  sun.transform().setEulerAngles({50.0F, -30.0F, 0.0F});
  sun.addComponent<engine::Light>();

  // These settings belong to the app's render world, not to an object of this scene. With linear
  // fog from 60 to 260, something 160 away is half covered. No colour is set here; the themes
  // bring theirs through TileManager.
  engine::RenderSettings& look = engine::RenderWorld::of(app).settings();
  look.fog = true;
  look.fogMode = engine::FogMode::Linear;
  look.fogStartDistance = 60.0F;
  look.fogEndDistance = 260.0F;
}

GameObject& buildStartPlatform(App& app) {
  GameObject& start = app.createObject("StartPlatform");
  start.setTag("Box");
  start.setLayer(layers::kTrack);
  const glm::vec3 size(kTileWidth, kFloorThickness, kTileLength);
  // Half the thickness down, so the floor's top face lies at y = 0 and the pivot sits on the
  // running surface.
  const glm::vec3 centre(0.0F, -kFloorThickness * 0.5F, 0.0F);
  start.addComponent<engine::MeshRenderer>(floorMesh(size, centre, glm::vec3(0.0F), true), tileKit().floor);
  auto& box = start.addComponent<engine::BoxCollider>();
  // The collider takes the same centre and size as the mesh; change one without the other and the
  // player stands above or below the visible floor.
  box.setCenter(centre);
  box.setSize(size);
  start.addComponent<Platform_Movement>();
  start.addComponent<StartTileDestroy>();
  return start;
}

void buildTileTrigger(App& app) {
  // Behind the player: a tile that has passed it lays the next one ahead.
  GameObject& trigger = app.createObject("TileTrigger");
  trigger.setLayer(layers::kTileTrigger);
  // One unit deep around kTileTriggerZ, so it covers z from -40.5 to -39.5, and 20 wide, which
  // reaches 10 to each side of the track's middle.
  trigger.transform().setPosition({0.0F, 0.0F, kTileTriggerZ});
  auto& box = trigger.addComponent<engine::BoxCollider>();
  box.setSize({20.0F, 10.0F, 1.0F});
  box.setIsTrigger(true);
  trigger.addComponent<TileScript>();
}

// Plain pointers to the parts that buildGame2 passes on: the sign and the mask go to TileManager,
// the canvas and the boost button to the player. The app owns the objects.
struct RunScreen {
  GameObject* canvas = nullptr;
  GameObject* powerButton = nullptr;
  GameObject* powerMask = nullptr;
  GameObject* powerUpButton = nullptr;
};

RunScreen buildRunScreen(App& app) {
  engine::Canvas& canvas = engine::makeCanvas(app, "RunCanvas");
  RunScreen screen;
  screen.canvas = &canvas.gameObject();
  // The power meter, upright at the left: a frame, and a mask whose height is the meter's level
  // (empty at the start, full past the frame's height), over a fill that the mask uncovers.
  constexpr float kWidth = TileManager::kPowerMaskWidth;
  constexpr float kFull = TileManager::kPowerMaskFullHeight;
  GameObject& meter = app.createObject("PowerMeter");
  meter.setParent(&canvas.gameObject(), false);
  // The pivot is the lower left corner, so the offset of minus half the height centres the meter
  // on the screen's mid-height.
  meter.addComponent<engine::RectTransform>().place({0.0F, 0.5F}, {40.0F, -kFull * 0.5F}, {kWidth, kFull},
                                                    {0.0F, 0.0F});
  meter.addComponent<engine::Image>().color = {0.0F, 0.0F, 0.0F, 0.35F};
  GameObject& mask = app.createObject("PowerUPMask");
  mask.setParent(&meter, false);
  // Anchor and pivot are both at the bottom centre, so a change of height moves only the top edge
  // and the level rises from below.
  mask.addComponent<engine::RectTransform>().place({0.5F, 0.0F}, {0.0F, 0.0F},
                                                   {kWidth, TileManager::kPowerMaskEmptyHeight}, {0.5F, 0.0F});
  mask.addComponent<engine::RectMask>();
  GameObject& fill = app.createObject("PowerFill");
  fill.setParent(&mask, false);
  // The fill has its full height from the start and hangs on the mask's bottom edge, which stays
  // put. A growing mask therefore uncovers it without stretching or shifting it.
  fill.addComponent<engine::RectTransform>().place({0.5F, 0.0F}, {0.0F, 0.0F}, {kWidth, kFull}, {0.5F, 0.0F});
  fill.addComponent<engine::Image>().color = {0.25F, 0.65F, 1.0F, 0.9F};
  screen.powerMask = &mask;
  // A bolt at the meter's top, over the fill, marks where the meter is full.
  GameObject& bolt = app.createObject("PowerMeterBolt");
  // A child of the meter and not of the mask, or it would be cut off while the meter is low.
  bolt.setParent(&meter, false);
  bolt.addComponent<engine::RectTransform>().place({0.5F, 1.0F}, {0.0F, -26.0F}, {36.0F, 36.0F});
  auto& boltImage = bolt.addComponent<engine::Image>();
  boltImage.color = {1.0F, 0.9F, 0.35F, 0.9F};
  boltImage.sprite = content::boltIcon();
  // The power sign above the meter: brighter with every blue coin.
  GameObject& sign = app.createObject("PowerButton");
  sign.setParent(&canvas.gameObject(), false);
  sign.addComponent<engine::RectTransform>().place({0.0F, 0.5F}, {70.0F, 320.0F}, {90.0F, 90.0F});
  auto& signImage = sign.addComponent<engine::Image>();
  // Alpha 0 keeps the sign invisible until its colour is changed.
  signImage.color = {1.0F, 1.0F, 1.0F, 0.0F};
  signImage.sprite = content::powerEmblem();
  screen.powerButton = &sign;
  // The boost button: shows and pulses once the meter is full (a down swipe does the same).
  GameObject& boost = app.createObject("PowerUpButton");
  boost.setParent(&canvas.gameObject(), false);
  boost.addComponent<engine::RectTransform>().place({1.0F, 0.0F}, {-130.0F, 130.0F}, {170.0F, 170.0F});
  auto& boostImage = boost.addComponent<engine::Image>();
  boostImage.color = {0.35F, 0.75F, 1.0F, 1.0F};
  boostImage.sprite = content::boostButtonArt();
  boost.addComponent<engine::Button>();
  // Starts switched off; the pointer kept in the result lets the player's code switch it on.
  boost.setActive(false);
  screen.powerUpButton = &boost;
  return screen;
}

void buildGame2(App& app) {
  // Services that outlive the scene: the first run makes them, later loads find them kept.
  ensureAppServices(app);

  buildCameraAndLight(app);
  GameObject& start = buildStartPlatform(app);
  buildTileTrigger(app);
  // Must come before TileManager is set up, which takes the sign and the mask from this result.
  const RunScreen screen = buildRunScreen(app);

  GameObject& pools = app.createObject("ObjectPools");
  auto& init = pools.addComponent<ObjectPoolsInitializers>();
  init.pathObjects = tileTemplates(app);
  // Every kind first gets the small size, then the plain tile's entry is overwritten. With 29
  // kinds that asks for 12 + 28 * 3 = 96 copies.
  init.pathObjectsPoolSizes.assign(kPoolTypeCount, kVariantPoolSize);
  init.pathObjectsPoolSizes[static_cast<std::size_t>(PoolType::Box_0)] = kPlainPoolSize;

  GameObject& track = app.createObject("TileManager");
  auto& tm = track.addComponent<TileManager>();
  // The chain of tiles begins at the start platform, so it is both the current tile and the
  // remembered first one.
  tm.currentTile = &start;
  tm.StartBoxObj = &start;
  tm.levelChangeCount = kLevelChangeCount;
  tm.normalspeed = kNormalSpeed;
  tm.PowerButton = screen.powerButton;
  tm.PowerUPMask = screen.powerMask;
  // The three lists run in parallel: entry i of each belongs to theme i, so they must be filled
  // together and keep the same length.
  for (const content::Theme& theme : content::themes()) {
    tm.texture.push_back(theme.floor);
    tm.skyMaterial.push_back(theme.sky);
    tm.FogColor.push_back(theme.fogHex);
  }
  track.addComponent<RunTrace>();

  buildPlayer(app, {screen.canvas, screen.powerUpButton});
  buildRunScreenUi(app, screen.canvas);
  buildTutorialArrow(app);
  buildSpinner(app);
}

}  // namespace

// Nothing is built here; buildGame2 is only handed over to run when the scene is loaded. Each
// field is reached by the two names given as text, and the numbers after a member are its range.
// The flags need none, and levelChangeCount starts at 1, not 0.
void registerGame2(App& app) {
  auto& fields = app.fields();
  fields.add("TileManager", "levelChangeCount", &TileManager::levelChangeCount, 1, 1000);
  fields.add("TileManager", "normalspeed", &TileManager::normalspeed, 0.0F, 1000.0F);
  fields.add("JumpScript", "jumpSpeed", &JumpScript::jumpSpeed, 0.0F, 1000.0F);
  fields.add("JumpScript", "moveSpeed", &JumpScript::moveSpeed, 0.0F, 1000.0F);
  fields.add("JumpScript", "cannotDie", &JumpScript::cannotDie);
  fields.add("JumpScript", "moveBuffer", &JumpScript::moveBuffer, 0.0F, 10.0F);
  fields.add("SwipeManager", "minSwipeLength", &SwipeManager::minSwipeLength, 0.0F, 100.0F);
  fields.add("SwipeManager", "useEightDirections", &SwipeManager::useEightDirections);
  fields.add("SwipeManager", "triggerSwipeAtMinLength", &SwipeManager::triggerSwipeAtMinLength);
  fields.add("CubeMovement", "speed", &CubeMovement::speed, 0.0F, 1000.0F);
  fields.add("cubeBlastScript", "force", &cubeBlastScript::force, 0.0F, 100000.0F);
  fields.add("cubeBlastScript", "radius", &cubeBlastScript::radius, 0.0F, 1000.0F);
  fields.add("cubeBlastScript", "upwardsModifier", &cubeBlastScript::upwardsModifier, -1000.0F, 1000.0F);
  fields.add("SphereRotation", "turnSpeed", &SphereRotation::turnSpeed, -3600.0F, 3600.0F);
  app.registerScene("Game2", buildGame2);
}

}  // namespace game::scenes
