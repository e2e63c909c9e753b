// A clone of a template (what every pool hands out) takes all of each component's editor values
// and none of its runtime state. Each test names every field of the component's Settings in a
// structured binding, so a field added later does not compile here until the test sets it too.
#include <gtest/gtest.h>

#include <memory>

#include "engine/app.h"
#include "engine/audio/audio_source.h"
#include "engine/audio/audio_system.h"
#include "engine/audio/null_audio_backend.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"

namespace {

using engine::App;
using engine::GameObject;

// Clones `original` under a switched-off holder: the copy exists but has not come to life, so
// whatever it shows of a runtime state can only have come from the original.
template <class T>
T& dormantCopyOf(App& app, const T& original) {
  GameObject& holder = app.createObject("holder");
  holder.setActive(false);
  return *app.instantiate(original.gameObject(), &holder)->template getComponent<T>();
}

TEST(ComponentCopy, AnAudioSourceTakesEverySettingAndNothingThatPlays) {
  App app;
  app.addSystem(std::make_unique<engine::AudioSystem>(std::make_unique<engine::NullAudioBackend>()));
  engine::AudioSource::Settings want;
  auto& [clip, volume, loop, mute, playOnAwake] = want;
  clip = engine::AudioClip("beep", 1, std::vector<std::int16_t>(441, 1000));
  volume = 0.25F;
  loop = true;
  mute = true;
  playOnAwake = true;

  auto& source = app.createObject("speaker").addComponent<engine::AudioSource>();
  source.setClip(clip);
  source.setVolume(volume);
  source.setLoop(loop);
  source.setMute(mute);
  source.setPlayOnAwake(playOnAwake);
  source.play();
  ASSERT_TRUE(source.settings() == want);
  ASSERT_TRUE(source.isPlaying());

  const auto& copy = dormantCopyOf(app, source);
  EXPECT_TRUE(copy.settings() == want);
  EXPECT_FALSE(copy.isPlaying()) << "the copy took the original's voice";
}

TEST(ComponentCopy, ARigidbodyTakesEverySettingAndNoneOfItsMotion) {
  App app;
  app.addSystem(std::make_unique<engine::PhysicsWorld>());
  engine::Rigidbody::Settings want;
  auto& [mass, drag, angularDrag, useGravity, isKinematic, constraints] = want;
  mass = 3.5F;
  drag = 0.5F;
  angularDrag = 0.7F;
  useGravity = false;
  isKinematic = true;
  constraints = engine::kFreezeRotation | engine::kFreezePositionZ;

  GameObject& crate = app.createObject("crate");
  crate.addComponent<engine::BoxCollider>();
  auto& body = crate.addComponent<engine::Rigidbody>();
  body.setMass(mass);
  body.setDrag(drag);
  body.setAngularDrag(angularDrag);
  body.setUseGravity(useGravity);
  body.setIsKinematic(isKinematic);
  body.setConstraints(constraints);
  ASSERT_TRUE(body.settings() == want);
  ASSERT_TRUE(body.isSimulated());

  const auto& copy = dormantCopyOf(app, body);
  EXPECT_TRUE(copy.settings() == want);
  EXPECT_FALSE(copy.isSimulated()) << "the copy took the original's Bullet body";

  // A velocity set outside a world waits for the body to enter one; a copy does not inherit it.
  crate.setActive(false);
  body.setIsKinematic(false);
  body.setVelocity({0.0F, 4.0F, 0.0F});
  ASSERT_EQ(body.velocity(), glm::vec3(0.0F, 4.0F, 0.0F));
  EXPECT_EQ(dormantCopyOf(app, body).velocity(), glm::vec3(0.0F));
}

TEST(ComponentCopy, AColliderTakesEverySettingAndItsShapeSizeButNotItsPlaceInTheWorld) {
  App app;
  app.addSystem(std::make_unique<engine::PhysicsWorld>());
  engine::Collider::Settings want;
  auto& [isTrigger, center, friction, bounciness] = want;
  isTrigger = true;
  center = {1.0F, 2.0F, 3.0F};
  friction = 0.2F;
  bounciness = 0.9F;

  auto& box = app.createObject("gate").addComponent<engine::BoxCollider>();
  box.setIsTrigger(isTrigger);
  box.setCenter(center);
  box.setFriction(friction);
  box.setBounciness(bounciness);
  box.setSize({2.0F, 0.5F, 4.0F});
  ASSERT_TRUE(box.settings() == want);
  ASSERT_TRUE(box.isInWorld());

  const auto& copy = dormantCopyOf(app, box);
  EXPECT_TRUE(copy.settings() == want);
  EXPECT_EQ(copy.size(), glm::vec3(2.0F, 0.5F, 4.0F));
  EXPECT_FALSE(copy.isInWorld()) << "the copy took the original's place in the world";
}

}  // namespace
