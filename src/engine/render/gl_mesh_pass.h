#pragma once
// The mesh pass of one camera: opaque meshes instanced by (shading, mesh, texture), so the draw
// calls stay flat however many tiles there are, then transparent meshes back to front.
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

class GlMeshPass {
 public:
  GlMeshPass() = default;
  ~GlMeshPass();
  GlMeshPass(const GlMeshPass&) = delete;
  GlMeshPass& operator=(const GlMeshPass&) = delete;

  void init();
  void draw(const FramePacket& frame, const Camera& camera, const glm::mat4& viewProj, const GlPrograms& programs,
            GlResourceCache& cache, FrameStats& stats);

 private:
  struct Instance {
    glm::mat4 model;
    glm::vec4 color;
    glm::vec4 emission;
    glm::vec4 uv;
  };
  struct DrawItem {
    MeshShading shading = MeshShading::Lit;
    BlendMode blend = BlendMode::Opaque;
    const GpuMesh* mesh = nullptr;
    std::uint64_t meshId = 0;
    GLuint texture = 0;
    float depth = 0.0F;
    int order = 0;
    Instance instance;
  };

  void drawRuns(const std::vector<DrawItem>& items, std::size_t base, const GlPrograms& programs, int& boundShading,
                FrameStats& stats);

  GLuint instanceBuffer_ = 0;
  std::size_t instanceCapacity_ = 0;
  Material defaultMaterial_{Shader::Lit};
  std::vector<DrawItem> opaque_;
  std::vector<DrawItem> transparent_;
  std::vector<Instance> instanceScratch_;
};

}  // namespace engine
