#pragma once
// The autopilot's planner: a model of the runner (the impulses of a jump and a hop, gravity, the
// landing and the slide after it, the fall line) over a view of the track, searched over the
// next kHorizon physics steps: where running on in its lane fails, which move pressed at which
// step leads to a state from which runs and further moves reach the horizon. The search goes
// latest-first over steps and lanes; what it finds is kept by physics step from frame to frame
// and thrown away when the view changes shape and every few frames.
//
// A move is pressed at the middle of the run of steps at which it works, not at the last one:
// the model is close to the physics but not exact, and the middle leaves the most room either
// way. Later moves of a plan must have some room too (six steps, else three, else one). Once
// chosen, the press step is kept and checked again every frame. The boost (a down swipe with the
// meter full) is fired where every tile it runs over is plain, and as the last resort when no
// plan survives; with nothing in the way, a hop fetches a blue coin from the next lane.
//
// Pure over the view: it reads nothing of the game.
#include <memory>

#include "game/bot/autopilot_view.h"

namespace game::bot {

class Planner {
 public:
  // How far the search looks: kHorizon steps, a flight followed kFlightSteps past it to its
  // landing, and kReactSteps of clear running after that landing.
  static constexpr int kHorizon = 200;  // 4 s, 100 units at normal pace
  static constexpr int kFlightSteps = 80;
  static constexpr int kReactSteps = 20;
  static constexpr int kReachSteps = kHorizon + kFlightSteps + kReactSteps;

  Planner();
  ~Planner();
  Planner(const Planner&) = delete;
  Planner& operator=(const Planner&) = delete;

  // Plans on a view; keeps the chosen press step and what the search found across calls.
  AutopilotDecision decide(const AutopilotView& view);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace game::bot
