#pragma once
// The physics layers of the run and what meets what. Set once per app on its physics world.
namespace engine {
class PhysicsWorld;
}

namespace game::layers {

inline constexpr int kDefault = 0;
inline constexpr int kIgnoreRaycast = 2;
inline constexpr int kPlayer = 8;
inline constexpr int kCube = 9;           // obstacle cubes and blocks: a touch ends the run
inline constexpr int kHarmlessCube = 10;  // the same while the player cannot be hurt: passed through
inline constexpr int kPickUp = 11;        // coins and the wing: they meet the player only
inline constexpr int kTileTrigger = 12;   // the tile trigger: meets the track layer only
inline constexpr int kTrack = 13;         // each tile's one collider that the tile trigger sees

// The collision matrix of the game.
void configure(engine::PhysicsWorld& world);

}  // namespace game::layers
