// Laying a tile: SpawnTile with the stage machine, the pool hand-out and the placement of a
// plain tile's coin and cubes; each iteration hands one tile back so the pools stay steady.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "alloc_counter.h"
#include "engine/app.h"
#include "engine/log.h"
#include "game/game.h"
#include "game/track/object_pool.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"
#include "platform/settings_store.h"

namespace {

void BM_SpawnTile(benchmark::State& state) {
  engine::setLogToStderr(false);
  // A store on disk, as in the game: the records read while laying tiles go through it.
  char dir[] = "/tmp/laneshift-bench-XXXXXX";
  engine::App app;
  app.services().add(std::make_unique<platform::SettingsStore>(
      platform::SettingsStore::open(std::string(mkdtemp(dir)) + "/settings.sqlite3")));
  game::registerGame(app);
  app.random().reseed(5);
  app.loadScene("Game2");
  app.runFrame(1.0 / 60);
  TileManager& tm = *TileManager::Instance();
  tm.stages = 10;  // the last stage: plain tiles with every look, and variants
  Platform_Movement::pSpeed = 0.0F;
  std::vector<engine::Ref<engine::GameObject>> laid;
  auto layAndReturn = [&] {
    // Keep the chain near the origin: a million tiles ahead would be far beyond float precision.
    if (engine::GameObject* last = tm.currentTile.get()) last->transform().setPosition({0.0F, 0.0F, 0.0F});
    tm.SpawnTile();
    engine::GameObject* tile = tm.currentTile.get();
    auto* block = tile->getComponent<BlockScript>();
    // Hand back the tile laid 8 before, as the track does far behind.
    laid.push_back(tile);
    if (laid.size() > 8) {
      engine::GameObject* old = laid.front().get();
      ObjectPoolManager::Destroy(old->getComponent<BlockScript>()->poolType, old);
      laid.erase(laid.begin());
    }
    benchmark::DoNotOptimize(block);
  };
  laid.reserve(16);
  // Warm-up with frames in between: every pooled copy has been out once and started, and the
  // pools have grown to what a long run needs (a pool makes a copy when one kind is out often).
  for (int i = 0; i < 5000; ++i) {
    layAndReturn();
    app.runFrame(1.0 / 60);
  }
  auto copies = [] {
    std::size_t n = 0;
    for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) n += pool->all().size();
    return n;
  };
  const std::size_t copiesBefore = copies();
  const long long before = bench::allocations();
  for (auto _ : state) layAndReturn();
  state.counters["pool growth"] = static_cast<double>(copies() - copiesBefore);
  state.counters["allocs/tile"] =
      benchmark::Counter(static_cast<double>(bench::allocations() - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_SpawnTile)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
