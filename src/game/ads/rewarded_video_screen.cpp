/*
 * Shows the rewarded video over the game and builds the objects that do it. Each frame the
 * provider is advanced first, then present compares what it is showing with what is on screen and
 * updates the overlay, countdown and picture only where they differ. The buttons on the overlay
 * just pass close and click to the provider; the overlay goes away when the provider no longer
 * reports a video.
 */
#include "game/ads/rewarded_video_screen.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/render_world.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "game/ads/fb_ads_integration.h"
#include "game/ads/rewarded_video_ad_scene.h"
#include "platform/rewarded_video_provider.h"
#include "platform/video_clip.h"

namespace {

// Null without a current app as well as without a provider, so callers need a single check.
platform::RewardedVideoProvider* provider() {
  engine::App* app = engine::App::currentOrNull();
  return app ? platform::RewardedVideoProvider::of(*app) : nullptr;
}

}  // namespace

void RewardedVideoScreen::onCreate() {
  engine::App::current().dontDestroyOnLoad(gameObject());
  if (engine::GameObject* o = overlay.get()) o->setActive(false);
}

void RewardedVideoScreen::onFrame() {
  engine::App& app = engine::App::current();
  // Unscaled time keeps the video running while the game's own time is slowed or stopped.
  if (platform::RewardedVideoProvider* p = provider()) p->update(static_cast<double>(app.time().unscaledDeltaTime));
  present();
}

void RewardedVideoScreen::present() {
  const platform::RewardedVideoProvider* p = provider();
  const platform::RewardedVideoProvider::Showing* s = p ? p->showing() : nullptr;
  engine::GameObject* o = overlay.get();
  if (!o) return;
  if (!s) {
    // Runs once, on the change from showing to not showing. The -1 values make the next video
    // upload its first frame and write its countdown, even when the numbers equal the last ones.
    if (o->activeSelf()) {
      o->setActive(false);
      shownFrame_ = -1;
      shownSeconds_ = -1;
      if (engine::Image* image = picture.get()) image->sprite = nullptr;
      texture_.reset();  // the next video may differ in size; nothing holds the picture meanwhile
    }
    return;
  }
  if (!o->activeSelf()) o->setActive(true);
  // Rounded up, so 4.2 seconds left reads 5 and the label empties only when no time remains.
  const long seconds = std::lround(std::ceil(s->secondsLeft()));
  if (seconds != shownSeconds_) {
    shownSeconds_ = seconds;
    if (engine::Label* label = countdown.get()) label->text = seconds > 0 ? std::to_string(seconds) : std::string();
  }
  platform::VideoClip* clip = s->clip;
  // Without a render backend no frame is fetched; the overlay and countdown above still work.
  if (!clip || engine::RenderWorld::of(engine::App::current()).backend() == nullptr) return;
  // Held just inside the clip so the last frame stays up at the end: with a duration of 10, a time
  // of 10.02 becomes 9.999999. A duration of 0 gives 0.
  const double t = std::min(s->time, std::max(0.0, s->duration - 1e-6));
  const platform::VideoFrame* frame = clip->frameAt(t);
  // The video's frame rate may be lower than the game's, so a frame already uploaded isn't copied
  // again.
  if (!frame || frame->index == shownFrame_ || frame->rgba.empty()) return;
  shownFrame_ = frame->index;
  // The texture is reused while the size matches, and its row layout then fits the copy below.
  if (!texture_ || texture_->width() != frame->width || texture_->height() != frame->height) {
    texture_ = engine::Texture::create(frame->width, frame->height, "RewardedVideoClip");
    texture_->filter = engine::TextureFilter::Linear;
    texture_->wrap = engine::TextureWrap::Clamp;
    if (engine::Image* image = picture.get()) {
      image->sprite = engine::Sprite::create(texture_, "RewardedVideoClip");
      // The picture was built black; white lets the frame's colours through untinted.
      image->color = engine::Color(1.0F);
    }
  }
  // Clip rows run top-down; a texture's first row is its bottom.
  std::vector<std::uint8_t>& dst = texture_->mutableData();
  // Four bytes a pixel. With three rows, clip row 0 goes to texture row 2, row 1 stays and row 2
  // goes to row 0.
  const std::size_t row = static_cast<std::size_t>(frame->width) * 4U;
  const auto h = static_cast<std::size_t>(frame->height);
  for (std::size_t y = 0; y < h; ++y) std::memcpy(dst.data() + (h - 1 - y) * row, frame->rgba.data() + y * row, row);
  texture_->apply();
}

