#pragma once
// Portraits of the five characters for the roster cards: front views of head and body in each
// character's own colours, painted by code with soft edges. Each is made once per process, at
// its first use.
#include <memory>

#include "engine/render/sprite.h"

namespace game::content {

inline constexpr int kPortraitSize = 256;

// Character `index` (0-4); another index gives the first character's portrait.
std::shared_ptr<engine::Sprite> characterPortrait(int index);

}  // namespace game::content
