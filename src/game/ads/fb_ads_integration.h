#pragma once
// The ad service object: lives as long as the app (the first one registers and survives scene
// loads, later ones remove themselves), starts the rewarded-video provider and asks the scene's
// rewarded-video glue for a video whenever loadAds is called: when it starts, when a scene with
// InitiateAds starts, when a run restarts or is left, and when a shown video closes.
#include "engine/app.h"
#include "game/run_interface/rewarded_video.h"

class FbAdsIntegration : public engine::ComponentOf<FbAdsIntegration>, public AdLoadService {
 public:
  static inline FbAdsIntegration* instance = nullptr;
  ENGINE_CLASS_WIDE(FbAdsIntegration, instance);

  static constexpr const char* kQuitRecordKey = "logo";
  static constexpr const char* kQuitRecordValue = "Start";

  // How long the provider takes to answer a load, seconds (editor value).
  float videoLoadSeconds = 0.5F;

  void onCreate() override;
  void onStart() override;
  void onDestroy() override;
  void onAppQuit() override;

  // Starts the provider and asks the first RewardedVideoAdScene among the live objects for a
  // new video; with no provider or no glue, nothing happens.
  void loadAds() override;
};

// A one-line scene script: when its scene starts, the ad service object loads a video.
class InitiateAds : public engine::ComponentOf<InitiateAds> {
 public:
  void onStart() override;
};
