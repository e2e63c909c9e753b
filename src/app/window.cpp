#include "app/window.h"

#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/gl_backend.h"
#include "engine/render/png_file.h"
#include "engine/render/render_world.h"
#include "engine/ui/ui_system.h"
#include "game/services/constants.h"
#include "platform/device.h"
#include "platform/settings_store.h"

namespace app {
namespace {

engine::Key keyOf(SDL_Keycode k) {
  using engine::Key;
  if (k >= SDLK_a && k <= SDLK_z) return static_cast<Key>(static_cast<int>(Key::A) + (k - SDLK_a));
  if (k >= SDLK_0 && k <= SDLK_9) return static_cast<Key>(static_cast<int>(Key::Num0) + (k - SDLK_0));
  if (k >= SDLK_F1 && k <= SDLK_F12) return static_cast<Key>(static_cast<int>(Key::F1) + (k - SDLK_F1));
  switch (k) {
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
    case SDLK_AC_BACK:
      return Key::Escape;  // a phone's or remote's back key
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    default:
      return Key::None;
  }
}

engine::GamepadButton padButtonOf(Uint8 b) {
  using engine::GamepadButton;
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DpadRight;
    default:
      return GamepadButton::Count;
  }
}

int mouseButtonOf(Uint8 b) {
  switch (b) {
    case SDL_BUTTON_LEFT:
      return 0;
    case SDL_BUTTON_RIGHT:
      return 1;
    case SDL_BUTTON_MIDDLE:
      return 2;
    default:
      return -1;
  }
}

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

constexpr glm::ivec2 kSmallestWindow{320, 180};

// The usable area of the display the window is on (or the primary one), in points.
glm::ivec2 usableArea(SDL_Window* window) {
  const int display = window ? std::max(SDL_GetWindowDisplayIndex(window), 0) : 0;
  SDL_Rect r{};
  if (SDL_GetDisplayUsableBounds(display, &r) != 0 || r.w <= 0 || r.h <= 0) return {0, 0};
  return {r.w, r.h};
}

}  // namespace

glm::ivec2 fitWindowSize(glm::ivec2 wanted, glm::ivec2 usable) {
  wanted = glm::max(wanted, kSmallestWindow);
  if (usable.x <= 0 || usable.y <= 0) return wanted;  // the screen cannot tell: as asked
  const glm::vec2 room = glm::vec2(usable) * 0.9F;
  const float scale = std::min({1.0F, room.x / static_cast<float>(wanted.x), room.y / static_cast<float>(wanted.y)});
  const glm::ivec2 fitted(static_cast<int>(static_cast<float>(wanted.x) * scale),
                          static_cast<int>(static_cast<float>(wanted.y) * scale));
  return glm::max(fitted, kSmallestWindow);
}

WindowGeometry loadWindowGeometry(const platform::SettingsStore& store) {
  WindowGeometry g;
  const int w = store.getInt(Constants::windowWidth);
  const int h = store.getInt(Constants::windowHeight);
  // A damaged or foreign record (0, negative, absurd) counts as none.
  constexpr int kLargest = 16384;
  if (w >= kSmallestWindow.x && h >= kSmallestWindow.y && w <= kLargest && h <= kLargest) g.size = {w, h};
  g.fullScreen = store.getText(Constants::windowFullScreen) == "YES";
  return g;
}

void saveWindowGeometry(platform::SettingsStore& store, const WindowGeometry& geometry) {
  if (geometry.size.x >= kSmallestWindow.x && geometry.size.y >= kSmallestWindow.y) {
    if (store.getInt(Constants::windowWidth) != geometry.size.x) store.setInt(Constants::windowWidth, geometry.size.x);
    if (store.getInt(Constants::windowHeight) != geometry.size.y)
      store.setInt(Constants::windowHeight, geometry.size.y);
  }
  const std::string_view full = geometry.fullScreen ? "YES" : "NO";
  if (store.getText(Constants::windowFullScreen) != full) store.setText(Constants::windowFullScreen, full);
}

