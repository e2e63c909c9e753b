// Rigid bodies: where a body comes to rest, axis locks, the hop and jump impulses of the run,
// the four force modes, switching between kinematic and dynamic, gravity, teleports and
// explosion pushes.
#include <cmath>
#include <iomanip>
#include <iostream>

#include "physics_scene.h"

namespace physics_test {
namespace {

using engine::ForceMode;
using engine::SphereCollider;

constexpr float kRestLimit = 0.6435662F;  // the grounded test's highest standing height
constexpr float kFallLimit = 0.7F;        // below this with no floor under it, the runner falls

class Bodies : public PhysicsScene {};

TEST_F(Bodies, RestingHeightOverATileTopAtZero) {
  struct Case {
    const char* shape;
    float expected;  // centre height of a body resting on the tile
  };
  const Case cases[] = {{"runner capsule r0.5 h1.2", 0.6F}, {"sphere r0.5", 0.5F}, {"box 1x1x1", 0.5F}};
  tile("Tile", glm::vec3(0.0F));
  float x = -2.0F;
  std::vector<GameObject*> bodies;
  for (const Case& c : cases) {
    GameObject* o = nullptr;
    const std::string shape = c.shape;
    if (shape.starts_with("runner")) {
      o = &makeRunner(app, glm::vec3(x, 1.0F, 0.0F));
    } else if (shape.starts_with("sphere")) {
      o = &app.createObject("Sphere");
      o->transform().setPosition(glm::vec3(x, 1.0F, 0.0F));
      o->addComponent<Rigidbody>().setConstraints(engine::kFreezeRotation);
      o->addComponent<SphereCollider>().setRadius(0.5F);
    } else {
      o = &box("Box", glm::vec3(x, 1.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
    }
    bodies.push_back(o);
    x += 2.0F;
  }
  steps(150);
  for (std::size_t i = 0; i < bodies.size(); ++i) {
    const float y = bodies[i]->transform().position().y;
    std::cout << "[figure] resting height, " << cases[i].shape << ": " << std::setprecision(7) << y << "\n";
    EXPECT_NEAR(y, cases[i].expected, 0.01F) << cases[i].shape;
  }
  const float runnerY = bodies[0]->transform().position().y;
  EXPECT_LE(runnerY, kRestLimit);
  EXPECT_LT(runnerY, kFallLimit);
}

TEST_F(Bodies, ZLockedRunnerOnSlidingFloorKeepsItsPlace) {
  struct Case {
    float speed;
    Motion floor;
  };
  // Normal track speed and boost speed, for a tile with a kinematic Rigidbody and one without.
  const Case cases[] = {{30.0F, Motion::Kinematic}, {200.0F, Motion::Kinematic}, {30.0F, Motion::Static}};
  std::vector<GameObject*> firstTiles;
  std::vector<GameObject*> runners;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const float x = 20.0F * static_cast<float>(i);  // side by side, out of each other's way
    for (int t = 0; t < 14; ++t) {                  // 14 tiles of 48: enough track for 3 s at 200 units/s
      GameObject& floor = tile("Tile", glm::vec3(x, 0.0F, 48.0F * static_cast<float>(t)), cases[i].floor);
      floor.addComponent<Slider>(glm::vec3(0.0F, 0.0F, -cases[i].speed));
      if (t == 0) firstTiles.push_back(&floor);
    }
    runners.push_back(&makeRunner(app, glm::vec3(x, 0.6F, 0.98F)));
  }
  steps(50);
  // A push along the locked axis must not move it either.
  for (GameObject* r : runners)
    r->getComponent<Rigidbody>()->addForce(glm::vec3(0.0F, 0.0F, 40.0F), ForceMode::Impulse);
  steps(100);
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const glm::vec3 p = runners[i]->transform().position();
    EXPECT_EQ(p.z, 0.98F) << "case " << i;
    EXPECT_EQ(runners[i]->getComponent<Rigidbody>()->velocity().z, 0.0F);
    EXPECT_NEAR(p.x, 20.0F * static_cast<float>(i), 1e-4F);
    EXPECT_LE(p.y, kRestLimit);
    EXPECT_GT(p.y, 0.55F);
    EXPECT_LT(firstTiles[i]->transform().position().z, -cases[i].speed * 2.9F);  // the floor did slide
  }
}

TEST_F(Bodies, AxisLocksHoldAgainstImpulses) {
  struct Case {
    std::uint32_t lock;
    glm::vec3 impulse;
    glm::vec3 movedAxes;  // 1 where the body must have moved, 0 where it must stay exactly
  };
  const Case cases[] = {
      {engine::kFreezePositionX, {5, 5, 5}, {0, 1, 1}},
      {engine::kFreezePositionY, {5, 5, 5}, {1, 0, 1}},
      {engine::kFreezePositionX | engine::kFreezePositionZ, {5, 5, 5}, {0, 1, 0}},
  };
  world.setGravity(glm::vec3(0.0F));
  for (const Case& c : cases) {
    GameObject& o = box("Locked", glm::vec3(0.0F, 10.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
    auto& rb = *o.getComponent<Rigidbody>();
    rb.setConstraints(c.lock | engine::kFreezeRotation);
    rb.addForce(c.impulse, ForceMode::Impulse);
    rb.addForceAtPosition(c.impulse, glm::vec3(0.5F, 10.5F, 0.5F), ForceMode::Impulse);  // would spin it
    steps(10);
    const glm::vec3 moved = o.transform().position() - glm::vec3(0.0F, 10.0F, 0.0F);
    for (int axis = 0; axis < 3; ++axis) {
      if (c.movedAxes[axis] > 0.0F) {
        EXPECT_GT(std::abs(moved[axis]), 0.1F) << "axis " << axis;
      } else {
        EXPECT_EQ(moved[axis], 0.0F) << "axis " << axis;
      }
    }
    EXPECT_EQ(rb.angularVelocity(), glm::vec3(0.0F));
    app.destroy(o);
    steps(1);
  }
}

// The hop of the run: a sideways impulse and an upward one on the resting runner, under Earth
// gravity, over a tile sliding at track speed. Friction stops it on landing; nothing snaps x.
TEST_F(Bodies, LaneHopImpulseCarriesTheRunnerOneLane) {
  struct Case {
    float startX;
    float side;  // +1 right, -1 left
    float endX;
  };
  const Case cases[] = {{0.0F, 1.0F, 2.0F}, {0.0F, -1.0F, -2.0F}, {-2.0F, 1.0F, 0.0F}};
  // Tiles of the run's length, end to end, long enough to stay under the runner.
  for (int i = 0; i < 8; ++i) {
    GameObject& t = tile("Tile", glm::vec3(0.0F, 0.0F, 48.0F * static_cast<float>(i)), Motion::Kinematic);
    t.addComponent<Slider>(glm::vec3(0.0F, 0.0F, -30.0F));
  }
  for (const Case& c : cases) {
    GameObject& runner = makeRunner(app, glm::vec3(c.startX, 0.6F, 0.0F));
    auto& rb = *runner.getComponent<Rigidbody>();
    steps(20);
    rb.addForce(glm::vec3(c.side * Runner::kMoveSpeed, Runner::kJumpSpeed, 0.0F), ForceMode::Impulse);
    float apex = 0.0F;
    int airborne = 0;
    for (int i = 0; i < 100; ++i) {
      steps(1);
      apex = std::max(apex, runner.transform().position().y);
      airborne += runner.transform().position().y > 0.65F ? 1 : 0;
    }
    const glm::vec3 end = runner.transform().position();
    std::cout << "[figure] hop from x=" << c.startX << " (moveSpeed " << Runner::kMoveSpeed << ", jumpSpeed "
              << Runner::kJumpSpeed << ", mass " << Runner::kMass << ", g 9.81): lands and stops at x=" << end.x
              << ", apex y=" << apex << ", " << airborne * 0.02F << " s in the air\n";
    EXPECT_NEAR(end.x, c.endX, 0.1F);
    EXPECT_NEAR(rb.velocity().x, 0.0F, 0.01F);
    EXPECT_LE(end.y, kRestLimit);
    EXPECT_GT(apex, 0.9F);
    app.destroy(runner);
    steps(1);
  }
}

TEST_F(Bodies, StraightJumpImpulse) {
  tile("Tile", glm::vec3(0.0F));
  GameObject& runner = makeRunner(app, glm::vec3(0.0F, 0.6F, 0.0F));
  steps(20);
  runner.getComponent<Rigidbody>()->addForce(glm::vec3(0.0F, Runner::kJumpSpeed + 15.0F, 0.0F), ForceMode::Impulse);
  float apex = 0.0F;
  for (int i = 0; i < 100; ++i) {
    steps(1);
    apex = std::max(apex, runner.transform().position().y);
  }
  std::cout << "[figure] straight jump (impulse " << Runner::kJumpSpeed + 15.0F << "): apex y=" << apex << "\n";
  // v = 30 / 5 = 6 m/s: the centre rises 6^2 / (2 * 9.81) = 1.83 above its resting 0.6.
  EXPECT_NEAR(apex, 0.6F + 36.0F / (2.0F * 9.81F), 0.1F);
  EXPECT_LE(runner.transform().position().y, kRestLimit);
}

TEST_F(Bodies, ForceModes) {
  struct Case {
    ForceMode mode;
    float immediate;  // velocity right after the call
    float afterStep;  // after one 0.02 s step
  };
  // Mass 2, a push of 10 along x, no gravity.
  const Case cases[] = {
      {ForceMode::Force, 0.0F, 10.0F / 2.0F * 0.02F},
      {ForceMode::Acceleration, 0.0F, 10.0F * 0.02F},
      {ForceMode::Impulse, 5.0F, 5.0F},
      {ForceMode::VelocityChange, 10.0F, 10.0F},
  };
  world.setGravity(glm::vec3(0.0F));
  for (const Case& c : cases) {
    GameObject& o = box("Pushed", glm::vec3(0.0F, 50.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
    auto& rb = *o.getComponent<Rigidbody>();
    rb.setMass(2.0F);
    rb.setAngularDrag(0.0F);
    rb.addForce(glm::vec3(10.0F, 0.0F, 0.0F), c.mode);
    EXPECT_NEAR(rb.velocity().x, c.immediate, 1e-5F) << static_cast<int>(c.mode);
    steps(1);
    EXPECT_NEAR(rb.velocity().x, c.afterStep, 1e-5F) << static_cast<int>(c.mode);
    steps(1);
    EXPECT_NEAR(rb.velocity().x, c.afterStep, 1e-5F) << "a force lasts one step only";
    app.destroy(o);
    steps(1);
  }
}

TEST_F(Bodies, KinematicAndDynamicSwitchBothWays) {
  tile("Tile", glm::vec3(0.0F));
  // Created kinematic, in the air: it must stay put until it is made dynamic.
  GameObject& o = box("Cube", glm::vec3(0.0F, 8.0F, 0.0F), glm::vec3(1.0F), Motion::Kinematic);
  auto& rb = *o.getComponent<Rigidbody>();
  steps(25);
  EXPECT_EQ(o.transform().position().y, 8.0F);
  rb.addForce(glm::vec3(0.0F, 100.0F, 0.0F), ForceMode::Impulse);  // ignored while kinematic
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0F));

  rb.setIsKinematic(false);
  steps(10);
  const float falling = o.transform().position().y;
  EXPECT_LT(falling, 7.85F);  // 0.2 s of free fall: 0.196
  EXPECT_LT(rb.velocity().y, -1.0F);

  // Kinematic again mid-fall: it stops where it is and follows its transform.
  rb.setIsKinematic(true);
  const float held = o.transform().position().y;
  steps(10);
  EXPECT_EQ(o.transform().position().y, held);
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0F));
  o.transform().setPosition(glm::vec3(1.0F, 3.0F, 0.0F));
  steps(2);
  engine::RaycastHit hit;
  ASSERT_TRUE(world.raycast(glm::vec3(1.0F, 10.0F, 0.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit));
  EXPECT_EQ(hit.gameObject, &o);
  EXPECT_NEAR(hit.point.y, 3.5F, 1e-3F);

  // Dynamic once more: it falls from the new place, starting at rest, and lands on the tile.
  rb.setIsKinematic(false);
  EXPECT_EQ(rb.velocity(), glm::vec3(0.0F));
  steps(100);
  EXPECT_NEAR(o.transform().position().y, 0.5F, 0.01F);
  EXPECT_NEAR(o.transform().position().x, 1.0F, 1e-3F);
}

TEST_F(Bodies, GravityOffKeepsABodyWhereItIs) {
  GameObject& o = box("Parked", glm::vec3(0.0F, -10.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
  auto& rb = *o.getComponent<Rigidbody>();
  rb.setUseGravity(false);
  steps(50);
  EXPECT_EQ(o.transform().position().y, -10.0F);
  rb.setUseGravity(true);
  steps(10);
  EXPECT_LT(o.transform().position().y, -10.1F);
}

TEST_F(Bodies, TeleportingADynamicBodyKeepsItsVelocity) {
  world.setGravity(glm::vec3(0.0F));
  GameObject& o = box("Thrown", glm::vec3(0.0F), glm::vec3(1.0F), Motion::Dynamic);
  auto& rb = *o.getComponent<Rigidbody>();
  rb.setVelocity(glm::vec3(1.0F, 0.0F, 0.0F));  // before its first step: taken when it starts
  steps(5);
  EXPECT_NEAR(o.transform().position().x, 0.1F, 1e-4F);
  o.transform().setPosition(glm::vec3(0.0F, 0.0F, 20.0F));
  steps(5);
  EXPECT_NEAR(o.transform().position().x, 0.1F, 1e-4F);
  EXPECT_NEAR(o.transform().position().z, 20.0F, 1e-4F);
  EXPECT_NEAR(rb.velocity().x, 1.0F, 1e-4F);
}

// A falling cube is a dynamic child of a tile that slides by its transform: it rides along.
TEST_F(Bodies, DynamicChildRidesWithItsSlidingParent) {
  GameObject& t = tile("Tile", glm::vec3(0.0F, 0.0F, 40.0F));
  t.addComponent<Slider>(glm::vec3(0.0F, 0.0F, -30.0F));
  GameObject& cube = app.createObject("Cube");
  cube.setParent(&t, false);
  cube.transform().setLocalPosition(glm::vec3(2.0F, 8.5F, 0.0F));  // world (2, 8, 40)
  cube.addComponent<Rigidbody>();
  cube.addComponent<BoxCollider>();
  steps(100);
  const glm::vec3 p = cube.transform().position();
  EXPECT_NEAR(p.y, 0.5F, 0.01F);
  EXPECT_NEAR(p.z, t.transform().position().z, 0.01F);
  EXPECT_NEAR(p.x, 2.0F, 0.01F);
}

TEST_F(Bodies, ExplosionPushesOnlyBodiesWithinItsRadius) {
  world.setGravity(glm::vec3(0.0F));
  struct Case {
    glm::vec3 position;
    bool pushed;
  };
  // Centre (0, 0, -1), radius 5; distances measured to each cube's nearest face.
  const Case cases[] = {
      {{0.0F, 0.0F, 1.0F}, true},   // 1.5 from the centre
      {{3.0F, 0.0F, -1.0F}, true},  // 2.5
      {{0.0F, 0.0F, 5.0F}, false},  // 5.5
      {{-8.0F, 0.0F, -1.0F}, false},
  };
  std::vector<Rigidbody*> rbs;
  for (const Case& c : cases) {
    GameObject& o = box("Piece", c.position, glm::vec3(1.0F), Motion::Dynamic);
    rbs.push_back(o.getComponent<Rigidbody>());
  }
  steps(1);
  for (Rigidbody* rb : rbs) rb->addExplosionForce(100.0F, glm::vec3(0.0F, 0.0F, -1.0F), 5.0F, 0.0F, ForceMode::Impulse);
  steps(1);
  for (std::size_t i = 0; i < rbs.size(); ++i) {
    const glm::vec3 v = rbs[i]->velocity();
    if (cases[i].pushed) {
      const glm::vec3 away = glm::normalize(cases[i].position - glm::vec3(0.0F, 0.0F, -1.0F));
      EXPECT_GT(glm::dot(v, away), 1.0F) << i;
    } else {
      EXPECT_EQ(v, glm::vec3(0.0F)) << i;
    }
  }
  // Nearer is stronger.
  EXPECT_GT(glm::length(rbs[0]->velocity()), glm::length(rbs[1]->velocity()));
}

TEST_F(Bodies, ExplosionUpwardsModifierLifts) {
  world.setGravity(glm::vec3(0.0F));
  GameObject& o = box("Piece", glm::vec3(2.0F, 0.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
  auto& rb = *o.getComponent<Rigidbody>();
  steps(1);
  rb.addExplosionForce(10.0F, glm::vec3(0.0F), 5.0F, 2.0F, ForceMode::VelocityChange);
  EXPECT_GT(rb.velocity().y, 1.0F);
  EXPECT_GT(rb.velocity().x, 1.0F);
}

}  // namespace
}  // namespace physics_test
