// One fixed step of a run-sized physics world: the runner (dynamic, z locked) on 20 sliding
// tiles, 40 obstacle cubes riding along (60 kinematic boxes moved through their transforms,
// wrapping round like pooled tiles), and 10 static boxes: the tile trigger and 9 boxes beside
// the track that the sliding boxes brush past. Reports the time of a step and the heap
// allocations per step after warm-up, counting malloc (so Bullet's own allocations too).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "alloc_counter.h"
#include "engine/app.h"
#include "engine/physics/bullet_memory.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace {

using engine::App;
using engine::BoxCollider;
using engine::GameObject;
using engine::PhysicsWorld;
using engine::Rigidbody;

constexpr float kTrackSpeed = 30.0F;
constexpr float kStep = 0.02F;
constexpr int kTiles = 20;
constexpr float kTileLength = 48.0F;
constexpr float kWrap = kTiles * kTileLength;

struct RunWorld {
  App app;
  PhysicsWorld& world = app.addSystem(std::make_unique<PhysicsWorld>());
  std::vector<GameObject*> moving;

  GameObject& boxAt(const char* name, glm::vec3 p, glm::vec3 size, bool kinematic, bool trigger = false) {
    GameObject& o = app.createObject(name);
    o.transform().setPosition(p);
    if (kinematic) o.addComponent<Rigidbody>().setIsKinematic(true);
    auto& c = o.addComponent<BoxCollider>();
    c.setSize(size);
    c.setIsTrigger(trigger);
    return o;
  }

  RunWorld() {
    for (int i = 0; i < kTiles; ++i) {
      const float z = static_cast<float>(i) * kTileLength;
      moving.push_back(&boxAt("Tile", {0.0F, -0.5F, z}, {6.0F, 1.0F, kTileLength}, true));
      moving.push_back(&boxAt("Cube", {-2.0F, 0.5F, z - 10.0F}, {1.0F, 1.0F, 1.0F}, true));
      moving.push_back(&boxAt("Cube", {2.0F, 0.5F, z + 10.0F}, {1.0F, 1.0F, 1.0F}, true));
    }
    boxAt("TileTrigger", {0.0F, -0.5F, -10.0F}, {8.0F, 4.0F, 1.0F}, false, true);
    for (int i = 0; i < 9; ++i) {
      const float side = i % 2 == 0 ? -3.4F : 3.4F;
      boxAt("Wall", {side, 0.0F, -40.0F + 12.0F * static_cast<float>(i)}, {1.0F, 2.0F, 10.0F}, false);
    }
    GameObject& runner = app.createObject("Player");
    runner.transform().setPosition({0.0F, 0.6F, 0.98F});
    auto& rb = runner.addComponent<Rigidbody>();
    rb.setMass(5.0F);
    rb.setConstraints(engine::kFreezePositionZ | engine::kFreezeRotation);
    auto& capsule = runner.addComponent<engine::CapsuleCollider>();
    capsule.setRadius(0.5F);
    capsule.setHeight(1.2F);
  }

  // What the track does before each step: slide, and hand tiles far behind back to the front.
  void slide() {
    for (GameObject* o : moving) {
      glm::vec3 p = o->transform().position();
      p.z -= kTrackSpeed * kStep;
      if (p.z < -150.0F) p.z += kWrap;
      o->transform().setPosition(p);
    }
  }

  void step() {
    slide();
    world.physicsStep(kStep);
  }
};

void BM_PhysicsStep(benchmark::State& state) {
  RunWorld run;
  for (int i = 0; i < 500; ++i) run.step();  // warm-up: containers and Bullet's pools reach size
  const long long before = bench::allocations();
  const std::int64_t bulletBefore = engine::bullet::memoryStats().systemAllocs;
  long steps = 0;
  for (auto _ : state) {
    run.step();
    ++steps;
  }
  state.counters["allocs/step"] = static_cast<double>(bench::allocations() - before) / static_cast<double>(steps);
  state.counters["bullet_heap_allocs/step"] =
      static_cast<double>(engine::bullet::memoryStats().systemAllocs - bulletBefore) / static_cast<double>(steps);
  state.counters["bodies"] = static_cast<double>(run.world.bodyCount());
}

// Pooled objects leaving and coming back to the world: a tile with two cubes switched off and
// on again every step, as the pools do with tiles far behind and far ahead.
void BM_PhysicsPoolReuse(benchmark::State& state) {
  RunWorld run;
  std::vector<GameObject*> pooled(run.moving.begin(), run.moving.begin() + 3);
  for (int i = 0; i < 500; ++i) {
    for (GameObject* o : pooled) o->setActive(i % 2 == 0);
    run.step();
  }
  const long long before = bench::allocations();
  long steps = 0;
  for (auto _ : state) {
    for (GameObject* o : pooled) o->setActive(steps % 2 == 0);
    run.step();
    ++steps;
  }
  state.counters["allocs/step"] = static_cast<double>(bench::allocations() - before) / static_cast<double>(steps);
}
BENCHMARK(BM_PhysicsPoolReuse)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
