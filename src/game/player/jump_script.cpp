#include "game/player/jump_script.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/particle_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "game/menus/ui_manager.h"
#include "game/player/swipe_manager.h"
#include "game/player/trails.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/score_script.h"
#include "game/services/audio_manager.h"
#include "game/services/colour_hex.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/tile_anatomy.h"

namespace {

engine::App& app() { return engine::App::current(); }
constexpr float kGroundedHeight = 0.6435662F;
// A landing: the floor's normal points up at the body at most 60 degrees off the vertical (ramps
// included), and the body does not move away from it faster than this (a hop's impulse leaves
// it at 3 units a second, a jump's at 6).
constexpr float kLandingNormalY = 0.5F;
constexpr float kLandingAwaySpeed = 1.0F;
// Below this the body is on its lane: the solver's round-off is left alone, so a body standing
// on its lane is not moved by the game at all.
constexpr float kSettled = 1e-4F;

bool castDown(glm::vec3 from, engine::RaycastHit& hit) {
  const engine::PhysicsWorld* world = engine::PhysicsWorld::find();
  return world && world->raycast(from, {0.0F, -1.0F, 0.0F}, hit);
}

}  // namespace

std::uint8_t JumpScript::ToByte(float f) { return game::channelByte(f, game::ByteRounding::TowardZero); }

std::string JumpScript::ToRGBHex(engine::Color c) {
  return "#" + game::hexDigits({ToByte(c.r), ToByte(c.g), ToByte(c.b)});
}

void JumpScript::traceAction(const char* name, bool accepted) const {
  if (engine::JsonWriter* w = app().trace().beginEvent("action")) {
    w->key("name").value(name).key("accepted").value(accepted).key("buffered").value(actingBuffered_);
    app().trace().endEvent();
  }
}

// ---------------------------------------------------------------------------------------------
// Engine entries

void JumpScript::onStart() {
  doubleTapBool = BlinkBool = PowerBoostBool = ispowerUpBool = CubeBlastBool = false;
  isGroundedBool = isGameOver = startJumpBool = isJumping = fallDown = false;
  coin = 0;
  left = false;
  center = true;
  right = false;
  rb = gameObject().getComponent<engine::Rigidbody>();
}

bool JumpScript::readsInput() {
  const UIManager* ui = UIManager::instance;
  return !(ui && (ui->isGamePause || ui->isGameOver));
}

void JumpScript::onFrame() {
  if (!readsInput()) return;  // input is not even read
  Swipe();
}

void JumpScript::onPhysicsStep() {
  isGroundedBool = IsGrounded();

  if (startJumpBool && !isGameOver && !doubleTapBool && !BlinkBool && !wingPowerBool) {
    engine::RaycastHit hit;
    const glm::vec3 p = transform().position();
    if (!castDown(p, hit) && p.y < kFallHeight) {
      if (cannotDie) {
        // Soak runs: catch the character and put it back on its lane, standing.
        transform().setPosition({game::laneX(lane()), 1.0F, p.z});
        if (rb) rb->setVelocity(glm::vec3(0.0F));
      } else {
        endRunByFall();
      }
    }
  }

  if (fallDown) {
    const glm::vec3 p = transform().position();
    if (p.y > -10.0F) {
      transform().setPosition({p.x, p.y - 1.0F, p.z});
      if (rb) rb->setIsKinematic(true);
    } else {
      rePositionPlayer();
      if (rb) {
        rb->setIsKinematic(false);
        rb->setUseGravity(false);
      }
      fallDown = false;
    }
  }
  settleOnLane();
}

void JumpScript::settleOnLane() {
  if (!rb || rb->isKinematic() || !startJumpBool || isJumping || fallDown || isGameOver || wingPowerBool) return;
  // Nothing but a hop moves the body across: whatever sideways speed a landing left goes, and
  // the body is eased onto the lane its flags name.
  glm::vec3 v = rb->velocity();
  if (std::abs(v.x) > kSettled) {
    v.x = 0.0F;
    rb->setVelocity(v);
  }
  easeOntoLane();
}

