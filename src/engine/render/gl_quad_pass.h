#pragma once
// The quad pass of one camera: particles (billboards or stretched along their velocity) and
// sprites, back to front, batched where neighbours share texture and blend.
// Internal to the GL backend; the GL context must be current from init() to destruction.
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/gl_programs.h"
#include "engine/render/gl_resource_cache.h"
#include "engine/render/material.h"
#include "engine/render/render_backend.h"

namespace engine {

class GlQuadPass {
 public:
  GlQuadPass() = default;
  ~GlQuadPass();
  GlQuadPass(const GlQuadPass&) = delete;
  GlQuadPass& operator=(const GlQuadPass&) = delete;

  void init();
  void draw(const FramePacket& frame, const Camera& camera, const glm::mat4& viewProj, const GlPrograms& programs,
            GlResourceCache& cache, FrameStats& stats);

 private:
  struct QuadVertex {
    glm::vec3 position;
    glm::vec2 uv;
    glm::vec4 color;
  };
  struct QuadRun {
    GLuint texture = 0;
    BlendMode blend = BlendMode::Alpha;  // Alpha or Additive
    float depth = 0.0F;
    int order = 0;
    std::uint32_t first = 0;  // vertices in scratch_
    std::uint32_t count = 0;
  };

  // a bottom-left, b bottom-right, c top-right, d top-left; uv (u0, v0, u1, v1).
  void push(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 uv, Color color);

  GLuint vao_ = 0;
  GLuint buffer_ = 0;
  std::size_t capacity_ = 0;
  std::vector<QuadVertex> scratch_;
  std::vector<QuadRun> runs_;
  std::vector<QuadVertex> ordered_;
};

}  // namespace engine
