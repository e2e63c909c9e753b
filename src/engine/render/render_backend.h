#pragma once
// What a drawing backend is given and what it implements. The render world gathers one frame
// packet per frame (the live drawables, the cameras in order, the scene's look, the UI's screen
// list) and hands it over; the backend only submits it.
#include <glm/glm.hpp>
#include <memory>
#include <span>

#include "engine/render/live_components.h"
#include "engine/render/render_settings.h"
#include "engine/render/screen_draw_list.h"

namespace engine {

struct FrameStats {
  int drawCalls = 0;
  int instances = 0;  // meshes drawn
  int particles = 0;
  int uiQuads = 0;
  double drawSeconds = 0.0;  // CPU time spent drawing this frame (the UI's list and the backend)
};

// Everything one frame draws. Pointers and spans are valid for the drawFrame call only.
struct FramePacket {
  glm::ivec2 viewport{1};                  // pixels, at least 1 x 1
  std::span<const Camera* const> cameras;  // in drawing order (depth, lowest first)
  std::span<MeshRenderer* const> meshRenderers;
  std::span<SpriteRenderer* const> spriteRenderers;
  std::span<ParticleSystem* const> particleSystems;
  const Light* light = nullptr;  // the first live light; none lights from above and in front
  const RenderSettings* settings = nullptr;
  const ScreenDrawList* screen = nullptr;  // over everything; none draws no UI
};

class RenderBackend {
 public:
  virtual ~RenderBackend() = default;
  virtual void drawFrame(const FramePacket& frame, FrameStats& stats) = 0;
  // Frees GPU copies of meshes and textures that nothing uses any more.
  virtual void releaseUnused() {}
};

}  // namespace engine
