#include "engine/render/gl_backend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <glm/gtc/type_ptr.hpp>

#include "engine/render/camera.h"
#include "engine/render/gl_mesh_pass.h"
#include "engine/render/gl_programs.h"
#include "engine/render/gl_quad_pass.h"
#include "engine/render/gl_resource_cache.h"
#include "engine/render/gl_ui_pass.h"

namespace engine {
namespace {

// The lowest screen height (NDC y) at which some pixel of the screen looks above the horizon; at
// or below it every ray points level or down, and the sky there is its horizon colour, which is
// what the clear leaves. -1 when that cannot be bounded by a height (a camera rolled past the
// vertical or upside down), 1 or more when no pixel looks up. A ray's upward part, taken as the
// sky shader does (far point minus near point), is affine in the screen position for perspective
// and orthographic cameras alike, so three samples give it everywhere.
float lowestSkyRow(const glm::mat4& viewProj) {
  const glm::dmat4 inv = glm::inverse(glm::dmat4(viewProj));
  const auto up = [&inv](double x, double y) {
    const glm::dvec4 n = inv * glm::dvec4(x, y, -1.0, 1.0);
    const glm::dvec4 f = inv * glm::dvec4(x, y, 1.0, 1.0);
    return f.y / f.w - n.y / n.w;
  };
  const double c = up(0.0, 0.0);
  const double a = up(1.0, 0.0) - c;  // per unit of x
  const double b = up(0.0, 1.0) - c;  // per unit of y
  // Rising with y, and clearly so next to the sideways slope: otherwise no band bounds it.
  if (!(b > 1e-6 * (std::abs(a) + std::abs(c)))) return -1.0F;
  // a*x + b*y + c > 0 somewhere on the row at y exactly when y > (-c - |a|) / b.
  return static_cast<float>(std::clamp((-c - std::abs(a)) / b, -1.0, 1.0));
}

class GlBackend final : public RenderBackend {
 public:
  bool init(std::string& error);
  ~GlBackend() override;
  void drawFrame(const FramePacket& frame, FrameStats& stats) override;
  void releaseUnused() override { cache_.sweep(); }

 private:
  void drawCamera(const FramePacket& frame, const Camera& camera, FrameStats& stats);
  void drawSky(const glm::mat4& viewProj, const Material& sky, int viewportHeight, FrameStats& stats);

  // Destroyed in reverse order: the passes and the GPU copies before the programs.
  GlPrograms programs_;
  GlResourceCache cache_;
  GlMeshPass meshPass_;
  GlQuadPass quadPass_;
  GlUiPass uiPass_;
  GLuint emptyVao_ = 0;  // the sky draws from gl_VertexID alone
  std::uint64_t frame_ = 0;
};

bool GlBackend::init(std::string& error) {
  if (!programs_.init(error)) return false;
  glGenVertexArrays(1, &emptyVao_);
  meshPass_.init();
  quadPass_.init();
  uiPass_.init();
  cache_.init();
  const GLenum err = glGetError();
  if (err != GL_NO_ERROR) {
    error = "GL error " + std::to_string(err) + " while setting up the renderer";
    return false;
  }
  return true;
}

GlBackend::~GlBackend() { glDeleteVertexArrays(1, &emptyVao_); }

void GlBackend::drawFrame(const FramePacket& frame, FrameStats& stats) {
  ++frame_;
  glViewport(0, 0, frame.viewport.x, frame.viewport.y);
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  if (frame.cameras.empty()) {
    glClearColor(0.0F, 0.0F, 0.0F, 1.0F);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  for (const Camera* c : frame.cameras) drawCamera(frame, *c, stats);
  if (frame.screen) uiPass_.draw(*frame.screen, frame.viewport, programs_, cache_, stats);
  if (frame_ % 60 == 0) cache_.sweep();
  // Hand the frame to the driver now. Presenting does not always do it: a swap on an offscreen
  // (pbuffer) surface is a no-op, and Mesa then keeps every unsubmitted frame's commands and
  // data until something flushes, growing without bound while the game runs.
  glFlush();
}

void GlBackend::drawCamera(const FramePacket& frame, const Camera& camera, FrameStats& stats) {
  const float aspect = static_cast<float>(frame.viewport.x) / static_cast<float>(frame.viewport.y);
  const glm::mat4 viewProj = camera.projectionMatrix(aspect) * camera.viewMatrix();
  const Material* sky = frame.settings->skybox.get();
  switch (camera.clearFlags) {
    case CameraClear::Skybox:
    case CameraClear::SolidColor: {
      const Color bg =
          camera.clearFlags == CameraClear::Skybox && sky ? skyColorFor(*sky, {0, 0, 1}) : camera.backgroundColor;
      glClearColor(bg.r, bg.g, bg.b, 1.0F);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      break;
    }
    case CameraClear::DepthOnly:
      glClear(GL_DEPTH_BUFFER_BIT);
      break;
    case CameraClear::Nothing:
      break;
  }
  meshPass_.draw(frame, camera, viewProj, programs_, cache_, stats);
  // The sky goes after the meshes, at the far plane, so only pixels left empty are shaded.
  if (camera.clearFlags == CameraClear::Skybox && sky) drawSky(viewProj, *sky, frame.viewport.y, stats);
  quadPass_.draw(frame, camera, viewProj, programs_, cache_, stats);
}

void GlBackend::drawSky(const glm::mat4& viewProj, const Material& sky, int viewportHeight, FrameStats& stats) {
  // Below the horizon the gradient is its horizon colour, the clear's: only the band above it is
  // drawn. A software rasteriser pays for every pixel a draw covers, even those the depth test
  // rejects, and the part below the horizon is most of a runner's screen. Without a positive
  // exponent the gradient does not start at the horizon colour, so the whole screen is drawn.
  float lowest = sky.skyExponent > 0.0F ? lowestSkyRow(viewProj) : -1.0F;
  if (lowest >= 1.0F) return;  // looking down: nothing above the horizon is in view
  // A pixel row of slack, so the rounding of the cut never leaves a row to the clear.
  lowest = std::max(lowest - 2.0F / static_cast<float>(viewportHeight), -1.0F);
  const GlSkyProgram& sp = programs_.sky();
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glUseProgram(sp.id);
  glUniformMatrix4fv(sp.invViewProj, 1, GL_FALSE, glm::value_ptr(glm::inverse(viewProj)));
  glUniform3fv(sp.top, 1, glm::value_ptr(glm::vec3(sky.color)));
  glUniform3fv(sp.horizon, 1, glm::value_ptr(glm::vec3(sky.horizonColor)));
  glUniform1f(sp.exponent, sky.skyExponent);
  glUniform2f(sp.band, lowest, 1.0F);
  glBindVertexArray(emptyVao_);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  glDepthMask(GL_TRUE);
  ++stats.drawCalls;
}

}  // namespace

std::unique_ptr<RenderBackend> makeGlBackend(std::string& error) {
  auto backend = std::make_unique<GlBackend>();
  if (!backend->init(error)) return nullptr;
  return backend;
}

}  // namespace engine
