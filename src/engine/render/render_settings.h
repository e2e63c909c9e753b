#pragma once
// The scene-wide look: the sky, the fog and the ambient light. One per app, held by its render
// world (RenderWorld::of(app).settings()); a new app starts from the defaults below, and a scene
// that wants another look sets it when it is built or started (nothing resets them between
// scenes).
#include <cstdint>
#include <memory>

#include "engine/render/material.h"

namespace engine {

enum class FogMode : std::uint8_t { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
  // A Sky material; none: cameras that clear to the sky clear to their background colour.
  std::shared_ptr<Material> skybox;
  bool fog = false;
  Color fogColor{0.5F, 0.5F, 0.5F, 1.0F};
  FogMode fogMode = FogMode::Linear;
  float fogDensity = 0.01F;                             // Exponential modes
  float fogStartDistance = 0.0F;                        // Linear
  float fogEndDistance = 300.0F;                        // Linear
  Color ambientSkyColor{0.52F, 0.56F, 0.64F, 1.0F};     // light from above
  Color ambientGroundColor{0.25F, 0.23F, 0.22F, 1.0F};  // light from below

  // How much of the surface colour is left at this distance from the camera (1 = no fog).
  float fogFactor(float distance) const;
};

// The sky material's colour seen in a world direction (the same formula the GL sky uses).
Color skyColorFor(const Material& sky, glm::vec3 direction);

}  // namespace engine
