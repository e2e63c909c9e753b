#include "game/scenes/run_trace.h"

#include "game/track/object_pool.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"

void RunTrace::onStart() {
  engine::App::current().trace().addSection(handle(), "run", [this](engine::JsonWriter& w) { write(w); });
}

int RunTrace::activeTiles() {
  int n = 0;
  for (const auto& [type, pool] : ObjectPoolManager::Instance().objectsPool) {
    for (const auto& ref : pool->all()) {
      if (const engine::GameObject* tile = ref.get(); tile && tile->activeSelf()) ++n;
    }
  }
  const TileManager* tm = TileManager::Instance();
  if (const engine::GameObject* start = tm ? tm->StartBoxObj.get() : nullptr; start && start->activeInHierarchy()) ++n;
  return n;
}

void RunTrace::write(engine::JsonWriter& w) const {
  const TileManager* tm = TileManager::Instance();
  w.beginObject();
  if (tm) {
    w.key("stage").value(tm->stages);
    w.key("level").value(tm->level);
    w.key("n").value(tm->noOfTileGapPlane);
    w.key("pSpeed").value(Platform_Movement::pSpeed);
    w.key("theme").value(tm->randTexture);
  }
  w.key("tiles").value(activeTiles());
  w.endObject();
}
