#pragma once
// The run screen's scene data: the score, the coins and the pause button on the run's canvas;
// the pause, game-over and save-me popups (with "AlertMsg" and "HighScoreAniImage") on a canvas
// above it; "PopUpObjects" (PopUPScript), the score keeper and the new-best celebration.
namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// The run screen's labels and pause button go on `runCanvas` (a canvas of their own when it is
// null), the popups on a canvas above it.
void buildRunScreenUi(engine::App& app, engine::GameObject* runCanvas);

}  // namespace game::scenes
