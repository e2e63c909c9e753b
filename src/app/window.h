#pragma once
// The desktop window: SDL2 with an OpenGL 3.3 core context, resizable, F11 for full screen.
// Each frame the runner calls pollEvents() before the app's frame (SDL events become the app's
// input: touches, mouse, keys, the back key, one game controller, the screen size and dots per
// inch) and endFrame() after it (screenshots that are due, then the present). It also keeps the
// frame figures printed at the end of a run.
//
// Paced frames are presented on a fixed 60 Hz schedule, not "when the work is done": a frame
// waits first, starting just early enough (its recent work and a margin) to be drawn and
// finished before its present time, then polls, simulates and draws, and presents on time.
// Input is read a margin before the present, never a frame earlier; a frame whose work runs
// long is shown late and the next one is on time again. The last moments before a present are
// waited out watching the clock, since a loaded machine wakes a sleeping thread late.
// The monitor's vsync is not used: its rate would set the game's (per-frame counts) on a screen
// that is not 60 Hz.
//
// Without a display a player could see (no X or Wayland server, so SDL would fall back to its
// offscreen driver) open() refuses with the reason; SDL_VIDEODRIVER=offscreen set on purpose
// draws offscreen through EGL, which is how the render test and screenshots run without X.
#include <SDL2/SDL.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <glm/glm.hpp>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/options.h"

namespace engine {
class App;
}
namespace platform {
class SettingsStore;
}

namespace app {

struct WindowSettings {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;  // the desktop's full screen, as F11 gives
  bool paced = true;
  double frameSeconds = 1.0 / 60.0;
  std::vector<ScreenshotOption> screenshots;
  std::string title = "Laneshift";
};

// A window size that fits a screen whose usable area (without panels) is `usable` points:
// `wanted` when it fits inside 90% of it, otherwise the largest size of wanted's shape that
// does; never under 320x180.
glm::ivec2 fitWindowSize(glm::ivec2 wanted, glm::ivec2 usable);

// What the window remembers between runs, as records (Constants::windowWidth...).
struct WindowGeometry {
  glm::ivec2 size{0};  // 0: never stored
  bool fullScreen = false;
};
WindowGeometry loadWindowGeometry(const platform::SettingsStore& store);
void saveWindowGeometry(platform::SettingsStore& store, const WindowGeometry& geometry);

class Window {
 public:
  // Null and a one-line reason when there is no display, no GL 3.3 context or no usable driver.
  static std::unique_ptr<Window> open(const WindowSettings& settings, std::string& whyNot);
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Gives the app the drawing system with the GL backend on this window's context. False with a
  // reason when the backend cannot be built.
  bool attachRenderer(engine::App& app, std::string& whyNot);
  void pollEvents(engine::App& app);
  // On a real desktop (not SDL's offscreen driver, whose pictures keep their asked size): takes
  // the size and full-screen state the player left, fitted to this screen.
  void restoreGeometry(const platform::SettingsStore& store);
  // Writes the windowed size and the full-screen state (real desktops only).
  void saveGeometry(platform::SettingsStore& store) const;
  // A desktop a player sees, as opposed to SDL_VIDEODRIVER=offscreen.
  bool onDesktop() const { return desktop_; }
  void endFrame(engine::App& app);

  glm::ivec2 drawableSize() const { return drawable_; }
  // The frame as drawn so far (call before endFrame presents it), RGBA rows top-down.
  bool readPixels(std::vector<std::uint8_t>& rgba) const;
  const std::string& rendererName() const { return rendererName_; }
  // Frames, rate, 99th-percentile frame time, draw calls, CPU split, peak memory: one line.
  std::string summary() const;

 private:
  Window() = default;
  void updateSize(engine::App& app);
  int fingerIndex(SDL_FingerID id, bool allocate);
  void releaseFinger(SDL_FingerID id);
  glm::vec2 toPixels(float x, float y) const;  // window points to drawable pixels, y up

  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  SDL_GameController* pad_ = nullptr;
  SDL_JoystickID padId_ = -1;
  bool sdlStarted_ = false;
  std::vector<std::pair<SDL_FingerID, int>> fingers_;
  glm::ivec2 drawable_{0};
  glm::ivec2 windowSize_{0};
  // Background for the app: minimised or without the keyboard focus; paused while either holds.
  bool minimised_ = false;
  bool unfocused_ = false;
  bool appPausedByUs_ = false;
  bool desktop_ = false;
  glm::ivec2 windowedSize_{0};  // the last size outside full screen, in window points
  std::string rendererName_;
  WindowSettings settings_;
  std::vector<bool> screenshotDone_;

  using Clock = std::chrono::steady_clock;
  // Paced frames: sleeps until the frame's work must start to be ready by its present.
  void waitForFrameStart();
  // How long before its present a frame starts: the longest recent work and a margin.
  Clock::duration frameLead() const;
  // How early to end a timer's sleep so that the frame is awake on time: the latest recent
  // oversleep and a little, within 0.5 to 4 ms.
  Clock::duration wakeSlack() const;
  // Sleeps on the system's timer and notes how late it woke.
  void sleepByTimer(Clock::time_point until);
  // Returns at `until`, not a scheduler's wake-up later: the timer, then the clock watched.
  void sleepUntilExactly(Clock::time_point until);
  Clock::time_point nextFrame_;  // when the next frame is presented (paced)
  Clock::time_point workStart_;
  Clock::time_point workDone_;
  static constexpr std::size_t kWorkWindow = 32;
  std::array<Clock::duration, kWorkWindow> recentWork_{};
  std::size_t workIndex_ = 0;
  static constexpr std::size_t kOversleepWindow = 64;
  std::array<Clock::duration, kOversleepWindow> recentOversleep_{};
  std::size_t oversleepIndex_ = 0;
  Clock::time_point lastFrameEnd_;
  Clock::time_point pollEnd_;
  bool timing_ = false;
  // Frame times in 0.1 ms buckets up to 500 ms, so the percentile needs no memory per frame.
  static constexpr int kBuckets = 5000;
  std::vector<std::uint32_t> histogram_ = std::vector<std::uint32_t>(kBuckets + 1, 0);
  std::uint64_t frames_ = 0;
  double frameSum_ = 0.0;
  double frameSquareSum_ = 0.0;
  std::FILE* frameLog_ = nullptr;
  double frameMax_ = 0.0;
  double simulationSum_ = 0.0;
  double drawSum_ = 0.0;
  double presentSum_ = 0.0;
  double drawCallSum_ = 0.0;
};

}  // namespace app
