#pragma once
// What makes an obstacle an obstacle: its contact with the runner (for a plain tile's cube and
// a variant tile's fixed block alike) and, for a plain tile's cube, its motion and the
// animations of its drop and rise parts.
namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// Slide progress per second of the moving cubes: a slide takes 0.625 s, about 19 units of track.
inline constexpr float kCubeSlideSpeed = 1.6F;

// The obstacle sits on the obstacle layer and ends the run when the runner touches it, in the
// blast made for its body's shape (or the plain cube's) or in a spark.
void addCubeContact(engine::App& app, engine::GameObject& obstacle);
// CubeMovement, the rise part's "shootUp" animation and the drop part's figure with its
// landing animation (a figure is made when the drop part has none).
void addCubeMotion(engine::App& app, engine::GameObject& cube);

}  // namespace game::scenes
