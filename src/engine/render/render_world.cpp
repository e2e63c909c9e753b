#include "engine/render/render_world.h"

#include "engine/ui/button.h"

namespace engine {

void RenderWorld::draw() {
  stats_ = {};
  if (!backend_) return;
  const auto started = std::chrono::steady_clock::now();
  backend_->drawFrame(viewport_, stats_);
  stats_.drawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

RenderWorld& installPresentation(App& app) {
  RenderWorld* world = app.system<RenderWorld>();
  if (!world) {
    world = &app.addSystem(std::make_unique<RenderWorld>());
    app.setClickHandler([](std::string_view name) { return Button::clickByName(name); });
    app.addUnusedAssetHook([world] {
      if (world->backend()) world->backend()->releaseUnused();
    });
  }
  return *world;
}

}  // namespace engine
