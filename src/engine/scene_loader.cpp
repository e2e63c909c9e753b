/*
 * Holds at most one pending load and carries it forward from advance(). A plain load unloads,
 * builds and activates in one call. A background load builds in one call and swaps in a later one,
 * so both scenes exist in between.
 */
#include "engine/scene_loader.h"

#include <algorithm>

#include "engine/log.h"

namespace engine {

std::vector<std::string> SceneLoader::sceneNames() const {
  std::vector<std::string> names;
  for (const auto& [name, builder] : scenes_) names.push_back(name);
  std::sort(names.begin(), names.end());
  return names;
}

bool SceneLoader::refuseUnknown(std::string_view name) const {
  if (hasScene(name)) return false;
  log("load scene: no scene named '" + std::string(name) + "'; staying in '" + activeName_ + "'");
  return true;
}

bool SceneLoader::request(std::string_view name) {
  // Checked before pending_ is touched, so a refused name leaves an earlier request in place.
  if (refuseUnknown(name)) return false;
  pending_ = std::make_unique<PendingLoad>();
  pending_->name = std::string(name);
  return true;
}

std::shared_ptr<AsyncLoad> SceneLoader::requestAsync(std::string_view name) {
  if (refuseUnknown(name)) return nullptr;
  pending_ = std::make_unique<PendingLoad>();
  pending_->name = std::string(name);
  pending_->async = std::make_shared<AsyncLoad>();
  pending_->async->sceneName = pending_->name;
  return pending_->async;
}

void SceneLoader::advance(World& world) {
  if (!pending_) return;
  PendingLoad& load = *pending_;
  if (load.async) {
    if (!load.built) {
      // Built now, at the end of this frame, while the old scene keeps running.
      build(world, load);
      load.built = true;
      load.async->progress = 0.9F;
      return;
    }
    // The staged roots wait here, and the flag is read again on each advance().
    if (!load.async->allowSceneActivation) return;
  } else {
    unload(world);
    build(world, load);
    load.built = true;
  }
  // Emptied before the new scene comes to life, so a load requested during activation lands in a
  // free slot and is kept for a later advance().
  std::unique_ptr<PendingLoad> taken = std::move(pending_);
  if (taken->async) unload(world);
  // Set before activation, so objects that ask for the active scene's name as they start get the
  // new one.
  activeName_ = std::move(taken->name);
  world.activateScene(taken->stagedRoots);
  if (taken->async) {
    taken->async->progress = 1.0F;
    taken->async->isDone = true;
  }
}

void SceneLoader::unload(World& world) {
  world.unloadScene();
  for (auto& hook : sceneChangeHooks_) hook();
}

void SceneLoader::build(World& world, PendingLoad& load) {
  // The lookup cannot miss: names are checked on request, and registered scenes are never removed.
  world.buildScene(scenes_.find(load.name)->second, load.stagedRoots);
}

}  // namespace engine
