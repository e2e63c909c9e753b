/*
 * Drives a run's popups by switching groups of tagged objects on and off, and carries the run
 * between playing, paused, over and continued. While the run is over, onFrame adds up popUptime
 * and, past the delay, opens either the save-me offer or the game-over popup. A rewarded video
 * holds that sequence through rewardBool until checkSaveMe or rewardedVideoAbandoned clears it.
 * The time scale doubles as the pause state: 0 is paused, 1 is running. The class-wide flags
 * outlive a scene, so onStart sets its three anew before anything reads them for the new run.
 */
#include "game/run_interface/pop_up_script.h"

#include <string>

#include "engine/log.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "game/menus/loading_screen.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/player/power_ups.h"
#include "game/run_interface/rewarded_video.h"
#include "game/run_interface/save_me_script.h"
#include "game/services/audio_manager.h"
#include "game/services/orvik_memory_handler.h"
#include "game/track/object_pool.h"
#include "platform/network.h"

namespace {

engine::App& app() { return engine::App::current(); }

const glm::vec3 kContinueAt{0.0F, 1.0F, 0.98F};

void tracePopup(const char* name, bool open) {
  if (engine::JsonWriter* w = app().trace().beginEvent("popup")) {
    w->key("name").value(name).key("open").value(open);
    app().trace().endEvent();
  }
}

void setAll(const std::vector<engine::Ref<engine::GameObject>>& objects, bool active) {
  for (const auto& ref : objects) {
    if (engine::GameObject* o = ref.get()) o->setActive(active);
  }
}

void collect(const char* tag, std::vector<engine::Ref<engine::GameObject>>& out) {
  std::vector<engine::GameObject*> found;
  app().findAllWithTag(tag, found);
  out.assign(found.begin(), found.end());
}

void setAlertText(const char* text) {
  engine::GameObject* alert = app().find(PopUPScript::kAlertName);
  if (auto* label = alert ? alert->getComponent<engine::Label>() : nullptr) label->text = text;
}

// Leaving the run: the pools belong to the scene that goes, the registry outlives it.
void emptyPoolRegistry() { ObjectPoolManager::Instance().objectsPool.clear(); }

}  // namespace

// ---------------------------------------------------------------------------------------------
// Start and the frame

void PopUPScript::onStart() {
  showSaveMeBool = true;
  rewardBool = false;
  app().setTimeScale(1.0F);
  collect("ShowOnPause", pauseObjects);
  collect("ShowOnFinish", finishObjects);
  popUptime = 0.0F;
  // Collected while switched on, hidden from now on; their state starts as shown.
  pauseShown_ = finishShown_ = true;
  hidePaused();
  hideFinished();
}

void PopUPScript::onFrame() {
  // Handled before the keys and the game-over check, so a pause requested by onAppPause takes
  // effect at the start of the first frame that follows.
  if (pauseOnReturn_) pauseForBackground();
  const engine::Input& in = app().input();
  if (in.keyDown(engine::Key::P) || in.gamepadButtonDown(engine::GamepadButton::Start)) pressPause();

  const JumpScript* js = JumpScript::Instance();
  if (!js || !js->isGameOver) {
    musicStopped_ = false;
    return;
  }
  if (rewardBool) return;
  popUptime += app().time().deltaTime;
  // With frames of 0.25 s the sum goes 0.25, 0.5, 0.75, 1.0, so the fourth frame is the first to
  // pass 0.8. The sum is not reset here, so every later frame of the same game over passes too.
  if (!(popUptime > kGameOverDelay) || app().time().timeScale != 1.0F) return;

  // HighScoreScript holds its celebration back until this reads "YES"; the check avoids writing
  // the same value on every frame.
  if (OrvikMemoryHandler::getGameLaunched() != "YES") OrvikMemoryHandler::SetGameLaunched("YES");
  // The sequence runs on every later frame; stopping the music once is enough.
  if (!musicStopped_) {
    if (AudioManager* audio = AudioManager::instance) audio->StopIngameMusic();
    musicStopped_ = true;
  }
  // Without a connection or a ready video there is nothing to offer, so the flags are set as if
  // the offer had ended and the block below shows the game-over popup in the same frame. As this
  // is tested each frame, an offer already open closes when the video stops being ready.
  if (!platform::Network::isOnline() || !videoReady()) {
    SaveMEScript::startSavemeBool = true;
    showSaveMeBool = false;
  } else if (showSaveMeBool) {
    setSaveMeShown(true);  // the offer opens; its countdown starts
  }
  // startSavemeBool signals the end of the offer and is used up here. showSaveMeBool then stays
  // false for the rest of the run, which keeps this branch taken on later frames and limits the
  // run to one offer.
  if (SaveMEScript::startSavemeBool || !showSaveMeBool) {
    SaveMEScript::startSavemeBool = false;
    setSaveMeShown(false);
    showSaveMeBool = false;
    showFinished();
  }
}

