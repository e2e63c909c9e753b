#pragma once
// Ids of drawable assets (meshes, textures, materials). Backends key their GPU copies by id and
// watch a version number, so the data side stays plain copyable values.
#include <cstdint>

namespace engine {

// A process-wide id, never 0 and never reused.
std::uint64_t newAssetId();

// An asset's own id as a member: every copy of the asset is a new asset with a new id, and
// assigning another asset's values keeps the id this one has.
class AssetIdentity {
 public:
  AssetIdentity() : id_(newAssetId()) {}
  AssetIdentity(const AssetIdentity&) : AssetIdentity() {}
  AssetIdentity& operator=(const AssetIdentity&) { return *this; }
  std::uint64_t id() const { return id_; }

 private:
  std::uint64_t id_;
};

}  // namespace engine
