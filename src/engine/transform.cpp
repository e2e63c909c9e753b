/*
 * Keeps a local placement and derives world values by recursion through the parents up to the
 * root. World setters convert to the parent's space and go through the local setters, which
 * normalize the rotation, bump version_ and, for a watched transform, report a set position to the
 * app. Writing the fields directly skips all of that.
 */
#include "engine/transform.h"

#include <cstring>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/app.h"
#include "engine/game_object.h"

namespace engine {

void Transform::setLocalPosition(glm::vec3 p) {
  localPosition_ = p;
  ++version_;
  if (watchedForLayout_) owner_->app().noteUiChange();
}
void Transform::setLocalRotation(glm::quat r) {
  localRotation_ = glm::normalize(r);
  ++version_;
}
void Transform::setLocalScale(glm::vec3 s) {
  localScale_ = s;
  ++version_;
}

// The angles are worked out from the quaternion, so they may differ from those set while meaning
// the same turn: y set to 120 degrees reads back as about (180, 60, 180).
glm::vec3 Transform::localEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation_)); }
void Transform::setLocalEulerAngles(glm::vec3 degrees) { setLocalRotation(glm::quat(glm::radians(degrees))); }

glm::mat4 Transform::localMatrix() const {
  // Most objects stand still against their parent (a tile's parts, a cube's look), so the matrix
  // is made again only when the placement changed. The placement is compared bit for bit: a
  // kept matrix is exactly the one that would be made anew (-0 and NaN included).
  const bool same = local_.valid && std::memcmp(&local_.position, &localPosition_, sizeof(glm::vec3)) == 0 &&
                    std::memcmp(&local_.rotation, &localRotation_, sizeof(glm::quat)) == 0 &&
                    std::memcmp(&local_.scale, &localScale_, sizeof(glm::vec3)) == 0;
  if (!same) {
    // Built so that a point is scaled first, then rotated, then moved.
    glm::mat4 m = glm::translate(glm::mat4(1.0F), localPosition_);
    m *= glm::mat4_cast(localRotation_);
    local_.matrix = glm::scale(m, localScale_);
    local_.position = localPosition_;
    local_.rotation = localRotation_;
    local_.scale = localScale_;
    local_.valid = true;
  }
  return local_.matrix;
}

glm::mat4 Transform::worldMatrix() const {
  const GameObject* parent = owner_->parent();
  return parent ? parent->transform().worldMatrix() * localMatrix() : localMatrix();
}

glm::vec3 Transform::position() const {
  const GameObject* parent = owner_->parent();
  if (!parent) return localPosition_;
  // With an unrotated parent at x 10 scaled by 2, a local x of 1 gives 12; w = 1 lets the parent's
  // translation count.
  return glm::vec3(parent->transform().worldMatrix() * glm::vec4(localPosition_, 1.0F));
}

void Transform::setPosition(glm::vec3 world) {
  const GameObject* parent = owner_->parent();
  if (!parent) {
    setLocalPosition(world);
    return;
  }
  // No ancestor may have a zero scale, as the matrix then has no inverse.
  setLocalPosition(glm::vec3(glm::inverse(parent->transform().worldMatrix()) * glm::vec4(world, 1.0F)));
}

glm::quat Transform::rotation() const {
  const GameObject* parent = owner_->parent();
  return parent ? parent->transform().rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(glm::quat world) {
  const GameObject* parent = owner_->parent();
  setLocalRotation(parent ? glm::inverse(parent->transform().rotation()) * world : world);
}

glm::vec3 Transform::eulerAngles() const { return glm::degrees(glm::eulerAngles(rotation())); }
void Transform::setEulerAngles(glm::vec3 degrees) { setRotation(glm::quat(glm::radians(degrees))); }

// Multiplies the scales axis by axis and leaves rotations out, so under a rotated parent with
// uneven scale it can differ from what worldMatrix() does.
glm::vec3 Transform::lossyScale() const {
  const GameObject* parent = owner_->parent();
  return parent ? parent->transform().lossyScale() * localScale_ : localScale_;
}

// Multiplying on the right turns about the object's own axes, not the parent's.
void Transform::rotate(glm::vec3 localEulerDegrees) {
  setLocalRotation(localRotation_ * glm::quat(glm::radians(localEulerDegrees)));
}

}  // namespace engine
