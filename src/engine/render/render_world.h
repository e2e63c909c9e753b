#pragma once
// The drawing system of an app: asks its backend to draw every frame (step 7 of the frame,
// after the after-frame entries) and keeps the frame's figures. Without a backend (headless)
// nothing is drawn; render and UI components still work as data, particles and animators still
// run. installPresentation() is the one call an app needs for drawing and UI clicks.
#include <chrono>
#include <cstdint>
#include <memory>

#include <glm/glm.hpp>

#include "engine/app.h"

namespace engine {

struct FrameStats {
  int drawCalls = 0;
  int instances = 0;      // meshes drawn
  int particles = 0;
  int uiQuads = 0;
  double drawSeconds = 0.0;  // CPU time spent in the backend this frame
};

// What a backend implements: draw the live scene and UI into the current viewport.
class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void drawFrame(glm::ivec2 viewport, FrameStats& stats) = 0;
  // Frees GPU copies of meshes, textures and texts that nothing uses any more.
  virtual void releaseUnused() {}
};

class RenderWorld : public System {
 public:
  void setBackend(std::unique_ptr<RenderBackend> backend) { backend_ = std::move(backend); }
  RenderBackend* backend() const { return backend_.get(); }
  void setViewport(glm::ivec2 size) { viewport_ = size; }
  glm::ivec2 viewport() const { return viewport_; }
  const FrameStats& lastFrame() const { return stats_; }

  void draw() override;

 private:
  std::unique_ptr<RenderBackend> backend_;
  glm::ivec2 viewport_{1280, 720};
  FrameStats stats_;
};

// Adds the drawing system (once) and lets the app's click-by-name reach UI buttons. Returns the
// system, which stays valid as long as the app.
RenderWorld& installPresentation(App& app);

}  // namespace engine
