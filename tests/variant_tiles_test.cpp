#include <iostream>
#include <glm/gtc/quaternion.hpp>
#include "physics_scene.h"

namespace physics_test {
namespace {
class VariantExperiment : public PhysicsScene {};

TEST_F(VariantExperiment, Ramp) {
  for (float pitch : {5.0F, 10.0F, 15.0F}) {
    GameObject& root = app.createObject("Tile");
    root.transform().setPosition({0, 0, 20});
    root.addComponent<Slider>(glm::vec3(0, 0, -25));
    // flat floor z -24..-10 at 0
    auto add = [&](glm::vec3 c, glm::vec3 s, float p) {
      GameObject& o = app.createObject("P");
      o.setParent(&root, false);
      o.transform().setLocalPosition(c);
      o.transform().setLocalEulerAngles({-p, 0, 0});
      o.addComponent<BoxCollider>().setSize(s);
    };
    add({0, -0.5F, -17}, {6, 1, 14}, 0);
    const float len = 1.0F / std::tan(glm::radians(pitch));
    // ramp top from (z=-10,y=0) to (z=-10+len, y=1)
    const float t = 0.4F;
    const float s = std::sin(glm::radians(pitch)), c = std::cos(glm::radians(pitch));
    glm::vec3 mid(0, 0.5F, -10 + len * 0.5F);
    glm::vec3 centre = mid - glm::vec3(0, c, -s) * (t * 0.5F);
    add(centre, {6, t, len / c}, pitch);
    add({0, 0.5F, -10 + len + 15}, {6, 1, 30}, 0);
    GameObject& runner = makeRunner(app, {0, 0.6F, 0});
    steps(5);
    float apex = 0;
    for (int i = 0; i < 90; ++i) {
      steps(1);
      const glm::vec3 p = runner.transform().position();
      apex = std::max(apex, p.y);
      if (i % 2 == 0 && i < 60) std::cout << "pitch " << pitch << " step " << i << " z_tile " << -root.transform().position().z + 0.0F << " y " << p.y << " vy " << runner.getComponent<Rigidbody>()->velocity().y << " x " << p.x << "\n";
    }
    std::cout << "pitch " << pitch << " apex " << apex << "\n";
    app.destroy(runner);
    app.destroy(root);
    steps(1);
  }
}

TEST_F(VariantExperiment, Face) {
  for (float h : {0.2F, 0.5F, 0.8F}) {
    GameObject& root = app.createObject("Tile");
    root.addComponent<Slider>(glm::vec3(0, 0, -25));
    auto add = [&](glm::vec3 c, glm::vec3 s) {
      GameObject& o = app.createObject("P");
      o.setParent(&root, false);
      o.transform().setLocalPosition(c);
      o.addComponent<BoxCollider>().setSize(s);
    };
    add({0, -0.5F, 0}, {6, 1, 48});
    add({0, h * 0.5F, 10}, {6, h, 10});
    GameObject& runner = makeRunner(app, {0, 0.6F, 0});
    steps(5);
    for (int i = 0; i < 40; ++i) {
      steps(1);
      const glm::vec3 p = runner.transform().position();
      if (i % 2 == 0) std::cout << "face " << h << " step " << i << " y " << p.y << " x " << p.x << " z " << p.z << "\n";
    }
    app.destroy(runner);
    app.destroy(root);
    steps(1);
  }
}
}  // namespace
}  // namespace physics_test
