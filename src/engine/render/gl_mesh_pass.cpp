/*
 * Turns the frame's mesh renderers into instanced draw calls for one camera. draw() drops what the
 * culling mask or the frustum rules out, sorts the rest into an opaque and a transparent list, and
 * uploads both, opaque first, into one instance buffer. It then sets the uniforms of the mesh
 * programs, and drawRuns() makes one call of each stretch of neighbours that share program, mesh,
 * texture and blending. The sort order thus decides both the picture and the number of calls.
 */
#include "engine/render/gl_mesh_pass.h"

#include <algorithm>
#include <array>
#include <glm/gtc/type_ptr.hpp>

#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// Clip planes in world space, normals inward. A point is inside when -w <= x <= w (likewise y and
// z), so each plane is the matrix's w row plus or minus another row; glm indexes by column first,
// hence m[column][row].
struct Frustum {
  std::array<glm::vec4, 6> planes;
  explicit Frustum(const glm::mat4& m) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]);
    const glm::vec4 r1(m[0][1], m[1][1], m[2][1], m[3][1]);
    const glm::vec4 r2(m[0][2], m[1][2], m[2][2], m[3][2]);
    const glm::vec4 r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    // With unit normals the dot product in sees() is a distance in world units, comparable to a
    // radius.
    for (glm::vec4& p : planes) p /= glm::length(glm::vec3(p));
  }
  // Rejects a sphere only when it lies wholly behind one plane: with radius 2, a centre 1.5 behind
  // is kept and 2.5 behind is dropped. Near a corner it may keep an unseen sphere, which costs a
  // draw but loses nothing.
  bool sees(glm::vec3 c, float radius) const {
    for (const glm::vec4& p : planes) {
      if (glm::dot(glm::vec3(p), c) + p.w < -radius) return false;
    }
    return true;
  }
};

MeshShading shadingOf(Shader shader) {
  switch (shader) {
    case Shader::Coin:
      return MeshShading::Coin;
    case Shader::Unlit:
    case Shader::Additive:
    case Shader::Particle:
    case Shader::Sky:
      return MeshShading::Unlit;
    case Shader::Lit:
    case Shader::Transparent:
      return MeshShading::Lit;
  }
  return MeshShading::Lit;
}

// Additive is tested first, so it wins whatever isTransparent() says.
BlendMode blendOf(const Material& m) {
  if (m.shader == Shader::Additive) return BlendMode::Additive;
  return m.isTransparent() ? BlendMode::Alpha : BlendMode::Opaque;
}

}  // namespace

void GlMeshPass::init() { glGenBuffers(1, &instanceBuffer_); }

GlMeshPass::~GlMeshPass() { glDeleteBuffers(1, &instanceBuffer_); }

