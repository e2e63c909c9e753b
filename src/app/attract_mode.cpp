#include "app/attract_mode.h"

#include <cstring>

#include "app/autopilot.h"
#include "app/replay_recorder.h"
#include "engine/app.h"
#include "engine/audio/audio_source.h"
#include "engine/input/input.h"
#include "engine/json_writer.h"
#include "game/menus/menu_items_script.h"
#include "game/menus/ui_manager.h"
#include "game/run_interface/pop_up_script.h"
#include "game/scenes/attract_overlay.h"
#include "game/services/audio_manager.h"
#include "platform/settings_store.h"

namespace app {
namespace {

// A store in memory holding every record of `from`: what an attract run may write to freely.
std::unique_ptr<platform::SettingsStore> copyOf(const platform::SettingsStore& from) {
  auto copy = std::make_unique<platform::SettingsStore>(platform::SettingsStore::inMemory());
  for (const platform::Record& r : from.allRecords()) {
    if (r.kind == platform::RecordKind::Int) {
      copy->setInt(r.key, r.intValue);
    } else {
      copy->setText(r.key, r.textValue);
    }
  }
  return copy;
}

}  // namespace

AttractMode::AttractMode(engine::App& app, ReplayRecorder* recorder) : app_(app), recorder_(recorder) {
  // The store is changed between the old scene's teardown and the new one's build: what the run
  // writes as it goes is the copy's, and what the menu writes as it is built is the real one's.
  app_.addSceneChangeHook([this] { onSceneChange(); });
}

AttractMode::~AttractMode() = default;

void AttractMode::releaseApp() {
  pilot_.reset();
  alive_ = false;
}

bool AttractMode::anyPress(const engine::Input& in) {
  for (const engine::PointerEdge& e : in.pointerEdges()) {
    if (e.pressed) return true;
  }
  for (int k = 1; k < static_cast<int>(engine::Key::Count); ++k) {
    if (in.keyDown(static_cast<engine::Key>(k))) return true;
  }
  for (int b = 0; b < static_cast<int>(engine::GamepadButton::Count); ++b) {
    if (in.gamepadButtonDown(static_cast<engine::GamepadButton>(b))) return true;
  }
  return false;
}

bool AttractMode::idleOnMenu() const {
  if (app_.activeSceneName() != UIManager::kMenuScene) return false;
  // A player reading the help or the about panel is not gone, and the settings panel on its
  // way in or out is a player in the middle of something.
  if (const UIManager* ui = UIManager::instance; ui && (ui->HelpBool || ui->AboutBool)) return false;
  if (!menu_) menu_ = app_.findObjectOfType<MenuItemsScript>();
  const MenuItemsScript* menu = menu_.get();
  return menu && std::strcmp(menu->panelState(), "rest") == 0;
}

void AttractMode::onFrame() {
  engine::Input& in = app_.input();
  const bool pressed = anyPress(in);
  const double dt = app_.time().unscaledDeltaTime;
  if (!active_) {
    if (pressed || !idleOnMenu()) {
      idle_ = 0.0;
      return;
    }
    idle_ += dt;
    if (idle_ + 1e-6 >= kIdleSeconds) start();
    return;
  }
  if (pressed) {
    end();
    // The press is spent: this frame's edges go, so neither the run's last frame nor the menu
    // acts on it (what is held stays held and its release finds no press to complete).
    in.beginFrame();
    return;
  }
  if (app_.activeSceneName() != UIManager::kRunScene) return;  // the run loads at this frame's end
  const PopUPScript* popups = PopUPScript::Instance();
  if (popups && std::strcmp(popups->shownPopup(), "gameover") == 0) {
    if (sinceGameOver_ < 0.0) sinceGameOver_ = 0.0;
    sinceGameOver_ += dt;
    if (sinceGameOver_ + 1e-6 >= kRestartSeconds) startRun();
    return;
  }
  // The autopilot's swipes are the attract mode's own: a replay of the session makes them again.
  if (recorder_) recorder_->setIgnoringInput(true);
  pilot_->onFrame();
  if (recorder_) recorder_->setIgnoringInput(false);
}

void AttractMode::start() {
  active_ = true;
  idle_ = 0.0;
  runs_ = 0;
  savedRandom_ = app_.random();
  if (recorder_) recorder_->setAttract(true);
  muteEffects(true);
  overlay_ = engine::Ref<engine::GameObject>(&buildAttractOverlay(app_));
  startRun();
}

void AttractMode::startRun() {
  // A seed of its own from the session's numbers (put back at the end), so the run differs from
  // the last one and a replay of the session finds the same.
  engine::Random& random = app_.random();
  const std::uint64_t seed = (static_cast<std::uint64_t>(random.nextU32()) << 32) | random.nextU32();
  random.reseed(seed);
  pilot_ = std::make_unique<Autopilot>(app_);
  sinceGameOver_ = -1.0;
  ++runs_;
  swap_ = Swap::ToCopy;
  app_.loadScene(UIManager::kRunScene);
  traceEvent("start", seed);
}

void AttractMode::end() {
  active_ = false;
  idle_ = 0.0;
  if (pilot_) {
    if (recorder_) recorder_->setIgnoringInput(true);
    pilot_->letGo();
    if (recorder_) recorder_->setIgnoringInput(false);
    pilot_.reset();
  }
  app_.random() = savedRandom_;
  if (recorder_) recorder_->setAttract(false);
  if (engine::GameObject* o = overlay_.get()) app_.destroy(*o);
  overlay_ = {};
  swap_ = Swap::ToReal;
  app_.loadScene(UIManager::kMenuScene);
  traceEvent("end", 0);
}

void AttractMode::onSceneChange() {
  if (!alive_) return;
  const Swap swap = swap_;
  swap_ = Swap::None;
  engine::Services& services = app_.services();
  if (swap == Swap::ToCopy) {
    if (!realStore_) realStore_ = services.take<platform::SettingsStore>();
    // Every run starts from the records as the player left them.
    if (realStore_) services.add(copyOf(*realStore_));
  } else if (swap == Swap::ToReal && realStore_) {
    services.add(std::move(realStore_));
    muteEffects(false);
  }
}

void AttractMode::muteEffects(bool mute) {
  AudioManager* board = AudioManager::instance;
  auto* source = board ? board->gameObject().getComponent<engine::AudioSource>() : nullptr;
  if (!source) return;
  if (mute) {
    effectsWereMuted_ = source->mute();
    source->setMute(true);
  } else {
    source->setMute(effectsWereMuted_);
  }
}

void AttractMode::traceEvent(const char* op, std::uint64_t seed) {
  engine::Trace& trace = app_.trace();
  engine::JsonWriter* j = trace.beginEvent("attract");
  if (!j) return;
  j->key("op").value(op);
  if (std::strcmp(op, "start") == 0) {
    j->key("run").value(runs_);
    j->key("seed").value(seed);
  }
  trace.endEvent();
}

}  // namespace app
