#pragma once
// The small components of the tile chain: the tile trigger that lays the next tile, the pool
// hand-back of tiles far behind, the start platform's removal and the track's motion.
#include "engine/app.h"
#include "game/track/object_pool.h"

// On the tile trigger: a tile (tag "Box") leaving it lays the next tile and counts one step.
class TileScript : public engine::ComponentOf<TileScript> {
 public:
  void onTriggerExit(engine::Component& other) override;
};

// On every tile: 150 units behind, the tile goes back to its pool.
class BlockScript : public engine::ComponentOf<BlockScript> {
 public:
  float startTime = 0.0F;
  bool getStartTime = false;
  PoolType poolType = PoolType::Box_0;
  void onFrame() override;
  // A variant tile handed out again shows the fixed blocks a blast took away in an earlier
  // use (after a continue the run goes on past blasted blocks; their tiles come back whole).
  void onEnable() override;
};

// On the start platform, the one floor piece that is not pooled: 150 units behind it goes.
class StartTileDestroy : public engine::ComponentOf<StartTileDestroy> {
 public:
  void onFrame() override;
};

// On every tile and the start platform: the whole track moves towards -z at pSpeed.
class Platform_Movement : public engine::ComponentOf<Platform_Movement> {
 public:
  static inline float pSpeed = 0.0F;
  static inline bool BlinkBool = false;
  ENGINE_CLASS_WIDE(Platform_Movement, pSpeed, BlinkBool);
  void onPhysicsStep() override;
};

// The track's threshold behind the player: a tile whose root is this far back is handed back.
inline constexpr float kTileReturnZ = -150.0F;
// Track speeds (pSpeed, units a second): the normal pace, and the pace of a power mode (the
// boost starts at it and runs down; the wing flight holds it).
inline constexpr float kNormalTrackSpeed = 30.0F;
inline constexpr float kPowerTrackSpeed = 200.0F;