std::unique_ptr<Window> Window::open(const WindowSettings& settings, std::string& whyNot) {
  std::unique_ptr<Window> w(new Window());
  w->settings_ = settings;
  w->screenshotDone_.assign(settings.screenshots.size(), false);
  // LANESHIFT_FRAME_LOG=PATH: a line a steady frame: the frame, then in ms its present-to-present
  // time, its work (poll to finished picture; paced only), the lead it was given, its present,
  // and how late the present started against its schedule (paced only).
  if (const char* log = std::getenv("LANESHIFT_FRAME_LOG"); log && *log) {
    w->frameLog_ = std::fopen(log, "w");
    if (!w->frameLog_) engine::log(std::string("LANESHIFT_FRAME_LOG: cannot write ") + log + "; no frame log");
  }
  // Touches are touches and mice are mice: no synthesized copies of one as the other.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  const auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v ? v : nullptr;
  };
  const char* asked = set("SDL_VIDEODRIVER");
  const char* x = set("DISPLAY");
  const char* wl = set("WAYLAND_DISPLAY");
  if (!asked) {
    // Decided before SDL looks: its probes of absent servers print lines of their own (Wayland's
    // client library complains on stderr), and the player should read one line, ours.
    if (!x && !wl) {
      whyNot = "no display (no X or Wayland server: DISPLAY and WAYLAND_DISPLAY are unset)";
      return nullptr;
    }
    if (!wl) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  }
  const std::string server = x && !wl ? std::string("DISPLAY=") + x : std::string("WAYLAND_DISPLAY=") + (wl ? wl : "");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
    whyNot = asked ? std::string("no display for SDL_VIDEODRIVER=") + asked + ": " + SDL_GetError()
                   : "no display: cannot reach " + server + " (" + SDL_GetError() + ")";
    return nullptr;
  }
  w->sdlStarted_ = true;
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string picked = driver ? driver : "";
  if (!asked && (picked == "offscreen" || picked == "dummy")) {
    // SDL fell back to drawing nowhere: the server named is not there.
    whyNot = "no display: cannot reach " + server;
    return nullptr;
  }
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  // Offscreen pictures keep the size asked for; a real screen gets a window that fits it.
  w->desktop_ = picked != "offscreen" && picked != "dummy";
  const glm::ivec2 size = w->desktop_ ? fitWindowSize({settings.width, settings.height}, usableArea(nullptr))
                                      : glm::ivec2(settings.width, settings.height);
  w->windowedSize_ = size;
  w->window_ = SDL_CreateWindow(settings.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, size.x, size.y,
                                SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI |
                                    (settings.fullscreen ? static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP) : 0U));
  if (!w->window_) {
    whyNot = std::string("cannot open a window (") + picked + "): " + SDL_GetError();
    return nullptr;
  }
  w->context_ = SDL_GL_CreateContext(w->window_);
  if (!w->context_) {
    whyNot = std::string("no OpenGL 3.3 core context (") + picked + "): " + SDL_GetError();
    return nullptr;
  }
  SDL_GL_MakeCurrent(w->window_, w->context_);
  // Frames are paced by our clock, not the monitor's, so the game's per-frame counts keep their feel.
  SDL_GL_SetSwapInterval(0);
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  w->rendererName_ = std::string(renderer ? renderer : "?") + ", GL " + (version ? version : "?") + ", " + picked;
  return w;
}

Window::~Window() {
  for (std::size_t i = 0; i < screenshotDone_.size(); ++i) {
    if (!screenshotDone_[i]) {
      engine::log("screenshot of frame " + std::to_string(settings_.screenshots[i].frame) +
                  " not taken: the run ended first");
    }
  }
  if (frameLog_) std::fclose(frameLog_);
  if (pad_) SDL_GameControllerClose(pad_);
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
}

