#pragma once
// Rewarded videos from a provider of our own, shaped like the advertising SDK the game's glue
// expects: initialise, create a video object for a placement id, register it with a scene
// object, set its eight callbacks, load, show, dispose. Nothing is collected or sent: loading
// waits a short, configurable time and then fills or not (the `fill` setting; --ads and the
// script's `ad fill|nofill`); showing plays our reward clip, whose picture, countdown and close
// button the game draws from showing().
//
// Threads: there are none. Every callback is queued and delivered from update(), which the game
// calls once a frame on the frame thread; a disposed video, or one whose scene object is gone,
// delivers nothing more. Time is what update() is given (the frame's unscaled duration), so a
// headless run is the same byte for byte.
//
// The provider is an app service (RewardedVideoProvider::of); every app starts with none.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/handle.h"

namespace engine {
class App;
}

namespace platform {

class VideoClip;

// A video object; 0 is none. Ids are never reused, so a stale id names nothing.
using RewardedVideoId = std::uint64_t;

// The eight callbacks of a video object; any may be left empty.
struct RewardedVideoCallbacks {
  std::function<void()> didLoad;
  std::function<void(const std::string& error)> didFailWithError;
  std::function<void()> willLogImpression;
  std::function<void()> didClick;
  std::function<void()> serverRewardValidated;
  std::function<void()> serverRewardNotValidated;
  std::function<void()> didClose;
  std::function<void()> activityDestroyed;
};

class RewardedVideoProvider {
 public:
  struct Settings {
    bool fill = true;            // what a load answers
    double loadSeconds = 0.5;    // how long a load takes
    std::filesystem::path clip;  // the reward clip; empty or unreadable: a fill shows a black screen
    bool convertFrames = false;  // decode pictures (a window); headless only the clock runs
  };

  // What the game draws while a video is on screen.
  struct Showing {
    RewardedVideoId id = 0;
    double time = 0.0;      // seconds since the show began
    double duration = 0.0;  // the clip's length (0 without a clip)
    double secondsLeft() const { return duration > time ? duration - time : 0.0; }
    VideoClip* clip = nullptr;  // null without a playable clip
  };

  explicit RewardedVideoProvider(Settings settings);
  ~RewardedVideoProvider();
  RewardedVideoProvider(const RewardedVideoProvider&) = delete;
  RewardedVideoProvider& operator=(const RewardedVideoProvider&) = delete;

  // The running app's provider, or null when the app has none (nothing then ever loads).
  static RewardedVideoProvider* of(engine::App& app);

  // ---- the SDK's operations ----
  // Idempotent; the first call logs one line.
  void initialize();
  bool initialized() const { return initialized_; }
  // A new video object for `placementId`, passed through unchanged (see placementOf).
  RewardedVideoId create(const std::string& placementId);
  // The scene object the video belongs to: once it is destroyed the video delivers nothing.
  void registerWith(RewardedVideoId id, engine::Handle sceneObject);
  void setCallbacks(RewardedVideoId id, RewardedVideoCallbacks callbacks);
  // Starts a load; the answer arrives settings().loadSeconds later. False for an unknown id.
  bool load(RewardedVideoId id);
  // Puts a loaded video on screen. False (and nothing shown) for an unknown id, a video that is
  // not loaded, or while another one is on screen.
  bool show(RewardedVideoId id);
  // Forgets the video: no callback of it is delivered from now on. Disposing the video on screen
  // takes it off.
  void dispose(RewardedVideoId id);

  // ---- driving it ----
  // Advances loads and the video on screen by `seconds`, then delivers the callbacks due.
  void update(double seconds);
  // The viewer's close button: the video on screen closes ("did close", then its activity ends).
  void close();
  // The viewer touched the picture.
  void click();
  // The app left while the video was on screen: its activity ends without a close.
  void destroyActivity();

  const Showing* showing() const { return showing_.id ? &showing_ : nullptr; }
  Settings& settings() { return settings_; }
  const Settings& settings() const { return settings_; }
  // The placement id a video was created for (empty for an unknown id).
  std::string placementOf(RewardedVideoId id) const;
  bool isLoaded(RewardedVideoId id) const;
  std::size_t liveVideos() const { return videos_.size(); }

 private:
  enum class Stage { Created, Loading, Loaded, Failed, Shown, Done };
  struct Video {
    RewardedVideoId id = 0;
    std::string placement;
    engine::Handle owner;
    bool hasOwner = false;
    RewardedVideoCallbacks callbacks;
    Stage stage = Stage::Created;
    double loadLeft = 0.0;
    bool fill = true;
  };
  enum class Event { Loaded, Failed, Impression, Click, NotValidated, Closed, Destroyed };
  struct Pending {
    RewardedVideoId id;
    Event event;
  };

  Video* findVideo(RewardedVideoId id);
  const Video* findVideo(RewardedVideoId id) const;
  void endShowing();
  void deliver(const Pending& p);
  bool ownerAlive(const Video& v) const;

  Settings settings_;
  bool initialized_ = false;
  RewardedVideoId nextId_ = 1;
  std::vector<Video> videos_;
  std::deque<Pending> pending_;
  Showing showing_;
  std::unique_ptr<VideoClip> clip_;
};

// The identifier a provider's "test device" line shows: SHA-256 of a salt of ours and the
// machine id (/etc/machine-id), in hexadecimal, so the machine id itself is never written out.
// "unknown" when the machine id cannot be read.
std::string testDeviceId();
// The same over a given machine id (for tests).
std::string testDeviceIdFor(const std::string& machineId);

// The trace's `ad` event: {"ev":"ad","what":WHAT}, plus the placement when given.
void traceAd(engine::App& app, const char* what);

}  // namespace platform
