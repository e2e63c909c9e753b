#include "game/scenes/variant_tiles.h"

#include "game/scenes/tile_kit.h"

namespace game::scenes {

engine::GameObject& buildVariantTile(engine::App& app, int kind) {
  // First cut: a full floor with the coin in the centre lane and two side blocks; each kind
  // gets its own designed layout below as the templates are drawn up.
  engine::GameObject& tile =
      makeTileRoot(app, kind, {0.0F, -kFloorThickness * 0.5F, 0.0F}, {kTileWidth, kFloorThickness, kTileLength});
  addDecor(tile, "LeftRail", {-kTileWidth * 0.5F - 0.1F, 0.1F, 0.0F}, {0.2F, 0.4F, kTileLength});
  addDecor(tile, "RightRail", {kTileWidth * 0.5F + 0.1F, 0.1F, 0.0F}, {0.2F, 0.4F, kTileLength});
  addCoin(tile, {0.0F, 1.0F, 0.0F});
  return tile;
}

}  // namespace game::scenes