bool Window::attachRenderer(engine::App& app, std::string& whyNot) {
  std::unique_ptr<engine::RenderBackend> backend = engine::makeGlBackend(whyNot);
  if (!backend) return false;
  engine::RenderWorld& world = engine::installPresentation(app);
  world.setBackend(std::move(backend));
  updateSize(app);
  platform::setDesktopAvailable(app, desktop_);
  return true;
}

void Window::restoreGeometry(const platform::SettingsStore& store) {
  if (!desktop_) return;
  const WindowGeometry g = loadWindowGeometry(store);
  if (g.size.x > 0) {
    // A size left on a larger screen shrinks to fit this one.
    windowedSize_ = fitWindowSize(g.size, usableArea(window_));
    SDL_SetWindowSize(window_, windowedSize_.x, windowedSize_.y);
    SDL_SetWindowPosition(window_, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
  }
  if (g.fullScreen) SDL_SetWindowFullscreen(window_, static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
}

void Window::saveGeometry(platform::SettingsStore& store) const {
  if (!desktop_) return;
  const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
  saveWindowGeometry(store, {windowedSize_, full});
}

void Window::updateSize(engine::App& app) {
  int dw = 0;
  int dh = 0;
  SDL_GL_GetDrawableSize(window_, &dw, &dh);
  int ww = 0;
  int wh = 0;
  SDL_GetWindowSize(window_, &ww, &wh);
  drawable_ = {std::max(dw, 1), std::max(dh, 1)};
  windowSize_ = {std::max(ww, 1), std::max(wh, 1)};
  app.input().setScreenSize(glm::vec2(drawable_));
  if (auto* world = app.system<engine::RenderWorld>()) world->setViewport(drawable_);
  float ddpi = 0.0F;
  const int display = SDL_GetWindowDisplayIndex(window_);
  // 0 when the platform cannot tell: the swipe detector then assumes 72.
  app.input().setDpi(display >= 0 && SDL_GetDisplayDPI(display, &ddpi, nullptr, nullptr) == 0 ? ddpi : 0.0F);
}

glm::vec2 Window::toPixels(float x, float y) const {
  const glm::vec2 scale = glm::vec2(drawable_) / glm::vec2(windowSize_);
  return {x * scale.x, static_cast<float>(drawable_.y) - y * scale.y};
}

int Window::fingerIndex(SDL_FingerID id, bool allocate) {
  for (const auto& [sdl, ours] : fingers_) {
    if (sdl == id) return ours;
  }
  if (!allocate) return -1;
  // The lowest free number, so the first finger down is finger 0 as on a phone.
  int n = 0;
  while (std::any_of(fingers_.begin(), fingers_.end(), [n](const auto& f) { return f.second == n; })) ++n;
  fingers_.emplace_back(id, n);
  return n;
}

void Window::releaseFinger(SDL_FingerID id) {
  std::erase_if(fingers_, [id](const auto& f) { return f.first == id; });
}

void Window::pollEvents(engine::App& app) {
  waitForFrameStart();
  engine::Input& in = app.input();
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        app.quit();
        break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_SHOWN:
            minimised_ = false;
            break;
          case SDL_WINDOWEVENT_FOCUS_LOST:
            unfocused_ = true;
            break;
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            unfocused_ = false;
            break;
          case SDL_WINDOWEVENT_SIZE_CHANGED:
            // Full screen and maximised sizes are the screen's; the record keeps the window's own.
            if ((SDL_GetWindowFlags(window_) &
                 (SDL_WINDOW_FULLSCREEN_DESKTOP | SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED)) == 0) {
              windowedSize_ = {e.window.data1, e.window.data2};
            }
            break;
          default:
            break;
        }
        // A desktop game pauses in the background as a phone's engine stops there: one pause
        // for minimised and unfocused together, one resume when neither holds any more.
        if ((minimised_ || unfocused_) != appPausedByUs_) {
          appPausedByUs_ = !appPausedByUs_;
          app.setAppPaused(appPausedByUs_);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        if (e.key.repeat) break;
        if (e.key.keysym.sym == SDLK_F11) {
          if (e.type == SDL_KEYDOWN) {
            const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
            SDL_SetWindowFullscreen(window_, full ? 0U : static_cast<Uint32>(SDL_WINDOW_FULLSCREEN_DESKTOP));
          }
          break;
        }
        const engine::Key k = keyOf(e.key.keysym.sym);
        if (k == engine::Key::None) break;
        if (e.type == SDL_KEYDOWN) {
          in.keyPressed(k);
        } else {
          in.keyReleased(k);
        }
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        if (e.button.which == SDL_TOUCH_MOUSEID) break;
        const int b = mouseButtonOf(e.button.button);
        if (b < 0) break;
        const glm::vec2 p = toPixels(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
        if (e.type == SDL_MOUSEBUTTONDOWN) {
          in.mousePressed(b, p);
        } else {
          in.mouseReleased(b, p);
        }
        break;
      }
      case SDL_MOUSEMOTION:
        if (e.motion.which != SDL_TOUCH_MOUSEID)
          in.mouseMoved(toPixels(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)));
        break;
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        // Finger positions come normalised to the window.
        const glm::vec2 p(e.tfinger.x * static_cast<float>(drawable_.x),
                          (1.0F - e.tfinger.y) * static_cast<float>(drawable_.y));
        if (e.type == SDL_FINGERDOWN) {
          in.touchBegan(fingerIndex(e.tfinger.fingerId, true), p);
        } else if (e.type == SDL_FINGERMOTION) {
          const int f = fingerIndex(e.tfinger.fingerId, false);
          if (f >= 0) in.touchMoved(f, p);
        } else {
          const int f = fingerIndex(e.tfinger.fingerId, false);
          if (f >= 0) in.touchEnded(f, p);
          releaseFinger(e.tfinger.fingerId);
        }
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        if (!pad_) {
          pad_ = SDL_GameControllerOpen(e.cdevice.which);
          if (pad_) {
            padId_ = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad_));
            in.setGamepadConnected(true);
            // Its accelerometer, when it has one, stands in for a phone's tilt.
            if (SDL_GameControllerHasSensor(pad_, SDL_SENSOR_ACCEL) &&
                SDL_GameControllerSetSensorEnabled(pad_, SDL_SENSOR_ACCEL, SDL_TRUE) == 0) {
              in.setHasAccelerometer(true);
            }
            const char* name = SDL_GameControllerName(pad_);
            engine::log(std::string("game controller connected: ") + (name ? name : "unnamed"));
          }
        }
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (pad_ && e.cdevice.which == padId_) {
          SDL_GameControllerClose(pad_);
          pad_ = nullptr;
          padId_ = -1;
          in.setGamepadConnected(false);
          in.setHasAccelerometer(false);
          in.setAcceleration({0.0F, -1.0F, 0.0F});
          engine::log("game controller disconnected");
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP: {
        if (!pad_ || e.cbutton.which != padId_) break;
        const engine::GamepadButton b = padButtonOf(e.cbutton.button);
        if (b == engine::GamepadButton::Count) break;
        if (e.type == SDL_CONTROLLERBUTTONDOWN) {
          in.gamepadButtonPressed(b);
        } else {
          in.gamepadButtonReleased(b);
        }
        break;
      }
      case SDL_CONTROLLERAXISMOTION:
        if (pad_ && e.caxis.which == padId_ &&
            (e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || e.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)) {
          const auto norm = [](Sint16 v) {
            const float f = std::max(static_cast<float>(v) / 32767.0F, -1.0F);
            return std::abs(f) < 0.15F ? 0.0F : f;  // a resting stick drifts a little
          };
          const float x = norm(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX));
          const float y = -norm(SDL_GameControllerGetAxis(pad_, SDL_CONTROLLER_AXIS_LEFTY));  // SDL's y points down
          in.gamepadStickMoved({x, y});
        }
        break;
      case SDL_CONTROLLERSENSORUPDATE:
        // SDL reads m/s² pointing away from the ground; the tilt is in g along gravity.
        if (pad_ && e.csensor.which == padId_ && e.csensor.sensor == SDL_SENSOR_ACCEL) {
          in.setAcceleration(glm::vec3(e.csensor.data[0], e.csensor.data[1], e.csensor.data[2]) *
                             (-1.0F / SDL_STANDARD_GRAVITY));
        }
        break;
      default:
        break;
    }
  }
  updateSize(app);
  pollEnd_ = Clock::now();
}

