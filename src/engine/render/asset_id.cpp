/*
 * Hands out increasing ids from one atomic counter, starting at 1.
 */
#include "engine/render/asset_id.h"

#include <atomic>

namespace engine {

std::uint64_t newAssetId() {
  static std::atomic<std::uint64_t> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine
