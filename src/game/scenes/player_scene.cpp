#include "game/scenes/player_scene.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/button.h"
#include "game/content/characters.h"
#include "game/menus/character_selection.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/player/presentation.h"
#include "game/player/swipe_manager.h"
#include "game/player/trails.h"
#include "game/services/layers.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;

// A one-shot burst that removes its own object when its particles are gone.
GameObject& burstTemplate(App& app, const char* name, engine::Color colour, int count, float speed) {
  if (GameObject* known = app.findAsset(name)) return *known;
  GameObject& fx = app.createAsset(name);
  auto material = engine::Material::create(engine::Shader::Additive, colour, name);
  auto& ps = engine::addParticleSystem(fx, material);
  ps.loop = false;
  ps.playOnAwake = true;
  ps.duration = 0.3F;
  ps.rateOverTime = 0.0F;
  ps.bursts.push_back({0.0F, count});
  ps.startLifetime = engine::ValueRange{0.3F, 0.6F};
  ps.startSpeed = engine::ValueRange{speed * 0.5F, speed};
  ps.startSize = engine::ValueRange{0.15F, 0.35F};
  ps.startColor = colour;
  ps.shape = engine::ParticleShape::Sphere;
  ps.shapeRadius = 0.3F;
  ps.drag = 2.0F;
  ps.stopAction = engine::StopAction::Destroy;
  return fx;
}

GameObject& child(App& app, GameObject& parent, const char* name, glm::vec3 at) {
  GameObject& o = app.createObject(name);
  o.setParent(&parent, false);
  o.transform().setLocalPosition(at);
  return o;
}

// A stream of soft particles flowing back from the runner towards the camera. Simulated in the
// world, so the stream stays put while the runner hops lanes and bends behind it.
engine::ParticleSystem& trailStream(GameObject& o, std::shared_ptr<engine::Material> material) {
  auto& ps = engine::addParticleSystem(o, std::move(material));
  ps.playOnAwake = false;  // the trail's script plays it for the character it belongs to
  ps.simulationSpace = engine::SimulationSpace::World;
  ps.shapeAngle = 10.0F;
  ps.shapeRadius = 0.08F;
  o.transform().setLocalEulerAngles({0.0F, 180.0F, 0.0F});  // streams out behind the runner
  return ps;
}

// Character 1 runs with fire at both heels: yellow at the heel, red and gone at the tail.
void buildFireTrail(App& app, GameObject& body, const char* name, float side, bool second) {
  GameObject& fire = child(app, body, name, {side, -0.3F, -0.25F});
  // Blended, not added: added light vanishes against the bright snow and sky themes.
  auto& ps = trailStream(fire, engine::Material::create(engine::Shader::Particle, {1.0F, 1.0F, 1.0F, 1.0F}, name));
  ps.rateOverTime = 220.0F;
  ps.startLifetime = PlayerFireParticleScript::kFlare.baseLifetime;
  ps.startSpeed = engine::ValueRange{9.0F, 11.0F};
  ps.startSize = engine::ValueRange{0.2F, 0.32F};
  ps.startColor = {1.0F, 0.85F, 0.3F, 1.0F};
  ps.colorOverLifetimeEnd = {0.95F, 0.2F, 0.05F, 0.0F};
  ps.sizeOverLifetimeEnd = 0.4F;
  if (auto* r = fire.getComponent<engine::ParticleSystemRenderer>()) {
    r->renderMode = engine::ParticleRenderMode::Stretch;  // tongues of flame rather than dots
    r->lengthScale = 1.0F;
    r->velocityScale = 0.03F;
  }
  if (second) {
    fire.addComponent<PlayerFireParticleScript2>();
  } else {
    fire.addComponent<PlayerFireParticleScript>();
  }
}

// Its first child is the trail of characters 2 to 5 (ChangePlayerScript lights it for them, in
// the character's colour); the next two are character 1's fire trails; the character's look
// follows, its feet on the floor under the body's centre.
void buildCharacterBody(App& app, GameObject& body, int index) {
  GameObject& trail = child(app, body, "Trail", {0.0F, -0.15F, -0.35F});
  auto& sparks = trailStream(trail, nullptr);
  sparks.rateOverTime = 160.0F;
  sparks.startLifetime = otherPlayerParticleScript::kFlare.baseLifetime;
  sparks.startSpeed = engine::ValueRange{7.0F, 8.5F};
  sparks.startSize = engine::ValueRange{0.22F, 0.34F};
  sparks.colorOverLifetimeEnd = {1.0F, 1.0F, 1.0F, 0.0F};
  sparks.sizeOverLifetimeEnd = 0.3F;
  trail.addComponent<otherPlayerParticleScript>();
  buildFireTrail(app, body, "FireTrail", -0.16F, false);
  buildFireTrail(app, body, "FireTrail2", 0.16F, true);

  const content::CharacterLook look = content::buildCharacterLook(app, body, index);
  look.root->transform().setLocalPosition({0.0F, -kPlayerHeight * 0.5F, 0.0F});

  auto& change = body.addComponent<ChangePlayerScript>();
  change.dbAramatureData = look.armature;
  for (int i = 1; i < content::kCharacterCount; ++i) {
    const engine::Color c = content::characterInfo(i).trail;
    change.myMaterials[static_cast<std::size_t>(i - 1)] =
        engine::Material::create(engine::Shader::Particle, c, std::string("trail ") + content::characterInfo(i).name);
  }
}

}  // namespace

