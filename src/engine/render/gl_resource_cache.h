#pragma once
// GPU copies of meshes and textures, keyed by asset id and refreshed when the asset's version
// changes; a copy goes at a sweep once nothing holds its asset any more. Also the backend's two
// built-in pictures: plain white (no texture) and the soft dot particles use by default.
// Internal to the GL backend; the GL context must be current from init() to destruction.
#include <epoxy/gl.h>

#include <cstdint>
#include <glm/glm.hpp>
#include <memory>
#include <unordered_map>

#include "engine/render/mesh.h"
#include "engine/render/texture.h"

namespace engine {

struct GpuMesh {
  GLuint vao = 0;
  GLuint vbo = 0;
  GLuint ebo = 0;
  GLsizei indexCount = 0;
  std::uint32_t version = 0;
  std::weak_ptr<Mesh> owner;
  glm::vec3 center{0.0F};  // of the bounds, for culling and sorting
  float radius = 0.0F;
};

class GlResourceCache {
 public:
  GlResourceCache() = default;
  ~GlResourceCache();
  GlResourceCache(const GlResourceCache&) = delete;
  GlResourceCache& operator=(const GlResourceCache&) = delete;

  void init();

  // Null for a mesh with no triangles. Valid until the next sweep.
  const GpuMesh* mesh(const std::shared_ptr<Mesh>& mesh);
  // The GL name of a texture's copy (uploaded or refreshed now if needed); white for null.
  GLuint texture(const Texture* texture);
  const Texture& softDot() const { return *softDot_; }

  // Frees copies whose asset is gone.
  void sweep();

 private:
  struct GpuTexture {
    GLuint name = 0;
    std::uint32_t version = 0;
    std::weak_ptr<const Texture> owner;
  };

  std::unordered_map<std::uint64_t, GpuMesh> meshes_;
  std::unordered_map<std::uint64_t, GpuTexture> textures_;
  GLuint white_ = 0;
  std::shared_ptr<Texture> softDot_;
};

}  // namespace engine
