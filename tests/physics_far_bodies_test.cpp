// Bodies that follow their transforms far from anything they could touch are left where Bullet
// last had them until something comes near: the same scenes with and without that must hear the
// same entries at the same steps, and rays and centres of mass must see such bodies where their
// objects are.
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "physics_scene.h"

namespace physics_test {
namespace {

using engine::RaycastHit;

// One scene run for a number of steps: every entry heard, with the step it came in, and where
// the watched object was after each step.
struct Played {
  // Each pair is the step index, counted from 0, and one line from a Recorder. Comparing two runs
  // compares both halves, so an entry that arrives one step late counts as a difference even if
  // its text is the same.
  std::vector<std::pair<int, std::string>> entries;
  std::vector<glm::vec3> watched;
};

// Does the job of the PhysicsScene fixture as a plain struct, so one test can build several
// separate worlds, one after another. The app has to be declared before the world, whose
// initializer calls into it.
struct SceneKit {
  App app;
  PhysicsWorld& world = app.addSystem(std::make_unique<PhysicsWorld>());
  // The recorders keep the address of this list, so a kit has to stay where it was built for as
  // long as its scene runs.
  std::vector<std::string> sink;

  GameObject& box(const std::string& name, glm::vec3 position, glm::vec3 size, Motion motion, bool trigger = false) {
    GameObject& o = app.createObject(name);
    o.transform().setPosition(position);
    if (motion != Motion::Static) o.addComponent<Rigidbody>().setIsKinematic(motion == Motion::Kinematic);
    auto& c = o.addComponent<BoxCollider>();
    c.setSize(size);
    c.setIsTrigger(trigger);
    o.addComponent<Recorder>(&sink);
    return o;
  }
};

using Build = std::function<GameObject&(SceneKit&)>;  // returns the object to watch

// Runs a fresh scene from nothing, so that two calls with the same build differ in nothing but the
// parking flag. The flag is set before the build, so no body is ever added under the other
// setting.
Played play(const Build& build, bool park, int steps) {
  SceneKit kit;
  kit.world.setParksFarBodies(park);
  GameObject& watched = build(kit);
  Played run;
  for (int s = 0; s < steps; ++s) {
    // Whatever the list grows by during the frame belongs to this step; lines already there, such
    // as any from building the scene, are left out.
    const std::size_t before = kit.sink.size();
    kit.app.runFrame(0.02);
    for (std::size_t i = before; i < kit.sink.size(); ++i) run.entries.emplace_back(s, kit.sink[i]);
    run.watched.push_back(watched.transform().position());
  }
  return run;
}

// The speed is positive towards -z, so an object placed at a positive z comes in towards the
// origin. At 30 units a second and 0.02 s a step it moves 0.6 units a step.
GameObject& slidingBox(SceneKit& kit, const char* name, glm::vec3 at, glm::vec3 size, float speed, Motion motion) {
  GameObject& o = kit.box(name, at, size, motion);
  o.addComponent<Slider>(glm::vec3(0.0F, 0.0F, -speed));
  return o;
}

TEST(FarBodies, SameEntriesAtTheSameStepsAsWhenEveryBodyIsPlacedEachStep) {
  struct Case {
    const char* what;
    Build build;
    int steps;
    // Guards against an empty comparison: two runs that heard nothing would be equal and prove
    // nothing.
    std::size_t atLeastEntries;
  };
  const Case cases[] = {
      {"a block slides from far into a runner standing on a static floor, at track pace",
       [](SceneKit& k) -> GameObject& {
         k.box("Floor", glm::vec3(0.0F, -0.5F, 0.0F), glm::vec3(6.0F, 1.0F, 10.0F), Motion::Static);
         GameObject& runner = makeRunner(k.app, glm::vec3(0.0F, 0.6F, 0.0F));
         runner.addComponent<Recorder>(&k.sink);
         // The gap to the runner is 300 less half the block and the capsule's radius, 299 units.
         // At 0.6 a step it closes in the 499th step, which leaves about 100 steps of contact to
         // compare.
         slidingBox(k, "Block", glm::vec3(0.0F, 0.5F, 300.0F), glm::vec3(1.0F), 30.0F, Motion::Static);
         return runner;
       },
       600, 2},
      {"the same at the boost's pace, four units a step",
       [](SceneKit& k) -> GameObject& {
         k.box("Floor", glm::vec3(0.0F, -0.5F, 0.0F), glm::vec3(6.0F, 1.0F, 10.0F), Motion::Static);
         GameObject& runner = makeRunner(k.app, glm::vec3(0.0F, 0.6F, 0.0F));
         runner.addComponent<Recorder>(&k.sink);
         // The block is 1 unit deep but moves 4 a step, so it could jump past the runner between
         // two steps. Starting at 600, a multiple of 4, puts it at z 4 after 149 steps and right
         // on the runner after 150.
         slidingBox(k, "Block", glm::vec3(0.0F, 0.5F, 600.0F), glm::vec3(1.0F), 200.0F, Motion::Kinematic);
         return runner;
       },
       200, 2},
      {"a chain of tiles slides in from far away under a runner on a short static floor",
       [](SceneKit& k) -> GameObject& {
         k.box("Floor", glm::vec3(0.0F, -0.5F, 0.0F), glm::vec3(2.0F, 1.0F, 2.0F), Motion::Static);
         GameObject& runner = makeRunner(k.app, glm::vec3(0.0F, 0.6F, 0.0F));
         runner.addComponent<Recorder>(&k.sink);
         for (int i = 0; i < 8; ++i) {
           // Centres 48 apart with tiles 48 deep make the chain meet edge to edge. The first edge
           // starts at z 176 and reaches the runner after about 294 steps; 700 steps move the
           // chain 420 units, so several seams pass below the runner.
           const float z = 200.0F + 48.0F * static_cast<float>(i);
           slidingBox(k, "Tile", glm::vec3(0.0F, -0.5F, z), glm::vec3(6.0F, 1.0F, 48.0F), 30.0F, Motion::Kinematic);
         }
         return runner;
       },
       700, 3},
      {"a tile far from any dynamic body passes a static trigger",
       [](SceneKit& k) -> GameObject& {
         // The tile's front edge starts at z 226 and meets the gate in about step 376; its rear
         // edge clears it in about step 458. Both the enter and the exit therefore fall within the
         // 600 steps.
         k.box("Gate", glm::vec3(0.0F, -0.5F, 0.0F), glm::vec3(8.0F, 4.0F, 1.0F), Motion::Static, true);
         return slidingBox(k, "Tile", glm::vec3(0.0F, -0.5F, 250.0F), glm::vec3(6.0F, 1.0F, 48.0F), 30.0F,
                           Motion::Static);
       },
       600, 4},
      {"a cube dropped far ahead lands on its sliding tile",
       [](SceneKit& k) -> GameObject& {
         // The tile's rear edge is 24 units behind its centre and reaches the cube's centre line
         // after 40 steps, so the cube has to fall its 2.5 units before then to land.
         slidingBox(k, "Tile", glm::vec3(0.0F, -0.5F, 400.0F), glm::vec3(6.0F, 1.0F, 48.0F), 30.0F, Motion::Kinematic);
         GameObject& cube = k.box("Cube", glm::vec3(0.0F, 3.0F, 400.0F), glm::vec3(1.0F), Motion::Dynamic);
         return cube;
       },
       150, 2},
  };
  for (const Case& c : cases) {
    const Played parked = play(c.build, true, c.steps);
    const Played placed = play(c.build, false, c.steps);
    EXPECT_GE(placed.entries.size(), c.atLeastEntries) << c.what << ": the scene must touch something";
    EXPECT_EQ(parked.entries, placed.entries) << c.what;
    ASSERT_EQ(parked.watched.size(), placed.watched.size());
    for (std::size_t s = 0; s < placed.watched.size(); ++s) {
      const float apart = glm::length(parked.watched[s] - placed.watched[s]);
      // Positions may differ by a hair where entries may not. The assertion ends the test at the
      // first step that drifts, since later steps would repeat the same failure.
      ASSERT_LT(apart, 1e-4F) << c.what << " at step " << s;
    }
  }
}

TEST(FarBodies, RaysAndCentresOfMassSeeAFarBodyWhereItsObjectIs) {
  SceneKit k;
  // Nothing dynamic and no trigger anywhere: the slab slides along alone.
  GameObject& slab =
      slidingBox(k, "Slab", glm::vec3(0.0F, 0.0F, 0.0F), glm::vec3(4.0F, 1.0F, 4.0F), 30.0F, Motion::Kinematic);
  for (int i = 0; i < 50; ++i) k.app.runFrame(0.02);  // 30 units along
  const glm::vec3 at = slab.transform().position();
  ASSERT_NEAR(at.z, -30.0F, 1e-3F);
  RaycastHit hit;
  ASSERT_TRUE(k.world.raycast(glm::vec3(0.0F, 10.0F, at.z), glm::vec3(0.0F, -1.0F, 0.0F), hit));
  EXPECT_EQ(hit.gameObject, &slab);
  EXPECT_NEAR(hit.distance, 9.5F, 1e-3F);
  // The slab is 4 units deep and now spans z -32 to -28, so a hit at z 0 could come only from a
  // stale placement.
  EXPECT_FALSE(k.world.raycast(glm::vec3(0.0F, 10.0F, 0.0F), glm::vec3(0.0F, -1.0F, 0.0F), hit))
      << "nothing is left where it started";
  const glm::vec3 centre = slab.getComponent<Rigidbody>()->worldCenterOfMass();
  EXPECT_NEAR(glm::length(centre - at), 0.0F, 1e-3F);
  // Stopped there, a dynamic body dropped onto it lands on it, not where Bullet last had it.
  slab.getComponent<Slider>()->velocity = glm::vec3(0.0F);
  // The cube's underside starts at 2.5 and the slab's top is at 0.5. At rest its centre is half a
  // cube above that top, at y 1.
  GameObject& cube = k.box("Cube", glm::vec3(0.0F, 3.0F, at.z), glm::vec3(1.0F), Motion::Dynamic);
  for (int i = 0; i < 60; ++i) k.app.runFrame(0.02);
  EXPECT_NEAR(cube.transform().position().y, 1.0F, 0.05F) << "resting on the slab's top";
}

}  // namespace
}  // namespace physics_test
