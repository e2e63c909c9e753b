#pragma once
// The app: one run of the game's world. It owns the scene objects and their lifecycle, and runs
// the frame; the parts of that work that are ideas of their own live in their own files and
// are owned here:
//
//   Scheduler     routines and delayed calls (scheduler.h)
//   SceneLoader   scene builders by name and loading them (scene_loader.h)
//   SlotTable     the checked handles of objects and components (slot_table.h)
//   FieldRegistry editor values reachable by --set (field_registry.h)
//   Systems       backends and worlds that take part in the frame: physics, drawing, sound
//   Services      app-wide state of the layers above the engine, by type, outside the frame:
//                 the settings store, the network state (services.h). The engine knows nothing
//                 of their types; each layer reaches its own through the app.
//
// One app is current at a time; game code reaches it through App::current() (the engine's
// equivalent of a phone engine's static API). Engine and platform state belongs to the app
// (its systems and services), and constructing one puts every class-wide field of the game
// back to its default (class_wide.h), so a process can run many apps one after another.
//
// The frame (runFrame), in this order:
//   1. input is polled and the clocks advance
//   2. a scene loaded since the last frame has had its creation entries run (at load)
//   3. onStart of every enabled component that has not started
//   4. physics steps due by the accumulator: onPhysicsStep, the systems' step, contacts
//   5. onFrame
//   6. delayed calls, then routines that are due (game time, real time, next frame, until)
//   7. onAfterFrame, the systems' drawing, end-of-frame routines, the trace's frame line
//   8. destructions, then a requested scene change
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/class_wide.h"
#include "engine/component.h"
#include "engine/field_registry.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/input/input.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/scene_loader.h"
#include "engine/scheduler.h"
#include "engine/services.h"
#include "engine/slot_table.h"
#include "engine/time.h"
#include "engine/trace.h"

namespace engine {

// A backend or world that plugs into the frame (physics, drawing, audio). All entries optional.
class System {
 public:
  virtual ~System() = default;
  virtual void physicsStep(float /*dt*/) {}  // after every onPhysicsStep of a step
  virtual void draw() {}                     // step 7, after onAfterFrame
  virtual void sceneUnloaded() {}            // after the old scene's objects are gone
};

class App final : private SceneLoader::World {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The running app; never null between construction and destruction of an app.
  static App& current();
  static App* currentOrNull();
  // Engine-layer state still kept process-wide registers its reset here (ClassWide::addReset);
  // game classes register their fields with ENGINE_CLASS_WIDE instead.
  static void addStaticReset(void (*reset)()) { ClassWide::addReset(reset); }

  // ---- the frame ----
  void runFrame(double frameSeconds);
  const Time& time() const { return time_; }
  void setTimeScale(float scale) { time_.timeScale = scale < 0.0F ? 0.0F : scale; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Trace& trace() { return trace_; }
  // Bumped by every change that can move a UI rectangle (its values, a laid-out rectangle's
  // local position, the object tree around rectangles): a canvas lays itself out again only when
  // this moved since its last layout.
  std::uint64_t uiGeneration() const { return uiGeneration_; }
  void noteUiChange() { ++uiGeneration_; }
  void quit();
  bool quitRequested() const { return quitRequested_; }
  // The app went to the background (true) or came back (false): every live component hears it.
  void setAppPaused(bool paused);
  // Asked before every setAppPaused (the run recorder keeps them; a replay lets only its own
  // through); false: the components do not hear it. Empty: every one goes through.
  void setAppPauseFilter(std::function<bool(bool)> filter) { appPauseFilter_ = std::move(filter); }

  // ---- scenes ----
  void registerScene(std::string name, SceneBuilder builder) {
    scenes_.registerScene(std::move(name), std::move(builder));
  }
  bool hasScene(std::string_view name) const { return scenes_.hasScene(name); }
  std::vector<std::string> sceneNames() const { return scenes_.sceneNames(); }
  // Loads at the end of this frame (at once when no frame runs yet). Unknown names are refused
  // with one log line and false; the current scene goes on.
  bool loadScene(std::string_view name);
  std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name) { return scenes_.requestAsync(name); }
  const std::string& activeSceneName() const { return scenes_.activeSceneName(); }
  // Hooks run at each scene change, after the old scene is gone and before the new one lives:
  // the settings store checkpoints there, asset caches drop what nothing uses.
  void addSceneChangeHook(std::function<void()> hook) { scenes_.addSceneChangeHook(std::move(hook)); }
  void addUnusedAssetHook(std::function<void()> hook) { unusedAssetHooks_.push_back(std::move(hook)); }
  void unloadUnusedAssets();

