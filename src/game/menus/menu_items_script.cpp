/*
 * Drives the main menu: one click handler picks its action by the button's name, and onFrame
 * carries out what takes time, namely the splash, the turning ring and the sliding settings panel.
 * A button's state is not held in a variable but read back from the sprite it shows, by its place
 * in that button's list of looks. Sound and music choices go through OrvikMemoryHandler, from
 * which onStart restores the looks. While the splash flag is up, onFrame does nothing else.
 */
#include "game/menus/menu_items_script.h"

#include <algorithm>
#include <string>

#include "engine/ui/graphic.h"
#include "game/menus/phrases.h"
#include "game/menus/ui_manager.h"
#include "game/services/audio_manager.h"
#include "game/services/orvik_memory_handler.h"

namespace {
constexpr const char* kMuted = "Muted";
constexpr const char* kUnMuted = "UnMuted";

engine::Image* imageOf(std::string_view name) {
  engine::GameObject* o = engine::App::current().find(name);
  return o ? o->getComponent<engine::Image>() : nullptr;
}

void setActive(const engine::Ref<engine::GameObject>& ref, bool on) {
  if (engine::GameObject* o = ref.get()) o->setActive(on);
}

bool isActive(const engine::Ref<engine::GameObject>& ref) {
  const engine::GameObject* o = ref.get();
  return o && o->activeInHierarchy();
}
}  // namespace

// The button that opens a popup and the one that closes it share one list, so both names lead to
// the same looks.
const MenuItemsScript::Looks* MenuItemsScript::looksOf(std::string_view name) const {
  if (name == "SoundButton") return &soundButtonTexs;
  if (name == "MusicButton") return &musicButtonTexs;
  if (name == "SettingButton") return &settingButtonTexs;
  if (name == "Helpbutton" || name == "Helpbutton_1") return &helpButtonTexs;
  if (name == "AboutButton" || name == "AboutButton_1") return &aboutButtonTexs;
  return nullptr;
}

// Gives the index of the sprite on show, or -1 when the button, its image or its list is missing
// or the sprite is not in the list.
int MenuItemsScript::currentLook(std::string_view name) const {
  const Looks* looks = looksOf(name);
  const engine::GameObject* o = engine::App::current().find(name);
  if (!o) {
    // Inactive buttons (a closed panel's) are not found by name; look below the panels.
    for (const auto* panel : {HelpPopUp.get(), AboutPopUp.get()}) {
      if (!panel) continue;
      for (const engine::GameObject* c : panel->children()) {
        if (c->name() == name) o = c;
      }
    }
  }
  const engine::Image* image = o ? o->getComponent<engine::Image>() : nullptr;
  if (!looks || !image) return -1;
  const auto it = std::find(looks->begin(), looks->end(), image->sprite);
  return it == looks->end() ? -1 : static_cast<int>(it - looks->begin());
}

// Works only on buttons that can be found by name, so an inactive one is left as it is; an index
// outside the list is ignored too.
void MenuItemsScript::showLook(std::string_view name, int index) {
  const Looks* looks = looksOf(name);
  engine::Image* image = imageOf(name);
  if (!looks || !image || index < 0 || static_cast<std::size_t>(index) >= looks->size()) return;
  image->sprite = (*looks)[static_cast<std::size_t>(index)];
}

void MenuItemsScript::onStart() {
  engine::App& app = engine::App::current();
  PlayButtonBack_Anim = app.findWithTag("PlayBtnBack");
  // The time scale belongs to the app, so a value set by an earlier scene is put back to normal
  // here.
  app.setTimeScale(1.0F);
  AudioManager* board = AudioManager::Instance();
  // Only the exact text "Muted" silences the sound; anything else, such as a setting not yet
  // stored, counts as on.
  if (OrvikMemoryHandler::GetSoundMuted() == kMuted) {
    if (board) board->StopAllMusic();
    showLook("SoundButton", 1);
  } else {
    if (board) board->StartAllMusic();
    showLook("SoundButton", 0);
  }
  showLook("MusicButton", OrvikMemoryHandler::GetIngameMusicMuted() == kMuted ? 1 : 0);
  app.trace().addSection(handle(), "menu", [this](engine::JsonWriter& w) {
    const AudioManager* b = AudioManager::instance;
    w.beginObject();
    w.key("splash").value(b && b->SplashBool);
    w.key("panel").value(panelState());
    w.key("ring").value(ringAngle());
    w.key("help").value(isActive(HelpPopUp));
    w.key("about").value(isActive(AboutPopUp));
    w.endObject();
  });
}

engine::Routine MenuItemsScript::splashWait() {
  co_await engine::WaitForSeconds{kSplashSeconds};
  setActive(Splash, false);
  // Lowering the flag is what lets onFrame go past its early return.
  if (AudioManager* board = AudioManager::instance) board->SplashBool = false;
}

