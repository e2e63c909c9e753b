#pragma once
// On every obstacle cube: turns the look the placement gave it into motion as its tile comes
// toward the runner. A plain cube slides into another lane, a falling cube is handed to gravity,
// a move-up cube shoots up out of the track. Every decision is taken from the cube's own world
// position: the runner keeps a fixed depth near z = 0 while the tiles travel toward -z.
//
// Parts read here (the tile anatomy's cube parts): the cube's own MeshRenderer (the body, on
// for a plain cube) and Rigidbody; the drop part (active for a falling cube); the rise part
// (active for a move-up cube), whose Animator takes the trigger "shootUp".
#include <glm/glm.hpp>

#include "engine/app.h"
#include "game/track/tile_anatomy.h"

namespace engine {
class Animator;
class MeshRenderer;
class Rigidbody;
}  // namespace engine

class CubeMovement : public engine::ComponentOf<CubeMovement> {
 public:
  // Slide progress per second (a slide lasts 1 / speed seconds); positive.
  float speed = 1.6F;

  // Distances along z, world units: re-arm beyond, start within, slide only inside the window.
  static constexpr float kRearmZ = 80.0F;
  static constexpr float kStartZ = 40.0F;
  static constexpr float kSlideWindowNearZ = 35.0F;
  // A falling cube is handed to gravity only while higher than this.
  static constexpr float kReleaseY = 2.83F;
  static constexpr float kLookAtOffset = 200.0F;

  void onCreate() override;
  void onEnable() override;
  void onFrame() override;

  // One frame of the slide, the fall and the rise; called by the frame step.
  void changePosAnimatiion();
  void moveDownAnimatiion();
  void moveUpAnimatiion();
  // Turns the drop part toward the runner's side of the track (after a landing).
  void RotateEnemy();

  // Read-only views for tests and the trace.
  bool moving() const { return objmoving; }
  bool armed() const { return positionCheck; }
  float target() const { return DestiPosition; }
  float progress() const { return movingtime; }
  // The slide's start and target were drawn in this pass (since the cube was last enabled);
  // until then target() is left over from an earlier one.
  bool slideDrawn() const { return slideDrawn_; }
  glm::vec3 lookAt() const { return lookAtPosition; }

 private:
  bool bodyShown() const;
  void drawSlide(float x);
  engine::GameObject* dropPart() const;
  engine::GameObject* risePart() const;

  float currentXPosition = 0.0F;
  float DestiPosition = 0.0F;
  bool objmoving = false;
  bool positionCheck = false;
  // Where a centre cube may slide to: the right or the left lane (the third entry, the centre,
  // is never drawn).
  float posValue[game::kLaneCount] = {game::laneX(game::kRightLane), game::laneX(game::kLeftLane),
                                      game::laneX(game::kCentreLane)};
  float movingtime = 0.0F;
  glm::vec3 lookAtPosition{0.0F};
  int soundVal = 0;
  bool slideDrawn_ = false;

  // The cube's own parts, found once when it is first created.
  engine::Ref<engine::MeshRenderer> body_;
  engine::Ref<engine::Rigidbody> rb_;
  engine::Ref<engine::Animator> riseAnimator_;
};
