#include "platform/rewarded_video_provider.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/sha.h>
}

#include "engine/app.h"
#include "engine/log.h"
#include "platform/video_clip.h"

namespace platform {

namespace {
const char* kNoFillError = "No fill";
// Ours alone: the same machine gives another identifier in any other program.
const char* kDeviceSalt = "laneshift/rewarded-video/test-device/v1\n";
}  // namespace

std::string testDeviceIdFor(const std::string& machineId) {
  AVSHA* sha = av_sha_alloc();
  if (!sha) return "unknown";
  const std::string salted = std::string(kDeviceSalt) + machineId;
  std::uint8_t digest[32];
  av_sha_init(sha, 256);
  av_sha_update(sha, reinterpret_cast<const std::uint8_t*>(salted.data()), salted.size());
  av_sha_final(sha, digest);
  av_free(sha);
  std::string hex;
  char byte[3];
  for (const std::uint8_t b : digest) {
    std::snprintf(byte, sizeof byte, "%02x", b);
    hex += byte;
  }
  return hex;
}

std::string testDeviceId() {
  std::ifstream in("/etc/machine-id");
  std::string id;
  if (!in || !std::getline(in, id) || id.empty()) return "unknown";
  return testDeviceIdFor(id);
}

void traceAd(engine::App& app, const char* what) {
  if (engine::JsonWriter* w = app.trace().beginEvent("ad")) {
    w->key("what").value(what);
    app.trace().endEvent();
  }
}

RewardedVideoProvider::RewardedVideoProvider(Settings settings) : settings_(std::move(settings)) {}
RewardedVideoProvider::~RewardedVideoProvider() = default;

RewardedVideoProvider* RewardedVideoProvider::of(engine::App& app) {
  return app.services().find<RewardedVideoProvider>();
}

void RewardedVideoProvider::initialize() {
  if (initialized_) return;
  initialized_ = true;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", settings_.loadSeconds);
  engine::log(std::string("rewarded videos: local provider (") + (settings_.fill ? "fill" : "no fill") + ", loads in " +
              seconds + " s; nothing is collected or sent)");
}

RewardedVideoProvider::Video* RewardedVideoProvider::findVideo(RewardedVideoId id) {
  auto it = std::find_if(videos_.begin(), videos_.end(), [id](const Video& v) { return v.id == id; });
  return it == videos_.end() ? nullptr : &*it;
}

const RewardedVideoProvider::Video* RewardedVideoProvider::findVideo(RewardedVideoId id) const {
  auto it = std::find_if(videos_.begin(), videos_.end(), [id](const Video& v) { return v.id == id; });
  return it == videos_.end() ? nullptr : &*it;
}

RewardedVideoId RewardedVideoProvider::create(const std::string& placementId) {
  Video v;
  v.id = nextId_++;
  v.placement = placementId;
  videos_.push_back(std::move(v));
  return videos_.back().id;
}

void RewardedVideoProvider::registerWith(RewardedVideoId id, engine::Handle sceneObject) {
  if (Video* v = findVideo(id)) {
    v->owner = sceneObject;
    v->hasOwner = true;
  }
}

void RewardedVideoProvider::setCallbacks(RewardedVideoId id, RewardedVideoCallbacks callbacks) {
  if (Video* v = findVideo(id)) v->callbacks = std::move(callbacks);
}

bool RewardedVideoProvider::load(RewardedVideoId id) {
  Video* v = findVideo(id);
  if (!v || v->stage == Stage::Shown) return false;
  v->stage = Stage::Loading;
  v->loadLeft = std::max(0.0, settings_.loadSeconds);
  if (engine::App* app = engine::App::currentOrNull()) traceAd(*app, "load");
  return true;
}

bool RewardedVideoProvider::show(RewardedVideoId id) {
  Video* v = findVideo(id);
  if (!v || v->stage != Stage::Loaded || showing_.id != 0) return false;
  v->stage = Stage::Shown;
  showing_ = Showing{};
  showing_.id = id;
  // The clip is opened per show and dropped at its end, so nothing holds a decoder between videos.
  clip_.reset();
  if (!settings_.clip.empty()) {
    auto clip = std::make_unique<VideoClip>(VideoClip::open(settings_.clip));
    if (clip->isValid()) {
      clip->setConvert(settings_.convertFrames);
      showing_.duration = clip->duration();
      clip_ = std::move(clip);
    }  // open() has logged why not: the show goes on with a black screen and no countdown
  }
  showing_.clip = clip_.get();
  if (engine::App* app = engine::App::currentOrNull()) traceAd(*app, "show");
  pending_.push_back({id, Event::Impression});
  return true;
}

void RewardedVideoProvider::dispose(RewardedVideoId id) {
  if (showing_.id == id && id != 0) endShowing();
  std::erase_if(videos_, [id](const Video& v) { return v.id == id; });
  std::erase_if(pending_, [id](const Pending& p) { return p.id == id; });
}

void RewardedVideoProvider::endShowing() {
  showing_ = Showing{};
  clip_.reset();
}

void RewardedVideoProvider::close() {
  if (!showing_.id) return;
  const RewardedVideoId id = showing_.id;
  if (Video* v = findVideo(id)) v->stage = Stage::Done;
  endShowing();
  if (engine::App* app = engine::App::currentOrNull()) traceAd(*app, "close");
  // There is no server to validate a reward; an SDK's activity also ends after its close.
  pending_.push_back({id, Event::NotValidated});
  pending_.push_back({id, Event::Closed});
  pending_.push_back({id, Event::Destroyed});
}

void RewardedVideoProvider::click() {
  if (showing_.id) pending_.push_back({showing_.id, Event::Click});
}

void RewardedVideoProvider::destroyActivity() {
  if (!showing_.id) return;
  const RewardedVideoId id = showing_.id;
  if (Video* v = findVideo(id)) v->stage = Stage::Done;
  endShowing();
  if (engine::App* app = engine::App::currentOrNull()) traceAd(*app, "destroyed");
  pending_.push_back({id, Event::Destroyed});
}

void RewardedVideoProvider::update(double seconds) {
  for (Video& v : videos_) {
    if (v.stage != Stage::Loading) continue;
    v.loadLeft -= seconds;
    if (v.loadLeft > 1e-9) continue;
    // The answer is the one in force when the load completes, so `ad nofill` reaches a load under way.
    const bool fill = settings_.fill;
    v.stage = fill ? Stage::Loaded : Stage::Failed;
    if (engine::App* app = engine::App::currentOrNull()) traceAd(*app, fill ? "loaded" : "failed");
    pending_.push_back({v.id, fill ? Event::Loaded : Event::Failed});
  }
  if (showing_.id) {
    showing_.time += seconds;
    if (clip_) clip_->frameAt(std::min(showing_.time, std::max(0.0, showing_.duration - 1e-6)));
  }
  // A callback may load, show or dispose videos, which may queue more; those wait for the next
  // frame, so one frame never runs a chain of answers. Nothing queued, nothing to swap: a
  // deque takes memory as it is made, and most frames have no answer.
  if (pending_.empty()) return;
  std::deque<Pending> due;
  due.swap(pending_);
  while (!due.empty()) {
    const Pending p = due.front();
    due.pop_front();
    deliver(p);
  }
}

bool RewardedVideoProvider::ownerAlive(const Video& v) const {
  if (!v.hasOwner) return true;
  engine::App* app = engine::App::currentOrNull();
  return app && app->resolve(v.owner) != nullptr;
}

void RewardedVideoProvider::deliver(const Pending& p) {
  const Video* v = findVideo(p.id);
  if (!v || !ownerAlive(*v)) return;
  // Copied: the callback may dispose the video, which frees the table it sits in.
  const RewardedVideoCallbacks cb = v->callbacks;
  switch (p.event) {
    case Event::Loaded:
      if (cb.didLoad) cb.didLoad();
      break;
    case Event::Failed:
      if (cb.didFailWithError) cb.didFailWithError(kNoFillError);
      break;
    case Event::Impression:
      if (cb.willLogImpression) cb.willLogImpression();
      break;
    case Event::Click:
      if (cb.didClick) cb.didClick();
      break;
    case Event::NotValidated:
      if (cb.serverRewardNotValidated) cb.serverRewardNotValidated();
      break;
    case Event::Closed:
      if (cb.didClose) cb.didClose();
      break;
    case Event::Destroyed:
      if (cb.activityDestroyed) cb.activityDestroyed();
      break;
  }
}

std::string RewardedVideoProvider::placementOf(RewardedVideoId id) const {
  const Video* v = findVideo(id);
  return v ? v->placement : std::string();
}

bool RewardedVideoProvider::isLoaded(RewardedVideoId id) const {
  const Video* v = findVideo(id);
  return v && v->stage == Stage::Loaded;
}

}  // namespace platform