void PopUPScript::pressPause() {
  // Through the button, so the key does what a click does and nothing when the button is gone.
  if (engine::Button* b = PauseButton.get()) {
    b->click();
  } else {
    PausePlay();
  }
}

// ---------------------------------------------------------------------------------------------
// Showing and hiding

void PopUPScript::setPauseShown(bool shown) {
  setAll(pauseObjects, shown);
  // The objects are switched on every call, but the trace records only a change, so repeated calls
  // leave a single event.
  if (pauseShown_ != shown) tracePopup("pause", shown);
  pauseShown_ = shown;
}

void PopUPScript::setFinishShown(bool shown) {
  setAll(finishObjects, shown);
  if (finishShown_ != shown) tracePopup("gameover", shown);
  finishShown_ = shown;
}

void PopUPScript::setSaveMeShown(bool shown) {
  engine::GameObject* pop = SaveMEPop.get();
  // Compares with the object's own state rather than a stored flag, so calling this on each frame
  // of the game-over sequence neither switches nor traces again.
  if (!pop || pop->activeSelf() == shown) return;
  pop->setActive(shown);
  tracePopup("saveme", shown);
}

void PopUPScript::hidePaused() {
  setPauseShown(false);
  if (UIManager* ui = UIManager::instance) {
    ui->doublePressInt = 0;
    ui->isGamePause = false;
    ui->GamePauseOnbackGround = false;
  }
}

void PopUPScript::showPaused() {
  setPauseShown(true);
  if (UIManager* ui = UIManager::instance) ui->isGamePause = true;
}

void PopUPScript::hideFinished() {
  setFinishShown(false);
  if (UIManager* ui = UIManager::instance) {
    ui->isGamePause = false;
    ui->isGameOver = false;
    ui->GamePauseOnbackGround = false;
  }
}

void PopUPScript::showFinished() {
  UIManager* ui = UIManager::instance;
  // onFrame gets here on every frame the game-over popup is up; onceAd keeps this block to one
  // pass per component. Reload and LoadLevel are what set rewardVideoClose in this class.
  if (onceAd && ui && ui->rewardVideoClose) {
    onceAd = false;
    engine::log("============    show ads");
    OrvikMemoryHandler::SetGameOverCounter(0);
  }
  setFinishShown(true);
  if (ui) {
    ui->isGameOver = true;
    ui->GamePauseOnbackGround = false;
  }
}

const char* PopUPScript::shownPopup() const {
  if (const engine::GameObject* pop = SaveMEPop.get(); pop && pop->activeSelf()) return "saveme";
  if (finishShown_) return "gameover";
  if (pauseShown_) return "pause";
  return "none";
}

// ---------------------------------------------------------------------------------------------
// Pause

void PopUPScript::onAppPause(bool paused) {
  // Opened at the next frame, not here: the UI manager hears the same news and must still find
  // the run unpaused, so that it knows the app went to the background during a run.
  if (paused) pauseOnReturn_ = true;
}

void PopUPScript::pauseForBackground() {
  pauseOnReturn_ = false;
  // PausePlay is a toggle: called while the scale is 0 it would resume the run, so a game already
  // paused must be turned away here. The request was cleared first and is therefore dropped, not
  // kept for later.
  if (pauseShown_ || app().time().timeScale != 1.0F) return;
  const JumpScript* js = JumpScript::Instance();
  if (js && js->isGameOver) return;  // a popup of the run's end is up or on its way
  PausePlay();
}

void PopUPScript::PausePlay() {
  if (AudioManager* audio = AudioManager::instance) audio->OnbuttonClick();
  const float scale = app().time().timeScale;
  // Exact comparison works because this class sets the scale to exactly 0 or 1; at any other scale
  // the call does nothing beyond the click sound.
  if (scale == 1.0F) {
    const JumpScript* js = JumpScript::Instance();
    // The game-over sequence advances only at scale 1, so pausing now would stall it.
    if (js && js->isGameOver) return;
    app().setTimeScale(0.0F);
    if (UIManager* ui = UIManager::instance) ui->doublePressInt = 1;
    if (AudioManager* audio = AudioManager::instance) audio->MuteIngameMusic();
    showPaused();
  } else if (scale == 0.0F) {
    app().setTimeScale(1.0F);
    // Time runs again at once, while the popup and the music's mute last until the routine
    // continues on the next frame.
    startRoutine(resume());
  }
}

engine::Routine PopUPScript::resume() {
  co_await engine::NextFrame{};
  if (AudioManager* audio = AudioManager::instance) audio->UnmuteIngameMusic();
  hidePaused();
}

// ---------------------------------------------------------------------------------------------
// Save-me

