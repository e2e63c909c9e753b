#pragma once
// The scene-wide look: the sky, the fog and the ambient light. Class-wide values, as scene
// code expects to set them from anywhere; a new app starts from the defaults below, and a scene
// that wants another look sets it when it is built or started (nothing resets them between
// scenes).
#include <cstdint>
#include <memory>

#include "engine/render/material.h"

namespace engine {

enum class FogMode : std::uint8_t { Linear, Exponential, ExponentialSquared };

struct RenderSettings {
  // A Sky material; none: cameras that clear to the sky clear to their background colour.
  static inline std::shared_ptr<Material> skybox;
  static inline bool fog = false;
  static inline Color fogColor{0.5F, 0.5F, 0.5F, 1.0F};
  static inline FogMode fogMode = FogMode::Linear;
  static inline float fogDensity = 0.01F;        // Exponential modes
  static inline float fogStartDistance = 0.0F;   // Linear
  static inline float fogEndDistance = 300.0F;   // Linear
  static inline Color ambientSkyColor{0.52F, 0.56F, 0.64F, 1.0F};    // light from above
  static inline Color ambientGroundColor{0.25F, 0.23F, 0.22F, 1.0F}; // light from below

  static void reset();
  // How much of the surface colour is left at this distance from the camera (1 = no fog).
  static float fogFactor(float distance);
};

// The sky material's colour seen in a world direction (the same formula the GL sky uses).
Color skyColorFor(const Material& sky, glm::vec3 direction);

}  // namespace engine
