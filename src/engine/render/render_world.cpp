/*
 * Gathers the live drawables into one packet per frame and passes it to the backend. Cameras are
 * copied and sorted here, while the other lists are passed as views of the live ones. Without a
 * backend, draw() stops after zeroing the figures.
 */
#include "engine/render/render_world.h"

#include <algorithm>

#include "engine/render/camera.h"

namespace engine {

RenderWorld& RenderWorld::of(App& app) {
  if (RenderWorld* world = app.system<RenderWorld>()) return *world;
  RenderWorld& world = app.addSystem(std::make_unique<RenderWorld>());
  app.addUnusedAssetHook([&world] { world.releaseUnused(); });
  return world;
}

RenderWorld* RenderWorld::find() {
  App* app = App::currentOrNull();
  return app ? app->system<RenderWorld>() : nullptr;
}

void RenderWorld::releaseUnused() {
  if (overlay_) overlay_->releaseUnused();
  if (backend_) backend_->releaseUnused();
}

void RenderWorld::draw() {
  stats_ = {};
  if (!backend_) return;
  const auto started = std::chrono::steady_clock::now();
  cameraOrder_.assign(live_.cameras.begin(), live_.cameras.end());
  // Stable, so cameras of equal depth keep their live-list order: depths 1, 0, 1 draw as second,
  // first, third.
  std::stable_sort(cameraOrder_.begin(), cameraOrder_.end(),
                   [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
  FramePacket frame;
  frame.viewport = glm::max(viewport_, glm::ivec2(1));
  frame.cameras = cameraOrder_;
  frame.meshRenderers = live_.meshRenderers;
  frame.spriteRenderers = live_.spriteRenderers;
  frame.particleSystems = live_.particleSystems;
  frame.light = live_.lights.empty() ? nullptr : live_.lights.front();
  frame.settings = &settings_;
  // Asked for inside the timed stretch, so building the UI's list counts towards drawSeconds.
  frame.screen = overlay_ ? &overlay_->screenDrawList() : nullptr;
  backend_->drawFrame(frame, stats_);
  stats_.drawSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
}

}  // namespace engine
