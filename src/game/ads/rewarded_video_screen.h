#pragma once
// The rewarded video on screen: a full-screen canvas above the game's screens that shows the
// provider's clip, the whole seconds left of it and a close button. It also drives the provider:
// once a frame it advances it by the frame's unscaled duration, which delivers the provider's
// callbacks here, on the frame thread. The app going to the background while a video is up ends
// the video's activity without a close (no reward).
//
// Headless nothing is drawn, but the objects are switched on and off all the same, so a script
// can probe them; the clip's clock decides the countdown either way.
#include <cstdint>
#include <memory>

#include "engine/app.h"

namespace engine {
class Image;
class Label;
class Texture;
}  // namespace engine

class RewardedVideoScreen : public engine::ComponentOf<RewardedVideoScreen> {
 public:
  static constexpr const char* kCloseButtonName = "RewardedVideoClose";
  static constexpr int kSortingOrder = 1000;

  engine::Ref<engine::GameObject> overlay;  // switched on while a video is up
  engine::Ref<engine::Image> picture;
  engine::Ref<engine::Label> countdown;

  void onCreate() override;
  void onFrame() override;
  void onAppPause(bool paused) override;
  void onDestroy() override;

  // The close button's action.
  void closeVideo();
  // A touch on the picture.
  void clickVideo();

 private:
  void present();

  std::shared_ptr<engine::Texture> texture_;
  std::int64_t shownFrame_ = -1;
  long shownSeconds_ = -1;
};

namespace game::ads {
// The objects of the ad service that live as long as the app: FbAdsIntegration with the
// rewarded-video glue on one object, the video screen on its own canvas. Made once per app.
void buildAdService(engine::App& app);
// The ad service's editor values, for --set: FbAdsIntegration.videoLoadSeconds,
// RewardedVideoAdScene.placementId.
void registerAdFields(engine::App& app);
}  // namespace game::ads
