// The character-controller body: walls stop it and it slides along them, floors hold it up and
// make it grounded, an edge lets it fall by exactly what the caller moves it, something moved
// into it pushes it out, and trigger volumes it walks into report as for any collider.
#include "engine/physics/character_controller.h"

#include <cmath>

#include "physics_scene.h"

namespace physics_test {
namespace {

using engine::CharacterController;

constexpr float kRadius = 0.4F;
constexpr float kHeight = 1.8F;
constexpr float kSkin = 0.02F;
// Where the capsule's centre rests over a floor whose top is at y = 0.
constexpr float kRestY = kHeight * 0.5F + kSkin;

class Character : public PhysicsScene {
 protected:
  CharacterController& character(glm::vec3 position) {
    GameObject& o = app.createObject("Character");
    o.transform().setPosition(position);
    auto& c = o.addComponent<CharacterController>();
    c.setRadius(kRadius);
    c.setHeight(kHeight);
    c.setSkinWidth(kSkin);
    return c;
  }
  // A frame's worth of moves with a physics step between, as a game would make them.
  void walk(CharacterController& c, glm::vec3 perMove, int moves) {
    for (int i = 0; i < moves; ++i) {
      c.move(perMove);
      steps(1);
    }
  }
};

TEST_F(Character, WallStopsItAndItSlidesAlongTheWall) {
  tile("Floor", glm::vec3(0.0F));
  // A wall across +x whose near face is at x = 3.
  box("Wall", {3.5F, 2.0F, 0.0F}, {1.0F, 4.0F, 40.0F}, Motion::Static);
  struct Case {
    const char* what;
    glm::vec3 perMove;
    int moves;
  };
  const Case cases[] = {
      {"small steps into the wall", {0.05F, -0.01F, 0.0F}, 120},
      {"one move far beyond it (no tunnelling)", {20.0F, -0.01F, 0.0F}, 1},
      {"diagonal: slides along +z", {0.1F, -0.01F, 0.1F}, 60},
      {"kinematic wall as well", {0.05F, -0.01F, 0.0F}, 120},
  };
  for (const Case& c : cases) {
    if (std::string(c.what) == "kinematic wall as well") {
      app.destroy(*app.find("Wall"));
      box("KinematicWall", {3.5F, 2.0F, 0.0F}, {1.0F, 4.0F, 40.0F}, Motion::Kinematic);
    }
    CharacterController& ch = character({0.0F, kRestY, 0.0F});
    steps(1);
    walk(ch, c.perMove, c.moves);
    const glm::vec3 p = ch.transform().position();
    EXPECT_LE(p.x, 3.0F - kRadius) << c.what;
    EXPECT_GT(p.x, 3.0F - kRadius - 2.0F * kSkin) << c.what << ": stopped short of the wall";
    EXPECT_NE(ch.collisionFlags() & engine::kCollidedSides, 0U) << c.what;
    if (c.perMove.z > 0.0F) {
      EXPECT_NEAR(p.z, c.perMove.z * static_cast<float>(c.moves), 1e-3F) << c.what;
    }
    EXPECT_NEAR(p.y, kRestY, 2e-3F) << c.what << ": the floor still holds it";
    app.destroy(ch.gameObject());
    steps(1);
  }
}

TEST_F(Character, StandsOnAFloorAndIsGrounded) {
  tile("Floor", glm::vec3(0.0F));
  CharacterController& ch = character({0.0F, 3.0F, 0.0F});
  steps(1);
  EXPECT_FALSE(ch.isGrounded()) << "nothing moved it yet";
  // Falling at a steady 0.1 a move: 3 units down to the floor, then it stays on it.
  walk(ch, {0.0F, -0.1F, 0.0F}, 40);
  EXPECT_TRUE(ch.isGrounded());
  EXPECT_NEAR(ch.transform().position().y, kRestY, 2e-3F);
  // A gentle press that is shorter than the skin still reads as standing on the floor.
  walk(ch, {0.0F, -0.001F, 0.0F}, 10);
  EXPECT_TRUE(ch.isGrounded());
  EXPECT_NEAR(ch.transform().position().y, kRestY, 2e-3F);
  // Moving up leaves the ground.
  ch.move({0.0F, 0.5F, 0.0F});
  EXPECT_FALSE(ch.isGrounded());
  EXPECT_NEAR(ch.lastDisplacement().y, 0.5F, 1e-6F);
}

TEST_F(Character, WalkingOffAnEdgeFallsByWhatTheCallerGives) {
  // A floor from x = -3 to x = 3.
  tile("Floor", glm::vec3(0.0F));
  CharacterController& ch = character({2.0F, kRestY, 0.0F});
  steps(1);
  walk(ch, {0.0F, -0.01F, 0.0F}, 2);
  ASSERT_TRUE(ch.isGrounded());
  const glm::vec3 step(0.1F, -0.05F, 0.0F);
  int moves = 0;
  while (ch.isGrounded() && moves < 100) {
    walk(ch, step, 1);
    ++moves;
  }
  ASSERT_FALSE(ch.isGrounded());
  EXPECT_GT(ch.transform().position().x, 3.0F) << "it left the floor past its edge";
  // In the open it goes exactly where it is moved, down included.
  for (int i = 0; i < 5; ++i) {
    const glm::vec3 before = ch.transform().position();
    walk(ch, step, 1);
    EXPECT_FALSE(ch.isGrounded());
    const glm::vec3 moved = ch.transform().position() - before;
    EXPECT_NEAR(moved.x, step.x, 1e-5F);
    EXPECT_NEAR(moved.y, step.y, 1e-5F);
  }
}

TEST_F(Character, PushedOutOfABodyMovedIntoIt) {
  tile("Floor", glm::vec3(0.0F));
  CharacterController& ch = character({0.0F, kRestY, 0.0F});
  GameObject& block = box("Block", {5.0F, 1.0F, 0.0F}, glm::vec3(2.0F), Motion::Kinematic);
  walk(ch, {0.0F, -0.01F, 0.0F}, 2);
  // The block is teleported so that it overlaps the capsule's right side by 0.2.
  block.transform().setPosition({kRadius + 1.0F - 0.2F, 1.0F, 0.0F});
  ch.move({0.0F, -0.01F, 0.0F});
  EXPECT_LE(ch.transform().position().x, -0.2F + 1e-3F);
  EXPECT_TRUE(ch.isGrounded());
}

TEST_F(Character, TriggersItEntersReportToItsObject) {
  tile("Floor", glm::vec3(0.0F));
  GameObject& coin = box("Coin", {0.0F, 1.0F, 3.0F}, glm::vec3(0.6F), Motion::Static, true);
  CharacterController& ch = character({0.0F, kRestY, 0.0F});
  auto& seen = ch.gameObject().addComponent<Recorder>();
  walk(ch, {0.0F, -0.01F, 0.1F}, 40);
  EXPECT_EQ(seen.count("trigger-enter"), 1);
  EXPECT_GT(ch.transform().position().z, 3.5F) << "the trigger did not stop it";
  (void)coin;
}

}  // namespace
}  // namespace physics_test
