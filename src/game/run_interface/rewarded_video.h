#pragma once
// What the run's popups need from the rewarded-video glue, so they can be built and tested
// before that glue exists. The glue's components implement these; the popups find the first
// one among the active objects of the loaded scenes. With none present no video counts as
// ready and no reload of ads is asked for.
class RewardedVideoSource {
 public:
  virtual ~RewardedVideoSource() = default;
  // A loaded video waits to be shown.
  virtual bool IsReadyRewarded() const = 0;
  // Shows the loaded video; its close later calls PopUPScript::checkSaveMe through the glue.
  virtual void ShowRewardedVideo() = 0;
};

class AdLoadService {
 public:
  virtual ~AdLoadService() = default;
  // Asks for a fresh rewarded video (the ready flag keeps its value meanwhile).
  virtual void loadAds() = 0;
};
