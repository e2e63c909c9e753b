#pragma once
// Pictures for the screens, drawn by code: white shapes with soft edges, to be tinted by the
// image colour, and a few coloured icons. Each is made once per process, at its first use.
#include <memory>

#include "engine/render/sprite.h"

namespace game::content {

// A rounded rectangle for panels and buttons; sliced, its corners keep their size.
std::shared_ptr<engine::Sprite> roundedPanel();
// A filled disc.
std::shared_ptr<engine::Sprite> disc();
// Two bars, the pause sign.
std::shared_ptr<engine::Sprite> pauseIcon();
// An arrow pointing up (turn the image for other directions), the swipe hint.
std::shared_ptr<engine::Sprite> arrowIcon();
// A shut padlock, white: the lock over a character that is for sale.
std::shared_ptr<engine::Sprite> padlockIcon();
// A gold coin with a star, for coin counters.
std::shared_ptr<engine::Sprite> coinIcon();
// A lightning bolt, for the power meter.
std::shared_ptr<engine::Sprite> boltIcon();
// The boost button, in its own colours: a raised orange disc with a rim and a white bolt, so it
// reads as something to press. Tint it white (only its alpha is meant to change).
std::shared_ptr<engine::Sprite> boostButtonArt();
// The power sign, in its own colours: a pale bolt in a blue glow, faded in by the image alpha.
std::shared_ptr<engine::Sprite> powerEmblem();

}  // namespace game::content
