#pragma once
// Pools of reusable tiles: laying and dropping a tile during a run is a stack pop or push and
// a switch of the copy's active state, never a clone or a destruction.
//
// ObjectPool holds one template and the inactive copies made from it; ObjectPoolManager is the
// process-wide registry from tile kind to pool (it outlives scenes, so the run scene's restart
// and leave actions empty its map first); ObjectPoolsInitializers builds the 29 pools when the
// run scene is created.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <map>
#include <memory>
#include <vector>

#include "engine/app.h"

// Tile kinds: Box_0 is the plain tile, Box_1 to Box_28 the variant tiles.
enum class PoolType : std::int32_t {
  Box_0,
  Box_1,
  Box_2,
  Box_3,
  Box_4,
  Box_5,
  Box_6,
  Box_7,
  Box_8,
  Box_9,
  Box_10,
  Box_11,
  Box_12,
  Box_13,
  Box_14,
  Box_15,
  Box_16,
  Box_17,
  Box_18,
  Box_19,
  Box_20,
  Box_21,
  Box_22,
  Box_23,
  Box_24,
  Box_25,
  Box_26,
  Box_27,
  Box_28
};
inline constexpr int kPoolTypeCount = 29;

class ObjectPool {
 public:
  using InitAction = std::function<void(engine::GameObject&)>;

  // Makes `initialCapacity` copies of the template at once (none for 0 or less).
  ObjectPool(engine::GameObject* poolObject, int initialCapacity, InitAction initAction);

  // Hands out a waiting copy (making one when none waits) placed at `position` with `rotation`
  // and switched on. A pool never refuses.
  engine::GameObject* Spawn(glm::vec3 position, glm::quat rotation);
  // Takes a copy back: it waits, switched off. Callers hand each copy back once per hand-out.
  bool Destroy(engine::GameObject* target);
  // Destroys every copy the pool made; the pool stays usable.
  void Clear();
  // Every copy waits again; the copy made last is handed out first.
  void Reset();

  engine::GameObject* templateObject() const { return poolObject.get(); }
  const std::vector<engine::Ref<engine::GameObject>>& available() const { return availableObjects; }
  const std::vector<engine::Ref<engine::GameObject>>& all() const { return allObjects; }

 protected:
  void SetActive(engine::GameObject* target, bool value);

 private:
  engine::GameObject* MakeObject();

  // Checked handles: the copies belong to their scene, which may be gone before the pool is.
  engine::Ref<engine::GameObject> poolObject;
  std::vector<engine::Ref<engine::GameObject>> availableObjects;  // a stack: back() is the top
  std::vector<engine::Ref<engine::GameObject>> allObjects;
  InitAction initAction;
};

class ObjectPoolManager {
 public:
  // The registry, made with an empty map on first access.
  static ObjectPoolManager& Instance();

  // Registers `pool` when `type` has none; otherwise clears the registered pool and keeps it.
  void CreatePool(PoolType type, std::unique_ptr<ObjectPool> pool);
  ObjectPool* GetPool(PoolType type);
  // A tile of `type` at `position`, unrotated; nullptr when the registry or the type has no pool.
  static engine::GameObject* Spawn(PoolType type, glm::vec3 position);
  static void Destroy(PoolType type, engine::GameObject* target);
  void Reset();

  // Public by design: the run's restart, leave and quit actions empty it before the scene goes.
  std::map<PoolType, std::unique_ptr<ObjectPool>> objectsPool;

 private:
  static inline std::unique_ptr<ObjectPoolManager> instance;
  ENGINE_CLASS_WIDE(ObjectPoolManager, instance);
};

class ObjectPoolsInitializers : public engine::ComponentOf<ObjectPoolsInitializers> {
 public:
  std::vector<engine::Ref<engine::GameObject>> pathObjects;  // template per kind, index = PoolType
  std::vector<std::int32_t> pathObjectsPoolSizes;            // initial copies per kind

  static inline ObjectPoolsInitializers* Instance = nullptr;  // the initializer last created

  void onCreate() override;
  void onDestroy() override;
  void InitializeObjectPools();
  std::unique_ptr<ObjectPool> GetPool(engine::GameObject* poolObject, int poolSize);

 private:
  static inline std::shared_ptr<ObjectPool::InitAction> sharedInitAction;
  ENGINE_CLASS_WIDE(ObjectPoolsInitializers, Instance, sharedInitAction);
};