void JumpScript::easeOntoLane() {
  const glm::vec3 p = transform().position();
  const float target = game::laneX(lane());
  const float dx = target - p.x;
  if (std::abs(dx) <= kSettled) return;
  transform().setPosition({std::abs(dx) <= kSettleSnap ? target : p.x + dx * kSettleRate, p.y, p.z});
}

void JumpScript::endRunByFall() {
  isGameOver = true;
  ScoreScript::updateScoreInt = 0;  // this game over is to be booked anew
  fallDown = true;
  doubleTapBool = false;
  if (engine::JsonWriter* w = app().trace().beginEvent("gameover")) {
    w->key("cause").value("fall");
    app().trace().endEvent();
  }
  if (AudioManager::instance) AudioManager::instance->OnFallinGameOver();
  const int counter = OrvikMemoryHandler::GetGameOverCounter();
  if (counter <= 2 && !PopUPScript::showSaveMeBool) {
    OrvikMemoryHandler::SetGameOverCounter(counter + 1);
    engine::log("============      " + std::to_string(counter + 1));
  }
}

bool JumpScript::IsGrounded() {
  engine::RaycastHit hit;
  const glm::vec3 p = transform().position();
  return castDown(p, hit) && p.y <= kGroundedHeight && hit.gameObject && hit.gameObject->compareTag("Box");
}

bool JumpScript::isLanding(const engine::Collision& c) {
  if (!c.gameObject || !c.gameObject->compareTag("Box") || c.normal.y < kLandingNormalY) return false;
  // A touch in the step after a jump's impulse (the next tile's floor coming under the body at
  // a seam) is the body leaving the floor, not landing on it.
  return -glm::dot(c.relativeVelocity, c.normal) < kLandingAwaySpeed;
}

void JumpScript::land() {
  isJumping = false;
  spawnEffect(floorParticle.get());
  if (engine::GameObject* fp = floorParticle.get()) fp->setActive(true);
  // The flags name the lane the body came down in: a hop bounced back off a raised lane's side
  // is still in the lane it started from.
  const int in = game::laneNearestX(transform().position().x);
  left = in == game::kLeftLane;
  center = in == game::kCentreLane;
  right = in == game::kRightLane;
  glm::vec3 v = rb && !rb->isKinematic() ? rb->velocity() : glm::vec3(0.0F);
  if (rb && !rb->isKinematic()) {
    rb->setVelocity({0.0F, v.y, v.z});
    easeOntoLane();  // the first step of the settling, in the landing's own step
  }

  const BufferedMove m = bufferedMove_;
  bufferedMove_ = BufferedMove::None;
  if (m == BufferedMove::None || app().time().fixedTime - bufferedAt_ > static_cast<double>(moveBuffer) + 1e-6) return;
  const UIManager* ui = UIManager::instance;
  if ((ui && (ui->isGamePause || ui->isGameOver)) || isGameOver || wingPowerBool || doubleTapBool) return;
  // Made from standing: what is left of the fall does not take from the impulse.
  if (rb && !rb->isKinematic() && v.y < 0.0F) rb->setVelocity({0.0F, 0.0F, v.z});
  actingBuffered_ = true;
  movedAt_ = app().time().fixedTime;
  if (m == BufferedMove::Jump) {
    Jump();
  } else if (m == BufferedMove::Right && (center || left)) {
    RightJump();
  } else if (m == BufferedMove::Left && (center || right)) {
    LeftJump();
  }
  actingBuffered_ = false;
}

void JumpScript::bufferMove(BufferedMove m) {
  if (moveBuffer <= 0.0F) return;
  bufferedMove_ = m;  // the latest swipe is the one kept
  bufferedAt_ = app().time().time;
}

