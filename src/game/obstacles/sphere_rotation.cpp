#include "game/obstacles/sphere_rotation.h"

#include <glm/gtc/quaternion.hpp>

void SphereRotation::onFrame() {
  const float degrees = -turnSpeed * engine::App::current().time().deltaTime;
  engine::Transform& t = transform();
  // About a world axis through the object's own position: only the rotation changes.
  t.setRotation(glm::angleAxis(glm::radians(degrees), glm::vec3(1.0F, 0.0F, 0.0F)) * t.rotation());
}
