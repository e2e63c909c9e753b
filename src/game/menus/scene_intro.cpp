/*
 * Plays a video clip against a clock summed from frame times, then loads the menu scene. onStart
 * opens the clip, prepares texture and sound, and shows the first picture; onFrame advances the
 * clock and either shows the picture due or finishes. A missing or unreadable clip, a skip and the
 * natural end all pass through openMenu, whose over_ flag stops further frames.
 */
#include "game/menus/scene_intro.h"

#include <cstring>

#include "engine/audio/audio_source.h"
#include "engine/log.h"
#include "engine/render/render_world.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/graphic.h"
#include "platform/video_clip.h"

void SceneIntro::onStart() {
  engine::App& app = engine::App::current();
  app.setTimeScale(1.0F);
  app.trace().addSection(handle(), "intro", [this](engine::JsonWriter& w) {
    w.beginObject().key("t").value(time_).key("frame").value(shown_).key("over").value(over_).endObject();
  });
  if (clipFile.empty()) {
    openMenu();  // the data folder is missing: it has said so in its own log line
    return;
  }
  vid_ = std::make_shared<platform::VideoClip>(platform::VideoClip::open(clipFile));
  if (!vid_->isValid()) {
    openMenu();  // open() has logged why
    return;
  }
  // Without a backend nothing is drawn: decode for the clock only.
  const bool drawn = engine::RenderWorld::of(app).backend() != nullptr;
  // Set before the first show(), which is what first asks the clip for a picture.
  vid_->setConvert(drawn);
  if (drawn) {
    texture_ = engine::Texture::create(vid_->width(), vid_->height(), "IntroClip");
    texture_->filter = engine::TextureFilter::Linear;
    texture_->wrap = engine::TextureWrap::Clamp;
    if (engine::Image* image = screen.get()) {
      image->sprite = engine::Sprite::create(texture_, "IntroClip");
      image->color = engine::Color(1.0F);
    }
  }
  if (vid_->hasSound()) {
    engine::AudioClip sound = vid_->decodeSound("IntroSound");
    if (sound.isValid()) {
      auto* source = gameObject().getComponent<engine::AudioSource>();
      if (!source) source = &gameObject().addComponent<engine::AudioSource>();
      source->setClip(std::move(sound));
      source->play();
    }
  }
  show(0.0);
}

// Tests for presses that begin this frame; a finger already resting on the screen does not skip.
bool SceneIntro::skipPressed() const {
  const engine::Input& in = engine::App::current().input();
  if (in.mouseButtonDown(0) || in.keyDown(engine::Key::Enter) || in.keyDown(engine::Key::Space)) return true;
  // A controller's confirm buttons skip too: a player on the sofa has no Enter key at hand.
  if (in.gamepadButtonDown(engine::GamepadButton::A) || in.gamepadButtonDown(engine::GamepadButton::Start)) return true;
  for (int k = 0; k < in.touchCount(); ++k) {
    if (in.touch(k).phase == engine::TouchPhase::Began) return true;
  }
  return false;
}

void SceneIntro::show(double t) {
  const platform::VideoFrame* frame = vid_->frameAt(t);
  // The same picture is not uploaded twice: a 30-per-second clip on a 60-per-second display copies
  // about every second frame. shown_ starts at -1, so picture 0 counts as new.
  if (!frame || frame->index == shown_) return;
  shown_ = frame->index;
  // Stands after shown_ is updated, so the trace still follows the clip when nothing is drawn. The
  // size match also keeps the row copies below inside the texture's data.
  if (!texture_ || frame->rgba.empty() || frame->width != texture_->width() || frame->height != texture_->height())
    return;
  // Clip rows run top-down; a texture's first row is its bottom.
  std::vector<std::uint8_t>& dst = texture_->mutableData();
  const std::size_t row = static_cast<std::size_t>(frame->width) * 4U;
  const auto h = static_cast<std::size_t>(frame->height);
  // With a height of 720, clip row 0 goes to texture row 719 and row 719 to row 0.
  for (std::size_t y = 0; y < h; ++y) std::memcpy(dst.data() + (h - 1 - y) * row, frame->rgba.data() + y * row, row);
  texture_->apply();
}

void SceneIntro::onFrame() {
  if (over_ || !vid_) return;
  time_ += static_cast<double>(engine::App::current().time().deltaTime);
  if (skipPressed() || vid_->endedAt(time_)) {
    CheckOver();
    return;
  }
  show(time_);
}

void SceneIntro::CheckOver() {
  if (over_) return;
  engine::log("Video Is Over");
  openMenu();
}

void SceneIntro::openMenu() {
  // Set before the scene change, so a later onFrame or CheckOver returns early and the menu is not
  // requested again. The sound is stopped as well, since a skip can come in the middle of it.
  over_ = true;
  if (auto* source = gameObject().getComponent<engine::AudioSource>()) source->stop();
  engine::App::current().loadScene(kMenuScene);
}