void JumpScript::landOn(const engine::Collision& c) {
  // The other floors touched in the step of a landing that started a kept move report the
  // speed from before it: they are not landings of that move.
  if (isJumping && app().time().fixedTime > movedAt_ && isLanding(c)) land();
}

void JumpScript::onContactEnter(const engine::Collision& c) {
  landOn(c);
  if (engine::GameObject* label = BoxName.get(); label && c.gameObject) {
    if (auto* text = label->getComponent<engine::Label>()) text->text = c.gameObject->name();
  }
}

void JumpScript::onContactStay(const engine::Collision& c) {
  if (c.gameObject && c.gameObject->compareTag("Box") && !startJumpBool) startJumpBool = true;
  // A floor touched throughout a jump never enters again: resting on it from above still lands.
  landOn(c);
}

void JumpScript::spawnEffect(engine::GameObject* tmpl) {
  if (!tmpl) return;
  engine::GameObject* copy = nullptr;
  EffectPool::Copy* freeSlot = nullptr;  // an entry whose copy went with a scene change
  for (EffectPool::Copy& c : effects_.copies) {
    engine::GameObject* o = c.object.get();
    if (!o) {
      freeSlot = &c;
    } else if (c.tmpl.get() == tmpl && !o->activeSelf()) {
      copy = o;  // its burst is over: it switched itself off
      break;
    }
  }
  if (!copy) {
    copy = app().instantiate(*tmpl);
    // Switched off, not destroyed, when its particles are gone: it is shown again next time.
    if (auto* ps = copy->getComponent<engine::ParticleSystem>()) ps->stopAction = engine::StopAction::Disable;
    if (freeSlot) {
      *freeSlot = {tmpl, copy};
    } else {
      effects_.copies.push_back({tmpl, copy});
    }
  }
  copy->transform().setPosition(transform().position());
  copy->transform().setRotation(glm::quat(1.0F, 0.0F, 0.0F, 0.0F));
  copy->setActive(true);
}

// ---------------------------------------------------------------------------------------------
// Pick-ups

void JumpScript::onTriggerEnter(engine::Component& other) {
  engine::GameObject& o = other.gameObject();
  const bool isWing = o.name() == kWingIconName;
  if (isWing && !wingPowerBool && !isGameOver) {
    if (!doubleTapBool) {
      glm::vec3 p = transform().position();
      p.x = 0.0F;
      transform().setPosition(p);
      o.setActive(false);
      wingPowerBool = true;
      clearTrailFlares();
      if (AudioManager::instance) AudioManager::instance->WingPowerUp();
      left = false;
      center = true;
      right = false;
    }
  }
  // The wing is tagged as a pick-up but is never a coin, also when a boost leaves it in place.
  if (!isWing && o.compareTag("PickUp") && o.activeInHierarchy()) {
    const auto* r = o.getComponent<engine::MeshRenderer>();
    const bool blue = r && r->sharedMaterial() && game::isBlueCoin(r->sharedMaterial()->getColor("_Color"));
    const JumpScript* js = Instance();
    engine::GameObject* effect = nullptr;
    if (blue && !(js && js->doubleTapBool)) {
      PowerUpBool = true;
      if (AudioManager::instance) AudioManager::instance->OnBluecoincollision();
      effect = ps2.get();
    } else {
      coin += 1;
      if (AudioManager::instance) AudioManager::instance->OnYellowcoincollision();
      effect = ps1.get();
    }
    o.setActive(false);
    spawnEffect(effect);
  }
}

// ---------------------------------------------------------------------------------------------
// Actions

void JumpScript::Jump() {
  const JumpScript* js = Instance();
  const bool accepted = startJumpBool && !(js && js->doubleTapBool);
  traceAction("Jump", accepted);
  if (!accepted) return;
  if (rb) rb->addForce({0.0F, jumpSpeed + kJumpExtraSpeed, 0.0F}, engine::ForceMode::Impulse);
  isJumping = true;
}

