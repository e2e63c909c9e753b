#include "game/scenes/roster_shop.h"

#include <memory>

#include "engine/app.h"
#include "engine/ui/animator.h"
#include "engine/ui/ui_builder.h"
#include "game/ads/fb_ads_integration.h"
#include "game/content/ui_art.h"
#include "game/menus/player_unlock_script.h"
#include "game/menus/shown_with_image.h"
#include "game/scenes/menu_look.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;

constexpr float kUnlockSeconds = 0.8F;

// How much the lock's shade darkens the portrait under it: the character for sale stays visible.
constexpr float kLockDim = 0.55F;

// Idle: the lock stands shut. Unlock: it grows and fades out, and its last frame books the end.
std::shared_ptr<const engine::AnimatorController> lockController() {
  auto idle = std::make_shared<engine::AnimationClip>();
  idle->name = "Idle";
  idle->track("", engine::AnimatedProperty::GraphicAlpha, {{0.0F, glm::vec4(kLockDim)}});
  idle->track("", engine::AnimatedProperty::LocalScale, {{0.0F, glm::vec4(1.0F)}});
  auto unlock = std::make_shared<engine::AnimationClip>();
  unlock->name = "Unlock";
  unlock->length = kUnlockSeconds;
  unlock->track("", engine::AnimatedProperty::GraphicAlpha,
                {{0.0F, glm::vec4(kLockDim)}, {kUnlockSeconds, glm::vec4(0.0F)}});
  unlock->track("", engine::AnimatedProperty::LocalScale,
                {{0.0F, glm::vec4(1.0F)}, {kUnlockSeconds, glm::vec4(1.6F, 1.6F, 1.0F, 0.0F)}});
  unlock->event(kUnlockSeconds, "UnlockAnimationEvent", PlayerUnlockScript::kUnlockedText);
  auto c = std::make_shared<engine::AnimatorController>();
  c->addState("IdleState", idle);
  c->addState("UnlockState", unlock);
  c->addTransition("*", "UnlockState", {"Unlock"});
  c->addTransition("*", "IdleState", {"Idle"});
  return c;
}

}  // namespace

void buildRosterShop(App& app, GameObject& root, GameObject& scriptObject) {
  auto& shop = scriptObject.addComponent<PlayerUnlockScript>();
  scriptObject.addComponent<InitiateAds>();  // the roster asks for a video as it starts
  const engine::Ref<PlayerUnlockScript> shopRef(&shop);

  // The lock over the card on show; its image and the buy button's say "for sale" together.
  engine::Image& lock = engine::addUiImage(app, root, PlayerUnlockScript::kLockName, {0.5F, 0.5F}, {0.0F, 40.0F},
                                           {230.0F, 230.0F}, {0.05F, 0.06F, 0.12F, 0.45F}, content::disc());
  lock.raycastTarget = false;
  engine::Image& padlock = engine::addUiImage(app, lock.gameObject(), "Padlock", {0.5F, 0.5F}, {0.0F, -60.0F},
                                              {80.0F, 80.0F}, {1.0F, 0.85F, 0.25F, 1.0F}, content::padlockIcon());
  padlock.raycastTarget = false;
  padlock.gameObject().addComponent<ShownWithImage>().image = &lock;
  lock.gameObject().addComponent<engine::Animator>(lockController());
  lock.gameObject().addComponent<UnlockAnimationEventScript>();

  engine::Button& buy =
      engine::addUiButton(app, root, PlayerUnlockScript::kBuyName, {0.5F, 0.0F}, {340.0F, 70.0F}, {260.0F, 70.0F},
                          menu_look::kAccent, content::roundedPanel(), [shopRef](engine::Button&) {
                            if (PlayerUnlockScript* s = shopRef.get()) s->Unlock();
                          });
  engine::Label& buyCaption =
      menu_look::phraseLabel(app, buy.gameObject(), "Caption", {0.5F, 0.5F}, {0.0F, 0.0F}, {260.0F, 70.0F}, "Buy", 32);
  buyCaption.bold = true;
  buyCaption.color = {0.1F, 0.1F, 0.1F, 1.0F};
  buyCaption.raycastTarget = false;
  if (auto* buyImage = buy.gameObject().getComponent<engine::Image>()) {
    buyCaption.gameObject().addComponent<ShownWithImage>().image = buyImage;
  }

  // The price badge at the top of the card on show: a coin and the price beside it. The buy
  // button stands beside PLAY, which is refused while the card is for sale.
  GameObject& badge = engine::addUiImage(app, root, "RequiredScoreImg", {0.5F, 0.5F}, {0.0F, 185.0F}, {220.0F, 56.0F},
                                         menu_look::kPanel, content::roundedPanel())
                          .gameObject();
  engine::addUiImage(app, badge, "Coin", {0.0F, 0.5F}, {36.0F, 0.0F}, {44.0F, 44.0F}, engine::Color(1.0F),
                     content::coinIcon())
      .raycastTarget = false;
  engine::Label& price =
      engine::addUiLabel(app, badge, "PlayerPrice", {0.5F, 0.5F}, {20.0F, 0.0F}, {160.0F, 60.0F}, " ", 34);
  price.bold = true;
  price.raycastTarget = false;

  // The balance, top right, and the free-coins button under it.
  engine::addUiImage(app, root, "CoinIcon", {1.0F, 1.0F}, {-230.0F, -60.0F}, {50.0F, 50.0F}, engine::Color(1.0F),
                     content::coinIcon())
      .raycastTarget = false;
  engine::Label& coins = engine::addUiLabel(app, root, "TotalAvailabeCoins", {1.0F, 1.0F}, {-120.0F, -60.0F},
                                            {160.0F, 60.0F}, "0", 38, menu_look::kText, engine::TextAnchor::MiddleLeft);
  coins.bold = true;
  coins.raycastTarget = false;
  engine::Button& free =
      engine::addUiButton(app, root, "FreeCoinsButton", {1.0F, 1.0F}, {-150.0F, -140.0F}, {240.0F, 64.0F},
                          menu_look::kButton, content::roundedPanel(), [shopRef](engine::Button&) {
                            if (PlayerUnlockScript* s = shopRef.get()) s->Rewards();
                          });
  menu_look::phraseLabel(app, free.gameObject(), "Caption", {0.5F, 0.5F}, {0.0F, 0.0F}, {240.0F, 64.0F}, "FreeCoins",
                         28)
      .raycastTarget = false;

  engine::Label& alert = engine::addUiLabel(app, root, PlayerUnlockScript::kAlertName, {0.5F, 0.0F}, {0.0F, 250.0F},
                                            {900.0F, 50.0F}, "", 30, menu_look::kAccent);
  alert.raycastTarget = false;

  shop.PlayerPrice = &price;
  shop.TotalAvailabeCoins = &coins;
  shop.RequiredScoreImg = &badge;
}

}  // namespace game::scenes