bool Window::readPixels(std::vector<std::uint8_t>& rgba) const {
  const int w = drawable_.x;
  const int h = drawable_.y;
  std::vector<std::uint8_t> bottomUp(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4U);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, bottomUp.data());
  if (glGetError() != GL_NO_ERROR) return false;
  rgba.resize(bottomUp.size());
  const std::size_t row = static_cast<std::size_t>(w) * 4U;
  for (int y = 0; y < h; ++y) {
    std::copy_n(bottomUp.data() + static_cast<std::size_t>(h - 1 - y) * row, row,
                rgba.data() + static_cast<std::size_t>(y) * row);
  }
  // The picture is what the player saw: opaque.
  for (std::size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
  return true;
}

Window::Clock::duration Window::frameLead() const {
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings_.frameSeconds));
  // The margin covers a frame a little longer than the recent ones; the wake slack, how late
  // this machine's sleeps have lately ended.
  constexpr auto kMargin = std::chrono::microseconds(2000);
  const Clock::duration longest = *std::max_element(recentWork_.begin(), recentWork_.end());
  return std::min(longest + kMargin + wakeSlack(), step);
}

Window::Clock::duration Window::wakeSlack() const {
  constexpr Clock::duration kLeast = std::chrono::microseconds(500);
  constexpr Clock::duration kMost = std::chrono::microseconds(4000);
  const Clock::duration latest = *std::max_element(recentOversleep_.begin(), recentOversleep_.end());
  return std::clamp(latest + std::chrono::microseconds(250), kLeast, kMost);
}

