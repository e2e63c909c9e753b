#pragma once
// The rewarded-video glue: owns the provider's video object, the ready flag, and the decision
// of what a closed video pays: a revival while the run's save-me offer is up, 50 coins on the
// roster otherwise (through UIManager::updateTotalCoins, which waits for the roster).
//
// The callbacks hold a checked handle of this component, so a callback that arrives after the
// glue is gone does nothing; a video object that is replaced or closed is disposed at once, so
// it can deliver nothing late.
#include <string>

#include "engine/app.h"
#include "game/run_interface/rewarded_video.h"
#include "platform/rewarded_video_provider.h"

class RewardedVideoAdScene : public engine::ComponentOf<RewardedVideoAdScene>, public RewardedVideoSource {
 public:
  // The placement id of the game's rewarded videos, a setting passed to the provider unchanged.
  static constexpr const char* kDefaultPlacementId = "laneshift_rewarded_video_local";
  static constexpr const char* kRunScene = "Game2";

  platform::RewardedVideoId rewardedVideoAd = 0;  // the video last requested; 0: none
  bool isLoaded = false;                          // a loaded video waits to be shown
  bool didClose = false;                          // the video shown last was closed by the user
  std::string placementId = kDefaultPlacementId;  // editor value

  // Requests a new video; isLoaded keeps its value until the provider answers.
  void LoadRewardedVideo();
  bool IsReadyRewarded() const override { return isLoaded; }
  void ShowRewardedVideo() override;
  // What a closed video pays, by the scene it closed in.
  void handleReward();

  void onDestroy() override;

 private:
  platform::RewardedVideoCallbacks callbacks();
  void onDidClose();
  void onActivityDestroyed();
  void videoGoneWithoutReward();
};
