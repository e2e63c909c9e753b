#pragma once
// Triangles drawn over the cameras' finished picture, in screen pixels (origin bottom-left):
// what the UI leaves for the backend each frame. Batches run in drawing order; each is one draw
// call with one texture and one clip rectangle, blended by alpha, with no depth test.
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "engine/render/material.h"
#include "engine/render/rect.h"
#include "engine/render/texture.h"

namespace engine {

struct ScreenVertex {
  glm::vec2 position{0.0F};
  glm::vec2 uv{0.0F};
  Color color{1.0F};
};

struct ScreenBatch {
  // Null samples plain white. Valid until the list is built again (the texture's owner keeps it).
  const Texture* texture = nullptr;
  bool clipped = false;
  Rect clip;  // screen pixels, when clipped; the backend scissors to its whole pixels
  std::uint32_t firstVertex = 0;
  std::uint32_t vertexCount = 0;  // six per quad
};

struct ScreenDrawList {
  std::vector<ScreenVertex> vertices;
  std::vector<ScreenBatch> batches;  // none empty

  void clear() {
    vertices.clear();
    batches.clear();
  }
};

}  // namespace engine
