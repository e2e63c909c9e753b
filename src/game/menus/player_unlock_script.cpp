/*
 * Runs the roster's shop for the character index held in CharacterSelection::i. The stored records
 * are the source of truth: onFrame reads them and sets the price, badge, lock and buy images to
 * match. Unlock writes the bought record and starts the animation, and the animation's event later
 * writes the unlock-shown record, which lets onFrame hide the lock. Rewards starts a video, whose
 * coins are booked in onFrame once UIManager's flag is raised.
 */
#include "game/menus/player_unlock_script.h"

#include <string>

#include "engine/json_writer.h"
#include "engine/ui/graphic.h"
#include "game/menus/character_selection.h"
#include "game/menus/phrases.h"
#include "game/menus/ui_manager.h"
#include "game/run_interface/rewarded_video.h"
#include "game/services/constants.h"
#include "game/services/orvik_memory_handler.h"
#include "platform/network.h"

namespace {

engine::App& app() { return engine::App::current(); }

engine::Image* imageOf(const char* name) {
  engine::GameObject* o = app().find(name);
  return o ? o->getComponent<engine::Image>() : nullptr;
}

void setImage(const char* name, bool on) {
  if (engine::Image* image = imageOf(name)) image->setEnabled(on);
}

engine::Animator* lockAnimator() {
  engine::GameObject* o = app().find(PlayerUnlockScript::kLockName);
  return o ? o->getComponent<engine::Animator>() : nullptr;
}

void setText(const engine::Ref<engine::Label>& label, std::string text) {
  // Equal text is not assigned again, because onFrame passes through here on its frames with
  // mostly unchanged strings.
  if (engine::Label* l = label.get(); l && l->text != text) l->text = std::move(text);
}

}  // namespace

// Indexes count from 0 and the constants from 1, so index 1 is Player2Price. The 0 for other
// indexes means "no price", not "free"; Unlock checks the range before it asks.
int PlayerUnlockScript::priceOf(int index) {
  switch (index) {
    case 1:
      return Constants::Player2Price;
    case 2:
      return Constants::Player3Price;
    case 3:
      return Constants::Player4Price;
    case 4:
      return Constants::Player5Price;
    default:
      return 0;
  }
}

// Callers compare the result with "yes"; an empty or different record counts as not bought.
std::string PlayerUnlockScript::boughtOf(int index) {
  switch (index) {
    case 1:
      return OrvikMemoryHandler::GetPlayer2Purchased();
    case 2:
      return OrvikMemoryHandler::GetPlayer3Purchased();
    case 3:
      return OrvikMemoryHandler::GetPlayer4Purchased();
    case 4:
      return OrvikMemoryHandler::GetPlayer5Purchased();
    default:
      return {};
  }
}

void PlayerUnlockScript::setBought(int index) {
  switch (index) {
    case 1:
      OrvikMemoryHandler::SetPlayer2Purchased("yes");
      break;
    case 2:
      OrvikMemoryHandler::SetPlayer3Purchased("yes");
      break;
    case 3:
      OrvikMemoryHandler::SetPlayer4Purchased("yes");
      break;
    case 4:
      OrvikMemoryHandler::SetPlayer5Purchased("yes");
      break;
    default:
      break;
  }
}

// Separate from the bought record so that a purchase whose animation has not ended can be told
// from a finished one.
std::string PlayerUnlockScript::unlockShownOf(int index) {
  switch (index) {
    case 1:
      return OrvikMemoryHandler::GetPlayer2CompStr();
    case 2:
      return OrvikMemoryHandler::GetPlayer3CompStr();
    case 3:
      return OrvikMemoryHandler::GetPlayer4CompStr();
    case 4:
      return OrvikMemoryHandler::GetPlayer5CompStr();
    default:
      return {};
  }
}

void PlayerUnlockScript::setUnlockShown(int index, std::string_view text) {
  switch (index) {
    case 1:
      OrvikMemoryHandler::SetPlayer2CompStr(text);
      break;
    case 2:
      OrvikMemoryHandler::SetPlayer3CompStr(text);
      break;
    case 3:
      OrvikMemoryHandler::SetPlayer4CompStr(text);
      break;
    case 4:
      OrvikMemoryHandler::SetPlayer5CompStr(text);
      break;
    default:
      break;
  }
}

void PlayerUnlockScript::showCoins() {
  setText(TotalAvailabeCoins, std::to_string(OrvikMemoryHandler::GetTotalCoins()));
}

void PlayerUnlockScript::onStart() {
  setText(PlayerPrice, " ");
  showCoins();
  if (engine::Animator* a = lockAnimator()) {
    a->setTrigger("Idle");
    // An "Unlock" trigger still pending would otherwise play the animation with no purchase behind
    // it.
    a->resetTrigger("Unlock");
  }
  setImage(kLockName, false);
  setImage(kBuyName, false);
  if (engine::GameObject* badge = RequiredScoreImg.get()) badge->setActive(false);
}

