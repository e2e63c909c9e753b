#pragma once
// The autopilot (--bot): a player that reads the track ahead and steers the run only through
// the swipes a person makes. It is the soak-test player and the menu's attract mode.
//
// Each frame, from the input hook, it
//   1. observes the run: the character's body, its flags, the track speed and every collider of
//      the tiles in reach (floors tagged "Box", obstacles tagged "Hurdle_cube" with the motion
//      their look and CubeMovement state give them: a slide to its target lane, a drop from its
//      hanging height, nothing for a rising cube, whose collider stands at rest height all
//      along), and the blue coins ahead. Colliders rather than the tiles' layout tables: what it
//      sees is what the body can touch, whatever the layouts become;
//   2. plans with a model of the runner (the impulses of a jump and a hop, gravity, the landing
//      and the slide after it, the fall line) over the next 200 physics steps: where running on
//      in its lane fails, which move pressed at which step leads to a state from which runs and
//      further moves reach the horizon. The search goes latest-first over steps and lanes; what
//      it finds is kept by physics step from frame to frame and thrown away when the view
//      changes shape and every few frames;
//   3. presses: a touch swipe, pressed in one frame and released in the next, exactly as the
//      script's `swipe` command does. The detector classifies at the release and the action's
//      impulse acts from the physics steps after it; the plan counts those steps in, so touch
//      timing is exact and key presses (one frame sooner) are not needed.
//
// A move is pressed at the middle of the run of steps at which it works, not at the last one:
// the model is close to the physics but not exact, and the middle leaves the most room either
// way. Later moves of a plan must have some room too (six steps, else three, else one). Once
// chosen, the press step is kept and checked again every frame. The boost (a down swipe with the
// meter full) is fired where every tile it runs over is plain, and as the last resort when no
// plan survives; with nothing in the way, a hop fetches a blue coin from the next lane.
#include <cstdint>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace app {

enum class AutopilotMove : std::uint8_t { None, Jump, HopLeft, HopRight, Boost };
const char* autopilotMoveName(AutopilotMove m);

// What the autopilot knows of the run in one frame, in world units, the track frame being the
// world as of the last physics step (the track then moves towards -z by trackStep a step).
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

  std::int64_t step = 0;           // physics steps run so far: the plan's clock
  int delaySteps = 2;              // physics steps between a press now and its impulse
  float stepSeconds = 0.02F;       // the fixed physics step
  float trackStep = 0.5F;          // track travel per physics step
  float gravity = 9.81F;

  // The body: a capsule standing upright, moved by impulses.
  glm::vec3 position{0.0F, 0.6F, 0.0F};
  glm::vec3 velocity{0.0F};
  float radius = 0.5F;
  float halfHeight = 0.6F;
  float mass = 5.0F;
  float jumpSpeed = 15.0F;  // a hop's upward impulse; a jump adds 15
  float moveSpeed = 15.6F;  // a hop's sideways impulse
  int lane = 1;             // the lane the flags name (0 left, 1 centre, 2 right)

  bool canSteer = false;    // a jump or hop would be accepted now
  bool airborne = false;    // in a jump or hop (only the boost can be asked for)
  bool canBoost = false;    // a down swipe would start the boost
  bool boostSafe = false;   // the boost's stretch of track is known to have no gaps
  int protectedSteps = 0;   // steps during which cubes are harmless and falls do not count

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

class Autopilot {
 public:
  static constexpr float kSwipePixels = 120.0F;  // as the script's swipes: well over the minimum

  explicit Autopilot(engine::App& app);
  ~Autopilot();
  Autopilot(const Autopilot&) = delete;
  Autopilot& operator=(const Autopilot&) = delete;

  // Step 1 of every frame, after input is polled (and after the script): observes, plans and
  // feeds this frame's half of a swipe.
  void onFrame();

  // Reads the running game into `view`; false when there is no run to steer (no run scene,
  // no character). Public so that tests can check what it sees.
  bool observe(AutopilotView& view);
  // Plans on a view; keeps the chosen press step across calls. Tests drive it directly.
  AutopilotDecision decide(const AutopilotView& view);

  // The latest swipes made (up to kSwipeLog; a long soak run drops the oldest half at a time),
  // each one a press and a release on touch 0.
  static constexpr std::size_t kSwipeLog = 4096;
  struct Swipe {
    std::int64_t frame = 0;  // the frame of the release, when the detector sees it
    AutopilotMove move = AutopilotMove::None;
  };
  const std::vector<Swipe>& swipes() const { return swipes_; }

 private:
  struct Planner;
  struct TileCache;

  engine::App& app_;
  std::unique_ptr<Planner> planner_;
  std::unique_ptr<TileCache> tiles_;
  AutopilotView view_;
  std::vector<Swipe> swipes_;
  bool releasePending_ = false;
  glm::vec2 releaseAt_{0.0F};
  AutopilotMove pendingMove_ = AutopilotMove::None;
};

}  // namespace app
