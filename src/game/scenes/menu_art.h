#pragma once
// Pictures of the menu screens, drawn by code in white to be tinted: the ring behind the play
// button, the two looks of a switch, and an outlined panel (the second look of a panel button).
// Each is made once per process, at its first use.
#include <memory>

#include "engine/render/sprite.h"

namespace game::scenes {

// A ring broken into segments, so that its turning shows.
std::shared_ptr<engine::Sprite> ringPicture();
// A switch: a pill with its knob at the right (on) or at the left and hollow (off).
std::shared_ptr<engine::Sprite> switchPicture(bool on);
// A rounded rectangle's outline; sliced like the filled panel.
std::shared_ptr<engine::Sprite> outlinedPanel();

}  // namespace game::scenes
