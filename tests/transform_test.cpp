// The local matrix is kept between calls: every way of changing a placement must show in the
// next one, exactly as a matrix made anew from the placement.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <glm/gtc/matrix_transform.hpp>
#include <string>

#include "engine/app.h"

namespace {

using engine::App;
using engine::GameObject;
using engine::Transform;

// Compares the local matrix a Transform keeps with one composed here from its position, rotation
// and scale, so a kept matrix that missed a change shows as a difference. The tests read the
// matrix once to have it stored, change or clone the placement, then read it again.
glm::mat4 madeAnew(const Transform& t) {
  glm::mat4 m = glm::translate(glm::mat4(1.0F), t.localPosition());
  // A point is scaled first, then rotated, then moved. The tests compare with ==, so another order
  // would fail them.
  m *= glm::mat4_cast(t.localRotation());
  return glm::scale(m, t.localScale());
}

TEST(Transform, KeptLocalMatrixFollowsEveryChangeOfPlacement) {
  struct Case {
    std::string name;
    std::function<void(Transform&)> change;
  };
  const Case cases[] = {
      {"local position",
       [](Transform& t) {
         t.setLocalPosition({1.0F, -2.0F, 30.0F});
       }},
      {"local rotation",
       [](Transform& t) {
         t.setLocalEulerAngles({0.0F, 90.0F, 0.0F});
       }},
      {"local scale",
       [](Transform& t) {
         t.setLocalScale({2.0F, 1.0F, 0.5F});
       }},
      {"world position",
       [](Transform& t) {
         // The parent stands at z = 10, so this world position becomes the local position (4, 5,
         // -4).
         t.setPosition({4.0F, 5.0F, 6.0F});
       }},
      {"translate",
       [](Transform& t) {
         t.translate({0.0F, 0.0F, -0.5F});
       }},
      {"rotate",
       [](Transform& t) {
         t.rotate({10.0F, 0.0F, 0.0F});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    App app;
    GameObject& parent = app.createObject("parent");
    parent.transform().setLocalPosition({0.0F, 0.0F, 10.0F});
    GameObject& o = app.createObject("o");
    o.setParent(&parent, false);
    Transform& t = o.transform();
    // Held by value, so the change below cannot alter it.
    const glm::mat4 before = t.localMatrix();  // kept from here on
    c.change(t);
    const glm::mat4 after = t.localMatrix();
    EXPECT_EQ(after, madeAnew(t));
    // Proves that the change moved something; without it, a setter that did nothing would pass the
    // check above.
    EXPECT_NE(std::memcmp(&before, &after, sizeof(glm::mat4)), 0);
    EXPECT_EQ(t.worldMatrix(), parent.transform().localMatrix() * madeAnew(t));
  }
}

TEST(Transform, CloneCarriesThePlacementNotTheKeptMatrix) {
  App app;
  GameObject& original = app.createObject("original");
  original.transform().setLocalPosition({3.0F, 0.0F, 7.0F});
  original.transform().setLocalEulerAngles({0.0F, 45.0F, 0.0F});
  (void)original.transform().localMatrix();
  GameObject* copy = app.instantiate(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->transform().localMatrix(), madeAnew(original.transform()));
  copy->transform().setLocalPosition({-3.0F, 0.0F, 7.0F});
  EXPECT_EQ(copy->transform().localMatrix(), madeAnew(copy->transform()));
  // Moving the copy must leave the original's matrix alone, which would fail if the two shared
  // one.
  EXPECT_EQ(original.transform().localMatrix(), madeAnew(original.transform()));
}

}  // namespace
