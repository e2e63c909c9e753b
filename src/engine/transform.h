#pragma once
// Placement of a scene object: local position, rotation and scale relative to its parent.
// World values are computed through the parent chain on demand; chains are short (a tile,
// its cube, the cube's parts), so no world cache is kept and nothing can go stale. Only the
// local matrix is kept, together with the exact placement it was made from.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class GameObject;

class Transform {
 public:
  explicit Transform(GameObject& owner) : owner_(&owner) {}

  glm::vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(glm::vec3 p);
  glm::quat localRotation() const { return localRotation_; }
  void setLocalRotation(glm::quat r);
  glm::vec3 localScale() const { return localScale_; }
  void setLocalScale(glm::vec3 s);
  glm::vec3 localEulerAngles() const;  // degrees
  void setLocalEulerAngles(glm::vec3 degrees);

  glm::vec3 position() const;
  void setPosition(glm::vec3 world);
  glm::quat rotation() const;
  void setRotation(glm::quat world);
  glm::vec3 eulerAngles() const;  // degrees, world
  void setEulerAngles(glm::vec3 degrees);
  glm::vec3 lossyScale() const;

  glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
  glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }
  glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }

  void translate(glm::vec3 worldDelta) { setPosition(position() + worldDelta); }
  void rotate(glm::vec3 localEulerDegrees);

  glm::mat4 localMatrix() const;
  glm::mat4 worldMatrix() const;

  // Bumped on every change of this transform (not of its parents): lets backends that mirror
  // transforms (physics) notice a teleport cheaply.
  std::uint32_t version() const { return version_; }

  // A UI rectangle's transform, once laid out: its layout takes a change of the local position
  // over into the rectangle, so such a change bumps the app's UI generation (App::uiGeneration)
  // and the canvases lay out again. Rotation and scale are applied at drawing and leave the
  // layout alone.
  void watchForLayout() { watchedForLayout_ = true; }
  bool watchedForLayout() const { return watchedForLayout_; }

  GameObject& gameObject() const { return *owner_; }

 private:
  friend class GameObject;
  friend class App;
  GameObject* owner_;
  glm::vec3 localPosition_{0.0F};
  glm::quat localRotation_{1.0F, 0.0F, 0.0F, 0.0F};
  glm::vec3 localScale_{1.0F};
  std::uint32_t version_ = 0;
  bool watchedForLayout_ = false;
  // The last local matrix and the placement it was made from. Checked against the fields
  // themselves rather than the version, since a clone copies the fields without a bump.
  struct LocalCache {
    glm::vec3 position{0.0F};
    glm::quat rotation{1.0F, 0.0F, 0.0F, 0.0F};
    glm::vec3 scale{1.0F};
    glm::mat4 matrix{1.0F};
    bool valid = false;
  };
  mutable LocalCache local_;
};

}  // namespace engine
