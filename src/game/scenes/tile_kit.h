#pragma once
// Building blocks of the tile templates, so each template reads like the tile it is. Units:
// a tile is 48 long (z, centred on its root) and 6 wide (x from -3 to 3; the lanes are the
// tile anatomy's); the floor's top is at y = 0 of the root.
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

namespace game::scenes {

inline constexpr float kTileLength = 48.0F;
inline constexpr float kTileWidth = 6.0F;
inline constexpr float kFloorThickness = 1.0F;

// The shared look of the track (made once per process; materials are shared, renderers that
// need their own values take copies).
struct TileKit {
  std::shared_ptr<engine::Material> floor;    // textured by the theme when a tile is laid
  std::shared_ptr<engine::Material> trim;     // edges and decoration
  std::shared_ptr<engine::Material> block;    // fixed obstacles of variant tiles
  std::shared_ptr<engine::Material> coin;     // coloured per tile (yellow or blue)
  std::shared_ptr<engine::Material> cube;     // plain obstacle cubes
  std::shared_ptr<engine::Material> falling;  // the drop part of a falling cube
  std::shared_ptr<engine::Material> rising;   // the rise part of a move-up cube
  std::shared_ptr<engine::Material> wing;     // the wing pick-up
  std::shared_ptr<engine::Material> glow;     // glow surfaces over gaps
  // Each obstacle material with its see-through copy, drawn once the runner has passed it.
  std::vector<std::pair<std::shared_ptr<engine::Material>, std::shared_ptr<engine::Material>>> passedLooks;
  std::shared_ptr<engine::Mesh> unitBox;
  std::shared_ptr<engine::Mesh> rail;
  std::shared_ptr<engine::Mesh> patternedRail;
  std::shared_ptr<engine::Mesh> coinMesh;
};
const TileKit& tileKit();

// A box mesh of `size` whose centre sits at `centre` in its object's space.
std::shared_ptr<engine::Mesh> offsetBox(glm::vec3 size, glm::vec3 centre);

// How far below the floor's top a tile's pit lies: deep enough that a runner falling into a gap
// is seen to drop before the dark swallows it.
inline constexpr float kPitDepth = 4.0F;

// A floor box like offsetBox, mapped onto the theme's floor picture: its top by where it lies on
// the track (`origin` is where its object stands in the tile, so lane lines fall on the lanes
// whatever the piece's width), its sides and bottom in the picture's side colour. With
// `pitBelow`, a trough in the picture's pit colour runs under the whole tile, kPitDepth deep:
// drawn only, it is what a gap shows instead of the sky (a hole in a pale floor would read as
// floor). A tile root's floor carries it, so the troughs run on unbroken along the track.
std::shared_ptr<engine::Mesh> floorMesh(glm::vec3 size, glm::vec3 centre, glm::vec3 origin = glm::vec3(0.0F),
                                        bool pitBelow = false);

// The root of a tile template: tag "Box", the track layer, BlockScript (its kind) and
// Platform_Movement; its renderer and its one track collider are the floor piece given (for a
// plain tile the whole floor), and the renderer also draws the tile's trough (floorMesh). Made
// as a stored asset named "Tile_<kind>".
engine::GameObject& makeTileRoot(engine::App& app, int kind, glm::vec3 floorCentre, glm::vec3 floorSize);

// Children added in order; the returned object is the new child.
// A further floor piece: tag "Box", renderer and collider, on the default layer.
engine::GameObject& addFloor(engine::GameObject& tile, std::string name, glm::vec3 centre, glm::vec3 size);
// Decoration without a collider.
engine::GameObject& addDecor(engine::GameObject& tile, std::string name, glm::vec3 centre, glm::vec3 size);
// A rail along an edge: themed trim that takes a patterned shape once runs have reached stage 2.
engine::GameObject& addRail(engine::GameObject& tile, std::string name, float x);
// A glow surface over a gap: invisible and open in normal running, shown and solid during a
// power mode (and solid while the player blinks), so power modes bridge the gap.
engine::GameObject& addGlow(engine::GameObject& tile, std::string name, glm::vec3 centre, glm::vec3 size);
// The coin slot: a pick-up (tag "PickUp") with its own coloured renderer and a trigger.
engine::GameObject& addCoin(engine::GameObject& tile, glm::vec3 localPosition);
// A fixed obstacle that ends the run when hit (tag "Hurdle_cube"), standing on the floor.
engine::GameObject& addBlock(engine::GameObject& tile, std::string name, glm::vec3 centre, glm::vec3 size);

}  // namespace game::scenes
