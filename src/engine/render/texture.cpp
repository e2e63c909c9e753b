/*
 * Stores pixels as one tightly packed byte array, four bytes each, with bounds checks on
 * single-pixel access. Writes here leave the version alone, so a batch of them is announced by one
 * apply() afterwards.
 */
#include "engine/render/texture.h"

#include <algorithm>

#include "engine/render/asset_id.h"

namespace engine {

// Pixels are sized from the clamped members, which are declared and so initialised first: 0 x 5
// becomes 1 x 5, 20 bytes.
Texture::Texture(int width, int height, std::string name)
    : width_(std::max(width, 1)),
      height_(std::max(height, 1)),
      name_(std::move(name)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_) * 4U, 0),
      id_(newAssetId()) {}

std::shared_ptr<Texture> Texture::create(int width, int height, std::string name) {
  return std::make_shared<Texture>(width, height, std::move(name));
}

glm::u8vec4 Texture::pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return glm::u8vec4(0);
  // At width 4, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4U;
  return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

void Texture::setPixel(int x, int y, glm::u8vec4 rgba) {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
  const std::size_t i =
      (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)) * 4U;
  pixels_[i] = rgba.r;
  pixels_[i + 1] = rgba.g;
  pixels_[i + 2] = rgba.b;
  pixels_[i + 3] = rgba.a;
}

void Texture::setPixel(int x, int y, glm::vec4 rgba) {
  // Adding 0.5 makes the truncating conversion round to nearest: 0.5 becomes 128, and 1.0 becomes
  // 255.5, stored as 255.
  const glm::vec4 c = glm::clamp(rgba, 0.0F, 1.0F) * 255.0F + 0.5F;
  setPixel(x, y, glm::u8vec4(c));
}

void Texture::fill(glm::u8vec4 rgba) {
  for (std::size_t i = 0; i < pixels_.size(); i += 4) {
    pixels_[i] = rgba.r;
    pixels_[i + 1] = rgba.g;
    pixels_[i + 2] = rgba.b;
    pixels_[i + 3] = rgba.a;
  }
}

}  // namespace engine
