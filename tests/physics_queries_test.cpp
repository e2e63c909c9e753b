// Rays: hits and misses by distance, layer mask and triggers; the runner's downward ray from
// inside its own capsule; what a ray sees of bodies added or moved since the last step; and
// mesh colliders replaced at run time.
#include <cmath>
#include <limits>

#include "physics_scene.h"

namespace physics_test {
namespace {

using engine::MeshCollider;
using engine::RaycastHit;

constexpr float kUnlimited = std::numeric_limits<float>::infinity();

class Rays : public PhysicsScene {};

TEST_F(Rays, HitsAndMissesByDistanceLayerAndTrigger) {
  // Along +z from z = -5: a solid box at z 5 (layer 9), a trigger at z 10, a box on layer 2
  // ("Ignore Raycast") at z 15, a box on layer 4 at z 20. Each is 1 unit deep.
  tile("Floor", glm::vec3(0.0F));
  box("Solid", glm::vec3(0.0F, 0.5F, 5.0F), glm::vec3(1.0F), Motion::Static).setLayer(9);
  box("Trigger", glm::vec3(0.0F, 0.5F, 10.0F), glm::vec3(1.0F), Motion::Static, true);
  box("Ignored", glm::vec3(0.0F, 0.5F, 15.0F), glm::vec3(1.0F), Motion::Static).setLayer(engine::kIgnoreRaycastLayer);
  box("Far", glm::vec3(0.0F, 0.5F, 20.0F), glm::vec3(1.0F), Motion::Kinematic).setLayer(4);
  steps(1);
  struct Case {
    const char* what;
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    std::uint32_t mask;
    bool hitTriggers;
    const char* expected;  // nullptr: no hit
    float distance;
  };
  const glm::vec3 start(0.0F, 0.5F, -5.0F);
  const glm::vec3 forward(0.0F, 0.0F, 2.0F);  // not unit length on purpose
  const std::uint32_t all = engine::kAllLayers;
  const std::uint32_t no9 = ~(1U << 9);
  const Case cases[] = {
      {"straight down", {0, 5, 0}, {0, -1, 0}, kUnlimited, engine::kDefaultRaycastLayers, false, "Floor", 5.0F},
      {"first solid ahead", start, forward, kUnlimited, engine::kDefaultRaycastLayers, false, "Solid", 9.5F},
      {"too short", start, forward, 9.0F, engine::kDefaultRaycastLayers, false, nullptr, 0.0F},
      {"just long enough", start, forward, 9.6F, engine::kDefaultRaycastLayers, false, "Solid", 9.5F},
      {"layer 9 masked, triggers skipped, layer 2 ignored", start, forward, kUnlimited,
       engine::kDefaultRaycastLayers & no9, false, "Far", 24.5F},
      {"layer 9 masked, triggers hit", start, forward, kUnlimited, engine::kDefaultRaycastLayers & no9, true, "Trigger",
       14.5F},
      {"all layers, triggers skipped", start, forward, kUnlimited, all & no9, false, "Ignored", 19.5F},
      {"only layer 4", start, forward, kUnlimited, 1U << 4, false, "Far", 24.5F},
      {"nothing on the mask", start, forward, kUnlimited, 1U << 30, false, nullptr, 0.0F},
      {"into empty space", {0, 5, 0}, {0, 1, 0}, kUnlimited, all, true, nullptr, 0.0F},
      {"zero direction", {0, 5, 0}, {0, 0, 0}, kUnlimited, all, true, nullptr, 0.0F},
  };
  for (const Case& c : cases) {
    world.setQueriesHitTriggers(c.hitTriggers);
    RaycastHit hit;
    const bool found = world.raycast(c.origin, c.direction, hit, c.maxDistance, c.mask);
    ASSERT_EQ(found, c.expected != nullptr) << c.what;
    if (!found) {
      EXPECT_EQ(hit.collider, nullptr) << c.what;
      continue;
    }
    EXPECT_EQ(hit.gameObject->name(), c.expected) << c.what;
    EXPECT_EQ(&hit.collider->gameObject(), hit.gameObject) << c.what;
    EXPECT_NEAR(hit.distance, c.distance, 1e-3F) << c.what;
    const glm::vec3 unit = glm::normalize(c.direction);
    EXPECT_NEAR(glm::length(hit.point - (c.origin + unit * c.distance)), 0.0F, 1e-3F) << c.what;
    EXPECT_NEAR(glm::dot(hit.normal, unit), -1.0F, 1e-3F) << c.what;
  }
}

// The runner's ground and fall tests cast from its own centre, inside its capsule.
TEST_F(Rays, FromInsideTheRunnerTheRaySeesTheFloorOrNothing) {
  tile("Tile", glm::vec3(0.0F));
  tile("Far tile", glm::vec3(0.0F, 0.0F, 100.0F));
  GameObject& runner = makeRunner(app, glm::vec3(0.0F, 0.6F, 0.0F));
  steps(5);
  RaycastHit hit;
  ASSERT_TRUE(world.raycast(runner.transform().position(), glm::vec3(0.0F, -1.0F, 0.0F), hit));
  EXPECT_EQ(hit.gameObject->name(), "Tile");
  EXPECT_NEAR(hit.distance, 0.6F, 1e-3F);
  // Over the gap between the tiles: nothing below, however far.
  runner.transform().setPosition(glm::vec3(0.0F, 0.6F, 50.0F));
  steps(1);
  EXPECT_FALSE(world.raycast(runner.transform().position(), glm::vec3(0.0F, -1.0F, 0.0F), hit));
}

TEST_F(Rays, SeeNewBodiesAtOnceAndMovedOnesAfterTheStepOrASync) {
  RaycastHit hit;
  GameObject& slab = box("Slab", glm::vec3(0.0F, 0.0F, 0.0F), glm::vec3(4.0F, 1.0F, 4.0F), Motion::Static);
  ASSERT_TRUE(world.raycast(glm::vec3(0.0F, 10.0F, 0.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));  // no step yet
  EXPECT_NEAR(hit.distance, 9.5F, 1e-3F);
  slab.transform().setPosition(glm::vec3(0.0F, 2.0F, 0.0F));
  ASSERT_TRUE(world.raycast(glm::vec3(0.0F, 10.0F, 0.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));
  EXPECT_NEAR(hit.distance, 9.5F, 1e-3F) << "as of the last placement";
  world.syncTransforms();
  ASSERT_TRUE(world.raycast(glm::vec3(0.0F, 10.0F, 0.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));
  EXPECT_NEAR(hit.distance, 7.5F, 1e-3F);
  slab.transform().setPosition(glm::vec3(0.0F, 4.0F, 0.0F));
  steps(1);
  ASSERT_TRUE(world.raycast(glm::vec3(0.0F, 10.0F, 0.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));
  EXPECT_NEAR(hit.distance, 5.5F, 1e-3F);
  slab.setActive(false);
  EXPECT_FALSE(world.raycast(glm::vec3(0.0F, 10.0F, 0.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));
}

// A floor made of two triangles at height `y`, 10 x 10.
void setQuad(MeshCollider& mesh, float y) {
  mesh.setMesh({{-5, y, -5}, {5, y, -5}, {5, y, 5}, {-5, y, 5}}, {0, 2, 1, 0, 3, 2});
}

TEST_F(Rays, MeshColliderIsReplacedAtRunTime) {
  GameObject& ground = app.createObject("Ground");
  auto& mesh = ground.addComponent<MeshCollider>();
  setQuad(mesh, 0.0F);
  GameObject& cube = box("Cube", glm::vec3(0.0F, 2.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
  steps(60);
  EXPECT_NEAR(cube.transform().position().y, 0.5F, 0.01F);
  RaycastHit hit;
  ASSERT_TRUE(world.raycast(glm::vec3(3.0F, 5.0F, 3.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));
  EXPECT_NEAR(hit.point.y, 0.0F, 1e-3F);

  setQuad(mesh, -1.0F);  // the new mesh is lower: the ray finds it at once, the cube drops onto it
  ASSERT_TRUE(world.raycast(glm::vec3(3.0F, 5.0F, 3.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));
  EXPECT_NEAR(hit.point.y, -1.0F, 1e-3F);
  EXPECT_EQ(hit.collider, &mesh);
  steps(60);
  EXPECT_NEAR(cube.transform().position().y, -0.5F, 0.02F);

  mesh.setMesh({}, {});  // an empty mesh collides with nothing
  steps(30);
  EXPECT_LT(cube.transform().position().y, -1.5F);
  EXPECT_FALSE(world.raycast(glm::vec3(3.0F, 5.0F, 3.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));
}

TEST_F(Rays, BadMeshIndicesAreDroppedNotRead) {
  GameObject& ground = app.createObject("Ground");
  auto& mesh = ground.addComponent<MeshCollider>();
  // The second triangle names vertex 9 of 4, and two indices trail.
  mesh.setMesh({{-5, 0, -5}, {5, 0, -5}, {5, 0, 5}, {-5, 0, 5}}, {0, 2, 1, 0, 9, 2, 1, 2});
  EXPECT_EQ(mesh.indices().size(), 3U);
  RaycastHit hit;
  EXPECT_TRUE(world.raycast(glm::vec3(3.0F, 5.0F, -3.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));   // kept half
  EXPECT_FALSE(world.raycast(glm::vec3(-3.0F, 5.0F, 3.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));  // dropped half
}

}  // namespace
}  // namespace physics_test