void JumpScript::LeftJump() {
  if (UIManager* ui = UIManager::instance; ui && !ui->LeftArrowbool) {
    ui->LeftArrowbool = true;
    OrvikMemoryHandler::SetLeftArrowTut("NO");
  }
  const JumpScript* js = Instance();
  const bool accepted = startJumpBool && !(js && js->doubleTapBool);
  traceAction("LeftJump", accepted);
  if (!accepted) return;
  if (right) {
    right = false;
    center = true;
    isJumping = true;
  } else if (center) {
    center = false;
    left = true;
    isJumping = true;
  }
  if (rb) rb->addForce({-moveSpeed, jumpSpeed, 0.0F}, engine::ForceMode::Impulse);
}

void JumpScript::RightJump() {
  if (UIManager* ui = UIManager::instance; ui && !ui->RightArrowbool) {
    ui->RightArrowbool = true;
    OrvikMemoryHandler::SetRightArrowTut("NO");
  }
  const JumpScript* js = Instance();
  const bool accepted = startJumpBool && !(js && js->doubleTapBool);
  traceAction("RightJump", accepted);
  if (!accepted) return;
  if (left) {
    left = false;
    center = true;
    isJumping = true;
  } else if (center) {
    center = false;
    right = true;
    isJumping = true;
  }
  if (rb) rb->addForce({moveSpeed, jumpSpeed, 0.0F}, engine::ForceMode::Impulse);
}

void JumpScript::rePositionPlayer() {
  const glm::vec3 p = transform().position();
  auto snap = [&](float x) {
    if (p.x != x) transform().setPosition({x, p.y, p.z});
  };
  if (right) {
    snap(game::laneX(game::kRightLane));
  } else if (left) {
    snap(game::laneX(game::kLeftLane));
  } else if (center) {
    snap(game::laneX(game::kCentreLane));
  }
}

void JumpScript::SwipeDown() {
  const bool accepted = acceptsBoost();
  traceAction("SwipeDown", accepted);
  if (!accepted) return;
  PowerBoostBool = true;
  if (AudioManager::instance) AudioManager::instance->PowerUp();
  rePositionPlayer();
  clearTrailFlares();
  if (OrvikMemoryHandler::GetDownArrowTut() != "NO") OrvikMemoryHandler::SetDownArrowTut("NO");
}

void JumpScript::boostButton() {
  const UIManager* ui = UIManager::instance;
  if (ui && (ui->isGamePause || ui->isGameOver)) return;
  if (isGameOver || wingPowerBool || doubleTapBool) return;
  SwipeDown();
}

void JumpScript::Swipe() {
  if (!takesSwipes()) return;
  bool goDown = false;
  if (SwipeManager::IsSwipingUp()) {
    if (!isJumping) {
      Jump();
      return;
    }
    bufferMove(BufferedMove::Jump);  // in the air: kept for the landing if it is near
    goDown = true;                   // only a down swipe can follow, and this is not one
  }
  if (!goDown && !isJumping) {
    if ((center || left) &&
        (SwipeManager::IsSwipingRight() || SwipeManager::IsSwipingUpRight() || SwipeManager::IsSwipingDownRight())) {
      RightJump();
      return;
    }
    if ((center || right) &&
        (SwipeManager::IsSwipingLeft() || SwipeManager::IsSwipingUpLeft() || SwipeManager::IsSwipingDownLeft())) {
      LeftJump();
      return;
    }
  }
  if (!goDown && isJumping) {
    if (SwipeManager::IsSwipingRight() || SwipeManager::IsSwipingUpRight() || SwipeManager::IsSwipingDownRight()) {
      bufferMove(BufferedMove::Right);
    } else if (SwipeManager::IsSwipingLeft() || SwipeManager::IsSwipingUpLeft() || SwipeManager::IsSwipingDownLeft()) {
      bufferMove(BufferedMove::Left);
    }
  }
  if (SwipeManager::IsSwipingDown()) SwipeDown();
}

void JumpScript::MouseSwipe() { Swipe(); }
