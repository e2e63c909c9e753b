/*
 * Handles the roster screen's button clicks by name and eases the panel towards a target position.
 * A click on a shift button just sets a flag, and the left one also moves the target; onFrame then
 * does the movement over the following frames. Play is refused while both the lock image and the
 * buy image are enabled, so those images, set elsewhere, act as the gate.
 */
#include "game/menus/player_selection_script.h"

#include <algorithm>

#include "engine/ui/graphic.h"
#include "game/menus/loading_screen.h"
#include "game/services/audio_manager.h"

namespace {
bool imageEnabled(std::string_view name) {
  const engine::GameObject* o = engine::App::current().find(name);
  const auto* image = o ? o->getComponent<engine::Image>() : nullptr;
  return image && image->enabled();
}
}  // namespace

void PlayerSelectionScript::onStart() {
  noOfClick = 1;
  // The target starts at the panel's own place, so a shift flag set before any marker is found
  // moves nothing.
  if (const engine::GameObject* panel = PlayerPanel.get()) newPosition = panel->transform().position();
  engine::App::current().setTimeScale(1.0F);
}

void PlayerSelectionScript::onFrame() {
  engine::GameObject* panel = PlayerPanel.get();
  if (!panel) return;
  // A frame of 0.02 s covers 0.2 of the remaining way; the cap makes frames of 0.1 s or longer
  // land on the target instead of overshooting it.
  const float share = std::min(1.0F, engine::App::current().time().deltaTime * kShiftRate);
  for (const bool pressed : {LeftButtonPress, RightButtonPress}) {
    if (!pressed) continue;
    const glm::vec3 from = panel->transform().position();
    panel->transform().setPosition(from + (newPosition - from) * share);
  }
}

void PlayerSelectionScript::MenuBottonClick(std::string_view name) {
  engine::App& app = engine::App::current();
  if (AudioManager* board = AudioManager::Instance()) board->OnbuttonClick();
  if (name == "PlayButton") {
    // The character on show is for sale: no run with it.
    if (imageEnabled("UnloclImage") && imageEnabled("UnlockButton")) return;
    app.loadScene(kLoadingScene);
    LoadingScreen::loadSceneName = kRunScene;
    app.unloadUnusedAssets();
  } else if (name == "MenuButton") {
    app.loadScene(kMenuScene);
    app.unloadUnusedAssets();
  } else if (name == "LeftButton") {
    LeftButtonPress = true;
    if (const engine::GameObject* marker = app.find("LeftPosition")) {
      const glm::vec3 world = marker->transform().position();
      // The marker's local x is multiplied by the click count before the count grows: with x =
      // -200 the targets run -200, -400 and so on to -1200, where the count stays at 6.
      newPosition = {marker->transform().localPosition().x * static_cast<float>(noOfClick), world.y, world.z};
    }
    if (noOfClick <= 5) ++noOfClick;
  } else if (name == "RightButton") {
    RightButtonPress = true;
  }
}
