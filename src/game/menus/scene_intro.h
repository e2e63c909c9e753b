#pragma once
// The intro scene's script: plays our title clip full screen at the clip's own rate (its sound
// too, when it has a track) and opens the main menu at its end. A click, a tap, Enter or Space
// skips to the end; the back key does nothing here. Headless the clip is decoded all the same
// (without converting pictures), so its length decides when the menu opens.
#include <cstdint>
#include <filesystem>
#include <memory>

#include "engine/app.h"

namespace engine {
class Image;
class Texture;
}  // namespace engine
namespace platform {
class VideoClip;
}

class SceneIntro : public engine::ComponentOf<SceneIntro> {
 public:
  static constexpr const char* kMenuScene = "StartUpLoading";

  std::filesystem::path clipFile;     // scene data; empty: there is no clip to play
  engine::Ref<engine::Image> screen;  // the full-screen picture the frames go to

  void onStart() override;
  void onFrame() override;
  // The end of the clip (or a skip): logs and opens the main menu, once.
  void CheckOver();

  double clipTime() const { return time_; }
  bool isOver() const { return over_; }
  // The clip playing; null when it could not be opened.
  const platform::VideoClip* vid() const { return vid_.get(); }

 private:
  bool skipPressed() const;
  void show(double t);
  void openMenu();

  std::shared_ptr<platform::VideoClip> vid_;  // shared: a cloned intro would watch the same clip
  std::shared_ptr<engine::Texture> texture_;
  double time_ = 0.0;
  std::int64_t shown_ = -1;
  bool over_ = false;
};
