#include "game/scenes/plain_tile.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/scenes/cube_parts.h"
#include "game/scenes/landing_script.h"
#include "game/scenes/see_through.h"
#include "game/scenes/tile_kit.h"
#include "game/services/layers.h"
#include "game/track/scenery.h"
#include "game/track/tile_anatomy.h"

namespace game::scenes {
namespace {

engine::GameObject& part(engine::App& app, engine::GameObject& parent, const char* name, glm::vec3 at) {
  engine::GameObject& o = app.createAsset(name);
  o.setParent(&parent, false);
  o.transform().setLocalPosition(at);
  return o;
}

// One obstacle cube. Its pivot is the height the placement gives it (resting or hanging), so
// the body is drawn and collides from the floor up: the cube stands on the floor.
void addCube(engine::App& app, engine::GameObject& tile, float z) {
  const TileKit& kit = tileKit();
  engine::GameObject& cube = part(app, tile, "Cube", {0.0F, kCubeRestingY, z});
  cube.setTag("Hurdle_cube");
  const glm::vec3 size(kCubeSize);
  const glm::vec3 centre(0.0F, kCubeLift, 0.0F);
  cube.addComponent<engine::MeshRenderer>(offsetBox(size, centre), kit.cube);
  auto& body = cube.addComponent<engine::Rigidbody>();
  body.setIsKinematic(true);
  body.setConstraints(engine::kFreezeRotation);
  auto& box = cube.addComponent<engine::BoxCollider>();
  box.setCenter(centre);
  box.setSize(size);

  // In the tile anatomy's order: the drop part, the body of a falling cube (inactive in the template); its figure is
  // what turns toward the runner and plays the landing.
  engine::GameObject& drop = part(app, cube, "FallingBody", centre);
  engine::GameObject& figure = part(app, drop, "Figure", glm::vec3(0.0F));
  figure.addComponent<engine::MeshRenderer>(offsetBox(size * 0.98F, glm::vec3(0.0F)), kit.falling);
  // Its face, so the turn toward the runner shows.
  part(app, figure, "Face", {0.0F, 0.12F, size.z * 0.49F})
      .addComponent<engine::MeshRenderer>(offsetBox({size.x * 0.7F, size.y * 0.22F, 0.06F}, glm::vec3(0.0F)), kit.trim);
  drop.setActive(false);
  // The dust effect, puffed when a falling cube lands.
  engine::GameObject& dust = part(app, cube, "Dust", {0.0F, 0.0F, 0.0F});
  auto& ps = dust.addComponent<engine::ParticleSystem>();
  ps.playOnAwake = false;
  ps.loop = false;
  ps.duration = 0.4F;
  ps.rateOverTime = 0.0F;
  ps.bursts.push_back({0.0F, 24});
  ps.startLifetime = engine::ValueRange{0.5F, 0.9F};
  ps.startSpeed = engine::ValueRange{1.5F, 3.0F};
  ps.startSize = engine::ValueRange{0.25F, 0.5F};
  ps.shape = engine::ParticleShape::Sphere;
  ps.shapeRadius = 0.6F;
  ps.drag = 1.5F;
  dust.addComponent<engine::ParticleSystemRenderer>();
  cube.addComponent<CubeDustColorScript>().CubeDustParticle = &dust;
  // The rise part, the body of a move-up cube (inactive in the template).
  engine::GameObject& rise = part(app, cube, "RisingBody", centre);
  rise.addComponent<engine::MeshRenderer>(offsetBox(size * 0.98F, glm::vec3(0.0F)), kit.rising);
  rise.setActive(false);
  // The cube's motion, its animations and its contact with the player.
  addCubeMotion(app, cube);
  addCubeContact(app, cube);
  addSeeThrough(cube, {kCubeSize, kCubeSize});
}

}  // namespace

engine::GameObject& buildPlainTile(engine::App& app) {
  const TileKit& kit = tileKit();
  engine::GameObject& tile =
      makeTileRoot(app, 0, {0.0F, -kFloorThickness * 0.5F, 0.0F}, {kTileWidth, kFloorThickness, kTileLength});
  // Rails along both edges (decoration; the track does not use them), before the coin slot.
  addRail(tile, "LeftRail", -kTileWidth * 0.5F - 0.1F);
  addRail(tile, "RightRail", kTileWidth * 0.5F + 0.1F);
  // The coin slot; its lane is drawn for every laying.
  addCoin(tile, {0.0F, 1.0F, 13.5F});
  // The five cubes.
  for (float z : kCubeZ) addCube(app, tile, z);
  addLandingScript(tile);  // falling cubes land on the tile root's floor
  // The power-up slot, holding the wing pick-up.
  engine::GameObject& slot = part(app, tile, "PowerUpSlot", {0.0F, 1.2F, -4.5F});
  engine::GameObject& wing = part(app, slot, "Wing-Icon", {0.0F, 0.0F, 0.0F});
  wing.setTag("PickUp");
  wing.setLayer(layers::kPickUp);
  wing.addComponent<engine::MeshRenderer>(offsetBox({1.2F, 0.5F, 0.2F}, glm::vec3(0.0F)), kit.wing);
  auto& trigger = wing.addComponent<engine::SphereCollider>();
  trigger.setRadius(0.8F);
  trigger.setIsTrigger(true);
  slot.setActive(false);
  return tile;
}

}  // namespace game::scenes
