#pragma once
// What the autopilot knows of the run in one frame, and what it answers: the data between the
// track observer (which reads the running game into a view) and the planner (which is pure over
// a view, so tests hand it views built by hand).
#include <cstdint>
#include <glm/glm.hpp>
#include <vector>

#include "game/player/jump_script.h"
#include "game/scenes/player_scene.h"
#include "game/track/tile_anatomy.h"

namespace game::bot {

enum class AutopilotMove : std::uint8_t { None, Jump, HopLeft, HopRight, Boost };
const char* autopilotMoveName(AutopilotMove m);

// The run in world units, the track frame being the world as of the last physics step (the
// track then moves towards -z by trackStep a step). The defaults are the run scene's runner at
// normal pace, for views built by hand; the observer sets every field.
struct AutopilotView {
  // A floor box: the body stands on its top face (rotated boxes are ramps).
  struct Floor {
    glm::vec3 centre{0.0F};
    glm::vec3 half{0.5F};
    glm::mat3 axes{1.0F};  // columns: the box's own x, y, z in world space
  };
  // An obstacle box (axis-aligned); touching it ends the run unless the body is protected.
  // It may slide across (a plain cube changing lane) and may drop (a falling cube).
  struct Obstacle {
    glm::vec3 centre{0.0F};
    glm::vec3 half{0.55F};
    bool slides = false;
    float slideTo = 0.0F;       // centre x at the end of the slide
    float slideStart = 0.0F;    // seconds from now
    float slideSeconds = 1.0F;  // length of the slide (the remainder, for one under way)
    bool falls = false;
    float fallStart = 0.0F;     // seconds from now
    float fallVelocity = 0.0F;  // vertical speed at fallStart
    float restY = 0.0F;         // centre height once landed
  };

  std::int64_t step = 0;      // physics steps run so far: the plan's clock
  int delaySteps = 2;         // physics steps between a press now and its impulse
  float stepSeconds = 0.02F;  // the fixed physics step
  float trackStep = 0.5F;     // track travel per physics step
  float gravity = 9.81F;
  float fallHeight = JumpScript::kFallHeight;  // below this with nothing underneath, the run ends

  // The body: a capsule standing upright, moved by impulses.
  glm::vec3 position{0.0F, scenes::kPlayerHeight * 0.5F, 0.0F};
  glm::vec3 velocity{0.0F};
  float radius = scenes::kPlayerRadius;
  float halfHeight = scenes::kPlayerHeight * 0.5F;
  float mass = scenes::kPlayerMass;
  float jumpImpulse = scenes::kJumpSpeed + JumpScript::kJumpExtraSpeed;  // upward, of a jump
  float hopImpulse = scenes::kJumpSpeed;                                 // upward, of a hop
  float hopSideImpulse = scenes::kMoveSpeed;                             // sideways, of a hop
  int lane = kCentreLane;                                                // the lane the flags name

  bool canSteer = false;   // a jump or hop would be accepted now
  bool airborne = false;   // in a jump or hop (only the boost can be asked for)
  bool canBoost = false;   // a down swipe would start the boost
  bool boostSafe = false;  // the boost's stretch of track is known to have no gaps
  int protectedSteps = 0;  // steps during which cubes are harmless and falls do not count

  std::vector<Floor> floors;
  std::vector<Obstacle> obstacles;
  // Blue coins ahead while the power meter is not full: five fill it, and the boost it gives
  // is the one thing that gets the body through where nothing else does.
  std::vector<glm::vec3> blueCoins;
};

// One frame's answer: what to press now, and the plan behind it.
struct AutopilotDecision {
  AutopilotMove press = AutopilotMove::None;    // swipe this now
  AutopilotMove planned = AutopilotMove::None;  // the move the plan holds (also when pressed)
  std::int64_t pressStep = 0;                   // the physics step its impulse should act at
  bool doomed = false;                          // no plan survives in the model
};

}  // namespace game::bot
