// Contact and trigger entries: who hears what and when, layer filtering, and what happens when
// a body leaves the world in the middle of a contact (switched off, destroyed, pooled).
#include <algorithm>

#include "engine/physics/bullet_memory.h"
#include "physics_scene.h"

namespace physics_test {
namespace {

class Events : public PhysicsScene {
 protected:
  std::vector<std::string> log;
  Recorder& record(GameObject& o) { return o.addComponent<Recorder>(&log); }
  int countOf(const std::string& line) const { return static_cast<int>(std::count(log.begin(), log.end(), line)); }
};

// The tile trigger of the run: a box moving through its transform passes a trigger volume.
TEST_F(Events, MovingBoxPassesThroughATriggerOnce) {
  struct Case {
    const char* what;
    Motion box;
    Motion gate;
  };
  const Case cases[] = {
      {"kinematic box, static trigger", Motion::Kinematic, Motion::Static},
      {"box without a rigid body, static trigger", Motion::Static, Motion::Static},
      {"kinematic box, kinematic trigger", Motion::Kinematic, Motion::Kinematic},
      {"box without a rigid body, kinematic trigger", Motion::Static, Motion::Kinematic},
  };
  for (const Case& c : cases) {
    log.clear();
    GameObject& gate = box("Gate", glm::vec3(0.0F, -0.5F, 0.0F), glm::vec3(8.0F, 4.0F, 1.0F), c.gate, true);
    record(gate);
    GameObject& tileBox = box("Tile", glm::vec3(0.0F, -0.5F, 30.0F), glm::vec3(6.0F, 1.0F, 48.0F), c.box);
    tileBox.setTag("Box");
    record(tileBox);
    tileBox.addComponent<Slider>(glm::vec3(0.0F, 0.0F, -30.0F));
    steps(150);  // 90 units: the tile's 48 pass the gate completely
    EXPECT_EQ(countOf("Gate:trigger-enter:Tile"), 1) << c.what;
    EXPECT_EQ(countOf("Gate:trigger-exit:Tile"), 1) << c.what;
    EXPECT_EQ(countOf("Tile:trigger-enter:Gate"), 1) << c.what;
    EXPECT_EQ(countOf("Tile:trigger-exit:Gate"), 1) << c.what;
    EXPECT_EQ(log.size(), 4U) << c.what << ": no contacts between non-dynamic bodies";
    const auto enter = std::find(log.begin(), log.end(), "Gate:trigger-enter:Tile");
    const auto exit = std::find(log.begin(), log.end(), "Gate:trigger-exit:Tile");
    EXPECT_LT(enter, exit);
    app.destroy(gate);
    app.destroy(tileBox);
    steps(1);
  }
}

TEST_F(Events, ContactEnterStayExitWithNormalsAndImpactVelocity) {
  GameObject& floor = tile("Floor", glm::vec3(0.0F));
  Recorder& floorRec = record(floor);
  GameObject& cube = box("Cube", glm::vec3(0.0F, 2.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
  Recorder& cubeRec = record(cube);
  steps(60);
  EXPECT_EQ(cubeRec.count("contact-enter"), 1);
  EXPECT_EQ(floorRec.count("contact-enter"), 1);
  EXPECT_GT(cubeRec.count("contact-stay"), 20);
  EXPECT_EQ(cubeRec.count("contact-stay"), floorRec.count("contact-stay"));
  EXPECT_EQ(cubeRec.count("contact-exit"), 0);
  // Normals point from the other body towards the receiver.
  EXPECT_NEAR(cubeRec.lastContact.normal.y, 1.0F, 1e-3F);
  EXPECT_NEAR(floorRec.lastContact.normal.y, -1.0F, 1e-3F);
  EXPECT_NEAR(cubeRec.lastContact.point.y, 0.0F, 0.02F);
  EXPECT_EQ(cubeRec.lastContact.gameObject, &floor);
  EXPECT_EQ(cubeRec.lastContact.collider, floor.getComponent<BoxCollider>());

  cube.transform().setPosition(glm::vec3(0.0F, 5.0F, 0.0F));  // lifted clear
  steps(1);
  EXPECT_EQ(cubeRec.count("contact-exit"), 1);
  EXPECT_EQ(floorRec.count("contact-exit"), 1);
  steps(5);
  EXPECT_EQ(cubeRec.count("contact-exit"), 1);
}

TEST_F(Events, ImpactVelocityIsTheOtherRelativeToTheReceiver) {
  tile("Floor", glm::vec3(0.0F));
  GameObject& cube = box("Cube", glm::vec3(0.0F, 3.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
  Recorder& rec = record(cube);
  rec.hook = [&](const std::string& kind, GameObject&) {
    if (kind == "contact-enter") {
      EXPECT_GT(rec.lastContact.relativeVelocity.y, 4.0F);  // fell about 2.5
    }
  };
  steps(60);
  EXPECT_EQ(rec.count("contact-enter"), 1);
}

TEST_F(Events, NoContactsBetweenBodiesThatAreNotDynamic) {
  // Overlapping solid pairs: static-kinematic and kinematic-kinematic report nothing.
  GameObject& a = box("A", glm::vec3(0.0F), glm::vec3(2.0F), Motion::Static);
  GameObject& b = box("B", glm::vec3(0.5F, 0.0F, 0.0F), glm::vec3(2.0F), Motion::Kinematic);
  GameObject& c = box("C", glm::vec3(-0.5F, 0.0F, 0.0F), glm::vec3(2.0F), Motion::Kinematic);
  b.addComponent<Slider>(glm::vec3(0.1F, 0.0F, 0.0F));
  c.addComponent<Slider>(glm::vec3(-0.1F, 0.0F, 0.0F));
  record(a);
  record(b);
  record(c);
  steps(10);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(world.pairCount(), 0U);
}

TEST(PhysicsLayers, MatrixFiltersContactsAndTriggersBothWays) {
  struct Case {
    int cubeLayer;
    int otherLayer;
    bool disable;
    bool swapArguments;  // setLayerCollision(b, a) must mean the same as (a, b)
    bool trigger;
    bool expectEvents;
  };
  const Case cases[] = {
      {9, 0, false, false, false, true}, {9, 0, true, false, false, false}, {9, 0, true, true, false, false},
      {10, 0, true, false, false, true}, {9, 0, true, false, true, false},  {9, 0, true, true, true, false},
      {9, 9, true, false, false, false},
  };
  for (const Case& c : cases) {
    App local;  // each case its own matrix
    auto& w = local.addSystem(std::make_unique<PhysicsWorld>());
    if (c.disable) {
      if (c.swapArguments) {
        w.setLayerCollision(c.otherLayer, c.cubeLayer == 10 ? 9 : c.cubeLayer, false);
      } else {
        w.setLayerCollision(c.cubeLayer == 10 ? 9 : c.cubeLayer, c.otherLayer, false);
      }
    }
    std::vector<std::string> lines;
    GameObject& floor = local.createObject("Floor");
    floor.setLayer(c.otherLayer);
    floor.transform().setPosition(glm::vec3(0.0F, -0.5F, 0.0F));
    floor.addComponent<BoxCollider>().setSize(glm::vec3(6.0F, 1.0F, 6.0F));
    floor.getComponent<BoxCollider>()->setIsTrigger(c.trigger);
    floor.addComponent<Recorder>(&lines);
    GameObject& cube = local.createObject("Cube");
    cube.setLayer(c.cubeLayer);
    cube.transform().setPosition(glm::vec3(0.0F, 1.0F, 0.0F));
    cube.addComponent<Rigidbody>();
    cube.addComponent<BoxCollider>();
    cube.addComponent<Recorder>(&lines);
    for (int i = 0; i < 50; ++i) local.runFrame(0.02);
    const bool fellThrough = cube.transform().position().y < -1.0F;
    EXPECT_EQ(!lines.empty(), c.expectEvents) << "layers " << c.cubeLayer << "/" << c.otherLayer;
    if (!c.trigger) {
      EXPECT_EQ(fellThrough, !c.expectEvents) << "layers " << c.cubeLayer << "/" << c.otherLayer;
    }
    EXPECT_EQ(w.layersCollide(c.cubeLayer, c.otherLayer), w.layersCollide(c.otherLayer, c.cubeLayer));
  }
}

// The run moves obstacle cubes between layers 9 and 10 while the runner touches them.
TEST_F(Events, ChangingALayerOrTheMatrixMidContactEndsThePairWithAnExit) {
  world.setLayerCollision(10, 0, false);
  GameObject& floor = tile("Floor", glm::vec3(0.0F));
  record(floor);
  GameObject& cube = box("Cube", glm::vec3(0.0F, 0.5F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
  cube.setLayer(9);
  Recorder& rec = record(cube);
  steps(5);
  ASSERT_EQ(rec.count("contact-enter"), 1);
  cube.setLayer(10);
  steps(1);
  EXPECT_EQ(countOf("Cube:contact-exit:Floor"), 1);
  EXPECT_EQ(countOf("Floor:contact-exit:Cube"), 1);
  cube.setLayer(9);
  steps(1);
  EXPECT_EQ(rec.count("contact-enter"), 2);
  world.setLayerCollision(9, 0, false);  // the matrix itself, after the bodies exist
  steps(1);
  EXPECT_EQ(rec.count("contact-exit"), 2);
  steps(30);
  EXPECT_LT(cube.transform().position().y, -0.5F);  // nothing holds it now
}

TEST_F(Events, DestroyedOrSwitchedOffMidContactHearsNothingAndNothingIsHeardAboutIt) {
  struct Case {
    const char* what;
    bool destroy;     // else switched off
    bool fromInside;  // from the floor's own contact entry, else between frames
  };
  const Case cases[] = {{"destroyed", true, false},
                        {"switched off", false, false},
                        {"destroyed from a contact entry", true, true},
                        {"switched off from a contact entry", false, true}};
  for (const Case& c : cases) {
    log.clear();
    GameObject& floor = tile("Floor", glm::vec3(0.0F));
    Recorder& floorRec = record(floor);
    GameObject& cube = box("Cube", glm::vec3(0.0F, 0.5F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
    record(cube);
    record(cube);  // a second component on the same object: it must not hear anything either
    const engine::Ref<GameObject> cubeRef(&cube);
    auto takeAway = [&] {
      if (c.destroy) {
        app.destroy(cube);
      } else {
        cube.setActive(false);
      }
    };
    steps(3);
    ASSERT_EQ(countOf("Cube:contact-enter:Floor"), 2) << c.what;
    if (c.fromInside) {
      floorRec.hook = [&](const std::string& kind, GameObject& other) {
        if (kind == "contact-stay" && other.name() == "Cube") takeAway();
      };
    } else {
      takeAway();
    }
    const std::size_t before = log.size();
    steps(5);
    std::vector<std::string> after(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
    if (c.fromInside) {
      // The floor's stay of that step ran (it did the switching off); the cube heard nothing.
      EXPECT_EQ(std::count(after.begin(), after.end(), "Floor:contact-stay:Cube"), 1) << c.what;
      std::erase(after, "Floor:contact-stay:Cube");
    }
    EXPECT_TRUE(after.empty()) << c.what << ": " << (after.empty() ? "" : after.front());
    if (c.destroy) {
      EXPECT_FALSE(cubeRef) << c.what;
    }
    floorRec.hook = nullptr;
    if (!c.destroy) {
      // Back on, still touching: a fresh enter, as for a new body.
      cube.setActive(true);
      steps(1);
      EXPECT_EQ(countOf("Floor:contact-enter:Cube"), 2) << c.what;
      app.destroy(cube);
    }
    app.destroy(floor);
    steps(1);
  }
}

// Bullet's live blocks and its trips to the system heap, to show pooled reuse frees what it
// takes and, once warm, takes nothing new.
std::int64_t bulletLive() { return engine::bullet::memoryStats().live; }
std::int64_t bulletMallocs() { return engine::bullet::memoryStats().systemAllocs; }

TEST(PhysicsPool, ReusingAnObjectThousandsOfTimesLeaksNothingAndKeepsItsSettings) {
  const std::int64_t liveBefore = bulletLive();
  {
    App app;
    auto& world = app.addSystem(std::make_unique<PhysicsWorld>());
    std::vector<std::string> lines;
    GameObject& gate = app.createObject("Gate");
    gate.addComponent<BoxCollider>().setIsTrigger(true);
    gate.getComponent<BoxCollider>()->setSize(glm::vec3(4.0F));
    gate.addComponent<Recorder>(&lines);
    GameObject& floor = app.createObject("Floor");
    floor.transform().setPosition(glm::vec3(0.0F, -0.5F, 0.0F));
    floor.addComponent<BoxCollider>().setSize(glm::vec3(6.0F, 1.0F, 6.0F));

    GameObject& pooled = app.createObject("Pooled");
    pooled.setLayer(9);
    pooled.transform().setPosition(glm::vec3(0.0F, 0.5F, 0.0F));
    auto& rb = pooled.addComponent<Rigidbody>();
    rb.setMass(3.0F);
    rb.setConstraints(engine::kFreezePositionZ);
    auto& col = pooled.addComponent<BoxCollider>();
    col.setSize(glm::vec3(1.0F, 1.0F, 2.0F));
    app.runFrame(0.02);
    const std::size_t bodies = world.bodyCount();
    // One cycle first: the slot's body and the broadphase's nodes have been out and back once.
    pooled.setActive(false);
    app.runFrame(0.02);
    pooled.setActive(true);
    app.runFrame(0.02);
    const std::int64_t live = bulletLive();
    const std::int64_t mallocs = bulletMallocs();
    int enters = 0;
    for (int i = 0; i < 3000; ++i) {
      pooled.setActive(false);
      app.runFrame(0.02);
      pooled.setActive(true);
      pooled.transform().setPosition(glm::vec3(0.0F, 0.5F, 0.0F));
      app.runFrame(0.02);
      ASSERT_EQ(world.bodyCount(), bodies) << "cycle " << i;
      ASSERT_LE(world.pairCount(), 2U) << "cycle " << i;
    }
    enters = static_cast<int>(std::count(lines.begin(), lines.end(), "Gate:trigger-enter:Pooled"));
    EXPECT_EQ(bulletLive(), live);
    EXPECT_EQ(bulletMallocs(), mallocs) << "coming back to the world reuses what leaving gave back";
    EXPECT_EQ(enters, 3002);  // one fresh enter per return to the world, no exits
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Gate:trigger-exit:Pooled"), 0);
    EXPECT_EQ(rb.mass(), 3.0F);
    EXPECT_EQ(rb.constraints(), static_cast<std::uint32_t>(engine::kFreezePositionZ));
    EXPECT_TRUE(rb.isSimulated());
    EXPECT_EQ(col.attachedRigidbody(), &rb);
    EXPECT_EQ(pooled.layer(), 9);
  }
  EXPECT_EQ(bulletLive(), liveBefore) << "the world frees all it took";
}

TEST(PhysicsPool, AWorldGrowingToAFewHundredBodiesTakesNothingFromTheSystemHeap) {
  App app;
  app.addSystem(std::make_unique<PhysicsWorld>());
  app.runFrame(0.02);
  const std::int64_t mallocs = bulletMallocs();
  // Boxes and balls spread out, so no pair forms: only bodies, their broadphase entries and
  // their shapes are asked for, as a run asks for them when its pools grow.
  for (int i = 0; i < 200; ++i) {
    GameObject& o = app.createObject("Piece");
    o.transform().setPosition(glm::vec3(0.0F, 0.0F, 10.0F * static_cast<float>(i)));
    if (i % 2 == 0) {
      o.addComponent<BoxCollider>();
    } else {
      o.addComponent<engine::SphereCollider>();
    }
    app.runFrame(0.02);
  }
  EXPECT_EQ(bulletMallocs(), mallocs);
}

// Clones get their own bodies; the template's settings travel, its Bullet objects do not.
TEST_F(Events, ClonesOfATemplateAreBodiesOfTheirOwn) {
  GameObject& floor = tile("Floor", glm::vec3(0.0F));
  (void)floor;
  GameObject& original = box("Cube", glm::vec3(0.0F, 3.0F, 0.0F), glm::vec3(1.0F), Motion::Dynamic);
  original.getComponent<Rigidbody>()->setUseGravity(false);
  original.getComponent<BoxCollider>()->setSize(glm::vec3(2.0F));
  GameObject* copy = app.instantiate(original);
  copy->transform().setPosition(glm::vec3(0.0F, 3.0F, 10.0F));
  copy->getComponent<Rigidbody>()->setUseGravity(true);
  steps(100);
  EXPECT_EQ(original.transform().position().y, 3.0F);
  EXPECT_NEAR(copy->transform().position().y, 1.0F, 0.01F);  // a 2-unit box resting on the tile
  EXPECT_EQ(world.bodyCount(), 3U);
}

}  // namespace
}  // namespace physics_test
