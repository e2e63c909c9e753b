#pragma once
// A scene object: name, tag, layer, active switch, parent and ordered children, transform and
// components. Objects are made through the app (App::createObject, App::instantiate) and
// destroyed through it at the end of a frame; hold them across frames by Ref<GameObject>.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/transform.h"

namespace engine {

class App;

class GameObject {
 public:
  GameObject(const GameObject&) = delete;
  GameObject& operator=(const GameObject&) = delete;
  ~GameObject();

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  bool compareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void setLayer(int layer);  // 0-31; other values are clamped with a log line

  // Own switch, and the effective state: active only when every ancestor is active too.
  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  // Runs enable or disable entries of the affected subtree at once.
  void setActive(bool value);

  GameObject* parent() const { return parent_; }
  // Re-parents, keeping the world placement when asked; nullptr makes it a root of its scene.
  void setParent(GameObject* parent, bool keepWorldPlacement = true);
  std::size_t childCount() const { return children_.size(); }
  GameObject* child(std::size_t index) const { return index < children_.size() ? children_[index] : nullptr; }
  const std::vector<GameObject*>& children() const { return children_; }
  std::size_t siblingIndex() const;
  // First child (direct) with this name, active or not.
  GameObject* findChild(std::string_view name) const;

  App& app() const { return *app_; }  // the app that made this object

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  template <class T, class... Args>
  T& addComponent(Args&&... args);
  template <class T>
  T* getComponent() const;
  // getComponent<T>() for a final class T, by a type compare instead of a cast: for lookups
  // made on every object each frame (the UI layout).
  template <class T>
  T* getComponentOfFinal() const;
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  Handle handle() const { return handle_; }
  bool isDestroyPending() const { return destroyPending_; }
  bool persistent() const { return persistent_; }

 private:
  friend class App;
  friend class Component;
  explicit GameObject(App& app, std::string name);
  Component& attach(std::unique_ptr<Component> component, std::uint32_t entries);

  App* app_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // becomes true when the app brings the object to life
  bool live_ = false;               // part of a running scene (lifecycle entries are delivered)
  bool destroyPending_ = false;
  bool persistent_ = false;
  bool asset_ = false;  // a stored template: never live, kept until the app ends
  GameObject* parent_ = nullptr;
  std::vector<GameObject*> children_;
  Transform transform_;
  std::vector<std::unique_ptr<Component>> components_;
  Handle handle_;
};

template <class T, class... Args>
T& GameObject::addComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "components derive from engine::ComponentOf<T>");
  return static_cast<T&>(attach(std::make_unique<T>(std::forward<Args>(args)...), entryMaskOf<T>()));
}

template <class T>
T* GameObject::getComponent() const {
  for (const auto& c : components_) {
    if (c->destroyPending_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
T* GameObject::getComponentOfFinal() const {
  static_assert(std::is_final_v<T>, "a derived class would not be found by its exact type");
  for (const auto& c : components_) {
    if (c->destroyPending_) continue;
    const Component& component = *c;
    if (typeid(component) == typeid(T)) return static_cast<T*>(c.get());
  }
  return nullptr;
}

template <class T>
T* GameObject::getComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && live_) return nullptr;
  if (T* own = getComponent<T>()) return own;
  for (GameObject* c : children_) {
    if (T* found = c->getComponentInChildren<T>(includeInactive)) return found;
  }
  return nullptr;
}

template <class T>
void GameObject::getComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_ && live_) return;
  for (const auto& c : components_) {
    if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyPending_) out.push_back(t);
  }
  for (GameObject* c : children_) c->getComponentsInChildren(out, includeInactive);
}

// How a subtree walk goes on after visiting an object.
enum class Walk { Continue, SkipChildren, Stop };
enum class WalkOrder { ParentsFirst, ChildrenFirst };

namespace detail {
template <WalkOrder Order, class Visit>
bool walk(GameObject& o, Visit& visit) {
  if constexpr (Order == WalkOrder::ChildrenFirst) {
    for (GameObject* c : o.children()) walk<Order>(*c, visit);
    visit(o);
    return true;
  } else if constexpr (std::is_same_v<std::invoke_result_t<Visit&, GameObject&>, Walk>) {
    const Walk next = visit(o);
    if (next == Walk::Stop) return false;
    if (next == Walk::SkipChildren) return true;
    for (GameObject* c : o.children()) {
      if (!walk<Order>(*c, visit)) return false;
    }
    return true;
  } else {
    visit(o);
    for (GameObject* c : o.children()) walk<Order>(*c, visit);
    return true;
  }
}
}  // namespace detail

// Visits `root` and every object below it, depth-first in child order: each object before its
// children, or (ChildrenFirst, the order of teardown) after its whole subtree. `visit` takes a
// GameObject& and returns void, or, parents first, a Walk to skip an object's children or stop.
// Returns false when `visit` stopped the walk. `visit` must not add or remove children of the
// objects it is walking.
template <WalkOrder Order = WalkOrder::ParentsFirst, class Visit>
bool walkSubtree(GameObject& root, Visit&& visit) {
  static_assert(Order == WalkOrder::ParentsFirst || std::is_void_v<std::invoke_result_t<Visit&, GameObject&>>,
                "a children-first walk visits everything: its visit returns nothing");
  return detail::walk<Order>(root, visit);
}

// Maps template objects and components to their copies during a clone.
class CloneMap {
 public:
  GameObject* copyOf(const GameObject* original) const;
  Component* copyOf(const Component* original) const;
  // Points a reference into the copied subtree at the copy; references outside it stay.
  template <class T>
  void remap(Ref<T>& ref) const {
    if (T* target = ref.get()) {
      if constexpr (std::is_same_v<T, GameObject>) {
        if (GameObject* c = copyOf(target)) ref = c;
      } else {
        if (Component* c = copyOf(target)) ref = static_cast<T*>(c);
      }
    }
  }
  std::vector<std::pair<const GameObject*, GameObject*>> objects;
  std::vector<std::pair<const Component*, Component*>> components;
};

template <class T>
Ref<T>::Ref(T* target) {
  if (target) handle_ = target->handle();
}

template <class T>
T* Ref<T>::get() const {
  if (handle_.isNone()) return nullptr;
  if constexpr (std::is_same_v<T, GameObject>) {
    return detail::resolveObject(handle_);
  } else {
    return static_cast<T*>(detail::resolveComponent(handle_));
  }
}

}  // namespace engine
