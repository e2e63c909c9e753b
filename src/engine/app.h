#pragma once
// The app: owns the scene objects, the main loop's frame, the clocks, routines and delayed
// calls, scene loading, random numbers, input and the trace. One app exists at a time; game
// code reaches it through App::current() (the engine's equivalent of a phone engine's static
// API). Constructing an app resets every class-wide field the game registered.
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
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/component.h"
#include "engine/field_registry.h"
#include "engine/game_object.h"
#include "engine/handle.h"
#include "engine/input/input.h"
#include "engine/random.h"
#include "engine/routine.h"
#include "engine/time.h"
#include "engine/trace.h"

namespace engine {

class App;

// A backend or world that plugs into the frame (physics, drawing, audio). All entries optional.
class System {
 public:
  virtual ~System() = default;
  virtual void physicsStep(float /*dt*/) {}  // after every onPhysicsStep of a step
  virtual void draw() {}                     // step 7, after onAfterFrame
  virtual void sceneUnloaded() {}            // after the old scene's objects are gone
};

using SceneBuilder = std::function<void(App&)>;

// A scene load in the background: the new scene is built while the old one keeps running;
// progress reaches 0.9 once it is built and 1 when it has become the active scene.
struct AsyncLoad {
  std::string sceneName;
  float progress = 0.0F;
  bool isDone = false;
  bool allowSceneActivation = true;
};

class App {
 public:
  App();
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // The running app; never null between construction and destruction of an app.
  static App& current();
  static App* currentOrNull();

  // ---- class-wide fields of the game: reset hooks run at every app construction ----
  static void addStaticReset(void (*reset)());

