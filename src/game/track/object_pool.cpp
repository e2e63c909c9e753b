/*
 * Recycles tile copies: ObjectPoolsInitializers registers one pool per tile kind, the manager's
 * static Spawn and Destroy find the pool by kind, and the pool takes a copy off its stack of
 * waiting ones or puts it back. allObjects keeps handles to waiting and handed-out copies alike,
 * so Clear and Reset also reach tiles still on the track. Until the registry is filled, the
 * manager's Spawn returns null and its Destroy does nothing.
 */
#include "game/track/object_pool.h"

namespace {
engine::App& app() { return engine::App::current(); }
}  // namespace

// ---- ObjectPool ----

ObjectPool::ObjectPool(engine::GameObject* template_, int initialCapacity, InitAction action)
    : poolObject(template_), initAction(std::move(action)) {
  // A negative capacity cast to size_t would ask for a huge reserve and throw; the loop below just
  // runs zero times for it.
  if (initialCapacity > 0) {
    availableObjects.reserve(static_cast<std::size_t>(initialCapacity));
    allObjects.reserve(static_cast<std::size_t>(initialCapacity));
  }
  for (int i = 0; i < initialCapacity; ++i) {
    engine::GameObject* copy = MakeObject();
    if (!copy) break;
    allObjects.emplace_back(copy);
    availableObjects.emplace_back(copy);
  }
}

// Leaves the new copy out of both lists; the callers add it. Null means the template is gone.
engine::GameObject* ObjectPool::MakeObject() {
  engine::GameObject* original = poolObject.get();
  if (!original) return nullptr;
  engine::GameObject* copy = app().instantiate(*original);
  copy->setName(original->name());
  if (initAction) initAction(*copy);
  copy->setActive(false);
  return copy;
}

// Returns null when no copy waits and the template is gone. With two copies made up front, a third
// Spawn in a row makes a third copy.
engine::GameObject* ObjectPool::Spawn(glm::vec3 position, glm::quat rotation) {
  // A copy that went with an old scene is no longer there to hand out: drop it.
  while (!availableObjects.empty() && !availableObjects.back()) availableObjects.pop_back();
  if (availableObjects.empty()) {
    engine::GameObject* copy = MakeObject();
    if (!copy) return nullptr;
    allObjects.emplace_back(copy);
    availableObjects.emplace_back(copy);
  }
  engine::GameObject* obj = availableObjects.back().get();
  availableObjects.pop_back();
  // Placed before it is switched on, so code that runs on enabling finds the new position.
  obj->transform().setPosition(position);
  obj->transform().setRotation(rotation);
  obj->setActive(true);
  return obj;
}

// A copy pushed twice would later be handed out for two places at once.
bool ObjectPool::Destroy(engine::GameObject* target) {
  availableObjects.emplace_back(target);
  if (target) target->setActive(false);
  return true;
}

void ObjectPool::Clear() {
  for (const auto& ref : allObjects) {
    if (engine::GameObject* o = ref.get()) app().destroy(*o);
  }
  allObjects.clear();
  availableObjects.clear();
}

void ObjectPool::Reset() {
  // Emptied first, or copies already waiting would be listed twice.
  availableObjects.clear();
  for (const auto& ref : allObjects) {
    if (engine::GameObject* o = ref.get()) o->setActive(false);
    availableObjects.push_back(ref);
  }
}

void ObjectPool::SetActive(engine::GameObject* target, bool value) {
  if (target) target->setActive(value);
}

// ---- ObjectPoolManager ----

ObjectPoolManager& ObjectPoolManager::Instance() {
  if (!instance) instance = std::make_unique<ObjectPoolManager>();
  return *instance;
}

// The kept pool goes on copying its own template, which may have gone with the old scene, so the
// map has to be emptied before a scene change.
void ObjectPoolManager::CreatePool(PoolType type, std::unique_ptr<ObjectPool> pool) {
  auto it = objectsPool.find(type);
  if (it == objectsPool.end()) {
    objectsPool.emplace(type, std::move(pool));
    return;
  }
  // A pool that survived its scene is emptied and kept; the offered one is dropped and its
  // copies stay inactive in the scene.
  it->second->Clear();
}

ObjectPool* ObjectPoolManager::GetPool(PoolType type) {
  // Uses find because operator[] would insert a null pool, which Reset would then dereference.
  auto it = objectsPool.find(type);
  return it == objectsPool.end() ? nullptr : it->second.get();
}

engine::GameObject* ObjectPoolManager::Spawn(PoolType type, glm::vec3 position) {
  ObjectPoolManager& registry = Instance();
  if (registry.objectsPool.empty()) return nullptr;
  ObjectPool* pool = registry.GetPool(type);
  return pool ? pool->Spawn(position, glm::quat(1.0F, 0.0F, 0.0F, 0.0F)) : nullptr;
}

void ObjectPoolManager::Destroy(PoolType type, engine::GameObject* target) {
  ObjectPoolManager& registry = Instance();
  if (registry.objectsPool.empty()) return;
  if (ObjectPool* pool = registry.GetPool(type)) pool->Destroy(target);
}

void ObjectPoolManager::Reset() {
  for (auto& [type, pool] : objectsPool) pool->Reset();
}

// ---- ObjectPoolsInitializers ----

void ObjectPoolsInitializers::onCreate() {
  Instance = this;
  InitializeObjectPools();
}

void ObjectPoolsInitializers::onDestroy() {
  // A newer initializer may already have taken the slot; its pointer must stay.
  if (Instance == this) Instance = nullptr;
}

// A kind without a template still gets a pool, whose Spawn returns null. A kind without a size
// starts with 0 copies and makes them on demand.
void ObjectPoolsInitializers::InitializeObjectPools() {
  for (int k = 0; k < kPoolTypeCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    engine::GameObject* tmpl = i < pathObjects.size() ? pathObjects[i].get() : nullptr;
    const int size = i < pathObjectsPoolSizes.size() ? pathObjectsPoolSizes[i] : 0;
    ObjectPoolManager::Instance().CreatePool(static_cast<PoolType>(k), GetPool(tmpl, size));
  }
}

std::unique_ptr<ObjectPool> ObjectPoolsInitializers::GetPool(engine::GameObject* poolObject, int poolSize) {
  if (!sharedInitAction) sharedInitAction = std::make_shared<ObjectPool::InitAction>([](engine::GameObject&) {});
  return std::make_unique<ObjectPool>(poolObject, poolSize, *sharedInitAction);
}
