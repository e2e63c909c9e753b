// "PlayerSelection": the roster. A strip of five character cards that slides between the
// previous and next buttons, the play button under it and the way back to the main menu.
#include <array>
#include <string>

#include "engine/app.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "game/content/character_portraits.h"
#include "game/content/ui_art.h"
#include "game/menus/character_selection.h"
#include "game/menus/player_selection_script.h"
#include "game/menus/race_seed_entry.h"
#include "game/scenes/app_services.h"
#include "game/scenes/menu_look.h"
#include "game/scenes/menu_scenes.h"
#include "game/scenes/roster_shop.h"
#include "platform/device.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;
using menu_look::phraseLabel;

// ---- values of the scene ----
constexpr float kCardSpacing = 500.0F;
constexpr int kRaceSeedSortingOrder = 4;  // the race box's canvas, over the roster's
constexpr glm::vec2 kCardSize{380.0F, 440.0F};
const glm::vec3 kLayoutScale{1.0F};
const glm::vec3 kHiddenScale{0.7F, 0.7F, 1.0F};

constexpr std::array<const char*, kCharacterCount> kNameKeys{{"Runner1", "Runner2", "Runner3", "Runner4", "Runner5"}};

engine::Button& textButton(App& app, GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 at,
                           glm::vec2 size, const char* key, engine::Button::Listener onClick) {
  engine::Button& b = engine::addUiButton(app, parent, name, anchor, at, size, menu_look::kButton,
                                          content::roundedPanel(), std::move(onClick));
  engine::Label& caption = phraseLabel(app, b.gameObject(), "Caption", {0.5F, 0.5F}, {0.0F, 0.0F}, size, key, 32);
  caption.bold = true;
  caption.raycastTarget = false;
  return b;
}

engine::Button& arrowButton(App& app, GameObject& parent, const char* name, float x, float turn,
                            engine::Ref<CharacterSelection> carousel, void (CharacterSelection::*press)()) {
  engine::Button& b = engine::addUiButton(app, parent, name, {0.5F, 0.5F}, {x, 10.0F}, {96.0F, 96.0F},
                                          menu_look::kAccent, content::arrowIcon(), [carousel, press](engine::Button&) {
                                            if (CharacterSelection* c = carousel.get()) (c->*press)();
                                          });
  b.gameObject().transform().setLocalEulerAngles({0.0F, 0.0F, turn});
  return b;
}

// "Race this seed": a button at the bottom right opens a box over the roster where the seed a
// friend shared is typed; its race button starts the run on that seed's track.
void buildRaceSeed(App& app, GameObject& root) {
  // On a canvas of its own above the roster's: the keyboard's focus keeps to the topmost
  // canvas with buttons, so while the box is open the arrows move among its buttons only.
  engine::Canvas& canvas = engine::makeCanvas(app, "RaceSeedCanvas");
  canvas.sortingOrder = kRaceSeedSortingOrder;
  GameObject& layer =
      engine::addUiRect(app, canvas.gameObject(), "RaceSeedPopup", {0.5F, 0.5F}, {0.0F, 0.0F}, {0.0F, 0.0F});
  layer.getComponent<engine::RectTransform>()->stretch();
  layer.addComponent<engine::Image>().color = engine::Color(0.0F, 0.0F, 0.0F, 0.6F);
  GameObject& box = engine::addUiImage(app, layer, "RaceSeedPanel", {0.5F, 0.5F}, {0.0F, 0.0F}, {640.0F, 400.0F},
                                       menu_look::kPanel, content::roundedPanel())
                        .gameObject();
  phraseLabel(app, box, "Title", {0.5F, 1.0F}, {0.0F, -55.0F}, {600.0F, 60.0F}, "RaceSeedTitle", 40).bold = true;
  engine::Image& well = engine::addUiImage(app, box, "RaceSeedWell", {0.5F, 0.5F}, {0.0F, 40.0F}, {520.0F, 76.0F},
                                           engine::Color(0.03F, 0.05F, 0.1F, 1.0F), content::roundedPanel());
  well.raycastTarget = false;
  engine::Label& field =
      engine::addUiLabel(app, well.gameObject(), "RaceSeedField", {0.5F, 0.5F}, {0.0F, 0.0F}, {500.0F, 70.0F}, "", 36);
  field.raycastTarget = false;
  auto& entry = box.addComponent<RaceSeedEntry>();
  entry.field = &field;
  const engine::Ref<RaceSeedEntry> entryRef(&entry);
  const engine::Ref<GameObject> layerRef(&layer);
  // Two rows of two: every language's words fit on one line.
  const glm::vec2 size{260.0F, 62.0F};
  textButton(app, box, "RaceSeedGo", {0.5F, 0.0F}, {-140.0F, 52.0F}, size, "RaceSeedGo", [entryRef](engine::Button&) {
    if (RaceSeedEntry* e = entryRef.get()) e->race();
  });
  // A seed arrives in a message far more often than it is read out: paste takes it whole.
  textButton(app, box, "RaceSeedPaste", {0.5F, 0.0F}, {-140.0F, 128.0F}, size, "RaceSeedPaste",
             [entryRef](engine::Button&) {
               if (RaceSeedEntry* e = entryRef.get()) e->paste(platform::clipboardText());
             });
  textButton(app, box, "RaceSeedClear", {0.5F, 0.0F}, {140.0F, 128.0F}, size, "RaceSeedClear",
             [entryRef](engine::Button&) {
               if (RaceSeedEntry* e = entryRef.get()) e->clear();
             });
  textButton(app, box, "RaceSeedClose", {0.5F, 0.0F}, {140.0F, 52.0F}, size, "Close", [layerRef](engine::Button&) {
    if (GameObject* l = layerRef.get()) l->setActive(false);
  });
  layer.setActive(false);
  // Top left, clear of the shop's buttons on the right and the way back at the bottom.
  textButton(app, root, "RaceSeedButton", {0.0F, 1.0F}, {190.0F, -60.0F}, {320.0F, 70.0F}, "RaceSeed",
             [layerRef](engine::Button&) {
               if (GameObject* l = layerRef.get()) l->setActive(true);
             });
}

