#pragma once
// The run end's scene data: the run screen's score, coins and pause button; the pause, game-over
// and save-me popups with "AlertMsg" and "HighScoreAniImage"; the celebration's particles; the
// blast and spark templates that a hit leaves; the cube parts' animations; a decorative spinner.
#include <glm/glm.hpp>

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// Slide progress per second of the moving cubes: a slide takes 0.625 s, about 19 units of track.
inline constexpr float kCubeSlideSpeed = 1.6F;
// The scene the popups' menu buttons leave for.
inline constexpr const char* kMenuSceneName = "StartUpLoading";

// Templates made once per app as stored assets (kept switched off; copies are switched on once
// placed). The blast: eight pieces with rigid bodies filling a trigger volume, tag "BlastCube";
// one for each obstacle shape (box size and centre from the pivot), the plain cube's by default.
engine::GameObject& blastTemplate(engine::App& app, glm::vec3 size, glm::vec3 centre);
engine::GameObject& blastTemplate(engine::App& app);
// The spark: a one-shot burst that removes itself.
engine::GameObject& sparkTemplate(engine::App& app);

// Gives an obstacle (a plain tile's cube or a variant tile's block) its contact handling: it sits
// on the obstacle layer and ends the run when the player touches it.
void addCubeContact(engine::App& app, engine::GameObject& obstacle);
// The motion and animations of a plain tile's cube: CubeMovement, the rise part's "shootUp"
// animation (child 2), the drop part's figure (child 0 of child 0) with its landing animation.
void addCubeMotion(engine::App& app, engine::GameObject& cube);
// The landing on a plain tile: CubeAnimationScript on the tile root, over its cubes at 3-7.
void addLandingScript(engine::GameObject& tile);

// The run screen's labels and pause button on `runCanvas`, the popups on a canvas above it,
// "PopUpObjects" (PopUPScript), the score keeper and the celebration.
void buildRunScreenUi(engine::App& app, engine::GameObject* runCanvas);
// Scene decoration of the run end: the spinner far ahead in the sky.
void buildRunEffects(engine::App& app);

}  // namespace game::scenes
