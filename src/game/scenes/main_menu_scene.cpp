// "StartUpLoading": the main menu. The play button with its turning ring in the middle, the
// settings, help and about buttons below, the settings panel sliding in from the left (sound,
// music, language), the help and about panels over everything, and the splash on top.
#include <functional>
#include <string>

#include "engine/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "game/content/ui_art.h"
#include "game/menus/menu_items_script.h"
#include "game/menus/run_seeds.h"
#include "game/menus/share_and_rate.h"
#include "game/scenes/app_services.h"
#include "game/scenes/menu_art.h"
#include "game/scenes/menu_look.h"
#include "game/scenes/menu_scenes.h"
#include "game/services/audio_manager.h"
#include "platform/device.h"
#include "platform/localization.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;
using menu_look::phraseLabel;

// ---- values of the scene ----
constexpr glm::vec2 kPanelSize{440.0F, 560.0F};
// The panel is placed by its centre. At -240 its right edge is at -240 + 220 = -20, just out of
// sight; open at 250, its left edge is at 30.
constexpr float kPanelRestX = -kPanelSize.x * 0.5F - 20.0F;  // off the left edge
constexpr float kPanelOpenX = kPanelSize.x * 0.5F + 30.0F;
constexpr glm::vec2 kBarButton{220.0F, 70.0F};

// What the builders need to make a working button. The script must exist before the first button
// is made, because each button copies this reference.
struct Menu {
  App& app;
  engine::Ref<MenuItemsScript> script;
};

// A button of the menu: its click goes to MenuBottonClick with its own name.
engine::Button& button(Menu& m, GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 at, glm::vec2 size,
                       engine::Color colour, std::shared_ptr<engine::Sprite> sprite) {
  // Copied out so that the handler holds its own reference. Capturing m would leave it dangling,
  // since the Menu is a local of buildMainMenu and is gone by the time of a click.
  const engine::Ref<MenuItemsScript> script = m.script;
  return engine::addUiButton(m.app, parent, name, anchor, at, size, colour, std::move(sprite),
                             [script](engine::Button& b) {
                               // The object's name is all the script learns about a click, so
                               // renaming a button changes what it does. If the script no longer
                               // exists, the click is ignored.
                               if (MenuItemsScript* s = script.get()) s->MenuBottonClick(b.gameObject().name());
                             });
}

void captionOn(Menu& m, engine::Button& b, const char* key, glm::vec2 size, int fontSize) {
  engine::Label& l = phraseLabel(m.app, b.gameObject(), "Caption", {0.5F, 0.5F}, {0.0F, 0.0F}, size, key, fontSize);
  l.bold = true;
  // A click on the words must reach the button underneath.
  l.raycastTarget = false;
}

// The ring is made before the play button so that it lies behind it. Both share one centre, and at
// 300 against 210 the ring shows around the disc.
void buildCentre(Menu& m, GameObject& root) {
  App& app = m.app;
  engine::Label& title = engine::addUiLabel(app, root, "Title", {0.5F, 1.0F}, {0.0F, -90.0F}, {900.0F, 110.0F},
                                            "LANESHIFT", 88, menu_look::kAccent);
  title.bold = true;
  engine::Image& ring = engine::addUiImage(app, root, "PlayButtonBack", {0.5F, 0.5F}, {0.0F, -10.0F}, {300.0F, 300.0F},
                                           menu_look::kAccent, ringPicture());
  ring.gameObject().setTag("PlayBtnBack");
  // Only the button takes clicks; the ring is decoration.
  ring.raycastTarget = false;
  engine::Button& play = button(m, root, "Playbutton", {0.5F, 0.5F}, {0.0F, -10.0F}, {210.0F, 210.0F},
                                menu_look::kButton, content::disc());
  captionOn(m, play, "Play", {200.0F, 80.0F}, 46);
}

