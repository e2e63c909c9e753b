/*
 * Scene-look arithmetic with no state of its own: the share of surface colour that survives fog at
 * a distance, and the blend from horizon to sky colour by view elevation.
 */
#include "engine/render/render_settings.h"

#include <algorithm>
#include <cmath>

namespace engine {

float RenderSettings::fogFactor(float distance) const {
  if (!fog) return 1.0F;
  switch (fogMode) {
    case FogMode::Linear: {
      const float span = fogEndDistance - fogStartDistance;
      // An empty or reversed range becomes a hard edge at the start distance, which also keeps the
      // division below from seeing zero.
      if (span <= 0.0F) return distance < fogStartDistance ? 1.0F : 0.0F;
      // With start 0 and end 300, distance 75 gives 225 / 300 = 0.75.
      return std::clamp((fogEndDistance - distance) / span, 0.0F, 1.0F);
    }
    case FogMode::Exponential:
      return std::clamp(std::exp(-fogDensity * distance), 0.0F, 1.0F);
    case FogMode::ExponentialSquared: {
      const float d = fogDensity * distance;
      return std::clamp(std::exp(-d * d), 0.0F, 1.0F);
    }
  }
  return 1.0F;
}

Color skyColorFor(const Material& sky, glm::vec3 direction) {
  const float len = glm::length(direction);
  const float elevation = len > 0.0F ? std::max(direction.y / len, 0.0F) : 0.0F;
  const float t = std::pow(elevation, sky.skyExponent);
  Color c = glm::mix(sky.horizonColor, sky.color, t);
  c.a = 1.0F;
  return c;
}

}  // namespace engine
