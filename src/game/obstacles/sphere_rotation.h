#pragma once
// A decorative spinner: turns its object about the world x axis through its own position,
// backwards, at turnSpeed degrees a second.
#include "engine/app.h"

class SphereRotation : public engine::ComponentOf<SphereRotation> {
 public:
  float turnSpeed = 5.0F;
  void onFrame() override;
};