// Reads the pictures out of the script, so those lists must be filled first. Settings starts with
// the filled look, help and about with the outlined one. Their names end in "_1" to stay distinct
// from the close buttons of the two text panels, as the click handler gets nothing but the name.
void buildBottomBar(Menu& m, GameObject& root, const MenuItemsScript& s) {
  engine::Button& settings = button(m, root, "SettingButton", {0.5F, 0.0F}, {-250.0F, 70.0F}, kBarButton,
                                    menu_look::kButton, s.settingButtonTexs[0]);
  captionOn(m, settings, "Settings", kBarButton, 28);
  engine::Button& help =
      button(m, root, "Helpbutton_1", {0.5F, 0.0F}, {0.0F, 70.0F}, kBarButton, menu_look::kButton, s.helpButtonTexs[1]);
  captionOn(m, help, "Help", kBarButton, 28);
  engine::Button& about = button(m, root, "AboutButton_1", {0.5F, 0.0F}, {250.0F, 70.0F}, kBarButton,
                                 menu_look::kButton, s.aboutButtonTexs[1]);
  captionOn(m, about, "About", kBarButton, 28);
}

// Returns the panel so that the caller can give it to the script, which moves it.
GameObject& buildSettingsPanel(Menu& m, GameObject& root, const MenuItemsScript& s) {
  App& app = m.app;
  // The two places of the panel, as markers it slides between.
  engine::addUiRect(app, root, "SettingPanelInitPos", {0.0F, 0.5F}, {kPanelRestX, 0.0F}, {1.0F, 1.0F});
  engine::addUiRect(app, root, "SettingPanelendPos", {0.0F, 0.5F}, {kPanelOpenX, 0.0F}, {1.0F, 1.0F});
  // Starts at the same place as the first marker, so the panel is out of sight until it is opened.
  GameObject& panel = engine::addUiImage(app, root, "SettingPanel", {0.0F, 0.5F}, {kPanelRestX, 0.0F}, kPanelSize,
                                         menu_look::kPanel, content::roundedPanel())
                          .gameObject();
  phraseLabel(app, panel, "SettingsTitle", {0.5F, 1.0F}, {0.0F, -45.0F}, {400.0F, 50.0F}, "Settings", 34).bold = true;
  // One line of the panel: words at the left, switch at the right. The key picks the phrase, while
  // the name is what the click reports. The switch starts with looks[0], the picture for on.
  const auto row = [&](const char* key, const char* name, float y, const MenuItemsScript::Looks& looks) {
    phraseLabel(app, panel, (std::string(name) + "Label").c_str(), {0.5F, 1.0F}, {-70.0F, y}, {220.0F, 50.0F}, key, 30,
                engine::TextAnchor::MiddleLeft);
    button(m, panel, name, {0.5F, 1.0F}, {120.0F, y}, {112.0F, 56.0F}, menu_look::kAccent, looks[0]);
  };
  row("Sound", "SoundButton", -125.0F, s.soundButtonTexs);
  row("Music", "MusicButton", -200.0F, s.musicButtonTexs);
  phraseLabel(app, panel, "LanguageLabel", {0.5F, 1.0F}, {0.0F, -270.0F}, {400.0F, 44.0F}, "Language", 28);
  int k = 0;
  for (const platform::Language& lang : platform::kLanguages) {
    // Two columns, filled row by row. The fourth language, k = 3, lands at x = 100 and y = -330 -
    // 66 = -396. Four rows fit: the last one ends at -528 - 27 = -555, within the panel's height
    // of 560.
    const float x = (k % 2 == 0) ? -100.0F : 100.0F;
    const float y = -330.0F - static_cast<float>(k / 2) * 66.0F;
    // The prefix marks the click as a language choice and the rest of the name says which one, so
    // both parts must stay as the script expects them.
    const std::string name = std::string(MenuItemsScript::kLanguagePrefix) + std::string(lang.name);
    engine::Button& b = button(m, panel, name.c_str(), {0.5F, 1.0F}, {x, y}, {185.0F, 54.0F}, menu_look::kButton,
                               content::roundedPanel());
    // Each language is offered in its own words, whatever the language on show.
    engine::Label& l = engine::addUiLabel(app, b.gameObject(), "Caption", {0.5F, 0.5F}, {0.0F, 0.0F}, {185.0F, 54.0F},
                                          std::string(lang.ownName), 24);
    l.raycastTarget = false;
    ++k;
  }
  return panel;
}