  // ---- objects ----
  // A new root object of the scene being built or the running scene (live at once then).
  GameObject& createObject(std::string name);
  // Copies the subtree with its components. The copy is placed under `parent` (or at the root)
  // keeping the original's local placement; if it ends up active in a running scene, its
  // creation and enable entries run inside this call.
  GameObject* instantiate(const GameObject& original, GameObject* parent = nullptr);
  // Takes effect at the end of the frame; the object and its subtree leave the find queries now.
  void destroy(GameObject& object);
  void destroy(Component& component);
  // Keeps the root of `object` across scene loads.
  void dontDestroyOnLoad(GameObject& object);
  // A stored template that belongs to no scene: never live, never found, kept until the app
  // ends. Pools clone from these so a pool that outlives its scene still has its template.
  GameObject& createAsset(std::string name);
  GameObject* findAsset(std::string_view name) const;
  // The object or component a handle names, or nullptr once it is destroyed (or for none).
  GameObject* resolve(Handle h) const { return objectSlots_.get(h); }
  Component* resolveComponent(Handle h) const { return componentSlots_.get(h); }

  // Finding: active objects only, scene objects first, then the persistent ones.
  GameObject* find(std::string_view name) const;
  GameObject* findWithTag(std::string_view tag) const;
  void findAllWithTag(std::string_view tag, std::vector<GameObject*>& out) const;
  template <class T>
  T* findObjectOfType() const;
  template <class T>
  void findObjectsOfType(std::vector<T*>& out) const;
  // Roots of the running scene and of the persistent set, in order.
  const std::vector<GameObject*>& sceneRoots() const { return roots_; }
  const std::vector<GameObject*>& persistentRoots() const { return persistentRoots_; }
  std::size_t liveObjectCount() const { return objectCount_; }

  // ---- systems (in the frame) and services (outside it) ----
  template <class T>
  T& addSystem(std::unique_ptr<T> system);
  template <class T>
  T* system() const;
  // Services live until the app ends, after every object and system is gone.
  Services& services() { return services_; }
  const Services& services() const { return services_; }

  // ---- editor values (--set Class.field=V) ----
  // The classes and fields this app's game registered.
  FieldRegistry& fields() { return fields_; }
  // Checks every override against the registry; false with a message naming the bad one.
  bool setOverrides(const std::vector<FieldOverride>& overrides, std::string& error);
  // Runs in step 1 right after input is polled: the headless script acts here (clicks, app
  // pause), so what it does happens inside the frame it names.
  void setInputHook(std::function<void()> hook) { inputHook_ = std::move(hook); }
  // The UI layer presses a button by object name; returns false when none took the click.
  void setClickHandler(std::function<bool(std::string_view)> handler) { clickHandler_ = std::move(handler); }
  bool click(std::string_view objectName);

  // Writes `line` to the log the first time this app is told it; later calls do nothing. For
  // notices that would otherwise repeat every frame (a collider with no physics world).
  void logOnce(std::string_view line);

 private:
  // Components and objects tell the app about their changes through these.
  friend class Component;
  friend class GameObject;
  RoutineId startRoutineFor(Component& owner, Routine routine);
  void componentAttached(GameObject& object, Component& component);
  void componentEnabledChanged(Component& component);
  void objectActiveChanged(GameObject& object);
  void parentChanged(GameObject& object, GameObject* oldParent);

