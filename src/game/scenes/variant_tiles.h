#pragma once
// The 28 variant tile templates (kinds 1 to 28), kept as data: one layout per kind, read both by
// the builder here and by whatever needs to know the track ahead (the autopilot). Every tile is
// 48 long (z from -24 to 24 around its root) and 6 wide (x from -3 to 3), the floor's top at
// y = 0; its first 8 and last 4 units are plain floor in all three lanes, so tiles chain in any
// order and the player arrives in any lane with room to react.
//
// A built tile follows the tile anatomy: the root carries the layout's `root` piece (an
// unrotated floor box) as its renderer and as the tile's one collider on the track layer; its
// first two children are the entry gate posts (decoration, no collider), then come the coin
// slot, at `coin`, and the layout's `pieces` in order (floor pieces tagged "Box" on the default
// layer, fixed blocks tagged "Hurdle_cube", decoration), then its glows: one glow surface over
// each gap in a lane, invisible and open in normal running, shown and solid in a power mode and
// solid while the runner blinks, so that no power mode drops the runner into a gap it cannot see
// or steer past.
#include <glm/glm.hpp>
#include <vector>

#include "game/track/object_pool.h"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes {

// Every tile kind after the plain one.
inline constexpr int kVariantCount = kPoolTypeCount - 1;

// One box of a layout, in the tile's own space.
struct VariantPiece {
  enum class Kind { Floor, Block, Decor, Glow };
  Kind kind = Kind::Floor;
  glm::vec3 centre{0.0F};
  glm::vec3 size{1.0F};
  // Floors only: a ramp, turned about x so that its top rises towards +z by this angle.
  float pitchDegrees = 0.0F;
};

struct VariantLayout {
  const char* name = "";
  VariantPiece root;                 // an unrotated floor box: the root's renderer and collider
  std::vector<VariantPiece> pieces;  // the tile's pieces, in order
  glm::vec3 coin{0.0F};              // on the line a good player takes, about 1 above the floor
};

// The layout of variant kind 1-28; valid for the life of the process. Any other kind is refused
// with a log line and answers kind 1.
const VariantLayout& variantLayout(int kind);

// The glow surfaces of variant kind 1-28 (kind 1 for any other), found from its floors: where a
// lane's centre line has no floor under it, one as wide as the lane, its top level with the
// lower of the floors on either side. Children after the layout's pieces, in this order.
const std::vector<VariantPiece>& variantGlows(int kind);

// Builds variant tile `kind` (1-28) from its layout as a stored asset named "Tile_<kind>". Any
// other kind is refused with a log line and builds kind 1.
engine::GameObject& buildVariantTile(engine::App& app, int kind);

}  // namespace game::scenes
