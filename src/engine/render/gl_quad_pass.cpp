/*
 * Turns the frame's particles and sprites into world-space triangles on the CPU and draws them
 * blended for one camera. draw() appends six vertices per quad to scratch_ and records one run per
 * particle system or sprite. It then sorts the runs, copies their vertices in sorted order to
 * ordered_, uploads them together and issues one call per stretch of like runs. init() must come
 * first, since draw() relies on the vertex layout kept in vao_.
 */
#include "engine/render/gl_quad_pass.h"

#include <algorithm>
#include <glm/gtc/type_ptr.hpp>
#include <utility>

#include "engine/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"

namespace engine {
namespace {

// A null material and every shader but Additive end up as Alpha, so a sprite with a Lit material
// is still blended.
BlendMode blendOf(const Material* m) {
  return m && m->shader == Shader::Additive ? BlendMode::Additive : BlendMode::Alpha;
}

}  // namespace

void GlQuadPass::init() {
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &buffer_);
  glBindVertexArray(vao_);
  // The buffer must be bound before the pointer calls below, because each of them records the
  // current GL_ARRAY_BUFFER in the vertex array.
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), byteOffset(offsetof(QuadVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), byteOffset(offsetof(QuadVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(QuadVertex), byteOffset(offsetof(QuadVertex, color)));
  glBindVertexArray(0);
}

GlQuadPass::~GlQuadPass() {
  glDeleteBuffers(1, &buffer_);
  glDeleteVertexArrays(1, &vao_);
}

// Splits the quad along its a-c diagonal into triangles abc and acd. There is no index buffer, so
// a and c are stored twice; draw() counts on exactly six vertices per quad.
void GlQuadPass::push(glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec3 d, glm::vec4 uv, Color color) {
  scratch_.push_back({a, {uv.x, uv.y}, color});
  scratch_.push_back({b, {uv.z, uv.y}, color});
  scratch_.push_back({c, {uv.z, uv.w}, color});
  scratch_.push_back({a, {uv.x, uv.y}, color});
  scratch_.push_back({c, {uv.z, uv.w}, color});
  scratch_.push_back({d, {uv.x, uv.w}, color});
}

void GlQuadPass::draw(const FramePacket& frame, const Camera& camera, const glm::mat4& viewProj,
                      const GlPrograms& programs, GlResourceCache& cache, FrameStats& stats) {
  scratch_.clear();
  runs_.clear();
  const glm::mat4 view = camera.viewMatrix();
  // Camera axes in the world: rows of the view's rotation (view flips z, so forward is -row 2).
  const glm::vec3 right(view[0][0], view[1][0], view[2][0]);
  const glm::vec3 up(view[0][1], view[1][1], view[2][1]);
  const glm::vec3 eye = camera.transform().position();

  for (const ParticleSystem* ps : frame.particleSystems) {
    if (ps->particles().empty()) continue;
    const GameObject& o = ps->gameObject();
    // Each layer is one bit of the mask: layer 5 tests bit value 32.
    if ((camera.cullingMask & (1U << static_cast<unsigned>(o.layer()))) == 0) continue;
    const auto* r = o.getComponent<ParticleSystemRenderer>();
    if (!r || !r->isActiveAndEnabled()) continue;
    const Material* m = r->sharedMaterial().get();
    QuadRun run;
    // May upload and bind a texture here; the draw loop binds its own again later. A missing
    // material or texture gives the soft dot, not plain white.
    run.texture = cache.texture(m && m->mainTexture ? m->mainTexture.get() : &cache.softDot());
    run.blend = blendOf(m);
    run.order = r->sortingOrder;
    run.first = static_cast<std::uint32_t>(scratch_.size());
    const Color tint = m ? m->color * m->tintColor : Color(1.0F);
    const bool local = ps->simulationSpace == SimulationSpace::Local;
    const glm::mat4 placement = local ? o.transform().worldMatrix() : glm::mat4(1.0F);
    run.depth = glm::length(glm::vec3(placement[3]) - eye);
    for (const Particle& p : ps->particles()) {
      // Runs from 0 at birth to 1 at the end of life. With size 2, sizeOverLifetimeEnd 0.5 and t
      // 0.5 the scale is 0.75, so half becomes 0.75.
      const float t = p.age / p.lifetime;
      const Color color = p.color * glm::mix(Color(1.0F), ps->colorOverLifetimeEnd, t) * tint;
      const float half = 0.5F * p.size * glm::mix(1.0F, ps->sizeOverLifetimeEnd, t);
      const glm::vec3 centre = local ? glm::vec3(placement * glm::vec4(p.position, 1.0F)) : p.position;
      // The w of 0 keeps the object's translation out of the velocity, while its rotation and
      // scale still apply; positions use 1 to get all three.
      const glm::vec3 velocity = local ? glm::vec3(placement * glm::vec4(p.velocity, 0.0F)) : p.velocity;
      const float speed = glm::length(velocity);
      // A particle almost at rest has no direction to stretch along, and dividing by its speed
      // would blow up, so it is drawn as a billboard.
      if (r->renderMode == ParticleRenderMode::Stretch && speed > 1e-4F) {
        const glm::vec3 axis = velocity / speed;
        // Perpendicular to both the motion and the line of sight, so the streak turns its broad
        // side to the eye. It shrinks to nothing when the particle flies straight at or away from
        // the eye; the camera's right axis then stands in.
        glm::vec3 side = glm::cross(axis, glm::normalize(eye - centre));
        const float sideLen = glm::length(side);
        side = sideLen > 1e-4F ? side / sideLen * half : right * half;
        // With half 0.5, lengthScale 2, speed 10 and velocityScale 0.1 the streak is 2 + 1 = 3
        // units long.
        const float length = 2.0F * half * r->lengthScale + speed * r->velocityScale;
        // The head leads at the particle; the tail trails behind it.
        const glm::vec3 head = centre;
        const glm::vec3 tail = centre - axis * length;
        // Starting at the tail makes v run from 0 at the tail to 1 at the head, with u across the
        // streak.
        push(tail - side, tail + side, head + side, head - side, {0, 0, 1, 1}, color);
      } else {
        const glm::vec3 rx = right * half;
        const glm::vec3 uy = up * half;
        push(centre - rx - uy, centre + rx - uy, centre + rx + uy, centre - rx + uy, {0, 0, 1, 1}, color);
      }
    }
    run.count = static_cast<std::uint32_t>(scratch_.size()) - run.first;
    stats.particles += static_cast<int>(run.count / 6);
    runs_.push_back(run);
  }

  for (const SpriteRenderer* s : frame.spriteRenderers) {
    if (!s->sprite) continue;
    const GameObject& o = s->gameObject();
    if ((camera.cullingMask & (1U << static_cast<unsigned>(o.layer()))) == 0) continue;
    const Sprite& sp = *s->sprite;
    const glm::mat4 model = o.transform().worldMatrix();
    // Pixels to world units: 64 pixels at 32 per unit make 2 units. The floor keeps a zero
    // pixelsPerUnit from dividing by zero.
    const glm::vec2 size = sp.size() / std::max(sp.pixelsPerUnit, 1e-3F);
    // The pivot is a fraction of the size and lands on the object's origin: 0.5 with size 2 spans
    // -1 to 1.
    const glm::vec2 lo = -sp.pivot * size;
    const glm::vec2 hi = lo + size;
    const float tw = sp.texture ? static_cast<float>(sp.texture->width()) : 1.0F;
    const float th = sp.texture ? static_cast<float>(sp.texture->height()) : 1.0F;
    // The rect holds x, y, width and height in pixels: (32, 0, 32, 64) in a 128 x 64 texture gives
    // (0.25, 0, 0.5, 1).
    glm::vec4 uv(sp.rect.x / tw, sp.rect.y / th, (sp.rect.x + sp.rect.z) / tw, (sp.rect.y + sp.rect.w) / th);
    if (!sp.texture) uv = {0, 0, 1, 1};
    // Swapping coordinates mirrors the picture but leaves the corners where they are, so the pivot
    // does not move.
    if (s->flipX) std::swap(uv.x, uv.z);
    if (s->flipY) std::swap(uv.y, uv.w);
    const Material* m = s->sharedMaterial().get();
    QuadRun run;
    run.texture = cache.texture(sp.texture.get());
    run.blend = blendOf(m);
    run.order = s->sortingOrder;
    run.first = static_cast<std::uint32_t>(scratch_.size());
    run.depth = glm::length(glm::vec3(model[3]) - eye);
    const auto at = [&](float x, float y) { return glm::vec3(model * glm::vec4(x, y, 0.0F, 1.0F)); };
    push(at(lo.x, lo.y), at(hi.x, lo.y), at(hi.x, hi.y), at(lo.x, hi.y), uv,
         s->color * (m ? m->color * m->tintColor : Color(1.0F)));
    run.count = 6;
    runs_.push_back(run);
  }
  if (runs_.empty()) return;

  // Back to front, then merge neighbours that share texture and blend into one call.
  std::stable_sort(runs_.begin(), runs_.end(), [](const QuadRun& a, const QuadRun& b) {
    // Sorting order outranks distance: order 0 at depth 2 is drawn before order 1 at depth 50.
    // Full ties keep the order of gathering, particle systems before sprites.
    if (a.order != b.order) return a.order < b.order;
    return a.depth > b.depth;
  });
  // One glDrawArrays call covers one contiguous range, so runs can only be merged once their
  // vertices lie in drawing order.
  ordered_.clear();
  for (const QuadRun& r : runs_)
    ordered_.insert(ordered_.end(), scratch_.begin() + r.first, scratch_.begin() + r.first + r.count);

  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, buffer_);
  const std::size_t bytes = ordered_.size() * sizeof(QuadVertex);
  // Grows at least twofold: from 1000 bytes, a need of 1200 gives 2000 and a need of 5000 gives
  // 5000. Allocating anew with null data lets the driver hand out fresh storage instead of waiting
  // for earlier draws.
  if (bytes > capacity_) capacity_ = std::max(bytes, capacity_ * 2);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(capacity_), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), ordered_.data());

  const GlQuadProgram& qp = programs.quad();
  glUseProgram(qp.id);
  glUniformMatrix4fv(qp.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform1i(qp.tex, 0);
  setFogUniforms(qp.fogColor, qp.fog, qp.cameraPos, *frame.settings, eye);
  glActiveTexture(GL_TEXTURE0);
  glEnable(GL_DEPTH_TEST);
  // Quads are still hidden by nearer depth already in the buffer, but do not write their own,
  // which would cut out quads blended later.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  std::uint32_t start = 0;
  std::size_t i = 0;
  // Only neighbours merge, so the sorted order survives: textures A, A, B, A with one blend mode
  // make three calls. start counts vertices in ordered_.
  while (i < runs_.size()) {
    const QuadRun& first = runs_[i];
    std::uint32_t count = first.count;
    std::size_t j = i + 1;
    while (j < runs_.size() && runs_[j].texture == first.texture && runs_[j].blend == first.blend)
      count += runs_[j++].count;
    glBindTexture(GL_TEXTURE_2D, first.texture);
    const bool additive = first.blend == BlendMode::Additive;
    glUniform1i(qp.additive, additive ? 1 : 0);
    if (additive) {
      glBlendFunc(GL_ONE, GL_ONE);
    } else {
      // Alpha has its own factors so that coverage adds up properly: 0.5 over 0 stores 0.5, where
      // GL_SRC_ALPHA would store 0.25.
      glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    }
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(start), static_cast<GLsizei>(count));
    ++stats.drawCalls;
    start += count;
    i = j;
  }
  // Depth writes must come back on, since a depth clear obeys this mask too.
  glDepthMask(GL_TRUE);
  glDisable(GL_BLEND);
  glBindVertexArray(0);
}

}  // namespace engine