void Window::sleepByTimer(Clock::time_point until) {
  if (Clock::now() >= until) return;
  std::this_thread::sleep_until(until);
  recentOversleep_[oversleepIndex_] = Clock::now() - until;
  oversleepIndex_ = (oversleepIndex_ + 1) % kOversleepWindow;
}

void Window::sleepUntilExactly(Clock::time_point until) {
  // On a loaded machine a sleeping thread is woken when the scheduler gets round to it, often
  // milliseconds late, while a thread that is already running when the time comes is not: so
  // the timer ends the sleep early by the recent lateness and the clock is watched from there.
  sleepByTimer(until - wakeSlack());
  while (Clock::now() < until) {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
}

void Window::waitForFrameStart() {
  // The start need not be exact: its lateness is in the lead, and the present is timed apart.
  if (settings_.paced && timing_) sleepByTimer(nextFrame_ - frameLead());
  workStart_ = Clock::now();
}

void Window::endFrame(engine::App& app) {
  const auto frameDone = Clock::now();
  const auto frame = static_cast<std::int64_t>(app.time().frameCount);
  for (std::size_t i = 0; i < settings_.screenshots.size(); ++i) {
    if (screenshotDone_[i] || settings_.screenshots[i].frame != frame) continue;
    screenshotDone_[i] = true;
    std::vector<std::uint8_t> pixels;
    std::string error;
    const std::string& path = settings_.screenshots[i].path;
    if (!readPixels(pixels)) {
      engine::log("screenshot of frame " + std::to_string(frame) + " failed: the frame could not be read back");
    } else if (!engine::writePng(path, drawable_.x, drawable_.y, pixels, error)) {
      engine::log("screenshot of frame " + std::to_string(frame) + " failed: " + error);
    } else {
      engine::log("screenshot of frame " + std::to_string(frame) + " written to " + path);
    }
  }
  const auto step = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(settings_.frameSeconds));
  if (settings_.paced) {
    // A software renderer draws at the flush: finish the picture now, so the wait below ends in
    // a present that costs only the copy to the screen, the same every frame.
    glFinish();
    workDone_ = Clock::now();
    recentWork_[workIndex_] = workDone_ - workStart_;
    workIndex_ = (workIndex_ + 1) % kWorkWindow;
    if (timing_) {
      // Far behind (a stall, a drag of the window): start the schedule again instead of racing.
      if (Clock::now() > nextFrame_ + step * 4) nextFrame_ = Clock::now();
      sleepUntilExactly(nextFrame_);
    }
  }
  const auto presenting = Clock::now();
  SDL_GL_SwapWindow(window_);
  const auto presented = Clock::now();

  const auto* world = app.system<engine::RenderWorld>();
  const double draw = world ? world->lastFrame().drawSeconds : 0.0;
  if (timing_) {
    const double frameTime = seconds(presented - lastFrameEnd_);
    frameSum_ += frameTime;
    frameSquareSum_ += frameTime * frameTime;
    frameMax_ = std::max(frameMax_, frameTime);
    const int bucket = std::min(static_cast<int>(frameTime * 10000.0), kBuckets);
    ++histogram_[static_cast<std::size_t>(bucket)];
    simulationSum_ += std::max(seconds(frameDone - pollEnd_) - draw, 0.0);
    drawSum_ += draw;
    presentSum_ += seconds(presented - presenting);
    drawCallSum_ += world ? world->lastFrame().drawCalls : 0;
    ++frames_;
    if (frameLog_) {
      std::fprintf(frameLog_, "%lld %.3f %.3f %.3f %.3f %.3f\n", static_cast<long long>(frame), frameTime * 1000.0,
                   seconds(workDone_ - workStart_) * 1000.0, seconds(frameLead()) * 1000.0,
                   seconds(presented - presenting) * 1000.0,
                   settings_.paced ? seconds(presenting - nextFrame_) * 1000.0 : 0.0);
    }
  }
  if (!timing_) nextFrame_ = presented;  // the schedule starts with the first frame shown
  timing_ = true;                        // the first frame sets up GPU copies; it is not a steady frame
  if (settings_.paced) nextFrame_ += step;
  // Present to present: paced, that is the rate the player sees; unpaced, the cost of a frame.
  lastFrameEnd_ = presented;
}

