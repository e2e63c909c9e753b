#pragma once
// The base of every behaviour attached to a scene object. The app calls the lifecycle entries
// (see app.h for their order in a frame); a component only sits on the per-frame, per-step and
// after-frame lists when its class overrides that entry, so idle components cost nothing.
#include <cstdint>
#include <functional>
#include <glm/glm.hpp>
#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/handle.h"
#include "engine/routine.h"

namespace engine {

class GameObject;
class Transform;
class CloneMap;

// What a component learns about a contact between two bodies (filled in by the physics layer).
struct Collision {
  GameObject* gameObject = nullptr;  // the other object
  Component* collider = nullptr;     // the other object's collider component
  glm::vec3 point{0.0F};             // a contact point in world space
  glm::vec3 normal{0.0F};            // pointing from the other body towards this one
  glm::vec3 relativeVelocity{0.0F};
};

enum EntryBits : std::uint32_t {
  kEntryFrame = 1U << 0,
  kEntryPhysicsStep = 1U << 1,
  kEntryAfterFrame = 1U << 2,
};

class Component {
 public:
  Component() = default;
  virtual ~Component() = default;
  Component& operator=(const Component&) = delete;

  GameObject& gameObject() const { return *owner_; }
  Transform& transform() const;

  // The component's own switch; it runs only while it is enabled and its object is active.
  bool enabled() const { return enabled_; }
  void setEnabled(bool value);
  bool isActiveAndEnabled() const;

  // ---- lifecycle entries (all optional) ----
  virtual void onCreate() {}  // once, when the object first becomes active
  virtual void onEnable() {}  // each time it becomes active and enabled
  virtual void onStart() {}   // once, before its first physics step or frame entry
  virtual void onFrame() {}
  virtual void onPhysicsStep() {}
  virtual void onAfterFrame() {}
  virtual void onDisable() {}
  virtual void onDestroy() {}  // only for components whose onCreate ran
  virtual void onContactEnter(const Collision&) {}
  virtual void onContactStay(const Collision&) {}
  virtual void onContactExit(const Collision&) {}
  virtual void onTriggerEnter(Component& /*otherCollider*/) {}
  virtual void onTriggerExit(Component& /*otherCollider*/) {}
  virtual void onAppPause(bool /*paused*/) {}
  virtual void onAppQuit() {}

  // Called on the copy after a template subtree was cloned, so references into the copied
  // subtree can be pointed at the copies.
  virtual void onCloned(const CloneMap&) {}

  // ---- routines: stopped when the object is switched off or destroyed ----
  RoutineId startRoutine(Routine routine);
  void stopRoutine(RoutineId id);
  void stopAllRoutines();

  // ---- delayed calls by name, on game time; they survive switching off, not destruction ----
  void invoke(std::string_view name, float delaySeconds, std::function<void()> call);
  void invokeRepeating(std::string_view name, float delaySeconds, float rateSeconds, std::function<void()> call);
  void cancelInvoke(std::string_view name);
  void cancelInvoke();
  bool isInvoking(std::string_view name) const;

  Handle handle() const { return handle_; }
  bool started() const { return started_; }
  bool created() const { return created_; }

 protected:
  // Copies leave every engine-side field behind; only the enabled switch travels.
  Component(const Component& other) : enabled_(other.enabled_) {}

 private:
  friend class GameObject;
  friend class App;
  template <class T>
  friend class ComponentOf;
  virtual std::unique_ptr<Component> cloneComponent() const = 0;

  GameObject* owner_ = nullptr;
  Handle handle_;
  std::uint32_t entries_ = 0;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool enableCalled_ = false;  // onEnable ran and onDisable has not yet
  bool destroyPending_ = false;
  std::int32_t listSlot_[3] = {-1, -1, -1};
};

// Derive game components from ComponentOf<YourClass>: it gives them cloning by copy.
template <class T>
class ComponentOf : public Component {
 protected:
  ComponentOf() = default;
  ComponentOf(const ComponentOf& other) = default;

 private:
  std::unique_ptr<Component> cloneComponent() const override {
    if constexpr (std::is_copy_constructible_v<T>) {
      return std::make_unique<T>(static_cast<const T&>(*this));
    } else {
      return nullptr;  // the clone call logs that this class cannot be copied
    }
  }
};

// A component's runtime state (the voices it plays, the body it drives in a world): a member
// that a copy does not take, so a cloned object starts from T{} while its editor values (every
// other member, typically one Settings struct) are copied whole by the default copy
// constructor. A field added to either later needs no copying code to be right.
template <class T>
class RuntimeState : public T {
 public:
  RuntimeState() = default;
  RuntimeState(const RuntimeState& /*other*/) : T() {}
  RuntimeState& operator=(const RuntimeState&) = delete;
};

// Which update lists a class belongs on, found at compile time from what it overrides.
template <class T>
constexpr std::uint32_t entryMaskOf() {
  std::uint32_t mask = 0;
  if constexpr (!std::is_same_v<decltype(&T::onFrame), void (Component::*)()>) mask |= kEntryFrame;
  if constexpr (!std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>) mask |= kEntryPhysicsStep;
  if constexpr (!std::is_same_v<decltype(&T::onAfterFrame), void (Component::*)()>) mask |= kEntryAfterFrame;
  return mask;
}

}  // namespace engine
