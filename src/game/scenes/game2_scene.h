#pragma once
// "Game2", the run scene: the sound board and UI manager (which outlive it), the camera and
// light, the start platform, the tile trigger, the track generator with its themes, the pools
// of the 29 tile templates and the run screen.
#include "game/track/tile_components.h"

namespace engine {
class App;
}

namespace game::scenes {

// The editor values of the run that tuning and tests reach through --set.
inline constexpr int kLevelChangeCount = 5;
inline constexpr float kNormalSpeed = kNormalTrackSpeed;
inline constexpr float kTileTriggerZ = -40.0F;

void registerGame2(engine::App& app);

}  // namespace game::scenes
