/*
 * Runs the power meter, the boost it pays for, the blink that follows a power, the coin pull and
 * the wing icon's turn. The steps are linked by flags on the shared JumpScript: PowerUpBool lets
 * the meter fill, ispowerUpBool marks it ready, PowerBoostBool asks for the boost, doubleTapBool
 * marks it running and BlinkBool asks for the blink. The meter fills per frame, while the boost
 * drains it and slows the track per physics step.
 */
#include "game/player/power_ups.h"

#include <cmath>
#include <glm/gtc/quaternion.hpp>

#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/player/jump_script.h"
#include "game/player/trails.h"
#include "game/track/tile_components.h"
#include "game/track/tile_manager.h"

namespace {

engine::App& app() { return engine::App::current(); }

// A blue coin fills the meter in frame steps: the mask grows by kMeterStep while the fill
// count, kFillTick a frame, has not passed kFillBudget (34 steps).
constexpr float kMeterStep = 2.88F;
constexpr float kFillTick = 0.96F;
constexpr float kFillBudget = 32.0F;
constexpr float kMaskDrain = 2.6F;  // a boost's physics step drains the mask by this

// Null when the manager, the mask or its rect transform is absent, so callers test the result.
engine::RectTransform* maskRect() {
  TileManager* tm = TileManager::Instance();
  engine::GameObject* mask = tm ? tm->PowerUPMask.get() : nullptr;
  return mask ? mask->getComponent<engine::RectTransform>() : nullptr;
}

engine::Image* powerButtonImage() {
  TileManager* tm = TileManager::Instance();
  engine::GameObject* button = tm ? tm->PowerButton.get() : nullptr;
  return button ? button->getComponent<engine::Image>() : nullptr;
}

// Triangle wave between 0 and length: with length 1, t = 0.5 gives 0.5, 1 gives 1 and 1.5 gives
// 0.5 again. updateColor passes five times the seconds, so one pulse lasts 0.4 s.
float pingPong(float t, float length) {
  const float m = std::fmod(t, 2.0F * length);
  return length - std::abs(m - length);
}

}  // namespace

// ---- PowerUpScript ----

void PowerUpScript::onStart() {
  colorA = {1.0F, 1.0F, 1.0F, 0.0F};
  colorB = {1.0F, 1.0F, 1.0F, 1.0F};
}

void PowerUpScript::onFrame() {
  JumpScript* js = JumpScript::Instance();
  if (!js) return;
  engine::GameObject* button = PowerUpButton.get();
  // Runs once per boost, since hiding the button makes the test fail from then on. Clearing
  // ispowerUpBool here keeps a request that is still set from starting a second boost afterwards.
  if (js->doubleTapBool && button && button->activeSelf()) {
    button->setActive(false);
    js->ispowerUpBool = false;
    if (engine::Image* image = powerButtonImage()) image->color = {1.0F, 1.0F, 1.0F, 0.0F};
  }
  if (!js->PowerUpBool) return;
  engine::RectTransform* mask = maskRect();
  // A missing mask counts as height 0, so the fill count still runs out and PowerUpBool is still
  // cleared.
  const float height = mask ? mask->sizeDelta().y : 0.0F;
  if (height <= TileManager::kPowerMaskFullHeight) {
    if (PowerIncr <= kFillBudget) {
      PowerIncr += kFillTick;
      if (mask) mask->setSizeDelta(mask->sizeDelta() + glm::vec2(0.0F, kMeterStep));
    } else {
      if (engine::Image* image = powerButtonImage()) image->color = {1.0F, 1.0F, 1.0F, image->color.a + 0.2F};
      PowerIncr = 0.0F;
      js->PowerUpBool = false;
    }
  } else {
    // PowerUpBool stays set in this branch, which keeps the button pulsing each frame until
    // PowerBoost clears it.
    PowerIncr = 0.0F;
    if (button) button->setActive(true);
    updateColor();
  }
  // The meter has just become ready. A boost request left from before is dropped, or the next
  // physics step would start the boost without a new swipe.
  if (!js->ispowerUpBool && button && button->activeSelf()) {
    js->ispowerUpBool = true;
    js->PowerBoostBool = false;
  }
}

void PowerUpScript::updateColor() {
  engine::GameObject* button = PowerUpButton.get();
  auto* image = button ? button->getComponent<engine::Image>() : nullptr;
  if (!image) return;
  const float t = pingPong(static_cast<float>(app().time().time) * 5.0F, 1.0F);
  image->color = colorB + (colorA - colorB) * t;
}

// ---- DoubleTapTest ----

