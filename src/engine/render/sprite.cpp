/*
 * Makes a sprite that covers its whole texture.
 */
#include "engine/render/sprite.h"

namespace engine {

std::shared_ptr<Sprite> Sprite::create(std::shared_ptr<Texture> texture, std::string name, glm::vec4 border) {
  auto s = std::make_shared<Sprite>();
  s->name = std::move(name);
  // The size is read before the texture pointer is moved away below; with no texture the rect
  // stays zero.
  if (texture) s->rect = {0.0F, 0.0F, static_cast<float>(texture->width()), static_cast<float>(texture->height())};
  s->texture = std::move(texture);
  s->border = border;
  return s;
}

}  // namespace engine
