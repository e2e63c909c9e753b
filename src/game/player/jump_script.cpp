#include "game/player/jump_script.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigidbody.h"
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
    w->key("name").value(name).key("accepted").value(accepted);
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

void JumpScript::onContactEnter(const engine::Collision& c) {
  if (c.gameObject && c.gameObject->compareTag("Box") && isJumping) {
    isJumping = false;
    spawnEffect(floorParticle.get());
    if (engine::GameObject* fp = floorParticle.get()) fp->setActive(true);
  }
  if (engine::GameObject* label = BoxName.get(); label && c.gameObject) {
    if (auto* text = label->getComponent<engine::Label>()) text->text = c.gameObject->name();
  }
}

void JumpScript::onContactStay(const engine::Collision& c) {
  if (c.gameObject && c.gameObject->compareTag("Box") && !startJumpBool) startJumpBool = true;
}

void JumpScript::spawnEffect(engine::GameObject* tmpl) {
  if (!tmpl) return;
  engine::GameObject* copy = app().instantiate(*tmpl);
  copy->transform().setPosition(transform().position());
  copy->transform().setRotation(glm::quat(1.0F, 0.0F, 0.0F, 0.0F));
  copy->setActive(true);
}

// ---------------------------------------------------------------------------------------------
// Pick-ups

void JumpScript::onTriggerEnter(engine::Component& other) {
  engine::GameObject& o = other.gameObject();
  if (o.name() == "Wing-Icon" && !wingPowerBool && !isGameOver) {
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
  if (o.compareTag("PickUp") && o.activeInHierarchy()) {
    // The coin's kind is its colour.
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

void JumpScript::Swipe() {
  if (!takesSwipes()) return;
  bool goDown = false;
  if (SwipeManager::IsSwipingUp()) {
    if (!isJumping) {
      Jump();
      return;
    }
    goDown = true;  // in the air: only a down swipe can follow, and this is not one
  }
  if (!goDown && !isJumping) {
    if ((center || left) && (SwipeManager::IsSwipingRight() || SwipeManager::IsSwipingUpRight() ||
                             SwipeManager::IsSwipingDownRight())) {
      RightJump();
      return;
    }
    if ((center || right) && (SwipeManager::IsSwipingLeft() || SwipeManager::IsSwipingUpLeft() ||
                              SwipeManager::IsSwipingDownLeft())) {
      LeftJump();
      return;
    }
  }
  if (SwipeManager::IsSwipingDown()) SwipeDown();
}

void JumpScript::MouseSwipe() { Swipe(); }
