// Scenery that reacts to the run: the path change's mesh swap and record, the glow pattern's
// pulse and its power-mode rules, dust in the fog's colour.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "game/player/jump_script.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/scenery.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "game_test_support.h"

namespace {

using engine::GameObject;

// Puts scenery components into a small scene built by hand and reads the result from the renderer,
// collider, particle system or stored record they act on. A TileManager on its own object supplies
// the stage and theme that the components react to; the tests write its fields directly instead of
// playing a run. The glow tests add a JumpScript for the power modes and call the physics step
// themselves.
class Scenery : public ::testing::Test {
 protected:
  // tm refers to a component inside game, so game must stay declared first: members are
  // initialised in order of declaration.
  Scenery() : tm(game.app().createObject("track").addComponent<TileManager>()) {}
  test::GameApp game;
  TileManager& tm;
};

TEST_F(Scenery, ThePathChangeSwapsTheMeshFromStageTwoAndRemembersIt) {
  auto oldMesh = engine::Mesh::box();
  auto newMesh = engine::Mesh::sphere();
  auto makeObject = [&] {
    GameObject& o = game.app().createObject("path");
    // The object is put together while inactive, so NewMesh is already set when the activation
    // runs the check of the stage.
    o.setActive(false);
    o.addComponent<engine::MeshRenderer>(oldMesh);
    o.addComponent<engine::MeshCollider>();
    o.addComponent<ChangePatterbScript>().NewMesh = newMesh;
    return &o;
  };
  tm.stages = 1;
  GameObject* a = makeObject();
  a->setActive(true);
  EXPECT_EQ(a->getComponent<engine::MeshRenderer>()->mesh, oldMesh);
  EXPECT_EQ(OrvikMemoryHandler::getGameChangePath(), "");

  tm.stages = 2;
  // The swap happens inside setActive(true), with no frame in between, so an object already active
  // has to go off and on again to notice the new stage.
  a->setActive(false);
  a->setActive(true);
  EXPECT_EQ(a->getComponent<engine::MeshRenderer>()->mesh, newMesh);
  EXPECT_EQ(OrvikMemoryHandler::getGameChangePath(), "TRUE");

  tm.stages = -2;  // a later run: the record alone is enough
  GameObject* b = makeObject();
  b->setActive(true);
  EXPECT_EQ(b->getComponent<engine::MeshRenderer>()->mesh, newMesh);
}

class Glow : public Scenery {
 protected:
  Glow() {
    GameObject& o = game.app().createObject("glow");
    renderer = &o.addComponent<engine::MeshRenderer>(engine::Mesh::box());
    renderer->material().setColor("_TintColor", {1, 1, 1, 1});
    box = &o.addComponent<engine::BoxCollider>();
    glow = &o.addComponent<PatternGlowScript>();
    js = &game.app().createObject("Player").addComponent<JumpScript>();
    game.frames(1);  // start entries
  }
  void steps(int n) {
    // The step is called directly, so a test knows exactly how many the glow has made.
    for (int i = 0; i < n; ++i) glow->onPhysicsStep();
  }
  float alpha() { return renderer->material().getColor("_TintColor").a; }
  engine::MeshRenderer* renderer = nullptr;
  engine::BoxCollider* box = nullptr;
  PatternGlowScript* glow = nullptr;
  JumpScript* js = nullptr;
};

TEST_F(Glow, PulsesOnlyInsideTheOpenSpeedWindow) {
  // pSpeed is static and keeps its value from test to test, so a test that depends on it sets it
  // first.
  Platform_Movement::pSpeed = 60.0F;
  float lo = 1.0F;
  float hi = 0.0F;
  for (int i = 0; i < 200; ++i) {
    steps(1);
    lo = std::min(lo, alpha());
    // Alpha starts at 1, which would pass the check on hi at once. Skipping the first 21 steps
    // makes hi measure a later part of the pulse.
    if (i > 20) hi = std::max(hi, alpha());
  }
  EXPECT_LT(lo, 0.1F);
  EXPECT_GT(hi, 0.9F) << "fades out to 0.1, back in to 0.9, and again";
  EXPECT_TRUE(renderer->enabled());
}

struct GlowCase {
  const char* name;
  float speed;
  bool boost, wing, blink;
  bool visible, solid;
};

class GlowModes : public Glow, public ::testing::WithParamInterface<GlowCase> {};

TEST_P(GlowModes, ShowAndSolidity) {
  const GlowCase& c = GetParam();
  Platform_Movement::pSpeed = c.speed;
  js->doubleTapBool = c.boost;
  js->wingPowerBool = c.wing;
  js->BlinkBool = c.blink;
  steps(3);
  EXPECT_EQ(renderer->enabled(), c.visible);
  EXPECT_EQ(box->enabled(), c.solid);
}

void PrintTo(const GlowCase& c, std::ostream* os) { *os << c.name; }
// Renderer and collider are judged apart: blink alone leaves the pattern unseen yet solid.
INSTANTIATE_TEST_SUITE_P(Cases, GlowModes,
                         ::testing::Values(GlowCase{"NoPowerInvisibleAndOpen", 30, false, false, false, false, false},
                                           GlowCase{"BlinkInvisibleButSolid", 30, false, false, true, false, true},
                                           GlowCase{"BoostAt200VisibleAndSolid", 200, true, false, false, true, true},
                                           GlowCase{"WingAt120VisibleAndSolid", 120, false, true, false, true, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(Scenery, DustTakesTheFogColourOfTheTheme) {
  tm.FogColor = {"112233FF", "445566FF", "778899FF"};
  // Index 1 picks the middle entry, 445566FF, so taking the first or last colour by mistake would
  // show.
  tm.randTexture = 1;
  GameObject& dust = game.app().createObject("dust");
  dust.addComponent<engine::ParticleSystem>().playOnAwake = false;
  GameObject& holder = game.app().createObject("holder");
  holder.addComponent<CubeDustColorScript>().CubeDustParticle = &dust;
  game.frames(1);
  EXPECT_EQ(dust.getComponent<engine::ParticleSystem>()->startColor, TileManager::HexToColor("445566FF"));
}

}  // namespace
