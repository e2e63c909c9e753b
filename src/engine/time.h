#pragma once
// The clocks of a frame. Values are set by the app in step 1 of each frame; during a physics
// step deltaTime reads the fixed step, as game code that runs per step expects.
#include <cstdint>

namespace engine {

struct Time {
  static constexpr float kFixedDeltaTime = 0.02F;

  float deltaTime = 0.0F;          // frame duration x time scale (the fixed step inside physics)
  float unscaledDeltaTime = 0.0F;  // frame duration
  float smoothDeltaTime = 0.0F;    // deltaTime smoothed over recent frames
  float fixedDeltaTime = kFixedDeltaTime;
  float timeScale = 1.0F;
  double time = 0.0;       // game time: sum of scaled frame durations
  double fixedTime = 0.0;  // game time of the last physics step
  double realtimeSinceStartup = 0.0;
  std::uint64_t frameCount = 0;  // 1 in the first frame
  bool inPhysicsStep = false;
};

}  // namespace engine