  GameObject& makeObject(std::string name);
  // The object or one of its ancestors is a laid-out UI rectangle.
  static bool inLaidOutUi(const GameObject* object);
  GameObject& copySubtree(const GameObject& from, CloneMap& map);
  void bringToLife(GameObject& object);
  void setActiveInHierarchy(GameObject& object, bool active);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void addToLists(Component& c);
  void removeFromLists(Component& c);
  void runStart(Component& c);
  template <class F>
  void runList(int list, F&& call) {
    if (!lists_[list].empty()) runEntries(list, call);
  }
  // The hottest loop of the engine: kept out of line and aligned, so its speed does not move
  // with whatever code happens to sit before it in the file.
  template <class F>
  [[gnu::noinline, gnu::aligned(64)]] void runEntries(int list, F& call);
  void runPendingStarts();
  void processDestructions();
  void freeSubtree(GameObject& object);
  void finishComponent(Component& c);
  void applyOverrides(Component& c);
  void compactLists();
  void forEachLive(const std::function<void(GameObject&)>& fn) const;
  template <class Fn>
  bool visitActive(Fn&& fn) const;

  // SceneLoader::World: what a scene load does to the objects.
  void unloadScene() override;
  void buildScene(const SceneBuilder& builder, std::vector<GameObject*>& rootsOut) override;
  void activateScene(std::vector<GameObject*>& roots) override;

  // Kahan-Babuska summation of frame durations.
  struct Clock {
    double sum = 0.0;
    double carry = 0.0;
    double add(double x) {
      const double t = sum + x;
      carry += (std::abs(sum) >= std::abs(x)) ? (sum - t) + x : (x - t) + sum;
      sum = t;
      return sum + carry;
    }
  };
  Time time_;
  Clock gameClock_;
  Clock realClock_;
  double accumulator_ = 0.0;
  Input input_;
  Random random_;
  Trace trace_;
  bool quitRequested_ = false;
  std::uint64_t uiGeneration_ = 0;
  bool frameRunning_ = false;

  SlotTable<GameObject> objectSlots_;
  SlotTable<Component> componentSlots_;
  std::size_t objectCount_ = 0;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> persistentRoots_;
  std::vector<GameObject*>* buildTarget_ = nullptr;  // set while a scene builder runs

  std::vector<Component*> lists_[3];
  bool listsDirty_ = false;
  std::vector<Handle> pendingStart_;
  std::vector<Handle> pendingDestroyObjects_;
  std::vector<Handle> pendingDestroyComponents_;
  bool quitDelivered_ = false;

  Scheduler scheduler_{time_, componentSlots_};
  SceneLoader scenes_;
  std::vector<std::function<void()>> unusedAssetHooks_;

  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemsByType_;
  Services services_;
  FieldRegistry fields_;
  struct AppliedOverride {
    std::size_t field;  // index into fields_.fields(), which only grows
    std::string value;
  };
  std::unordered_map<std::type_index, std::vector<AppliedOverride>> overridesByType_;
  std::vector<GameObject*> assets_;
  std::function<bool(std::string_view)> clickHandler_;
  std::function<void()> inputHook_;
  std::function<bool(bool)> appPauseFilter_;
  std::vector<std::string> loggedOnce_;
};

template <class Fn>
bool App::visitActive(Fn&& fn) const {
  // Depth-first over active objects; fn returns true to stop.
  auto visit = [&fn](GameObject& o) {
    if (!o.activeInHierarchy() || o.isDestroyPending()) return Walk::SkipChildren;
    return fn(o) ? Walk::Stop : Walk::Continue;
  };
  for (GameObject* r : roots_) {
    if (!walkSubtree(*r, visit)) return true;
  }
  for (GameObject* r : persistentRoots_) {
    if (!walkSubtree(*r, visit)) return true;
  }
  return false;
}

template <class T>
T* App::findObjectOfType() const {
  T* found = nullptr;
  visitActive([&](GameObject& o) {
    for (const auto& c : o.components()) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->enabled()) {
        found = t;
        return true;
      }
    }
    return false;
  });
  return found;
}

template <class T>
void App::findObjectsOfType(std::vector<T*>& out) const {
  visitActive([&](GameObject& o) {
    for (const auto& c : o.components()) {
      if (auto* t = dynamic_cast<T*>(c.get()); t && c->enabled()) out.push_back(t);
    }
    return false;
  });
}

template <class T>
T& App::addSystem(std::unique_ptr<T> system) {
  T& ref = *system;
  systemsByType_[std::type_index(typeid(T))] = system.get();
  systems_.push_back(std::move(system));
  return ref;
}

template <class T>
T* App::system() const {
  auto it = systemsByType_.find(std::type_index(typeid(T)));
  return it == systemsByType_.end() ? nullptr : static_cast<T*>(it->second);
}

}  // namespace engine