std::string Window::summary() const {
  struct rusage usage {};
  getrusage(RUSAGE_SELF, &usage);
  const double peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
  char line[512];
  if (frames_ == 0) {
    std::snprintf(line, sizeof(line), "window: no steady frames; peak RSS %.0f MB; %s", peakMb, rendererName_.c_str());
    return line;
  }
  const double n = static_cast<double>(frames_);
  const double mean = frameSum_ / n;
  const double stddev = std::sqrt(std::max(frameSquareSum_ / n - mean * mean, 0.0));
  std::uint64_t seen = 0;
  int p99 = kBuckets;
  for (int b = 0; b <= kBuckets; ++b) {
    seen += histogram_[static_cast<std::size_t>(b)];
    if (static_cast<double>(seen) >= n * 0.99) {
      p99 = b;
      break;
    }
  }
  std::snprintf(line, sizeof(line),
                "window: %llu frames at %dx%d, %.1f fps, p99 frame %.1f ms, stddev %.2f ms, longest %.1f ms, %.1f draw "
                "calls a frame; "
                "CPU a frame: simulation %.2f ms, drawing %.2f ms, presenting %.2f ms; peak RSS %.0f MB; %s",
                static_cast<unsigned long long>(frames_), drawable_.x, drawable_.y, n / frameSum_, (p99 + 1) * 0.1,
                stddev * 1000.0, frameMax_ * 1000.0, drawCallSum_ / n, simulationSum_ / n * 1000.0,
                drawSum_ / n * 1000.0, presentSum_ / n * 1000.0, peakMb, rendererName_.c_str());
  return line;
}

}  // namespace app
