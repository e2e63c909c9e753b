#pragma once
// The tutorial arrow's pictures, drawn by code: each move (a hop right, a hop left, the boost
// down) as the player makes it on the device in hand: a finger's swipe (touch screen or mouse),
// an arrow key, a WASD key, or a game controller's d-pad. Made once per process, at first use.
#include <cstdint>
#include <memory>

#include "engine/render/sprite.h"

namespace game::content {

enum class HintMove : std::uint8_t { Right, Left, Down };
enum class HintDevice : std::uint8_t { Swipe, ArrowKey, LetterKey, Dpad };

// 128 x 128 pixels, in its own colours (tint white); named "hint <device> <move>".
std::shared_ptr<engine::Sprite> tutorialHint(HintDevice device, HintMove move);
// Paints every hint now (a few milliseconds), so none is painted in the middle of a run.
void paintTutorialHints();

}  // namespace game::content
