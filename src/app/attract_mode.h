#pragma once
// Attract mode: after kIdleSeconds on the main menu with nothing pressed, the autopilot plays a
// run behind a dim layer with the title and a blinking hint. It books nothing: the run plays on
// an in-memory copy of the records (the real store is held aside meanwhile), the session's
// random numbers are put back as they were, its effects are muted (the music follows its
// setting) and the recorder keeps no replay of it. The first press of any device (a key, a
// mouse button, a touch, a pad button or stick push; motion alone does not count) loads the menu
// again with the real store back, and that press is spent: the menu never sees it. A game over
// starts another attract run after kRestartSeconds.
//
// Everything it does follows from the frames' input and the session's random state, so a replay
// of a session that went through attract mode plays it again the same way.
#include <cstdint>
#include <memory>

#include "engine/handle.h"
#include "engine/random.h"

namespace engine {
class App;
class GameObject;
class Input;
}  // namespace engine

namespace platform {
class SettingsStore;
}

class MenuItemsScript;

namespace app {

class Autopilot;
class ReplayRecorder;

class AttractMode {
 public:
  static constexpr double kIdleSeconds = 30.0;
  static constexpr double kRestartSeconds = 3.0;  // the game over stays up this long

  // `recorder` may be null (a session that records no replays).
  AttractMode(engine::App& app, ReplayRecorder* recorder);
  ~AttractMode();
  AttractMode(const AttractMode&) = delete;
  AttractMode& operator=(const AttractMode&) = delete;

  // Step 1 of every frame, once the frame's own input (devices, script, replay) is applied and
  // before the session's autopilot and the recorder.
  void onFrame();
  bool active() const { return active_; }
  // Before the app goes: the autopilot lets go of it. The records stay on the copy, so nothing
  // written while the app is torn down is booked.
  void releaseApp();

  // A press of any device in this frame's input; pointer motion is not one.
  static bool anyPress(const engine::Input& in);

 private:
  bool idleOnMenu() const;
  void start();
  void startRun();
  void end();
  void onSceneChange();
  void traceEvent(const char* op, std::uint64_t seed);
  void muteEffects(bool mute);

  // What the next scene change does to the app's store.
  enum class Swap : std::uint8_t { None, ToCopy, ToReal };

  engine::App& app_;
  ReplayRecorder* recorder_;
  bool alive_ = true;  // the app's hook outlives releaseApp()
  bool active_ = false;
  Swap swap_ = Swap::None;
  double idle_ = 0.0;
  double sinceGameOver_ = -1.0;  // < 0: no game over shown
  int runs_ = 0;
  std::unique_ptr<Autopilot> pilot_;
  std::unique_ptr<platform::SettingsStore> realStore_;
  engine::Random savedRandom_;
  engine::Ref<engine::GameObject> overlay_;
  // The menu's panels, found once per menu scene rather than searched for every idle frame.
  mutable engine::Ref<MenuItemsScript> menu_;
  bool effectsWereMuted_ = false;
};

}  // namespace app
