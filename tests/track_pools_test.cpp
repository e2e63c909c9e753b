// Pools of tiles: hand-out, hand-back, growth, reset, clear and the registry's rules.
#include <gtest/gtest.h>

#include "game/track/object_pool.h"

namespace {

using engine::App;
using engine::GameObject;

// Runs ObjectPool by itself, then through the ObjectPoolManager registry, and tells copies apart
// by comparing addresses with the entries of all(). The template has one child, so a copy can be
// seen to bring its hierarchy along. App and template are new for each test, but the registry is
// reached through Instance() and outlives the fixture, so the last test expects it empty at its
// start and empties it again.
class Pools : public ::testing::Test {
 protected:
  void SetUp() override {
    tmpl = &app.createAsset("Tile_7");
    app.instantiate(app.createAsset("child"), tmpl);
  }
  App app;
  GameObject* tmpl = nullptr;
};

TEST_F(Pools, AnEmptyPoolMakesACopyOnDemandNamedExactlyAsTheTemplate) {
  ObjectPool pool(tmpl, 0, nullptr);
  EXPECT_TRUE(pool.all().empty());
  GameObject* a = pool.Spawn({1, 2, 3}, glm::quat(1, 0, 0, 0));
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(pool.all().size(), 1u);
  EXPECT_EQ(a->name(), "Tile_7");
  EXPECT_EQ(a->childCount(), 1u);
  EXPECT_TRUE(a->activeInHierarchy());
  EXPECT_EQ(a->transform().position(), glm::vec3(1, 2, 3));
  EXPECT_NE(a, tmpl) << "a copy, not the template";
}

TEST_F(Pools, CopiesWaitInactiveAndComeBackLastInFirstOut) {
  int initialised = 0;
  ObjectPool pool(tmpl, 3, [&](GameObject&) { ++initialised; });
  EXPECT_EQ(initialised, 3);
  for (const auto& c : pool.all()) EXPECT_FALSE(c->activeSelf());
  GameObject* a = pool.Spawn({}, glm::quat(1, 0, 0, 0));
  GameObject* b = pool.Spawn({}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(a, pool.all()[2].get()) << "the copy made last is on top";
  pool.Destroy(a);
  EXPECT_FALSE(a->activeSelf());
  // Three copies wait as 0, 1, 2 with 2 on top, so a is 2 and b is 1. Handing a back puts it above
  // 0: this call yields a again, the next takes 0, and the one after finds nothing waiting and
  // makes a fourth.
  EXPECT_EQ(pool.Spawn({}, glm::quat(1, 0, 0, 0)), a);
  pool.Spawn({}, glm::quat(1, 0, 0, 0));
  GameObject* grown = pool.Spawn({}, glm::quat(1, 0, 0, 0));
  EXPECT_EQ(pool.all().size(), 4u) << "a dry pool grows by one";
  EXPECT_EQ(initialised, 4);
  EXPECT_NE(grown, b);
}

TEST_F(Pools, ResetPutsEveryCopyBackWithTheLastMadeOnTop) {
  ObjectPool pool(tmpl, 3, nullptr);
  for (int i = 0; i < 3; ++i) pool.Spawn({}, glm::quat(1, 0, 0, 0));
  EXPECT_TRUE(pool.available().empty());
  pool.Reset();
  EXPECT_EQ(pool.available().size(), 3u);
  for (const auto& c : pool.all()) EXPECT_FALSE(c->activeSelf());
  EXPECT_EQ(pool.Spawn({}, glm::quat(1, 0, 0, 0)), pool.all().back().get());
}

TEST_F(Pools, ClearDestroysEveryCopyAndThePoolStaysUsable) {
  ObjectPool pool(tmpl, 2, nullptr);
  GameObject* out = pool.Spawn({}, glm::quat(1, 0, 0, 0));
  // A Ref can still be tested once its object is gone; the raw pointer could not be.
  engine::Ref<GameObject> outRef = out;
  pool.Clear();
  EXPECT_TRUE(pool.all().empty());
  EXPECT_TRUE(pool.available().empty());
  app.runFrame(1.0 / 60);
  EXPECT_FALSE(outRef) << "handed-out copies are destroyed too";
  EXPECT_NE(pool.Spawn({}, glm::quat(1, 0, 0, 0)), nullptr);
  EXPECT_EQ(pool.all().size(), 1u);
}

TEST_F(Pools, TheRegistryKeepsAnOldPoolClearedAndDropsTheNewOne) {
  ObjectPoolManager& m = ObjectPoolManager::Instance();
  EXPECT_EQ(ObjectPoolManager::Spawn(PoolType::Box_3, {}), nullptr) << "no pools yet";
  m.CreatePool(PoolType::Box_3, std::make_unique<ObjectPool>(tmpl, 2, nullptr));
  ObjectPool* first = m.GetPool(PoolType::Box_3);
  ObjectPoolManager::Spawn(PoolType::Box_3, {});
  m.CreatePool(PoolType::Box_3, std::make_unique<ObjectPool>(tmpl, 5, nullptr));
  EXPECT_EQ(m.GetPool(PoolType::Box_3), first);
  // The second CreatePool emptied this pool, so the spawn below has to make its tile on demand.
  EXPECT_TRUE(first->all().empty());
  EXPECT_EQ(m.GetPool(PoolType::Box_4), nullptr);
  EXPECT_EQ(ObjectPoolManager::Spawn(PoolType::Box_4, {}), nullptr) << "a kind without a pool yields nothing";

  GameObject* t = ObjectPoolManager::Spawn(PoolType::Box_3, {0, 0, 48});
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->transform().rotation(), glm::quat(1, 0, 0, 0)) << "tiles come out unrotated";
  m.objectsPool.clear();
  EXPECT_EQ(ObjectPoolManager::Spawn(PoolType::Box_3, {}), nullptr);
  ObjectPoolManager::Destroy(PoolType::Box_3, t);  // harmless without pools
  // t is read after objectsPool was emptied: that leaves a handed-out tile alive and active,
  // unlike Clear().
  EXPECT_TRUE(t->activeSelf());
}

}  // namespace
