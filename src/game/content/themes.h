#pragma once
// The three scenery themes of a run, made by our own code: a floor texture, a sky and a fog
// colour each. The fog colour is the sky's horizon, so the track fades into the sky.
#include <array>
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "game/track/scenery.h"

namespace game::content {

struct Theme {
  std::string name;
  std::shared_ptr<engine::Texture> floor;
  std::shared_ptr<engine::Material> sky;
  std::string fogHex;                      // "RRGGBBAA", as the track generator reads it
  std::shared_ptr<engine::Material> trim;  // rails and other themed trim
};

// The process's one set, made at the first call (a few milliseconds).
const std::array<Theme, kThemeCount>& themes();

}  // namespace game::content
