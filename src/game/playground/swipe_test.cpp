/*
 * Polls the swipe detector each frame and writes the direction into a label. Diagonals count as
 * plain right or left, and a frame in which no check matches leaves the previous text standing.
 */
#include "game/playground/swipe_test.h"

#include "game/player/swipe_manager.h"

namespace {
void show(engine::Label& label, const char* text) {
  if (label.text != text) label.text = text;
}
}  // namespace

void SwipeTest::onFrame() {
  engine::Label* label = SwipeText.get();
  if (!label) return;
  if (SwipeManager::IsSwipingUp()) {
    show(*label, "Swipe Up");
  } else if (SwipeManager::IsSwipingRight() || SwipeManager::IsSwipingUpRight() || SwipeManager::IsSwipingDownRight()) {
    show(*label, "Swipe Right");
  } else if (SwipeManager::IsSwipingLeft() || SwipeManager::IsSwipingUpLeft() || SwipeManager::IsSwipingDownLeft()) {
    show(*label, "Swipe Left");
  } else if (SwipeManager::IsTapping()) {
    show(*label, "Swipe tapptaspp");
  }
}
