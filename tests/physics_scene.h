#pragma once
// A small scene kit for the physics tests: an app with a physics world, boxes and capsules
// placed in one call, a component that records every contact and trigger entry it receives,
// and one that slides its object each fixed step the way the track does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace physics_test {

using engine::App;
using engine::BoxCollider;
using engine::CapsuleCollider;
using engine::Collision;
using engine::Component;
using engine::GameObject;
using engine::PhysicsWorld;
using engine::Rigidbody;

enum class Motion { Static, Kinematic, Dynamic };

// Lines like "Box:trigger-enter:Gate" in one shared list, so order across objects shows.
class Recorder : public engine::ComponentOf<Recorder> {
 public:
  explicit Recorder(std::vector<std::string>* sink = nullptr) : sink_(sink) {}
  int count(const std::string& kind) const {
    int n = 0;
    for (const auto& k : kinds) n += k == kind ? 1 : 0;
    return n;
  }
  std::vector<std::string> kinds;
  Collision lastContact;
  std::function<void(const std::string& kind, GameObject& other)> hook;

  void onContactEnter(const Collision& c) override { note("contact-enter", *c.gameObject, &c); }
  void onContactStay(const Collision& c) override { note("contact-stay", *c.gameObject, &c); }
  void onContactExit(const Collision& c) override { note("contact-exit", *c.gameObject, &c); }
  void onTriggerEnter(Component& other) override { note("trigger-enter", other.gameObject(), nullptr); }
  void onTriggerExit(Component& other) override { note("trigger-exit", other.gameObject(), nullptr); }

 private:
  void note(const std::string& kind, GameObject& other, const Collision* c) {
    kinds.push_back(kind);
    if (c) lastContact = *c;
    if (sink_) sink_->push_back(gameObject().name() + ":" + kind + ":" + other.name());
    if (hook) hook(kind, other);
  }
  std::vector<std::string>* sink_;
};

// Moves its object by `velocity` each fixed step through the transform, as the track's tiles do.
class Slider : public engine::ComponentOf<Slider> {
 public:
  explicit Slider(glm::vec3 v = glm::vec3(0.0F)) : velocity(v) {}
  glm::vec3 velocity;
  void onPhysicsStep() override { transform().translate(velocity * App::current().time().deltaTime); }
};

class PhysicsScene : public ::testing::Test {
 protected:
  App app;
  PhysicsWorld& world = app.addSystem(std::make_unique<PhysicsWorld>());

  void steps(int n) {
    for (int i = 0; i < n; ++i) app.runFrame(0.02);
  }

  // A box of `size` centred at `position`; Static means no Rigidbody.
  GameObject& box(const std::string& name, glm::vec3 position, glm::vec3 size, Motion motion, bool trigger = false) {
    GameObject& o = app.createObject(name);
    o.transform().setPosition(position);
    if (motion != Motion::Static) o.addComponent<Rigidbody>().setIsKinematic(motion == Motion::Kinematic);
    auto& c = o.addComponent<BoxCollider>();
    c.setSize(size);
    c.setIsTrigger(trigger);
    return o;
  }

  // A tile whose top face is at y = 0, as the track lays them.
  GameObject& tile(const std::string& name, glm::vec3 centreOfTop, Motion motion = Motion::Static) {
    return box(name, centreOfTop - glm::vec3(0.0F, 0.5F, 0.0F), glm::vec3(6.0F, 1.0F, 48.0F), motion);
  }
};

// The character's body as the run uses it: these are the values the figures report.
struct Runner {
  static constexpr float kMass = 5.0F;
  static constexpr float kRadius = 0.5F;
  static constexpr float kHeight = 1.2F;  // caps included: its centre rests 0.6 above the floor
  static constexpr float kJumpSpeed = 15.0F;
  static constexpr float kMoveSpeed = 15.6F;
};

inline GameObject& makeRunner(App& app, glm::vec3 position) {
  GameObject& o = app.createObject("Player");
  o.setTag("Player");
  o.transform().setPosition(position);
  auto& rb = o.addComponent<Rigidbody>();
  rb.setMass(Runner::kMass);
  rb.setConstraints(engine::kFreezePositionZ | engine::kFreezeRotation);
  auto& capsule = o.addComponent<CapsuleCollider>();
  capsule.setRadius(Runner::kRadius);
  capsule.setHeight(Runner::kHeight);
  return o;
}

}  // namespace physics_test
