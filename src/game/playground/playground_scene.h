#pragma once
// "Playground": a small lit course for the five stand-alone controllers. A three-lane strip with
// coins for the lane-hopping runner, a ball on its own floor for the arrow keys, a block that
// jumps on space, a bar slid by a game controller's tilt or stick and a label naming swipes,
// with a legend of the keys. The back key returns to the main menu.
namespace engine {
class App;
}

namespace game::playground {

inline constexpr const char* kPlaygroundScene = "Playground";

// Where the ball's floor lies: its top is one ball radius under the ball's rest height.
inline constexpr float kBallRadius = 0.5F;

void registerPlayground(engine::App& app);

}  // namespace game::playground
