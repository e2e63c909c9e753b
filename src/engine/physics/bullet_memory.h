#pragma once
// Bullet's heap, recycled. Bullet allocates through one process-wide hook; every body added to
// its world takes broadphase tree nodes, and every removal gives them back, so a pooled object
// coming back to the world, or a body switching between static, kinematic and dynamic, would
// cost a malloc and a free each time. Blocks freed here go to a free list by size and serve
// the next request of that size: once a run has reached its largest world, Bullet takes nothing
// more from the system heap. Blocks above kLargestRecycled go straight to malloc and free.
//
// Installed before the first Bullet object is made (at start-up, and again, harmlessly, by
// every PhysicsWorld) and never removed: a block must be freed by the allocator that made it.
// Thread-safe.
#include <cstddef>
#include <cstdint>

namespace engine::bullet {

inline constexpr std::size_t kLargestRecycled = 4096;

void installMemory();

// Tops the free list of the size class of `size` up to `count` blocks, so the first `count`
// requests of that size after a world's start take nothing from the system heap either (a run
// grows its world slowly over minutes). Blocks above kLargestRecycled are not kept.
void reserveBlocks(std::size_t size, int count);

struct MemoryStats {
  std::int64_t live = 0;          // blocks handed out and not yet freed
  std::int64_t systemAllocs = 0;  // blocks taken from malloc, ever
};
MemoryStats memoryStats();

}  // namespace engine::bullet
