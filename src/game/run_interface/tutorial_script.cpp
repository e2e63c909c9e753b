#include "game/run_interface/tutorial_script.h"

#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/services/orvik_memory_handler.h"

void TutorialScript::setPicture(bool shown) const {
  if (engine::GameObject* arrow = TutArrow.get()) {
    if (auto* sprite = arrow->getComponent<engine::SpriteRenderer>()) sprite->setEnabled(shown);
  }
}

void TutorialScript::setTrigger(const char* name) const {
  if (engine::GameObject* arrow = TutArrow.get()) {
    if (auto* animator = arrow->getComponent<engine::Animator>()) animator->setTrigger(name);
  }
}

void TutorialScript::onEnable() {
  // Both side moves made, the down move still to come: nothing shows until the meter fills.
  const bool right = isDone(OrvikMemoryHandler::GetRightArrowTut());
  const bool left = isDone(OrvikMemoryHandler::GetLeftArrowTut());
  if (!isDone(OrvikMemoryHandler::GetDownArrowTut()) && right && left) {
    setPicture(false);
    setTrigger(kIdleTrigger);
  }
}

void TutorialScript::onFrame() {
  engine::GameObject* arrow = TutArrow.get();
  if (!arrow) return;
  const bool down = isDone(OrvikMemoryHandler::GetDownArrowTut());
  if (down) {
    arrow->setActive(false);
    return;
  }
  const bool right = isDone(OrvikMemoryHandler::GetRightArrowTut());
  const bool left = isDone(OrvikMemoryHandler::GetLeftArrowTut());

  if (!right) {
    arrow->setActive(true);
  } else if (!left) {
    setTrigger(kLeftTrigger);
  }

  const UIManager* ui = UIManager::instance;
  if (ui && ui->LeftArrowbool && !right) {
    // A left swipe came first: the right-swipe hint stays, whatever was asked for before.
    if (auto* animator = arrow->getComponent<engine::Animator>()) {
      animator->resetTrigger(kIdleTrigger);
      animator->resetTrigger(kLeftTrigger);
      animator->resetTrigger(kDownTrigger);
    }
  } else if (right && left) {
    setPicture(false);
    setTrigger(kIdleTrigger);
  }

  // After the hiding above, so a full meter shows the down hint on the same frame.
  const JumpScript* js = JumpScript::Instance();
  if (js && js->ispowerUpBool) {
    arrow->setActive(true);
    setPicture(true);
    setTrigger(kDownTrigger);
  }
}