void RewardedVideoScreen::onAppPause(bool paused) {
  if (!paused) return;
  // Leaving the app ends the video through destroyActivity rather than close: in the glue, the
  // close callback pays the reward and the activity callback doesn't.
  if (platform::RewardedVideoProvider* p = provider(); p && p->showing()) p->destroyActivity();
}

void RewardedVideoScreen::onDestroy() { texture_.reset(); }

void RewardedVideoScreen::closeVideo() {
  if (platform::RewardedVideoProvider* p = provider()) p->close();
}

void RewardedVideoScreen::clickVideo() {
  if (platform::RewardedVideoProvider* p = provider()) p->click();
}

namespace game::ads {

void registerAdFields(engine::App& app) {
  app.fields().add("FbAdsIntegration", "videoLoadSeconds", &FbAdsIntegration::videoLoadSeconds, 0.0F, 3600.0F);
  app.fields().add("RewardedVideoAdScene", "placementId", &RewardedVideoAdScene::placementId);
}

// Both parts of the service share one object, which FbAdsIntegration keeps across scene loads; the
// canvas is a separate object that RewardedVideoScreen keeps.
void buildAdService(engine::App& app) {
  engine::GameObject& service = app.createObject("FbAdsIntegration");
  service.addComponent<FbAdsIntegration>();
  service.addComponent<RewardedVideoAdScene>();

  engine::Canvas& canvas = engine::makeCanvas(app, "RewardedVideoCanvas");
  canvas.sortingOrder = RewardedVideoScreen::kSortingOrder;
  engine::GameObject& root = canvas.gameObject();
  engine::GameObject& over = engine::addUiRect(app, root, "RewardedVideo", {0.5F, 0.5F}, {0.0F, 0.0F}, {0.0F, 0.0F});
  over.getComponent<engine::RectTransform>()->stretch();
  // On the root and not on the overlay it switches off, so it still gets the frames in which it
  // must switch the overlay on again.
  auto& screen = root.addComponent<RewardedVideoScreen>();
  // The button handlers hold this handle instead of a pointer, so a press after the screen is gone
  // does nothing.
  const engine::Ref<RewardedVideoScreen> ref(&screen);

  // The picture is a button of its own: a touch on it is the video's click, and it keeps every
  // press away from the screens underneath.
  engine::Button& picture =
      engine::addUiButton(app, over, "RewardedVideoPicture", {0.5F, 0.5F}, {0.0F, 0.0F}, {0.0F, 0.0F},
                          engine::Color(0.0F, 0.0F, 0.0F, 1.0F), nullptr, [ref](engine::Button&) {
                            if (RewardedVideoScreen* s = ref.get()) s->clickVideo();
                          });
  picture.gameObject().getComponent<engine::RectTransform>()->stretch();
  engine::Label& count =
      engine::addUiLabel(app, over, "RewardedVideoCountdown", {0.0F, 1.0F}, {70.0F, -50.0F}, {100.0F, 60.0F}, "", 40);
  count.bold = true;
  // Lets a press on the countdown fall through to the picture button beneath it.
  count.raycastTarget = false;
  engine::Button& close =
      engine::addUiButton(app, over, RewardedVideoScreen::kCloseButtonName, {1.0F, 1.0F}, {-50.0F, -50.0F},
                          {64.0F, 64.0F}, engine::Color(0.1F, 0.1F, 0.1F, 0.8F), nullptr, [ref](engine::Button&) {
                            if (RewardedVideoScreen* s = ref.get()) s->closeVideo();
                          });
  engine::Label& cross =
      engine::addUiLabel(app, close.gameObject(), "Caption", {0.5F, 0.5F}, {0.0F, 0.0F}, {64.0F, 64.0F}, "\u00d7", 48);
  // Presses on the cross land on the close button's own graphic.
  cross.raycastTarget = false;

  screen.overlay = &over;
  screen.picture = picture.gameObject().getComponent<engine::Image>();
  screen.countdown = &count;
}

}  // namespace game::ads