void PlayerUnlockScript::onFrame() {
  if (UIManager* ui = UIManager::instance; ui && ui->updateTotalCoins) {
    // A video closed outside a run: its coins, once, whenever the roster next runs a frame.
    ui->updateTotalCoins = false;
    OrvikMemoryHandler::SetTotalCoins(OrvikMemoryHandler::GetTotalCoins() + kVideoCoins);
    showCoins();
  }
  const int k = CharacterSelection::i;
  engine::GameObject* badge = RequiredScoreImg.get();
  // Index 0, the first character, is not sold, so it takes the same path as an index out of range:
  // no lock, no buy button, no badge.
  if (k <= 0 || k > 4) {
    setImage(kBuyName, false);
    setImage(kLockName, false);
    setText(PlayerPrice, "  ");
    if (badge) badge->setActive(false);
    return;
  }
  // Three states follow: not bought, bought with the unlock shown, and bought with the animation
  // still to end. The last leaves the lock and buy images as they are, so the lock stays visible
  // while it animates.
  if (boughtOf(k) != "yes") {
    if (badge) badge->setActive(true);
    setImage(kLockName, true);
    setImage(kBuyName, true);
    setText(PlayerPrice, " " + std::to_string(priceOf(k)));
  } else if (unlockShownOf(k) == kUnlockedText) {
    setImage(kLockName, false);
    setImage(kBuyName, false);
    if (badge) badge->setActive(false);
    setText(PlayerPrice, "  ");
  } else {
    // Bought, its unlock animation still to end: character 2 keeps its badge meanwhile.
    setText(PlayerPrice, "  ");
    if (k != 1 && badge) badge->setActive(false);
  }
}

bool PlayerUnlockScript::forSale() const {
  const int k = CharacterSelection::i;
  return k >= 1 && k <= 4 && boughtOf(k) != "yes";
}

void PlayerUnlockScript::Unlock() {
  const int k = CharacterSelection::i;
  if (k < 1 || k > 4) return;
  const int price = priceOf(k);
  const int coins = OrvikMemoryHandler::GetTotalCoins();
  // Coins equal to the price suffice: 500 coins against a price of 500 leave 0.
  if (coins < price) return;
  if (engine::Animator* a = lockAnimator()) {
    a->resetTrigger("Idle");
    a->setTrigger("Unlock");
  }
  // Hidden here because onFrame does not touch the buy image between the purchase and the end of
  // the animation.
  setImage(kBuyName, false);
  setBought(k);
  OrvikMemoryHandler::SetTotalCoins(coins - price);
  showCoins();
}

// Being offline is checked first and has its own alert. Online, a missing video source and one
// that is not ready give the same "NoReward" alert. No coins are added here; they wait for
// UIManager's flag.
void PlayerUnlockScript::Rewards() {
  if (platform::Network::isOnline()) {
    auto* video = app().findObjectOfType<RewardedVideoSource>();
    if (video && video->IsReadyRewarded()) {
      if (UIManager* ui = UIManager::instance) ui->doublePressInt = 0;
      video->ShowRewardedVideo();
      return;
    }
    showAlert("NoReward");
    return;
  }
  showAlert("NOInternet");
}

void PlayerUnlockScript::showAlert(const char* phraseKey) {
  engine::GameObject* alert = app().find(kAlertName);
  if (auto* label = alert ? alert->getComponent<engine::Label>() : nullptr) label->text = phrase(phraseKey);
  // The text is cleared after kAlertSeconds by looking the label up again by name, so an alert
  // object gone by then is simply skipped.
  invoke("hideAlert", kAlertSeconds, [this] { hideAlert(); });
}

void PlayerUnlockScript::hideAlert() {
  engine::GameObject* alert = app().find(kAlertName);
  if (auto* label = alert ? alert->getComponent<engine::Label>() : nullptr) label->text.clear();
}

void PlayerUnlockScript::writeTrace(engine::JsonWriter& w) const {
  const int k = CharacterSelection::i;
  w.key("price").value(forSale() ? priceOf(k) : 0);
  const engine::Image* lock = imageOf(kLockName);
  // This reports the image, not the record: just after a purchase the price is already 0 while
  // "locked" can still be true until the animation's event is booked.
  w.key("locked").value(lock && lock->enabled());
  w.key("coins").value(OrvikMemoryHandler::GetTotalCoins());
}

void UnlockAnimationEventScript::UnlockAnimationEvent(std::string_view str) {
  const int k = CharacterSelection::i;
  if (k < 1 || k > 4) return;
  // The text comes from the animation's event and must equal kUnlockedText for onFrame to hide the
  // lock. An unchanged record is not written again.
  if (PlayerUnlockScript::unlockShownOf(k) != str) PlayerUnlockScript::setUnlockShown(k, str);
}

void UnlockAnimationEventScript::onAnimationEvent(std::string_view function, std::string_view text) {
  if (function == "UnlockAnimationEvent") UnlockAnimationEvent(text);
}