void GlMeshPass::draw(const FramePacket& frame, const Camera& camera, const glm::mat4& viewProj,
                      const GlPrograms& programs, GlResourceCache& cache, FrameStats& stats) {
  const Frustum frustum(viewProj);
  const glm::vec3 eye = camera.transform().position();
  opaque_.clear();
  transparent_.clear();
  for (const MeshRenderer* r : frame.meshRenderers) {
    const GameObject& o = r->gameObject();
    // Layers must be 0 to 31, the width of the mask; layer 3 tests bit value 8.
    if ((camera.cullingMask & (1U << static_cast<unsigned>(o.layer()))) == 0) continue;
    const GpuMesh* g = cache.mesh(r->mesh);
    if (!g) continue;
    const glm::mat4 model = o.transform().worldMatrix();
    const glm::vec3 centre(model * glm::vec4(g->center, 1.0F));
    // The longest axis scales the radius, so the sphere still encloses an unevenly scaled mesh:
    // scale (1, 3, 2) turns radius 0.5 into 1.5.
    const float scale = std::max(
        {glm::length(glm::vec3(model[0])), glm::length(glm::vec3(model[1])), glm::length(glm::vec3(model[2]))});
    if (!frustum.sees(centre, g->radius * scale)) continue;
    const Material& m = r->sharedMaterial() ? *r->sharedMaterial() : defaultMaterial_;
    DrawItem item;
    item.mesh = g;
    item.meshId = r->mesh->id();
    item.shading = shadingOf(m.shader);
    item.blend = blendOf(m);
    item.texture = cache.texture(m.mainTexture.get());
    item.order = r->sortingOrder;
    // Distance to the eye, not view depth, so turning the camera on the spot never reorders
    // transparent meshes. The eye is the object's position, without the camera's viewOffset.
    item.depth = glm::length(centre - eye);
    item.instance = {model, m.color * m.tintColor, m.emission, glm::vec4(m.mainTextureScale, m.mainTextureOffset)};
    (item.blend == BlendMode::Opaque ? opaque_ : transparent_).push_back(item);
  }
  // Opaque: grouped by what a draw call shares; transparent: back to front, grouped only where
  // neighbours share it.
  std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.shading != b.shading) return a.shading < b.shading;
    // By the mesh's id, not its GPU copy's address: the same scene then draws in the same order
    // in every run, so overlapping surfaces give the same pixels every time.
    if (a.meshId != b.meshId) return a.meshId < b.meshId;
    if (a.texture != b.texture) return a.texture < b.texture;
    return a.depth < b.depth;  // front first inside a batch saves shading
  });
  // The sorting order outranks distance. Stability keeps ties in the packet's order, so equal
  // items do not swap between frames.
  std::stable_sort(transparent_.begin(), transparent_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;
  });
  // The upload follows the lists' order: with 10 opaque items, transparent_[2] is instance 12,
  // which is why drawRuns() takes a base.
  instanceScratch_.clear();
  for (const DrawItem& d : opaque_) instanceScratch_.push_back(d.instance);
  for (const DrawItem& d : transparent_) instanceScratch_.push_back(d.instance);
  stats.instances += static_cast<int>(instanceScratch_.size());
  if (instanceScratch_.empty()) return;

  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
  const std::size_t bytes = instanceScratch_.size() * sizeof(Instance);
  // Grows at least twofold and never shrinks. An Instance is 112 bytes, so going from 10 to 11 of
  // them takes the capacity from 1120 to 2240.
  if (bytes > instanceCapacity_) instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceCapacity_), nullptr,
               GL_STREAM_DRAW);  // orphans last frame's
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), instanceScratch_.data());

  glm::vec3 lightDir = glm::normalize(glm::vec3(0.35F, -0.8F, 0.5F));
  glm::vec3 lightColor(1.0F, 0.97F, 0.92F);
  if (const Light* l = frame.light) {
    lightDir = glm::normalize(l->transform().forward());
    lightColor = glm::vec3(l->color) * l->intensity;
  }
  const RenderSettings& look = *frame.settings;
  // Uniform values belong to a program, so each one needs its own copy for this camera. A location
  // of -1, for a uniform the program does not use, is ignored by GL.
  for (int s = 0; s < kMeshShadings; ++s) {
    const GlMeshProgram& mp = programs.meshPrograms()[s];
    glUseProgram(mp.id);
    glUniformMatrix4fv(mp.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(mp.tex, 0);
    glUniform3fv(mp.lightDir, 1, glm::value_ptr(lightDir));
    glUniform3fv(mp.lightColor, 1, glm::value_ptr(lightColor));
    glUniform3fv(mp.ambientSky, 1, glm::value_ptr(glm::vec3(look.ambientSkyColor)));
    glUniform3fv(mp.ambientGround, 1, glm::value_ptr(glm::vec3(look.ambientGroundColor)));
    setFogUniforms(mp.fogColor, mp.fog, mp.cameraPos, look, eye);
  }
  // Matches no shading, so the first run binds its program; carried across both lists to skip a
  // needless rebind between them.
  int boundShading = -1;
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Our meshes wind counter-clockwise around their outward normal in a world seen with x to the
  // right of z; the view's z flip mirrors them, so front faces arrive clockwise.
  glFrontFace(GL_CW);

  glDisable(GL_BLEND);
  glEnable(GL_CULL_FACE);
  glDepthMask(GL_TRUE);
  drawRuns(opaque_, 0, programs, boundShading, stats);
  // Transparent meshes are still hidden by opaque ones but do not write depth, so they cannot hide
  // each other, and both their sides are drawn.
  if (!transparent_.empty()) {
    glEnable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    drawRuns(transparent_, opaque_.size(), programs, boundShading, stats);
    // glClear obeys the depth mask, so writes must be back on before a later camera clears.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
  }
  glBindVertexArray(0);
}

void GlMeshPass::drawRuns(const std::vector<DrawItem>& items, std::size_t base, const GlPrograms& programs,
                          int& boundShading, FrameStats& stats) {
  std::size_t i = 0;
  while (i < items.size()) {
    const DrawItem& first = items[i];
    std::size_t j = i + 1;
    while (j < items.size() && items[j].shading == first.shading && items[j].mesh == first.mesh &&
           items[j].texture == first.texture && items[j].blend == first.blend) {
      ++j;
    }
    if (static_cast<int>(first.shading) != boundShading) {
      boundShading = static_cast<int>(first.shading);
      glUseProgram(programs.mesh(first.shading).id);
    }
    glBindTexture(GL_TEXTURE_2D, first.texture);
    glBindVertexArray(first.mesh->vao);
    // glVertexAttribPointer records the buffer bound at the time, so this must come before the
    // pointers below.
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    // GL 3.3 has no base instance for a draw, so the run's start is put into the attribute
    // pointers instead.
    const std::size_t offset = (base + i) * sizeof(Instance);
    for (GLuint a = 0; a < 4; ++a) {
      glVertexAttribPointer(3 + a, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                            byteOffset(offset + offsetof(Instance, model) + a * sizeof(glm::vec4)));
    }
    glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), byteOffset(offset + offsetof(Instance, color)));
    glVertexAttribPointer(8, 4, GL_FLOAT, GL_FALSE, sizeof(Instance),
                          byteOffset(offset + offsetof(Instance, emission)));
    glVertexAttribPointer(9, 4, GL_FLOAT, GL_FALSE, sizeof(Instance), byteOffset(offset + offsetof(Instance, uv)));
    if (first.blend == BlendMode::Additive) {
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
    } else if (first.blend == BlendMode::Alpha) {
      // Alpha has its own factors so that coverage adds up: 0.5 over an opaque 1.0 stays 1.0,
      // where the colour factors would give 0.75.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawElementsInstanced(GL_TRIANGLES, first.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                            static_cast<GLsizei>(j - i));
    ++stats.drawCalls;
    i = j;
  }
}

}  // namespace engine