void buildRoster(App& app) {
  ensureAppServices(app);
  engine::Canvas& canvas = engine::makeCanvas(app, "RosterCanvas");
  GameObject& root = canvas.gameObject();
  menu_look::fullScreen(app, root, "Background", menu_look::kBackground);

  GameObject& panel = engine::addUiRect(app, root, "PlayerPanel", {0.5F, 0.5F}, {0.0F, 0.0F}, {0.0F, 0.0F});
  panel.getComponent<engine::RectTransform>()->stretch();
  engine::addUiRect(app, panel, "LeftPosition", {0.5F, 0.5F}, {-kCardSpacing, 0.0F}, {1.0F, 1.0F});
  phraseLabel(app, panel, "Title", {0.5F, 1.0F}, {0.0F, -60.0F}, {1000.0F, 70.0F}, "ChooseRunner", 48).bold = true;

  GameObject& strip = engine::addUiRect(app, panel, "CharacterRoot", {0.5F, 0.5F}, {0.0F, 10.0F}, kCardSize);
  auto& carousel = strip.addComponent<CharacterSelection>();
  carousel.layoutScale = kLayoutScale;
  carousel.hiddenScale = kHiddenScale;
  carousel.NumberOfChild.emplace_back(strip.getComponent<engine::RectTransform>());
  for (int k = 0; k < kCharacterCount; ++k) {
    GameObject& card = engine::addUiImage(app, strip, "Character" + std::to_string(k + 1), {0.5F, 0.5F},
                                          {kCardSpacing * static_cast<float>(k), 0.0F}, kCardSize, menu_look::kPanel,
                                          content::roundedPanel())
                           .gameObject();
    card.transform().setLocalScale(k == 0 ? kLayoutScale : kHiddenScale);
    buildCharacterPicture(app, card, k);
    carousel.NumberOfChild.emplace_back(card.getComponent<engine::RectTransform>());
  }
  const engine::Ref<CharacterSelection> carouselRef(&carousel);
  carousel.Leftbutton =
      &arrowButton(app, panel, "Leftbutton", -290.0F, 90.0F, carouselRef, &CharacterSelection::LeftButton).gameObject();
  carousel.Rightbutton =
      &arrowButton(app, panel, "Rightbutton", 290.0F, -90.0F, carouselRef, &CharacterSelection::RightButton)
           .gameObject();

  GameObject& scriptObject = app.createObject("PlayerSelection");
  auto& script = scriptObject.addComponent<PlayerSelectionScript>();
  script.PlayerPanel = &panel;
  const engine::Ref<PlayerSelectionScript> scriptRef(&script);
  const auto click = [scriptRef](engine::Button& b) {
    if (PlayerSelectionScript* s = scriptRef.get()) s->MenuBottonClick(b.gameObject().name());
  };
  textButton(app, root, "PlayButton", {0.5F, 0.0F}, {0.0F, 70.0F}, {300.0F, 80.0F}, "Play", click);
  textButton(app, root, "MenuButton", {0.0F, 0.0F}, {150.0F, 70.0F}, {220.0F, 70.0F}, "Menu", click);
  buildRosterShop(app, root, scriptObject);
  buildRaceSeed(app, root);
}

}  // namespace

void buildCharacterPicture(App& app, GameObject& card, int index) {
  const auto k = static_cast<std::size_t>(index);
  // The portrait carries its own colours, so the image is not tinted.
  engine::Image& figure = engine::addUiImage(app, card, "Picture", {0.5F, 0.5F}, {0.0F, 40.0F}, {256.0F, 256.0F},
                                             engine::Color{1.0F, 1.0F, 1.0F, 1.0F}, content::characterPortrait(index));
  figure.raycastTarget = false;
  engine::Label& name = phraseLabel(app, card, "Name", {0.5F, 0.0F}, {0.0F, 60.0F}, {340.0F, 60.0F}, kNameKeys[k], 38);
  name.bold = true;
  name.raycastTarget = false;
}

void registerRoster(App& app) {
  app.fields().add("CharacterSelection", "speed", &CharacterSelection::speed, 0.01F, 1000.0F);
  app.registerScene(kRosterScene, buildRoster);
}

}  // namespace game::scenes
