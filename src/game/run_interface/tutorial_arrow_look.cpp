/*
 * Chooses the arrow's picture after each frame from the input's last device and two facts kept in
 * run_: the last move shown and whether letter keys steer. moveOf and styleOf are plain lookups
 * without state, and onAfterFrame joins their results into one picture.
 */
#include "game/run_interface/tutorial_arrow_look.h"

#include "engine/render/renderer.h"
#include "engine/ui/animator.h"

using game::content::HintDevice;
using game::content::HintMove;

HintMove TutorialArrowLook::moveOf(std::string_view state) {
  if (state == kLeftState) return HintMove::Left;
  if (state == kDownState) return HintMove::Down;
  return HintMove::Right;
}

HintDevice TutorialArrowLook::styleOf(engine::InputDevice device, bool letterKeys) {
  switch (device) {
    case engine::InputDevice::Keyboard:
      return letterKeys ? HintDevice::LetterKey : HintDevice::ArrowKey;
    case engine::InputDevice::Gamepad:
      return HintDevice::Dpad;
    case engine::InputDevice::None:
    case engine::InputDevice::Touch:
    case engine::InputDevice::Mouse:
      break;
  }
  return HintDevice::Swipe;
}

void TutorialArrowLook::onAfterFrame() {
  const engine::Input& in = engine::App::current().input();
  // Only steering keys say which keys the player uses: P for pause or F3 say nothing about it.
  switch (in.lastKey()) {
    // Other keys leave the choice standing: A and then P still counts as steering with letters.
    case engine::Key::W:
    case engine::Key::A:
    case engine::Key::S:
    case engine::Key::D:
      run_.letterKeys = true;
      break;
    case engine::Key::Up:
    case engine::Key::Down:
    case engine::Key::Left:
    case engine::Key::Right:
      run_.letterKeys = false;
      break;
    default:
      break;
  }
  const auto* animator = gameObject().getComponent<engine::Animator>();
  if (animator) {
    // The down check is skipped because moveOf would turn it into the right move and flash the
    // wrong picture for a frame.
    const std::string& state = animator->currentStateName();
    // Idle shows nothing of its own (its picture is off); the picture it leaves stays.
    if (!state.empty() && state != kIdleState && state != kDownCheckState) run_.move = moveOf(state);
  }
  if (auto* sprite = gameObject().getComponent<engine::SpriteRenderer>()) {
    auto picture = game::content::tutorialHint(styleOf(in.lastDevice(), run_.letterKeys), run_.move);
    if (sprite->sprite != picture) sprite->sprite = std::move(picture);
  }
}
