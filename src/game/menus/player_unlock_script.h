#pragma once
// The roster's shop: the price label, the lock and buy images of the character on show, the
// purchase, the coin label and the free-coins button (a rewarded video for 50 coins). Also
// UnlockAnimationEventScript, on the lock image, which books the end of the unlock animation
// for the card then on show.
//
// The lock image "UnloclImage" (its animator has the triggers "Idle" and "Unlock") and the buy
// button's image "UnlockButton" are found by name among the active objects, as is "AlertMsg".
#include <string>
#include <string_view>

#include "engine/app.h"
#include "engine/ui/animator.h"

namespace engine {
class GameObject;
class Label;
class JsonWriter;
}  // namespace engine

class PlayerUnlockScript : public engine::ComponentOf<PlayerUnlockScript> {
 public:
  static constexpr const char* kLockName = "UnloclImage";
  static constexpr const char* kBuyName = "UnlockButton";
  static constexpr const char* kAlertName = "AlertMsg";
  static constexpr int kVideoCoins = 50;
  static constexpr float kAlertSeconds = 1.0F;
  static constexpr const char* kUnlockedText = "hasComplete";

  engine::Ref<engine::Label> PlayerPrice;            // the price label
  engine::Ref<engine::Label> TotalAvailabeCoins;     // the coin label
  engine::Ref<engine::GameObject> RequiredScoreImg;  // the price badge

  void onStart() override;
  void onFrame() override;
  // The buy button: buys the character on show when the coins suffice.
  void Unlock();
  // The free-coins button: a rewarded video for 50 coins, or an alert saying why not.
  void Rewards();
  void hideAlert();

  // The character on show is for sale (not bought; never character 1).
  bool forSale() const;
  // The roster's frame-line fields: price, locked, coins.
  void writeTrace(engine::JsonWriter& w) const;

  // Price, bought record and unlock-shown record of character index 1 to 4; 0 and empty for others.
  static int priceOf(int index);
  static std::string boughtOf(int index);
  static void setBought(int index);
  static std::string unlockShownOf(int index);
  static void setUnlockShown(int index, std::string_view text);

 private:
  void showCoins();
  void showAlert(const char* phraseKey);
};

class UnlockAnimationEventScript : public engine::ComponentOf<UnlockAnimationEventScript>,
                                   public engine::AnimationEventReceiver {
 public:
  // The unlock animation's last frame: writes `str` to the unlock-shown record of the card on show.
  void UnlockAnimationEvent(std::string_view str);
  void onAnimationEvent(std::string_view function, std::string_view text) override;
};