// Returns the inner panel, to which the caller adds its text. The full-screen layer around it is
// what has to be shown or hidden, and callers reach it through parent(). The close button hangs on
// the layer, made after the panel so that it lies on top of it.
GameObject& buildTextPanel(Menu& m, GameObject& root, const char* name, const char* titleKey, const char* closeName,
                           const MenuItemsScript::Looks& looks) {
  App& app = m.app;
  GameObject& layer = menu_look::fullScreen(app, root, name, menu_look::kDim);
  GameObject& panel = engine::addUiImage(app, layer, "Panel", {0.5F, 0.5F}, {0.0F, 0.0F}, {1080.0F, 640.0F},
                                         menu_look::kPanel, content::roundedPanel())
                          .gameObject();
  phraseLabel(app, panel, "Title", {0.5F, 1.0F}, {0.0F, -50.0F}, {900.0F, 60.0F}, titleKey, 40).bold = true;
  // The layer's centre is also the panel's, so at -270 the button spans -302 to -238 and stays
  // inside the panel's lower edge at -320.
  engine::Button& close =
      button(m, layer, closeName, {0.5F, 0.5F}, {0.0F, -270.0F}, {240.0F, 64.0F}, menu_look::kButton, looks[0]);
  captionOn(m, close, "Close", {240.0F, 64.0F}, 28);
  return panel;
}

// The about panel's row of actions: the version line to the clipboard (for a bug report), and
// sharing, rating and the maker's other games. They are plain buttons with their own handlers,
// not menu names, so the click sound is played here as every menu button plays it.
void buildAboutActions(Menu& m, GameObject& panel, const std::string& version) {
  App& app = m.app;
  auto& links = panel.addComponent<ShareAndRate>();
  // The handlers keep this reference instead of a pointer and check it at each click, in case the
  // component has gone.
  const engine::Ref<ShareAndRate> ref(&links);
  const glm::vec2 size{220.0F, 58.0F};
  // The button's handler captures ref and act by value because it outlives this function; the
  // outer lambda may capture by reference, as it is used only here. At 120 above the panel's
  // bottom the row spans 91 to 149, clear of the close button, which ends at 82.
  auto action = [&](const char* name, const char* key, float x, std::function<void(ShareAndRate&)> act) {
    engine::Button& b = engine::addUiButton(app, panel, name, {0.5F, 0.0F}, {x, 120.0F}, size, menu_look::kButton,
                                            content::roundedPanel(), [ref, act](engine::Button&) {
                                              if (AudioManager* audio = AudioManager::instance) audio->OnbuttonClick();
                                              if (ShareAndRate* r = ref.get()) act(*r);
                                            });
    captionOn(m, b, key, size, 24);
  };
  const std::string& line = version;
  // The handler owns a copy of the text, so it does not depend on the caller's string still being
  // there. The four buttons are 240 apart and 220 wide, which leaves gaps of 20.
  action("CopyVersionButton", "CopyVersion", -360.0F,
         [line = std::string(line)](ShareAndRate&) { platform::copyToClipboard(line); });
  action("ShareButton", "Share", -120.0F, [](ShareAndRate& r) { r.OnAndroidTextSharingClick(); });
  action("RateButton", "RateUs", 120.0F, [](ShareAndRate& r) { r.RateUs(); });
  action("MoreGamesButton", "MoreGames", 360.0F, [](ShareAndRate& r) { r.MoreGames(); });
}

