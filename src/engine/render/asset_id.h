#pragma once
// Ids of drawable assets (meshes, textures, materials). Backends key their GPU copies by id and
// watch a version number, so the data side stays plain copyable values.
#include <cstdint>

namespace engine {

// A process-wide id, never 0 and never reused.
std::uint64_t newAssetId();

}  // namespace engine
