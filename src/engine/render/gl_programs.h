#pragma once
// The GL backend's shader programs and where their uniforms are. Internal to the GL backend
// (gl_*.cpp); the GL context must be current from init() to destruction.
#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <glm/glm.hpp>
#include <string>

#include "engine/render/render_settings.h"

namespace engine {

// How a mesh's pixels are shaded; each has a program of its own (see gl_programs.cpp).
enum class MeshShading : std::uint8_t { Lit, Unlit, Coin };
inline constexpr int kMeshShadings = 3;
// How a drawn thing meets what is behind it.
enum class BlendMode : std::uint8_t { Opaque, Alpha, Additive };

struct GlMeshProgram {
  GLuint id = 0;
  GLint viewProj = -1, tex = -1, lightDir = -1, lightColor = -1, ambientSky = -1, ambientGround = -1;
  GLint fogColor = -1, fog = -1, cameraPos = -1;
};

struct GlQuadProgram {
  GLuint id = 0;
  GLint viewProj = -1, tex = -1, additive = -1, fogColor = -1, fog = -1, cameraPos = -1;
};

// The sky: a strip of two triangles over a band of the screen at the far plane, no vertex data.
struct GlSkyProgram {
  GLuint id = 0;
  GLint invViewProj = -1, top = -1, horizon = -1, exponent = -1, band = -1;
};

struct GlScreenProgram {
  GLuint id = 0;
  GLint screen = -1, tex = -1;
};

class GlPrograms {
 public:
  GlPrograms() = default;
  ~GlPrograms();
  GlPrograms(const GlPrograms&) = delete;
  GlPrograms& operator=(const GlPrograms&) = delete;

  // False with the compiler's or linker's reason.
  bool init(std::string& error);

  const GlMeshProgram& mesh(MeshShading shading) const { return mesh_[static_cast<int>(shading)]; }
  const GlMeshProgram* meshPrograms() const { return mesh_; }  // kMeshShadings of them
  const GlQuadProgram& quad() const { return quad_; }
  const GlSkyProgram& sky() const { return sky_; }
  const GlScreenProgram& screen() const { return screen_; }

 private:
  GlMeshProgram mesh_[kMeshShadings];
  GlQuadProgram quad_;
  GlSkyProgram sky_;
  GlScreenProgram screen_;
};

// The fog uniforms of a mesh or quad program, from the scene's look, seen from `eye`.
void setFogUniforms(GLint fogColor, GLint fog, GLint cameraPos, const RenderSettings& look, glm::vec3 eye);

// GL's vertex attribute offsets into the bound buffer.
inline const void* byteOffset(std::size_t bytes) {
  return reinterpret_cast<const void*>(bytes);
}  // NOLINT: GL's buffer offsets

}  // namespace engine