// The order carries meaning twice over. The script and its picture lists come first, since the
// buttons refer to them, and the visible parts follow from back to front, so what is added later
// covers what came before.
void buildMainMenu(App& app, const std::string& version) {
  ensureAppServices(app);
  engine::Canvas& canvas = engine::makeCanvas(app, "MenuCanvas");
  GameObject& root = canvas.gameObject();

  GameObject& scriptObject = app.createObject("MenuItems");
  auto& s = scriptObject.addComponent<MenuItemsScript>();
  // Index 0 is the picture for on and index 1 for off. The three panel buttons below have the
  // filled look at 0 and the outlined one at 1.
  s.soundButtonTexs = {switchPicture(true), switchPicture(false)};
  s.musicButtonTexs = {switchPicture(true), switchPicture(false)};
  s.settingButtonTexs = {content::roundedPanel(), outlinedPanel()};
  s.helpButtonTexs = {content::roundedPanel(), outlinedPanel()};
  s.aboutButtonTexs = {content::roundedPanel(), outlinedPanel()};
  // Made only after the pictures are set; from here on the builders read them through s.
  Menu m{app, engine::Ref<MenuItemsScript>(&s)};

  menu_look::fullScreen(app, root, "Background", menu_look::kBackground);
  buildCentre(m, root);
  buildBottomBar(m, root, s);
  s.setting = &buildSettingsPanel(m, root, s);

  GameObject& help = buildTextPanel(m, root, "Help", "HelpTitle", "Helpbutton", s.helpButtonTexs);
  engine::Label& helpText = phraseLabel(app, help, "HelpText", {0.5F, 0.5F}, {0.0F, -10.0F}, {1000.0F, 470.0F}, "Help1",
                                        21, engine::TextAnchor::UpperLeft);
  helpText.raycastTarget = false;
  // The parent is the dimmed full-screen layer. Keeping the panel itself would leave the dimming
  // and the close button on show when it is hidden.
  s.HelpPopUp = help.parent();
  GameObject& about = buildTextPanel(m, root, "About", "AboutTitle", "AboutButton", s.aboutButtonTexs);
  phraseLabel(app, about, "VersionText", {0.5F, 1.0F}, {0.0F, -110.0F}, {900.0F, 40.0F}, "AboutVersion", 26,
              engine::TextAnchor::MiddleCenter, version);
  phraseLabel(app, about, "LibrariesText", {0.5F, 0.5F}, {0.0F, -40.0F}, {900.0F, 360.0F}, "AboutLibraries", 22,
              engine::TextAnchor::UpperCenter);
  // The seed of the last run, to share: a friend races it from the roster.
  if (const RunSeeds* seeds = app.services().find<RunSeeds>(); seeds && seeds->known) {
    phraseLabel(app, about, "SeedText", {0.5F, 1.0F}, {0.0F, -150.0F}, {900.0F, 36.0F}, "AboutSeed", 24,
                engine::TextAnchor::MiddleCenter, std::to_string(seeds->lastRunSeed));
  }
  buildAboutActions(m, about, version);
  s.AboutPopUp = about.parent();
  // Hidden only after everything in them is built, so both panels start closed.
  s.HelpPopUp.get()->setActive(false);
  s.AboutPopUp.get()->setActive(false);

  // The splash covers the menu on the first visit after the app starts.
  GameObject& splash = menu_look::fullScreen(app, root, "Splash", menu_look::kBackground);
  engine::Label& name = engine::addUiLabel(app, splash, "SplashTitle", {0.5F, 0.5F}, {0.0F, 20.0F}, {1000.0F, 140.0F},
                                           "LANESHIFT", 120, menu_look::kAccent);
  name.bold = true;
  phraseLabel(app, splash, "SplashLoading", {0.5F, 0.5F}, {0.0F, -90.0F}, {600.0F, 50.0F}, "Loading", 30);
  s.Splash = &splash;
}

}  // namespace

// The version string moves into the stored lambda and lives there, so each later load of the menu
// can pass it on by reference.
void registerMainMenu(App& app, std::string version) {
  app.fields().add("MenuItemsScript", "turnSpeed", &MenuItemsScript::turnSpeed, -3600.0F, 3600.0F);
  app.registerScene(kMainMenuScene, [version = std::move(version)](App& a) { buildMainMenu(a, version); });
}

}  // namespace game::scenes