bool PopUPScript::videoReady() {
  // The glue's component, cached; a miss is not searched again within the same frame.
  engine::Component* c = video_.get();
  if (!c) {
    // Shifted by one so that the initial 0 in videoMissFrame_ means no miss yet: a miss in frame 0
    // is stored as 1.
    const std::uint64_t frame = app().time().frameCount + 1;
    if (videoMissFrame_ == frame) return false;
    auto* found = app().findObjectOfType<RewardedVideoSource>();
    c = found ? dynamic_cast<engine::Component*>(found) : nullptr;
    video_ = c;
    if (!c) {
      videoMissFrame_ = frame;
      return false;
    }
  }
  const auto* source = dynamic_cast<const RewardedVideoSource*>(c);
  return source && c->isActiveAndEnabled() && source->IsReadyRewarded();
}

void PopUPScript::Rewards() {
  if (!platform::Network::isOnline() || !videoReady()) {
    setAlertText("");
    invoke("hideAlert", 1.0F, [this] { hideAlert(); });
    return;
  }
  // From here onFrame returns before adding to popUptime, so the sequence stands still while the
  // video plays.
  rewardBool = true;
  if (UIManager* ui = UIManager::instance) ui->doublePressInt = 0;
  // video_ is filled by the videoReady call above, so that check has to come first.
  if (auto* source = dynamic_cast<RewardedVideoSource*>(video_.get())) source->ShowRewardedVideo();
}

void PopUPScript::hideAlert() { setAlertText(""); }

void PopUPScript::checkSaveMe() {
  hideFinished();
  JumpScript* js = JumpScript::Instance();
  // The flag is read before it is cleared below; the other way round, the blast object would stay
  // on.
  if (js && js->CubeBlastBool) {
    if (engine::GameObject* blast = app().findWithTag("BlastCube")) blast->setActive(false);
  }
  if (js) js->CubeBlastBool = false;
  app().setTimeScale(1.0F);
  setSaveMeShown(false);
  showSaveMeBool = false;
  // Back to zero so that the next end of the run waits the full delay again. With showSaveMeBool
  // now false, it then leads straight to the game-over popup.
  popUptime = 0.0F;
  SaveMEScript::startSavemeBool = false;
  SaveMEScript::timer = 0.0F;
  rewardBool = false;
  if (js) {
    if (engine::Rigidbody* rb = js->rb) {
      rb->gameObject().transform().setPosition(kContinueAt);
      rb->setIsKinematic(false);
      rb->setUseGravity(true);
    }
    // Once this is false, onFrame leaves the game-over sequence and clears musicStopped_, so a
    // second game over can stop the music again.
    js->isGameOver = false;
    js->BlinkBool = true;  // the grace blink: cubes do no harm meanwhile
    js->center = true;
    js->right = false;
    js->left = false;
    DoubleTapTest::blinkInt = 0;
    DoubleTapTest::blinkTimer = 0.0F;
    js->isJumping = true;
  }
  if (AudioManager* audio = AudioManager::instance) audio->IngameMusicPLay();
}

// popUptime keeps its value, so the sequence goes on at the next frame without a new delay.
void PopUPScript::rewardedVideoAbandoned() { rewardBool = false; }

// ---------------------------------------------------------------------------------------------
// Leaving

void PopUPScript::loadAds() {
  if (auto* ads = app().findObjectOfType<AdLoadService>()) ads->loadAds();
}

void PopUPScript::Reload() {
  if (AudioManager* audio = AudioManager::instance) {
    audio->OnbuttonClick();
    audio->MuteIngameMusic();
    audio->UnmuteIngameMusic();
    audio->StopIngameMusic();
    audio->IngameMusicPLay();
  }
  UIManager* ui = UIManager::instance;
  if (ui) {
    ui->isGamePause = false;
    ui->isGameOver = false;
    ui->GamePauseOnbackGround = false;
  }
  setSaveMeShown(false);
  SaveMEScript::startSavemeBool = false;
  app().unloadUnusedAssets();
  emptyPoolRegistry();
  if (ui) ui->rewardVideoClose = true;
  loadAds();
  // The time scale may still be 0 here; onStart of the reloaded run puts it back to 1.
  app().loadScene(app().activeSceneName());
}

// The level is not loaded directly: the scene loaded is kMenuSceneName, and the requested name is
// handed to LoadingScreen.
void PopUPScript::LoadLevel(std::string_view level) {
  loadAds();
  if (UIManager* ui = UIManager::instance) {
    ui->rewardVideoClose = true;
    ui->GamePauseOnbackGround = false;
    ui->doublePressInt = 0;
  }
  if (AudioManager* audio = AudioManager::instance) {
    audio->OnbuttonClick();
    audio->StopIngameMusic();
  }
  app().unloadUnusedAssets();
  emptyPoolRegistry();
  app().loadScene(kMenuSceneName);
  // The load takes effect after this frame, so the loading screen finds the name set.
  LoadingScreen::loadSceneName = std::string(level);
}
