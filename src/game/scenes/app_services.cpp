/*
 * Makes the long-lived objects on demand. The static instance pointers serve as guards, so every
 * scene can call this and only what is absent gets built.
 */
#include "game/scenes/app_services.h"

#include "engine/app.h"
#include "engine/audio/audio_source.h"
#include "game/ads/fb_ads_integration.h"
#include "game/ads/rewarded_video_screen.h"
#include "game/content/music.h"
#include "game/content/sounds.h"
#include "game/menus/store_problem_toast.h"
#include "game/menus/ui_manager.h"
#include "game/services/audio_manager.h"
#include "game/widgets/fps_overlay.h"

namespace game::scenes {
namespace {

void buildSoundBoard(engine::App& app) {
  engine::GameObject& board = app.createObject("SoundBoard");
  board.addComponent<engine::AudioSource>();
  engine::GameObject& music = app.createObject("InGameMusic");
  // Music has a child with its own source, so its clip and looping leave the board's source alone.
  music.setParent(&board, false);
  auto& source = music.addComponent<engine::AudioSource>();
  source.setClip(content::ingameMusic());
  source.setLoop(true);
  auto& manager = board.addComponent<AudioManager>();
  manager.InGameMusicAudio = &music;
  manager.audioClips = content::effectClips();
}

}  // namespace

void ensureAppServices(engine::App& app) {
  if (!AudioManager::instance) buildSoundBoard(app);
  if (!UIManager::instance) {
    engine::GameObject& ui = app.createObject("UIManager");
    ui.addComponent<UIManager>();
    // Shares the UI manager's object and therefore its guard.
    ui.addComponent<StoreProblemToast>();
  }
  if (!FbAdsIntegration::instance) ads::buildAdService(app);
  // No guard here: this call is repeated each time and relies on the callee to avoid doubles.
  widgets::ensureFpsOverlay(app);
}

}  // namespace game::scenes
