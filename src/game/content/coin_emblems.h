#pragma once
// The picture the Coin shader reads: red a five-pointed star, green a lightning bolt, blue the
// raised rim (see engine/render/material.h). Made once per process, at its first use.
#include <memory>

#include "engine/render/texture.h"

namespace game::content {

std::shared_ptr<engine::Texture> coinEmblems();

}  // namespace game::content
