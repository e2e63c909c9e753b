#pragma once
// The tutorial arrow's picture: the move its animator's state asks for, drawn for the device
// the player last pressed something on (a swipe for a touch screen or a mouse, the arrow or
// WASD key the player steers with, a controller's d-pad). Sits on the arrow next to its sprite
// renderer and animator; it changes only the picture, never whether it shows.
#include <string_view>

#include "engine/app.h"
#include "engine/input/input.h"
#include "game/content/tutorial_art.h"

class TutorialArrowLook : public engine::ComponentOf<TutorialArrowLook> {
 public:
  static constexpr const char* kRightState = "RightHint";
  static constexpr const char* kLeftState = "LeftHint";
  static constexpr const char* kDownState = "DownHint";
  static constexpr const char* kIdleState = "Idle";
  // A one-frame stop after each pass of the down hint, where the animator looks at the triggers
  // afresh (the down hint goes once the meter is no longer full).
  static constexpr const char* kDownCheckState = "DownCheck";

  // The move a state of the arrow's animator shows; the right move for any other state.
  static game::content::HintMove moveOf(std::string_view state);
  // The picture style for a device; `letterKeys`: the player steers with WASD, not the arrows.
  static game::content::HintDevice styleOf(engine::InputDevice device, bool letterKeys);

  void onAfterFrame() override;

 private:
  struct Runtime {
    bool letterKeys = false;
    game::content::HintMove move = game::content::HintMove::Right;
  };
  engine::RuntimeState<Runtime> run_;
};
