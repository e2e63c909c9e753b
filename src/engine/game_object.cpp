/*
 * Keeps an object's switch, layer, components and place in the tree, and looks up copies during a
 * clone. Changes to the switch, parent or components are stored first and then reported to the
 * app, which therefore sees the new state.
 */
#include "engine/game_object.h"

#include <algorithm>
#include <string>

#include "engine/app.h"
#include "engine/log.h"

namespace engine {

GameObject::GameObject(App& app, std::string name) : app_(&app), name_(std::move(name)), transform_(*this) {}

GameObject::~GameObject() = default;

void GameObject::setLayer(int layer) {
  if (layer < 0 || layer > 31) {
    log("object '" + name_ + "': layer " + std::to_string(layer) + " is outside 0-31; clamped");
    layer = std::clamp(layer, 0, 31);
  }
  layer_ = layer;
}

void GameObject::setActive(bool value) {
  if (activeSelf_ == value) return;
  activeSelf_ = value;
  app_->objectActiveChanged(*this);
}

void GameObject::setParent(GameObject* parent, bool keepWorldPlacement) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so an object cannot become its own parent either; a loop here
  // would make walks up or down the tree endless.
  for (GameObject* p = parent; p; p = p->parent_) {
    if (p == this) {
      log("object '" + name_ + "': cannot become a child of its own subtree");
      return;
    }
  }
  // Read before the links change, since world placement depends on the parent chain.
  const glm::vec3 worldPos = transform_.position();
  const glm::quat worldRot = transform_.rotation();
  const glm::vec3 worldScale = transform_.lossyScale();
  GameObject* old = parent_;
  if (old) std::erase(old->children_, this);
  parent_ = parent;
  if (parent) parent->children_.push_back(this);
  if (keepWorldPlacement) {
    transform_.setPosition(worldPos);
    transform_.setRotation(worldRot);
    // A world scale of 6 under a parent of scale 2 becomes a local scale of 3; a root divides by
    // 1.
    const glm::vec3 parentScale = parent ? parent->transform_.lossyScale() : glm::vec3(1.0F);
    transform_.setLocalScale(worldScale / parentScale);
  }
  app_->parentChanged(*this, old);
}

std::size_t GameObject::siblingIndex() const {
  // A root also answers 0, the same as a first child.
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  return static_cast<std::size_t>(std::find(siblings.begin(), siblings.end(), this) - siblings.begin());
}

GameObject* GameObject::findChild(std::string_view name) const {
  for (GameObject* c : children_) {
    if (c->name_ == name) return c;
  }
  return nullptr;
}

Component& GameObject::attach(std::unique_ptr<Component> component, std::uint32_t entries) {
  Component& c = *component;
  // The owner is set before the app hears of the component, whose own calls reach the app through
  // it.
  c.owner_ = this;
  c.entries_ = entries;
  components_.push_back(std::move(component));
  app_->componentAttached(*this, c);
  return c;
}

// Null means the original was not part of the clone; remap then leaves the reference alone.
GameObject* CloneMap::copyOf(const GameObject* original) const {
  for (const auto& [from, to] : objects) {
    if (from == original) return to;
  }
  return nullptr;
}

Component* CloneMap::copyOf(const Component* original) const {
  for (const auto& [from, to] : components) {
    if (from == original) return to;
  }
  return nullptr;
}

}  // namespace engine
