#pragma once
// The three scenery themes of a run, made by our own code: a floor texture, a sky and a fog
// colour each. The fog colour is the sky's horizon, so the track fades into the sky. Every
// floor carries lane lines that stand out against it (dark lines on the pale floor), and a gap
// shows a colour well below the floor's, so a hole reads as a hole in every theme.
#include <array>
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/texture.h"
#include "game/track/scenery.h"

namespace game::content {

// How the floor picture is laid out across u, for the floor meshes that sample it: the track's
// full width (x from -3 to 3) over the first kFloorTrackU, its lane lines at the thirds of that;
// then a band in the colour of the floors' sides, a darker one for what lies below a gap, and
// the side colour again, so both edges of the track meet the side band when the picture wraps
// or shrinks. Along v it repeats every kFloorRepeat units of track.
inline constexpr float kFloorTrackU = 0.875F;
inline constexpr float kFloorSideU = 0.890625F;  // middle of the first side band
inline constexpr float kFloorPitU = 0.9375F;     // middle of the pit band
inline constexpr float kFloorRepeat = 8.0F;

struct Theme {
  std::string name;
  std::shared_ptr<engine::Texture> floor;
  std::shared_ptr<engine::Material> floorMaterial;  // the floor picture on its own lit material
  std::shared_ptr<engine::Material> sky;
  std::string fogHex;                      // "RRGGBBAA", as the track generator reads it
  std::shared_ptr<engine::Material> trim;  // rails and other themed trim
};

// The process's one set, made at the first call (a few milliseconds).
const std::array<Theme, kThemeCount>& themes();

}  // namespace game::content
