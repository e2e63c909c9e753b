#pragma once
// A camera at its object's placement, looking along the object's forward (+z) with +x to the
// right and +y up on screen. Cameras draw in order of depth; each clears as its clear mode says
// and draws the layers in its culling mask.
#include <cstdint>
#include <glm/glm.hpp>

#include "engine/component.h"
#include "engine/render/material.h"

namespace engine {

enum class CameraClear : std::uint8_t { Skybox, SolidColor, DepthOnly, Nothing };

struct Ray {
  glm::vec3 origin{0.0F};
  glm::vec3 direction{0.0F, 0.0F, 1.0F};  // unit length
};

class Camera : public ComponentOf<Camera> {
 public:
  float fieldOfView = 60.0F;  // vertical, degrees
  float nearClipPlane = 0.3F;
  float farClipPlane = 1000.0F;
  CameraClear clearFlags = CameraClear::Skybox;
  Color backgroundColor{0.19F, 0.30F, 0.47F, 1.0F};  // SolidColor, and Skybox without a sky material
  float depth = 0.0F;
  std::uint32_t cullingMask = 0xFFFFFFFFU;  // bit n: layer n is drawn
  // Added on top of the object's placement in the view only, in the camera's own axes (a shake):
  // the object's transform, which game code reads and moves, keeps the logical pose.
  glm::vec3 viewOffset{0.0F};
  glm::vec3 viewTiltDegrees{0.0F};  // about the camera's own x, y and z

  // GL-style view (looking down -z) and projection for a viewport of this aspect (width / height).
  glm::mat4 viewMatrix() const;
  glm::mat4 projectionMatrix(float aspect) const;
  // Screen pixels (origin bottom-left) of a world point, and its distance in front of the camera
  // as z (negative when behind).
  glm::vec3 worldToScreenPoint(glm::vec3 world, glm::vec2 screenSize) const;
  Ray screenPointToRay(glm::vec2 pixel, glm::vec2 screenSize) const;

  // The enabled camera tagged "MainCamera", else the enabled camera with the lowest depth; null
  // when no camera is live (or the app has no render world).
  static Camera* main();

  void onEnable() override;
  void onDisable() override;
};

// A directional light shining along its object's forward. Without any, the backend lights the
// scene from above and in front.
class Light : public ComponentOf<Light> {
 public:
  Color color{1.0F, 0.97F, 0.92F, 1.0F};
  float intensity = 1.0F;

  void onEnable() override;
  void onDisable() override;
};

}  // namespace engine
