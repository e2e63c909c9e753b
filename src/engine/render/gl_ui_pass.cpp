/*
 * Draws a prepared list of screen vertices and batches in list order, so later batches cover
 * earlier ones. init() stores the vertex layout that draw() relies on; draw() uploads all vertices
 * together, then sets scissor and texture per batch. It leaves blending, scissoring and the depth
 * test off.
 */
#include "engine/render/gl_ui_pass.h"

#include <algorithm>

namespace engine {

void GlUiPass::init() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), byteOffset(offsetof(ScreenVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), byteOffset(offsetof(ScreenVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ScreenVertex), byteOffset(offsetof(ScreenVertex, color)));
  glBindVertexArray(0);
}

GlUiPass::~GlUiPass() {
  glDeleteBuffers(1, &buffer_);
  glDeleteVertexArrays(1, &vao_);
}

void GlUiPass::draw(const ScreenDrawList& list, glm::ivec2 viewport, const GlPrograms& programs, GlResourceCache& cache,
                    FrameStats& stats) {
  if (list.batches.empty()) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  const GlScreenProgram& sp = programs.screen();
  glUseProgram(sp.id);
  // The viewport goes to the shader as floats and also bounds the clip rectangles below, so both
  // must use the same pixel units.
  glUniform2f(sp.screen, static_cast<float>(viewport.x), static_cast<float>(viewport.y));
  glUniform1i(sp.tex, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const std::size_t bytes = list.vertices.size() * sizeof(ScreenVertex);
  // At least doubles when it must grow, so a slowly lengthening list does not change the buffer's
  // size at every draw.
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);  // orphans last frame's
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), list.vertices.data());
  for (const ScreenBatch& b : list.batches) {
    if (b.clipped) {
      glEnable(GL_SCISSOR_TEST);
      // Rounds outwards to whole pixels so that partly covered edges stay visible: 10.4 to 20.2
      // becomes 10 to 21, a width of 11.
      const glm::ivec2 lo = glm::ivec2(glm::floor(glm::max(b.clip.min, glm::vec2(0.0F))));
      const glm::ivec2 hi = glm::ivec2(glm::ceil(glm::min(b.clip.max, glm::vec2(viewport))));
      // A clip wholly outside the viewport would give a negative size, which GL rejects; zero
      // draws nothing.
      glScissor(lo.x, lo.y, std::max(hi.x - lo.x, 0), std::max(hi.y - lo.y, 0));
    } else {
      // The previous batch may have left its scissor on.
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, cache.texture(b.texture));
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(b.firstVertex), static_cast<GLsizei>(b.vertexCount));
    ++stats.drawCalls;
    stats.uiQuads += static_cast<int>(b.vertexCount / 6);
  }
  // A scissor left on would also crop later clears.
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace engine
