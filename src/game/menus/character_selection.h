#pragma once
// The roster's carousel: a strip of character cards that slides one card at a time, the card on
// show grown to layoutScale and the others at hiddenScale, with previous and next buttons shown
// only where there is a card to go to. Its class-wide `i` is the character the run dresses.
#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/app.h"

namespace engine {
class RectTransform;
}

class CharacterSelection : public engine::ComponentOf<CharacterSelection> {
 public:
  // The character on show, 0 to 4; kept when the run loads, 0 again on every roster visit.
  static inline int i = 0;
  ENGINE_CLASS_WIDE(CharacterSelection, i);

  float MovingSpeed = 0.0F;  // progress of the slide under way, 0 to just above 1
  engine::Ref<engine::RectTransform> CharacterRootTransform;
  // Element 0 is not a card; elements 1 to N are the cards in order.
  std::vector<engine::Ref<engine::RectTransform>> NumberOfChild;
  std::vector<std::string> CharacterName;
  std::vector<int> CharacterPositionX, CharacterPositionY;
  glm::vec3 layoutScale{1.0F};
  glm::vec3 hiddenScale{0.7F};
  bool LeftMovement = false;   // sliding to the next card
  bool RightMovement = false;  // sliding to the previous card
  float speed = 1.0F;          // a slide takes 1 / speed seconds
  engine::Ref<engine::GameObject> Leftbutton, Rightbutton;

  void onStart() override;
  void onFrame() override;
  // The next button: slide to the next card.
  void RightButton();
  // The previous button: slide to the previous card.
  void LeftButton();

  int lastIndex() const { return static_cast<int>(CharacterName.size()) - 1; }
  bool sliding() const { return LeftMovement || RightMovement; }

 private:
  void blend(int from, int to, float t);
  void resetLockAnimator();
};