  // ---- the frame ----
  void runFrame(double frameSeconds);
  const Time& time() const { return time_; }
  void setTimeScale(float scale) { time_.timeScale = scale < 0.0F ? 0.0F : scale; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Trace& trace() { return trace_; }
  void quit();
  bool quitRequested() const { return quitRequested_; }
  // The app went to the background (true) or came back (false): every live component hears it.
  void setAppPaused(bool paused);

  // ---- scenes ----
  void registerScene(std::string name, SceneBuilder builder);
  bool hasScene(std::string_view name) const;
  std::vector<std::string> sceneNames() const;
  // Loads at the end of this frame (at once when no frame runs yet). Unknown names are refused
  // with one log line and false; the current scene goes on.
  bool loadScene(std::string_view name);
  std::shared_ptr<AsyncLoad> loadSceneAsync(std::string_view name);
  const std::string& activeSceneName() const { return sceneName_; }
  // Hooks run at each scene change, after the old scene is gone and before the new one lives:
  // the settings store checkpoints there, asset caches drop what nothing uses.
  void addSceneChangeHook(std::function<void()> hook) { sceneChangeHooks_.push_back(std::move(hook)); }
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

  // ---- systems ----
  template <class T>
  T& addSystem(std::unique_ptr<T> system);
  template <class T>
  T* system() const;

  // ---- editor values (--set Class.field=V) ----
  // Checks every override against the registry; false with a message naming the bad one.
  bool setOverrides(const std::vector<FieldOverride>& overrides, std::string& error);
  // Runs in step 1 right after input is polled: the headless script acts here (clicks, app
  // pause), so what it does happens inside the frame it names.
  void setInputHook(std::function<void()> hook) { inputHook_ = std::move(hook); }
  // The UI layer presses a button by object name; returns false when none took the click.
  void setClickHandler(std::function<bool(std::string_view)> handler) { clickHandler_ = std::move(handler); }
  bool click(std::string_view objectName);

  // Internal, for Component and GameObject.
  RoutineId startRoutineFor(Component& owner, Routine routine);
  void stopRoutine(RoutineId id);
  void stopRoutinesOf(const Component& owner);
  void addInvoke(Component& owner, std::string_view name, float delay, float rate, std::function<void()> call);
  void cancelInvokes(const Component& owner, std::string_view name, bool all);
  bool isInvoking(const Component& owner, std::string_view name) const;
  GameObject* resolve(Handle h) const;
  Component* resolveComponent(Handle h) const;
  void componentAttached(GameObject& object, Component& component);
  void componentEnabledChanged(Component& component);
  void objectActiveChanged(GameObject& object);
  void parentChanged(GameObject& object, GameObject* oldParent);

 private:
  struct RoutineRec {
    RoutineId id;
    Handle owner;
    Routine::Handle coro;
    WaitKind wait = WaitKind::None;
    double wakeAt = 0.0;
    std::uint64_t frame = 0;
    std::function<bool()> until;
    bool dead = false;
    bool running = false;
  };
  struct InvokeRec {
    Handle owner;
    std::string name;
    double due = 0.0;
    float rate = 0.0F;
    std::function<void()> call;
    bool dead = false;
  };
  struct PendingLoad {
    std::string name;
    std::shared_ptr<AsyncLoad> async;
    std::vector<GameObject*> stagedRoots;
    bool built = false;
  };
  template <class T>
  struct SlotTable {
    struct Slot {
      T* ptr = nullptr;
      std::uint32_t generation = 0;
    };
    std::vector<Slot> slots;
    std::vector<std::uint32_t> freeList;
    Handle add(T* ptr);
    void remove(Handle h);
    T* get(Handle h) const;
  };

  GameObject& makeObject(std::string name);
  void bringToLife(GameObject& object);
  void setActiveInHierarchy(GameObject& object, bool active);
  void enableComponent(Component& c);
  void disableComponent(Component& c);
  void addToLists(Component& c);
  void removeFromLists(Component& c);
  void runStart(Component& c);
  template <class F>
  void runList(int list, F&& call);
  void resumeRoutines(bool endOfFrame);
  void resumeOne(RoutineRec& rec);
  void runPendingStarts();
  void scheduleWait(RoutineRec& rec);
  void runInvokes();
  void processDestructions();
  void freeSubtree(GameObject& object);
  void finishComponent(Component& c);
  void changeScene();
  void buildScene(std::string_view name, std::vector<GameObject*>& rootsOut);
  void activateScene(std::string name, std::vector<GameObject*>& newRoots);
  void unloadScene();
  void applyOverrides(Component& c);
  void compactLists();
  void sweepSchedulers();
  void forEachLive(const std::function<void(GameObject&)>& fn) const;
  template <class Fn>
  bool visitActive(Fn&& fn) const;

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
  bool frameRunning_ = false;

  SlotTable<GameObject> objectSlots_;
  SlotTable<Component> componentSlots_;
  std::size_t objectCount_ = 0;
  std::vector<GameObject*> roots_;
  std::vector<GameObject*> persistentRoots_;
  std::vector<GameObject*>* buildTarget_ = nullptr;  // set while a scene builder runs
  std::string sceneName_;

  std::vector<Component*> lists_[3];
  bool listsDirty_ = false;
  std::vector<Handle> pendingStart_;
  std::vector<Handle> pendingDestroyObjects_;
  std::vector<Handle> pendingDestroyComponents_;
  bool quitDelivered_ = false;

  std::deque<RoutineRec> routines_;  // a deque: references stay valid while routines start routines
  std::uint32_t nextRoutineId_ = 1;
  bool routinesDirty_ = false;
  std::deque<InvokeRec> invokes_;
  bool invokesDirty_ = false;

  std::unordered_map<std::string, SceneBuilder> scenes_;
  std::unique_ptr<PendingLoad> pendingLoad_;
  std::vector<std::function<void()>> sceneChangeHooks_;
  std::vector<std::function<void()>> unusedAssetHooks_;

  std::vector<std::unique_ptr<System>> systems_;
  std::unordered_map<std::type_index, System*> systemsByType_;
  struct AppliedOverride {
    std::size_t field;  // index into FieldRegistry::fields(), which only grows
    std::string value;
  };
  std::unordered_map<std::type_index, std::vector<AppliedOverride>> overridesByType_;
  std::vector<GameObject*> assets_;
  std::function<bool(std::string_view)> clickHandler_;
  std::function<void()> inputHook_;
};

template <class Fn>
bool App::visitActive(Fn&& fn) const {
  // Depth-first over active objects; fn returns true to stop.
  struct Walker {
    Fn& fn;
    bool walk(GameObject* o) const {
      if (!o->activeInHierarchy() || o->isDestroyPending()) return false;
      if (fn(*o)) return true;
      for (GameObject* c : o->children()) {
        if (walk(c)) return true;
      }
      return false;
    }
  };
  Walker w{fn};
  for (GameObject* r : roots_) {
    if (w.walk(r)) return true;
  }
  for (GameObject* r : persistentRoots_) {
    if (w.walk(r)) return true;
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
