#include "game/obstacles/cube_movement.h"

#include <algorithm>
#include <glm/gtc/quaternion.hpp>

#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "game/player/jump_script.h"
#include "game/services/audio_manager.h"
#include "game/track/tile_manager.h"

void CubeMovement::onCreate() {
  body_ = gameObject().getComponent<engine::MeshRenderer>();
  rb_ = gameObject().getComponent<engine::Rigidbody>();
  if (engine::GameObject* rise = risePart()) riseAnimator_ = rise->getComponent<engine::Animator>();
}

void CubeMovement::onEnable() {
  movingtime = 0.0F;
  soundVal = 0;
  objmoving = false;
  positionCheck = true;
  slideDrawn_ = false;
}

bool CubeMovement::bodyShown() const {
  const engine::MeshRenderer* r = body_.get();
  return r && r->enabled();
}

engine::GameObject* CubeMovement::dropPart() const { return game::dropPartOf(gameObject()); }
engine::GameObject* CubeMovement::risePart() const { return game::risePartOf(gameObject()); }

void CubeMovement::onFrame() {
  const JumpScript* js = JumpScript::Instance();
  // A power mode freezes every cube's own motion: nothing starts, continues or re-arms.
  if (js && (js->doubleTapBool || js->wingPowerBool)) return;

  const TileManager* tm = TileManager::Instance();
  const bool staticCubes = tm && tm->staticCubeBool;
  const bool body = bodyShown();
  const engine::GameObject* drop = dropPart();
  const engine::GameObject* rise = risePart();
  const bool dropActive = drop && drop->activeInHierarchy();
  const bool riseActive = rise && rise->activeInHierarchy();

  if (!staticCubes && body && !dropActive && !riseActive) {
    if (!(js && js->BlinkBool)) changePosAnimatiion();  // a blink pauses the slide
    return;
  }
  if (!body && !riseActive && dropActive) {
    moveDownAnimatiion();
  } else if (!body && !dropActive && riseActive) {
    moveUpAnimatiion();
  }
}

void CubeMovement::changePosAnimatiion() {
  engine::Transform& t = transform();
  const glm::vec3 p = t.position();
  if (p.z <= kStartZ && positionCheck && p.z >= kSlideWindowNearZ) {
    // A cube that passed the re-arm distance while it could not slide (the stage kept cubes
    // standing, or the runner blinked) still holds the start and target of its tile's last
    // use: from there it would jump across lanes in one frame. It slides from where it stands.
    if (!slideDrawn_) drawSlide(p.x);
    movingtime = 0.0F;
    objmoving = true;
    positionCheck = false;
    if (AudioManager* audio = AudioManager::instance) audio->CubeSlide();
  } else if (p.z > kRearmZ) {
    movingtime = 0.0F;
    positionCheck = true;
    // Drawn again on every frame while the cube is this far away; the last draw counts.
    drawSlide(p.x);
  }
  if (objmoving) {
    movingtime += speed * engine::App::current().time().deltaTime;
    const float f = std::clamp(movingtime, 0.0F, 1.0F);
    glm::vec3 now = t.position();
    now.x = currentXPosition + (DestiPosition - currentXPosition) * f;
    t.setPosition(now);
    if (movingtime > 1.0F) objmoving = false;
  }
}

void CubeMovement::drawSlide(float x) {
  currentXPosition = x;
  // A centre cube goes to a side lane at random, a side cube to the centre.
  if (x == game::laneX(game::kCentreLane)) {
    DestiPosition = posValue[engine::App::current().random().range(0, 2)];
  } else {
    DestiPosition = game::laneX(game::kCentreLane);
  }
  slideDrawn_ = true;
}

void CubeMovement::moveDownAnimatiion() {
  const glm::vec3 p = transform().position();
  if (p.z <= kStartZ && positionCheck) {
    objmoving = true;
    positionCheck = false;
  } else if (p.z > kRearmZ) {
    positionCheck = true;
  }
  if (objmoving && !bodyShown() && p.y > kReleaseY) {
    // Parked high above its tile: from here physics drops it, and the landing follows.
    if (engine::Rigidbody* rb = rb_.get()) {
      rb->setIsKinematic(false);
      rb->setUseGravity(true);
    }
  }
}

void CubeMovement::moveUpAnimatiion() {
  const glm::vec3 p = transform().position();
  if (p.z <= kStartZ && positionCheck) {
    objmoving = true;
    positionCheck = false;
  } else if (p.z > kRearmZ) {
    positionCheck = true;
  }
  if (!objmoving) return;
  if (soundVal == 0) {
    if (AudioManager* audio = AudioManager::instance) audio->alien_from_down();
    soundVal = 1;
  }
  if (engine::Rigidbody* rb = rb_.get()) rb->setIsKinematic(true);
  // Set on every frame of the pass: the rise part's animation takes it from its idle state only.
  if (engine::Animator* a = riseAnimator_.get()) a->setTrigger("shootUp");
}

void CubeMovement::RotateEnemy() {
  engine::GameObject* drop = dropPart();
  if (!drop) return;
  engine::Transform& d = drop->transform();
  d.setEulerAngles({0.0F, -180.0F, 0.0F});  // facing -z, toward the runner
  const float localX = transform().localPosition().x;
  const glm::vec3 p = d.position();
  if (localX > 0.0F) {
    lookAtPosition = {p.x - kLookAtOffset, p.y, p.z - kLookAtOffset};
  } else if (localX < 0.0F) {
    lookAtPosition = {p.x + kLookAtOffset, p.y, p.z - kLookAtOffset};
  } else {
    lookAtPosition = p;
  }
  const glm::vec3 dir = lookAtPosition - p;
  if (glm::dot(dir, dir) <= 0.0F) return;  // looking at itself: keep the turn above
  // Forward is +z: the rotation that points +z along `dir` with world up as up.
  d.setRotation(glm::quatLookAtLH(glm::normalize(dir), glm::vec3(0.0F, 1.0F, 0.0F)));
}