GameObject& buildPlayer(App& app, const RunScreenRefs& screen) {
  app.createObject("SwipeManager").addComponent<SwipeManager>();

  GameObject& player = app.createObject("Player");
  player.setTag("Player");
  player.setLayer(layers::kPlayer);
  player.transform().setPosition({0.0F, kPlayerHeight * 0.5F, 0.0F});
  auto& rb = player.addComponent<engine::Rigidbody>();
  rb.setMass(kPlayerMass);
  rb.setConstraints(engine::kFreezePositionZ | engine::kFreezeRotation);  // the track moves, not the runner
  auto& capsule = player.addComponent<engine::CapsuleCollider>();
  capsule.setRadius(kPlayerRadius);
  capsule.setHeight(kPlayerHeight);

  // 0: the visible body, which the blink hides and shows: the chosen character on its bones.
  GameObject& body = child(app, player, "Body", {0.0F, 0.0F, 0.0F});
  buildCharacterBody(app, body, CharacterSelection::i);

  // The boost effect, shown while a boost runs; its magnet pulls coins in meanwhile.
  GameObject& vfx = child(app, player, "PowerUpVFX", {0.0F, 0.0F, -0.6F});
  auto& flames = engine::addParticleSystem(
      vfx, engine::Material::create(engine::Shader::Additive, {0.3F, 0.7F, 1.0F, 1.0F}, "boost"));
  flames.rateOverTime = 60.0F;
  flames.startLifetime = 0.35F;
  flames.startSpeed = 4.0F;
  flames.startSize = 0.4F;
  flames.startColor = {0.4F, 0.8F, 1.0F, 1.0F};
  flames.shapeAngle = 12.0F;
  vfx.transform().setLocalEulerAngles({0.0F, 180.0F, 0.0F});
  child(app, vfx, "CoinMagnet", {0.0F, 0.0F, 0.0F}).addComponent<coinLerpWingPowerUpScript>();
  vfx.setActive(false);

  auto& js = player.addComponent<JumpScript>();
  js.moveSpeed = kMoveSpeed;
  js.jumpSpeed = kJumpSpeed;
  js.ps1 = &burstTemplate(app, "YellowCoinFx", {1.0F, 0.8F, 0.2F, 1.0F}, 24, 5.0F);
  js.ps2 = &burstTemplate(app, "BlueCoinFx", {0.3F, 0.7F, 1.0F, 1.0F}, 32, 6.0F);
  js.floorParticle = &burstTemplate(app, "LandingFx", {0.9F, 0.9F, 0.9F, 0.8F}, 14, 2.5F);

  GameObject& driver = app.createObject("PowerDriver");
  driver.addComponent<DoubleTapTest>().PowerUpVFX = &vfx;
  driver.addComponent<PowerUpBlinkScript>();

  // Speed lines ahead of the camera; they also hold the track's speed.
  GameObject& lines = app.createObject("SpeedLines");
  lines.transform().setPosition({0.0F, 2.0F, 40.0F});
  lines.transform().setEulerAngles({0.0F, 180.0F, 0.0F});
  auto& streaks = engine::addParticleSystem(
      lines, engine::Material::create(engine::Shader::Additive, {0.8F, 0.9F, 1.0F, 0.5F}, "speed lines"));
  streaks.rateOverTime = 30.0F;
  streaks.startLifetime = 1.2F;
  streaks.startSpeed = 40.0F;
  streaks.startSize = 0.05F;
  streaks.shape = engine::ParticleShape::Box;
  streaks.shapeBoxSize = {14.0F, 6.0F, 1.0F};
  if (auto* r = lines.getComponent<engine::ParticleSystemRenderer>())
    r->renderMode = engine::ParticleRenderMode::Stretch;
  lines.addComponent<StopFrontSpeedParticle>();

  if (screen.canvas) {
    auto& meter = screen.canvas->addComponent<PowerUpScript>();
    meter.PowerUpButton = screen.powerUpButton;
  }
  if (screen.powerUpButton) {
    if (auto* button = screen.powerUpButton->getComponent<engine::Button>()) {
      engine::Ref<JumpScript> runner = &js;
      button->addOnClick([runner](engine::Button&) {
        if (JumpScript* j = runner.get()) j->boostButton();
      });
    }
  }
  return player;
}

}  // namespace game::scenes
