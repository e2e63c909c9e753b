#pragma once
// A picture in memory: RGBA, 8 bits a channel, row 0 at the bottom (texture coordinate v = 0).
// Our art is made by code into these; the GL backend uploads a texture when it first draws it
// and again after apply(). Hold textures by shared_ptr (Texture::create): materials and sprites
// share them, and the backend keeps a GPU copy only as long as some shared_ptr holds the texture.
#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <vector>

namespace engine {

enum class TextureFilter : std::uint8_t { Nearest, Linear, Mipmapped };
enum class TextureWrap : std::uint8_t { Repeat, Clamp };

class Texture : public std::enable_shared_from_this<Texture> {
 public:
  // Transparent black; sizes below 1 become 1.
  Texture(int width, int height, std::string name = {});
  static std::shared_ptr<Texture> create(int width, int height, std::string name = {});

  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& name() const { return name_; }

  // Coordinates outside the picture are ignored on write and read as transparent black.
  glm::u8vec4 pixel(int x, int y) const;
  void setPixel(int x, int y, glm::u8vec4 rgba);
  void setPixel(int x, int y, glm::vec4 rgba);  // 0..1 per channel, clamped
  void fill(glm::u8vec4 rgba);
  const std::vector<std::uint8_t>& data() const { return pixels_; }
  std::vector<std::uint8_t>& mutableData() { return pixels_; }  // call apply() after writing

  // Tells the backend the pixels changed.
  void apply() { ++version_; }
  std::uint64_t id() const { return id_; }
  std::uint32_t version() const { return version_; }

  TextureFilter filter = TextureFilter::Mipmapped;
  TextureWrap wrap = TextureWrap::Repeat;

 private:
  int width_;
  int height_;
  std::string name_;
  std::vector<std::uint8_t> pixels_;
  std::uint64_t id_;
  std::uint32_t version_ = 1;
};

}  // namespace engine
