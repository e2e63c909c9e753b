#include "game/ads/rewarded_video_ad_scene.h"

#include "engine/log.h"
#include "game/ads/fb_ads_integration.h"
#include "game/menus/ui_manager.h"
#include "game/run_interface/pop_up_script.h"

namespace {

engine::App& app() { return engine::App::current(); }

platform::RewardedVideoProvider* provider() { return platform::RewardedVideoProvider::of(app()); }

// The run's popups, when the active scene is a run that has them.
PopUPScript* runPopups() {
  engine::GameObject* o = app().find("PopUpObjects");
  return o ? o->getComponent<PopUPScript>() : nullptr;
}

}  // namespace

platform::RewardedVideoCallbacks RewardedVideoAdScene::callbacks() {
  const engine::Ref<RewardedVideoAdScene> self(this);
  platform::RewardedVideoCallbacks cb;
  cb.didLoad = [self] {
    RewardedVideoAdScene* s = self.get();
    if (!s) return;
    s->isLoaded = true;
    s->didClose = false;
    engine::log("RewardedVideo ad loaded.");
  };
  cb.didFailWithError = [self](const std::string& error) {
    RewardedVideoAdScene* s = self.get();
    if (!s) return;
    s->isLoaded = false;
    engine::log("RewardedVideo ad failed to load with error: " + error);
    engine::log("RewardedVideo ad failed to load. Check console for details.");
  };
  cb.willLogImpression = [] { engine::log("RewardedVideo ad logged impression."); };
  cb.didClick = [] { engine::log("RewardedVideo ad clicked."); };
  cb.serverRewardValidated = [] { engine::log("Rewarded video ad validated by server"); };
  cb.serverRewardNotValidated = [] { engine::log("Rewarded video ad not validated, or no response from server"); };
  cb.didClose = [self] {
    if (RewardedVideoAdScene* s = self.get()) s->onDidClose();
  };
  cb.activityDestroyed = [self] {
    if (RewardedVideoAdScene* s = self.get()) s->onActivityDestroyed();
  };
  return cb;
}

void RewardedVideoAdScene::LoadRewardedVideo() {
  platform::RewardedVideoProvider* p = provider();
  if (!p) return;
  // The object it replaces is disposed, so it can deliver no callback late.
  if (rewardedVideoAd) p->dispose(rewardedVideoAd);
  rewardedVideoAd = p->create(placementId);
  p->registerWith(rewardedVideoAd, gameObject().handle());
  p->setCallbacks(rewardedVideoAd, callbacks());
  p->load(rewardedVideoAd);
}

void RewardedVideoAdScene::ShowRewardedVideo() {
  if (!isLoaded) {
    engine::log("Ad not loaded. Click load to request an ad");
    return;
  }
  platform::RewardedVideoProvider* p = provider();
  isLoaded = false;
  if (p && p->show(rewardedVideoAd)) return;
  // Ready, but the object on hand is a request still under way (loadAds ran after the last
  // load): nothing can play, so nothing waits for a close that will never come.
  engine::log("RewardedVideo ad could not be shown: the video requested last has not loaded yet");
  videoGoneWithoutReward();
}

void RewardedVideoAdScene::onDidClose() {
  engine::log("Rewarded video ad did close.");
  didClose = true;
  handleReward();
  if (platform::RewardedVideoProvider* p = provider(); p && rewardedVideoAd) p->dispose(rewardedVideoAd);
  rewardedVideoAd = 0;
  if (FbAdsIntegration* ads = FbAdsIntegration::instance) ads->loadAds();
}

void RewardedVideoAdScene::onActivityDestroyed() {
  if (didClose) return;
  engine::log("Rewarded video activity destroyed without being closed first.");
  engine::log("Game should resume. User should not get a reward.");
  videoGoneWithoutReward();
}

void RewardedVideoAdScene::videoGoneWithoutReward() {
  // The run waits for the video while it plays; without a close it would wait for ever.
  if (app().activeSceneName() != kRunScene) return;
  if (PopUPScript* popups = runPopups(); popups && PopUPScript::rewardBool) popups->rewardedVideoAbandoned();
}

void RewardedVideoAdScene::handleReward() {
  engine::log("===============  rewarded");
  platform::traceAd(app(), "reward");
  UIManager* ui = UIManager::instance;
  if (app().activeSceneName() == kRunScene && !(ui && ui->isGameOver)) {
    if (ui) ui->rewardVideoClose = true;
    if (PopUPScript* popups = runPopups()) popups->checkSaveMe();
    engine::log("SAVEME");
    return;
  }
  if (ui) ui->updateTotalCoins = true;
}

void RewardedVideoAdScene::onDestroy() {
  // Only through the app this glue belongs to: an app torn down while another is current
  // (tests run several) must not dispose a video of the other's provider.
  engine::App* owner = engine::App::currentOrNull();
  platform::RewardedVideoProvider* p =
      owner && owner->resolveComponent(handle()) == this ? platform::RewardedVideoProvider::of(*owner) : nullptr;
  if (p && rewardedVideoAd) p->dispose(rewardedVideoAd);
  rewardedVideoAd = 0;
  engine::log("RewardedVideoAdTest was destroyed!");
}
