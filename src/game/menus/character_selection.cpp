/*
 * Runs the card strip by shifting the whole strip, not the cards, so that the chosen card's stored
 * position is cancelled out. onStart records the cards' names and positions, the two button
 * handlers only raise a direction flag, and onFrame advances the shared progress and passes it to
 * blend for drawing. The index i changes only when a slide lands, so until then it names the card
 * being left.
 */
#include "game/menus/character_selection.h"

#include <algorithm>

#include "engine/ui/animator.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "game/menus/player_unlock_script.h"
#include "game/services/audio_manager.h"

namespace {
engine::RectTransform* rect(const engine::Ref<engine::RectTransform>& ref) { return ref.get(); }

void setImageEnabled(std::string_view name, bool on) {
  engine::GameObject* o = engine::App::current().find(name);
  if (auto* image = o ? o->getComponent<engine::Image>() : nullptr) image->setEnabled(on);
}
}  // namespace

void CharacterSelection::onStart() {
  // Element 0 is skipped, so six elements give five cards, numbered 0 to 4. With no cards
  // lastIndex() is -1, which stops both slides and hides both buttons.
  const std::size_t cards = NumberOfChild.empty() ? 0 : NumberOfChild.size() - 1;
  CharacterName.assign(cards, {});
  CharacterPositionX.assign(cards, 0);
  CharacterPositionY.assign(cards, 0);
  i = 0;
  for (std::size_t k = 1; k <= cards; ++k) {
    const engine::RectTransform* card = rect(NumberOfChild[k]);
    // A missing card keeps its empty name and zero position, so later cards stay at their own
    // index.
    if (!card) continue;
    CharacterName[k - 1] = card->gameObject().name();
    const glm::vec3 p = card->transform().localPosition();
    CharacterPositionX[k - 1] = static_cast<int>(p.x);  // toward zero
    CharacterPositionY[k - 1] = static_cast<int>(p.y);
  }
  if (engine::GameObject* left = Leftbutton.get()) left->setActive(false);
  CharacterRootTransform = gameObject().getComponent<engine::RectTransform>();
  if (cards > 0) {
    if (engine::RectTransform* first = rect(NumberOfChild[1])) first->transform().setLocalScale(layoutScale);
  }
  engine::App::current().trace().addSection(handle(), "roster", [this](engine::JsonWriter& w) {
    w.beginObject().key("i").value(i).key("sliding").value(sliding()).key("progress").value(MovingSpeed);
    if (const auto* shop = engine::App::current().findObjectOfType<PlayerUnlockScript>()) shop->writeTrace(w);
    w.endObject();
  });
}

void CharacterSelection::blend(int from, int to, float t) {
  // The frame that ends a slide overshoots 1; the cap makes the strip and scales land exactly.
  // With cards at x 0 and 300, progress 0.5 puts the strip at -150, and scales of 1 and 0.7 meet
  // at 0.85.
  const float k = std::min(t, 1.0F);
  const auto at = [this](int card) {
    const auto c = static_cast<std::size_t>(card);
    return glm::vec3(-static_cast<float>(CharacterPositionX[c]), -static_cast<float>(CharacterPositionY[c]), 0.0F);
  };
  if (engine::RectTransform* strip = rect(CharacterRootTransform)) {
    strip->transform().setLocalPosition(at(from) + (at(to) - at(from)) * k);
  }
  if (engine::RectTransform* leaving = rect(NumberOfChild[static_cast<std::size_t>(from) + 1])) {
    leaving->transform().setLocalScale(layoutScale + (hiddenScale - layoutScale) * k);
  }
  if (engine::RectTransform* coming = rect(NumberOfChild[static_cast<std::size_t>(to) + 1])) {
    coming->transform().setLocalScale(hiddenScale + (layoutScale - hiddenScale) * k);
  }
}

void CharacterSelection::onFrame() {
  const int last = lastIndex();
  const float step = engine::App::current().time().deltaTime * speed;
  // The next-card slide wins: a next press during a slide back takes that slide over at its
  // progress, and a previous press during a slide forward is lost when it lands.
  if (LeftMovement && i < last) {
    MovingSpeed += step;
    blend(i, i + 1, MovingSpeed);
    if (MovingSpeed > 1.0F) {
      // Both flags drop together, so a press for the other direction does not start a slide of its
      // own after landing.
      LeftMovement = RightMovement = false;
      MovingSpeed = 0.0F;
      ++i;
    }
  } else if (RightMovement && i >= 1 && i <= last) {
    MovingSpeed += step;
    blend(i, i - 1, MovingSpeed);
    if (MovingSpeed > 1.0F) {
      LeftMovement = RightMovement = false;
      MovingSpeed = 0.0F;
      --i;
    }
  }
  if (engine::GameObject* left = Leftbutton.get()) left->setActive(i > 0);
  if (engine::GameObject* right = Rightbutton.get()) right->setActive(i < last);
}

void CharacterSelection::resetLockAnimator() {
  engine::GameObject* lock = engine::App::current().find("UnloclImage");
  if (auto* animator = lock ? lock->getComponent<engine::Animator>() : nullptr) {
    // Both triggers are cleared first, so an Unlock still pending from an earlier card cannot fire
    // along with Idle.
    animator->resetTrigger("Idle");
    animator->resetTrigger("Unlock");
    animator->setTrigger("Idle");
  }
}

void CharacterSelection::RightButton() {
  LeftMovement = true;
  if (AudioManager* board = AudioManager::Instance()) board->PlayerSelection();
  resetLockAnimator();
}

void CharacterSelection::LeftButton() {
  RightMovement = true;
  if (AudioManager* board = AudioManager::Instance()) board->PlayerSelection();
  // i is still the card being left: from 1 the slide ends on card 0, which shows no lock or unlock
  // button.
  if (i < 2) {
    setImageEnabled("UnlockButton", false);
    setImageEnabled("UnloclImage", false);
  } else {
    resetLockAnimator();
  }
}