void DoubleTapTest::onPhysicsStep() {
  JumpScript* js = JumpScript::Instance();
  TileManager* tm = TileManager::Instance();
  if (!js) return;
  const float normal = tm ? tm->normalspeed : kNormalTrackSpeed;
  if (js->doubleTapBool) {
    // The step that brings the speed to normal or below still counts as boost; the next one ends
    // it and sets the exact normal speed, removing any undershoot.
    if (Platform_Movement::pSpeed > normal) {
      Platform_Movement::pSpeed -= kBoostRunDown;
      js->rePositionPlayer();  // held on its lane for the whole boost
      if (engine::RectTransform* mask = maskRect(); mask && mask->sizeDelta().y >= TileManager::kPowerMaskEmptyHeight) {
        mask->setSizeDelta(mask->sizeDelta() - glm::vec2(0.0F, kMaskDrain));
      }
    } else {
      js->doubleTapBool = false;
      clearTrailFlares();
      Platform_Movement::pSpeed = normal;
      js->BlinkBool = true;
    }
  }
  if (js->BlinkBool) {
    if (engine::GameObject* vfx = PowerUpVFX.get()) vfx->setActive(false);
    // blinkInt lets one Blink start per request, although BlinkBool stays set through the whole
    // blink.
    if (blinkInt == 0) {
      blinkInt = 1;
      startRoutine(Blink());
    }
  }
  if (js->PowerBoostBool) PowerBoost();
}

// Called every physics step while the request stands; the guards turn away the repeats once the
// boost runs. PowerUpBool is cleared so that a mask still above full height does not bring the
// button back.
void DoubleTapTest::PowerBoost() {
  JumpScript* js = JumpScript::Instance();
  if (!js || !js->ispowerUpBool || js->doubleTapBool || js->isGameOver) return;
  js->doubleTapBool = true;
  js->PowerUpBool = false;
  if (engine::GameObject* vfx = PowerUpVFX.get()) vfx->setActive(true);
  Platform_Movement::pSpeed = kPowerTrackSpeed;
}

engine::Routine DoubleTapTest::Blink() {
  // One cycle of 0.1 s adds one frame duration to the timer: the blink's length follows the
  // frame rate (about 3.7 s at 60 frames a second).
  auto body = [] {
    // Looked up again at each use, so no pointer is held across a wait in which the object could
    // be destroyed.
    engine::GameObject* player = app().find("Player");
    return player ? player->child(0) : nullptr;
  };
  auto over = [] {
    const JumpScript* js = JumpScript::Instance();
    return js && js->isGameOver;
  };
  while (blinkTimer <= kBlinkBudget) {
    blinkTimer += app().time().deltaTime;
    if (!over()) {
      if (engine::GameObject* b = body()) b->setActive(false);
    }
    co_await engine::WaitForSeconds{kBlinkHalfCycle};
    if (!over()) {
      if (engine::GameObject* b = body()) b->setActive(true);
    }
    co_await engine::WaitForSeconds{kBlinkHalfCycle};
  }
  // Flag and guard are cleared with no wait between them; with BlinkBool still set, a zero
  // blinkInt would start another blink.
  if (JumpScript* js = JumpScript::Instance()) js->BlinkBool = false;
  blinkTimer = 0.0F;
  blinkInt = 0;
  // Shown even when the run is over, because a run that ended in the hidden half skipped the call
  // that shows the body.
  if (engine::GameObject* b = body()) b->setActive(true);
}

// ---- PowerUpBlinkScript ----

void PowerUpBlinkScript::onFrame() {
  JumpScript* js = JumpScript::Instance();
  if (!js) return;
  if (js->wingPowerBool) {
    // Remembers the flight so that the branch below fires once after it, and not before a finished
    // run is on again.
    WingpowerBlinkBool = true;
    js->BlinkBool = false;
  } else if (!js->isGameOver && WingpowerBlinkBool) {
    js->BlinkBool = true;
    DoubleTapTest::blinkInt = 0;
    DoubleTapTest::blinkTimer = 0.0F;
    WingpowerBlinkBool = false;
  }
}

// ---- coinLerpWingPowerUpScript ----

void coinLerpWingPowerUpScript::onFrame() {
  movingtime = Coinspeed * app().time().deltaTime;
  // Coins only: the wing icon is tagged as a pick-up too, but it stays where it is.
  pickUps_.clear();
  app().findAllWithTag("PickUp", pickUps_);
  engine::GameObject* pickUp = nullptr;
  for (engine::GameObject* o : pickUps_) {
    if (o->name() != kWingIconName) {
      pickUp = o;
      break;
    }
  }
  if (!pickUp) return;
  const glm::vec3 p = pickUp->transform().position();
  // Only the first coin found is considered, and the limit is on its world z, not its distance to
  // the character.
  if (p.z >= 40.0F) return;
  engine::GameObject* player = app().findWithTag("Player");
  if (!player) return;
  const glm::vec3 target = player->transform().position();
  const glm::vec3 d = target - p;
  const float len = glm::length(d);
  const float step = movingtime * 20.0F;
  // A coin within one step lands exactly on the target instead of overshooting; the zero test
  // avoids dividing by a zero length.
  pickUp->transform().setPosition(len <= step || len == 0.0F ? target : p + d / len * step);
}

// ---- WingIconAnimScript ----

void WingIconAnimScript::onFrame() {
  // About the world's vertical axis through its own position: only the rotation changes.
  const float degrees = -turnSpeed * app().time().deltaTime;
  // Multiplied from the left, the turn is about the world's axis; from the right it would follow
  // the icon's own tilt.
  const glm::quat turn = glm::angleAxis(glm::radians(degrees), glm::vec3(0.0F, 1.0F, 0.0F));
  transform().setRotation(turn * transform().rotation());
}
