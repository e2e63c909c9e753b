#pragma once
// The drawing system of an app. It holds the scene-wide look (RenderSettings) and the live
// drawables, and every frame (step 7, after the after-frame entries) gathers them with the
// overlay's screen list (the UI) into one frame packet for its backend, and keeps the frame's
// figures. Without a backend (headless) nothing is gathered or drawn; render components still
// work as data, particles and animators still run.
//
// Add it before objects that draw become active (engine::installPresentation in the UI layer
// adds it with the UI); components of an app without one are simply not drawn.
#include <chrono>
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <vector>

#include "engine/app.h"
#include "engine/render/live_components.h"
#include "engine/render/render_backend.h"
#include "engine/render/render_settings.h"
#include "engine/render/screen_draw_list.h"

namespace engine {

// What is drawn over every camera's picture: asked for its list once a frame, just before the
// backend draws, only when there is a backend.
class ScreenOverlay {
 public:
  virtual ~ScreenOverlay() = default;
  // Valid until the next call or releaseUnused().
  virtual const ScreenDrawList& screenDrawList() = 0;
  // Lets go of pictures nothing drew in the latest frame (called before the backend frees GPU copies).
  virtual void releaseUnused() {}
};

class RenderWorld : public System {
 public:
  // The app's render world, added on first use; stays valid as long as the app. Call it from
  // scene builders and component entries, not from inside another system's entry.
  static RenderWorld& of(App& app);
  // The current app's render world; null when there is no app or it has none.
  static RenderWorld* find();

  void setBackend(std::unique_ptr<RenderBackend> backend) { backend_ = std::move(backend); }
  RenderBackend* backend() const { return backend_.get(); }
  void setViewport(glm::ivec2 size) { viewport_ = size; }
  glm::ivec2 viewport() const { return viewport_; }
  const FrameStats& lastFrame() const { return stats_; }

  RenderSettings& settings() { return settings_; }
  const RenderSettings& settings() const { return settings_; }
  LiveComponents& live() { return live_; }
  const LiveComponents& live() const { return live_; }

  // Not owned; must outlive this world's drawing (the UI system, owned by the same app).
  void setOverlay(ScreenOverlay* overlay) { overlay_ = overlay; }

  // The overlay's pictures first, then the backend's GPU copies (the app's unused-asset hook).
  void releaseUnused();
  void draw() override;

 private:
  std::unique_ptr<RenderBackend> backend_;
  glm::ivec2 viewport_{1280, 720};
  FrameStats stats_;
  RenderSettings settings_;
  LiveComponents live_;
  ScreenOverlay* overlay_ = nullptr;
  std::vector<const Camera*> cameraOrder_;
};

}  // namespace engine
