#pragma once
// The screen pass: submits the UI's screen list over the finished 3D picture, one draw call per
// batch, scissored to each batch's clip rectangle. Internal to the GL backend; the GL context
// must be current from init() to destruction.
#include <epoxy/gl.h>

#include <cstddef>
#include <glm/glm.hpp>

#include "engine/render/gl_programs.h"
#include "engine/render/gl_resource_cache.h"
#include "engine/render/render_backend.h"
#include "engine/render/screen_draw_list.h"

namespace engine {

class GlUiPass {
 public:
  GlUiPass() = default;
  ~GlUiPass();
  GlUiPass(const GlUiPass&) = delete;
  GlUiPass& operator=(const GlUiPass&) = delete;

  void init();
  void draw(const ScreenDrawList& list, glm::ivec2 viewport, const GlPrograms& programs, GlResourceCache& cache,
            FrameStats& stats);

 private:
  GLuint vao_ = 0;
  GLuint buffer_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace engine
