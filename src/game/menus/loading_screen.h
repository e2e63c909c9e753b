#pragma once
// The loading scene's script: a short wait (longer before a run), then the target scene is built
// in the background while this screen stays up; the progress bar follows that load.
#include <memory>
#include <string>

#include "engine/app.h"

namespace engine {
class Image;
}

class LoadingScreen : public engine::ComponentOf<LoadingScreen> {
 public:
  // The scene this screen opens; the roster and the run's popups set it before loading us.
  static inline std::string loadSceneName = "Game2";
  ENGINE_CLASS_WIDE(LoadingScreen, loadSceneName);

  static constexpr const char* kRunScene = "Game2";
  static constexpr const char* kMenuScene = "StartUpLoading";
  static constexpr float kRunWait = 2.0F;    // game seconds before the run starts loading
  static constexpr float kOtherWait = 1.0F;  // before any other target

  engine::Ref<engine::Image> progressBar;  // a filled image: fillAmount follows the load

  // 0 until the load starts, then the load's own figure (0.9 built, 1 active).
  float progress() const { return load_ ? load_->progress : 0.0F; }
  bool loading() const { return load_ != nullptr; }

  void onStart() override;
  void onFrame() override;
  engine::Routine LoadNewScene();

 private:
  std::shared_ptr<engine::AsyncLoad> load_;
};