void MenuItemsScript::onFrame() {
  engine::App& app = engine::App::current();
  AudioManager* board = AudioManager::instance;
  if (board && board->SplashBool) {
    // Later frames of the splash would only start waits that end after the first one and
    // repeat its effect; one wait does the same without a routine a frame.
    if (!splashWaiting_) {
      splashWaiting_ = true;
      startRoutine(splashWait());
    }
    return;
  }
  setActive(Splash, false);
  const float dt = app.time().deltaTime;
  // The ring rests while a popup is open.
  if (!isActive(HelpPopUp) && !isActive(AboutPopUp)) {
    if (engine::GameObject* ring = PlayButtonBack_Anim.get()) ring->transform().rotate({0.0F, 0.0F, -turnSpeed * dt});
  }
  engine::GameObject* panel = setting.get();
  // Each frame covers a share of the distance left, so the panel slows as it nears the marker. A
  // share of 0.25 turns a gap of 100 into 75, then 56.25. The cap at 1 makes a long frame land on
  // the marker instead of passing it.
  const float share = std::min(1.0F, dt * kSlideRate);
  auto slideTo = [&](const char* marker) {
    const engine::GameObject* m = app.find(marker);
    if (!panel || !m) return;
    const glm::vec3 from = panel->transform().position();
    panel->transform().setPosition(from + (m->transform().position() - from) * share);
  };
  if (isButtonDown) slideTo("SettingPanelendPos");
  if (isButtonUp) slideTo("SettingPanelInitPos");
}

void MenuItemsScript::MenuBottonClick(std::string_view name) {
  engine::App& app = engine::App::current();
  if (AudioManager* board = AudioManager::Instance()) board->OnbuttonClick();
  UIManager* ui = UIManager::instance;
  if (name == "Playbutton" || name == "PlayerSelectionbutton") {
    app.loadScene(kRosterScene);
    app.unloadUnusedAssets();
  } else if (name == "SettingButton") {
    // Look 0 means closed, so this press opens the panel. The two flags are set as opposites, so
    // onFrame pulls toward one marker at a time.
    const bool closed = currentLook(name) == 0;
    showLook(name, closed ? 1 : 0);
    isButtonDown = closed;
    isButtonUp = !closed;
  } else if (name == "SoundButton") {
    // Look 0 means on, so the press mutes. An unrecognised look (-1) counts as muted, and the
    // press turns the sound on.
    const bool on = currentLook(name) == 0;
    showLook(name, on ? 1 : 0);
    OrvikMemoryHandler::SetSoundMuted(on ? kMuted : kUnMuted);
    if (AudioManager* board = AudioManager::Instance()) {
      if (OrvikMemoryHandler::GetSoundMuted() == kMuted) {
        board->StopAllMusic();
      } else {
        board->StartAllMusic();
      }
    }
  } else if (name == "MusicButton") {
    const bool on = currentLook(name) == 0;
    showLook(name, on ? 1 : 0);
    OrvikMemoryHandler::SetIngameMusicMuted(on ? kMuted : kUnMuted);
  } else if (name == "Helpbutton_1") {
    showLook(name, 0);
    setActive(HelpPopUp, true);
    if (ui) {
      ui->HelpBool = true;
      ui->AboutBool = false;
    }
  } else if (name == "Helpbutton") {
    // The look is changed before the panel closes, because showLook finds the button by name and a
    // closed panel's buttons are not found that way.
    showLook(name, 1);
    setActive(HelpPopUp, false);
    if (ui) ui->HelpBool = ui->AboutBool = false;
  } else if (name == "AboutButton_1") {
    showLook(name, 0);
    setActive(AboutPopUp, true);
    if (ui) {
      ui->HelpBool = false;
      ui->AboutBool = true;
    }
  } else if (name == "AboutButton") {
    showLook(name, 1);
    setActive(AboutPopUp, false);
    if (ui) ui->HelpBool = ui->AboutBool = false;
  } else if (name.starts_with(kLanguagePrefix)) {
    // What follows the prefix in the button's name is the language asked for.
    chooseLanguage(name.substr(kLanguagePrefix.size()));
  }
}

const char* MenuItemsScript::panelState() const {
  // A flag stays set after the panel arrives, so this tells the last direction asked for, not
  // whether the panel is still moving.
  if (isButtonDown) return "opening";
  if (isButtonUp) return "closing";
  return "rest";
}

float MenuItemsScript::ringAngle() const {
  const engine::GameObject* ring = PlayButtonBack_Anim.get();
  if (!ring) return 0.0F;
  // Euler angles come back in 0..360; a clockwise turn reads better as a negative angle.
  const float z = ring->transform().localEulerAngles().z;
  // For example, 350 becomes -10, while 180 stays 180.
  return z > 180.0F ? z - 360.0F : z;
}
