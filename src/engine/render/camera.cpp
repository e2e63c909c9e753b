/*
 * Builds view and projection matrices from a camera's transform and fields, and uses them to map
 * world points to pixels and pixels back to rays. Enabled cameras and lights enlist in the render
 * world's live lists, from which main() chooses.
 */
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/game_object.h"
#include "engine/render/render_world.h"

namespace engine {

glm::mat4 Camera::viewMatrix() const {
  // The inverse of the camera's placement without scale, with z flipped: GL looks down -z, our
  // cameras look along +z. The flip also puts +x on the right of the screen.
  const Transform& t = transform();
  glm::mat4 placement = glm::translate(glm::mat4(1.0F), t.position()) * glm::mat4_cast(t.rotation());
  // Multiplied on the right, so both act in the camera's own axes: the offset moves along the
  // untilted axes, then the tilt turns the view about the shifted point.
  if (viewOffset != glm::vec3(0.0F) || viewTiltDegrees != glm::vec3(0.0F))
    placement = placement * glm::translate(glm::mat4(1.0F), viewOffset) *
                glm::mat4_cast(glm::quat(glm::radians(viewTiltDegrees)));
  return glm::scale(glm::mat4(1.0F), glm::vec3(1.0F, 1.0F, -1.0F)) * glm::inverse(placement);
}

glm::mat4 Camera::projectionMatrix(float aspect) const {
  // The fallback to 1 also covers the NaN that a 0 by 0 screen produces.
  return glm::perspective(glm::radians(fieldOfView), aspect > 0.0F ? aspect : 1.0F, nearClipPlane, farClipPlane);
}

glm::vec3 Camera::worldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const {
  const glm::vec4 view = viewMatrix() * glm::vec4(world, 1.0F);
  const glm::vec4 clip = projectionMatrix(screenSize.x / screenSize.y) * view;
  // A point level with the camera has w = 0, which must not reach the division.
  const float w = clip.w != 0.0F ? clip.w : 1e-6F;
  const glm::vec2 ndc = glm::vec2(clip) / w;
  // On an 800 by 600 screen, ndc (0, 0) lands on (400, 300). The third value is the depth ahead of
  // the camera, negative behind it.
  return {(ndc.x * 0.5F + 0.5F) * screenSize.x, (ndc.y * 0.5F + 0.5F) * screenSize.y, -view.z};
}

Ray Camera::screenPointToRay(glm::vec2 pixel, glm::vec2 screenSize) const {
  const glm::mat4 inv = glm::inverse(projectionMatrix(screenSize.x / screenSize.y) * viewMatrix());
  const glm::vec2 ndc = pixel / screenSize * 2.0F - 1.0F;
  glm::vec4 nearPoint = inv * glm::vec4(ndc, -1.0F, 1.0F);
  glm::vec4 farPoint = inv * glm::vec4(ndc, 1.0F, 1.0F);
  // Undoes the perspective; the points can be subtracted only after this.
  nearPoint /= nearPoint.w;
  farPoint /= farPoint.w;
  return {glm::vec3(nearPoint), glm::normalize(glm::vec3(farPoint - nearPoint))};
}

Camera* Camera::main() {
  const RenderWorld* world = RenderWorld::find();
  if (!world) return nullptr;
  Camera* best = nullptr;
  for (Camera* c : world->live().cameras) {
    if (c->gameObject().compareTag("MainCamera")) return c;
    // The strict comparison keeps the earlier camera when depths are equal.
    if (!best || c->depth < best->depth) best = c;
  }
  return best;
}

void Camera::onEnable() {
  if (RenderWorld* w = RenderWorld::find()) addLive(w->live().cameras, this);
}
void Camera::onDisable() {
  if (RenderWorld* w = RenderWorld::find()) removeLive(w->live().cameras, this);
}
void Light::onEnable() {
  if (RenderWorld* w = RenderWorld::find()) addLive(w->live().lights, this);
}
void Light::onDisable() {
  if (RenderWorld* w = RenderWorld::find()) removeLive(w->live().lights, this);
}

}  // namespace engine
