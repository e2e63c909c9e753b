#pragma once
// A picture cut from a texture, for UI images and sprite renderers. Pictures are exchanged by
// pointer (image.sprite = other), so "which picture does this show" compares pointers.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/render/texture.h"

namespace engine {

struct Sprite {
  std::string name;
  std::shared_ptr<Texture> texture;  // none draws white
  glm::vec4 rect{0.0F};              // x, y, width, height in texture pixels (y from the bottom)
  glm::vec2 pivot{0.5F};             // 0..1 inside rect; sprite renderers place it at the object
  float pixelsPerUnit = 100.0F;      // world size of a sprite renderer's picture
  glm::vec4 border{0.0F};            // left, bottom, right, top pixels kept unscaled by sliced images

  // The whole texture as one sprite.
  static std::shared_ptr<Sprite> create(std::shared_ptr<Texture> texture, std::string name = {},
                                        glm::vec4 border = glm::vec4(0.0F));
  glm::vec2 size() const { return {rect.z, rect.w}; }
};

}  // namespace engine
