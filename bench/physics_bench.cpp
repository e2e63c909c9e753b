// One fixed step of a run-sized physics world: the runner (dynamic, z locked) on 20 sliding
// tiles, 40 obstacle cubes riding along (60 kinematic boxes moved through their transforms,
// wrapping round like pooled tiles), and 10 static boxes: the tile trigger and 9 boxes beside
// the track that the sliding boxes brush past. Reports the time of a step and the heap
// allocations per step after warm-up, counting both operator new and Bullet's allocator.
#include <LinearMath/btAlignedAllocator.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace {
std::atomic<long> gNews{0};
std::atomic<long> gBulletAllocs{0};

void* bulletAlloc(std::size_t size) {
  gBulletAllocs.fetch_add(1, std::memory_order_relaxed);
  return std::malloc(size);
}
void bulletFree(void* p) { std::free(p); }
// Out of line so the compiler does not pair operator new's malloc with operator delete's free.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

void* operator new(std::size_t size) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  gNews.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }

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
  btAlignedAllocSetCustom(&bulletAlloc, &bulletFree);
  {
    RunWorld run;
    for (int i = 0; i < 500; ++i) run.step();  // warm-up: containers and Bullet's pools reach size
    const long news = gNews.load();
    const long bullet = gBulletAllocs.load();
    long steps = 0;
    for (auto _ : state) {
      run.step();
      ++steps;
    }
    state.counters["new_per_step"] = static_cast<double>(gNews.load() - news) / static_cast<double>(steps);
    state.counters["bullet_allocs_per_step"] =
        static_cast<double>(gBulletAllocs.load() - bullet) / static_cast<double>(steps);
    state.counters["bodies"] = static_cast<double>(run.world.bodyCount());
  }
  btAlignedAllocSetCustom(nullptr, nullptr);
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond)->Repetitions(9)->ReportAggregatesOnly(true);

}  // namespace
