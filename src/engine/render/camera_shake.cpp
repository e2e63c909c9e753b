#include "engine/render/camera_shake.h"

#include <algorithm>

#include "engine/app.h"
#include "engine/render/camera.h"

namespace engine {
namespace {
// Mixed into the fork of the app's generator so the shake's numbers are not the game's next ones.
constexpr std::uint32_t kShakeSalt = 0x5EEDCA11U;

glm::vec3 randomPoint(Random& r) { return {r.range(-1.0F, 1.0F), r.range(-1.0F, 1.0F), r.range(-1.0F, 1.0F)}; }
}  // namespace

void CameraShake::shake() {
  App& app = App::current();
  // A copy of the app's generator: seeded like the run, and the run's own draws stay untouched.
  Random fork = app.random();
  state_.rng.reseed((static_cast<std::uint64_t>(fork.nextU32() ^ kShakeSalt) << 32U) ^ app.time().frameCount);
  state_.active = true;
  state_.time = 0.0F;
  state_.step = 0.0F;
  state_.moveFrom = glm::vec3(0.0F);
  state_.tiltFrom = glm::vec3(0.0F);
  state_.moveTo = randomPoint(state_.rng);
  state_.tiltTo = randomPoint(state_.rng);
  Trace& trace = app.trace();
  if (trace.beginEvent("shake")) trace.endEvent();
}

void CameraShake::onAfterFrame() {
  if (!state_.active) return;
  const float dt = App::current().time().unscaledDeltaTime;
  state_.time += dt;
  if (settings.duration <= 0.0F || state_.time >= settings.duration) {
    state_.active = false;
    apply(glm::vec3(0.0F), glm::vec3(0.0F));
    return;
  }
  // Between random points at `frequency` points a second, eased, under a quadratic fade-out.
  const float period = settings.frequency > 0.0F ? 1.0F / settings.frequency : settings.duration;
  state_.step += dt;
  while (state_.step >= period) {
    state_.step -= period;
    state_.moveFrom = state_.moveTo;
    state_.tiltFrom = state_.tiltTo;
    state_.moveTo = randomPoint(state_.rng);
    state_.tiltTo = randomPoint(state_.rng);
  }
  const float u = std::clamp(state_.step / period, 0.0F, 1.0F);
  const float ease = u * u * (3.0F - 2.0F * u);
  const float left = 1.0F - state_.time / settings.duration;
  const float fade = left * left;
  apply(glm::mix(state_.moveFrom, state_.moveTo, ease) * settings.amplitude * fade,
        glm::mix(state_.tiltFrom, state_.tiltTo, ease) * settings.tiltDegrees * fade);
}

void CameraShake::onDisable() {
  state_.active = false;
  apply(glm::vec3(0.0F), glm::vec3(0.0F));
}

void CameraShake::apply(glm::vec3 offset, glm::vec3 tilt) {
  state_.offset = offset;
  state_.tilt = tilt;
  if (auto* camera = gameObject().getComponent<Camera>()) {
    camera->viewOffset = offset;
    camera->viewTiltDegrees = tilt;
  }
}

}  // namespace engine
