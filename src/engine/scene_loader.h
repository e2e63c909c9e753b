#pragma once
// Scenes by name: the registered builders ("scene data"), the scene running, and a load asked
// for and not yet done. A plain load happens at the end of the frame that asks (at once when no
// frame runs); a background load builds the new scene at the end of the frame that asks while
// the old one keeps running, and swaps them at the end of the first frame that allows it.
//
// What a load does to the objects (freeing the old scene, building into a staging list,
// bringing the new roots to life) is the object world's work, behind SceneLoader::World.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class App;
class GameObject;

using SceneBuilder = std::function<void(App&)>;

// A scene load in the background: the new scene is built while the old one keeps running;
// progress reaches 0.9 once it is built and 1 when it has become the active scene.
struct AsyncLoad {
  std::string sceneName;
  float progress = 0.0F;
  bool isDone = false;
  bool allowSceneActivation = true;
};

class SceneLoader {
 public:
  // The object side of a load, in the order advance() calls it.
  class World {
   public:
    // Frees every object of the running scene (persistent ones stay).
    virtual void unloadScene() = 0;
    // Runs `builder`; the roots it makes go to `rootsOut`, not yet live.
    virtual void buildScene(const SceneBuilder& builder, std::vector<GameObject*>& rootsOut) = 0;
    // `roots` become the running scene (named activeSceneName() by now) and come to life.
    virtual void activateScene(std::vector<GameObject*>& roots) = 0;

   protected:
    ~World() = default;
  };

  void registerScene(std::string name, SceneBuilder builder) { scenes_[std::move(name)] = std::move(builder); }
  bool hasScene(std::string_view name) const { return scenes_.count(std::string(name)) != 0; }
  // Sorted.
  std::vector<std::string> sceneNames() const;

  // Asks for a load, replacing any load asked for before. Unknown names are refused with one
  // log line (false, or nullptr for a background load) and nothing changes.
  bool request(std::string_view name);
  std::shared_ptr<AsyncLoad> requestAsync(std::string_view name);
  // Carries a load asked for as far as it can go now (end of frame).
  void advance(World& world);

  const std::string& activeSceneName() const { return activeName_; }
  // Roots of a scene built in the background and not yet active; nullptr when there is none.
  std::vector<GameObject*>* stagedRoots() { return pending_ ? &pending_->stagedRoots : nullptr; }

  // Hooks run at each scene change, after the old scene is gone and before the new one lives.
  void addSceneChangeHook(std::function<void()> hook) { sceneChangeHooks_.push_back(std::move(hook)); }

 private:
  struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncLoad> async;
    std::vector<GameObject*> stagedRoots;
    bool built = false;
  };
  bool refuseUnknown(std::string_view name) const;
  void unload(World& world);
  void build(World& world, PendingLoad& load);

  std::unordered_map<std::string, SceneBuilder> scenes_;
  std::unique_ptr<PendingLoad> pending_;
  std::string activeName_;
  std::vector<std::function<void()>> sceneChangeHooks_;
};

}  // namespace engine
