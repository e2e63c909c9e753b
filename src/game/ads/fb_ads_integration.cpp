/*
 * Keeps one ad service alive across scenes and passes load requests to the provider and to the
 * video glue. The static instance names the surviving object, and the lifecycle methods check it
 * so that a duplicate does nothing.
 */
#include "game/ads/fb_ads_integration.h"

#include <cmath>
#include <string>

#include "engine/log.h"
#include "game/ads/rewarded_video_ad_scene.h"
#include "platform/rewarded_video_provider.h"
#include "platform/settings_store.h"

void FbAdsIntegration::onCreate() {
  engine::App& app = engine::App::current();
  app.dontDestroyOnLoad(gameObject());
  if (instance && instance != this) {
    app.destroy(gameObject());
    return;
  }
  instance = this;
  // The provider's test-device line; the machine id only ever appears hashed with our salt.
  engine::log("test device   " + platform::testDeviceId());
}

void FbAdsIntegration::onStart() {
  if (instance == this) loadAds();
}

void FbAdsIntegration::onDestroy() {
  // A duplicate being destroyed must not clear the survivor's registration.
  if (instance == this) instance = nullptr;
}

void FbAdsIntegration::onAppQuit() {
  if (instance != this) return;
  engine::App& app = engine::App::current();
  // Whole seconds, rounded down: 12.9 is logged as 12.
  const auto seconds = static_cast<long long>(std::floor(app.time().realtimeSinceStartup));
  engine::log("Application ending after " + std::to_string(seconds) + " seconds");
  if (auto* store = app.services().find<platform::SettingsStore>()) store->setText(kQuitRecordKey, kQuitRecordValue);
}

void FbAdsIntegration::loadAds() {
  engine::App& app = engine::App::current();
  if (platform::RewardedVideoProvider* provider = platform::RewardedVideoProvider::of(app)) {
    // Set before the provider starts and before the glue requests a video, so this load already
    // uses the value.
    provider->settings().loadSeconds = videoLoadSeconds;
    provider->initialize();
  }
  if (RewardedVideoAdScene* glue = app.findObjectOfType<RewardedVideoAdScene>()) glue->LoadRewardedVideo();
}

void InitiateAds::onStart() {
  if (FbAdsIntegration* ads = FbAdsIntegration::instance) ads->loadAds();
}
