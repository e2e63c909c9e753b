/*
 * Assembles what the player sees over a race: the coin and score line, the pause button, three
 * popups, the score keeper and the burst for a new best. The PopUPScript is made first, because
 * the buttons and the focus gate each capture a reference to it and look it up again when they are
 * called. Clicks go from a button through that reference to the script. Numbers go the other way:
 * the labels are built first and then handed by pointer to the ScoreScript and SaveMEScript. The
 * pause and game-over roots carry tags, while the save-me root is handed over by pointer and
 * starts inactive.
 */
#include "game/scenes/run_screen.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/app.h"
#include "engine/render/particle_system.h"
#include "engine/ui/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/toast.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_focus.h"
#include "game/content/ui_art.h"
#include "game/menus/localization_script.h"
#include "game/menus/phrases.h"
#include "game/run_interface/high_score_script.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/run_replays.h"
#include "game/run_interface/save_me_script.h"
#include "game/run_interface/score_script.h"
#include "game/widgets/blink.h"
#include "game/widgets/input_verb_phrase.h"

namespace game::scenes {
namespace {

using engine::App;
using engine::GameObject;

// ---- values of the scene ----
constexpr int kPopupSortingOrder = 5;  // above the run screen: draws on top, takes clicks first

// Also the text colour of the new-best badge's caption, so a change here shows there too.
const engine::Color kPanelColour{0.10F, 0.14F, 0.26F, 0.94F};
const engine::Color kDimColour{0.0F, 0.0F, 0.0F, 0.55F};
const engine::Color kButtonColour{0.25F, 0.55F, 0.95F, 1.0F};
const engine::Color kAccentColour{1.0F, 0.80F, 0.20F, 1.0F};
const engine::Color kWhite{1.0F};

// "HighScoreAniImage": invisible while idle, pops in on "Show".
std::shared_ptr<const engine::AnimatorController> highScoreController() {
  // Built on the first call and shared by later ones, so building the screen again reuses the same
  // clips. It is handed out as const because several animators may hold it.
  static const auto controller = [] {
    auto c = std::make_shared<engine::AnimatorController>();
    // A scale of zero hides the badge without deactivating its object.
    c->addState("Idle", engine::AnimationClip::single("Idle", 0.1F, engine::AnimatedProperty::LocalScale,
                                                      {{0.0F, glm::vec4(0.0F)}}));
    // The scale goes from 0 to 1.3 at 0.3 s and settles at 1 at 0.6 s, which gives the overshoot.
    // Depth stays at 1 at the peak.
    c->addState("Show",
                engine::AnimationClip::single(
                    "Show", 0.6F, engine::AnimatedProperty::LocalScale,
                    {{0.0F, glm::vec4(0.0F)}, {0.3F, glm::vec4(1.3F, 1.3F, 1.0F, 0.0F)}, {0.6F, glm::vec4(1.0F)}}));
    // Each state can only be left for the other one. A second "Show" while the badge is up has no
    // transition to take, so it does not restart the pop.
    c->addTransition("Idle", "Show", {"Show"});
    c->addTransition("Show", "Idle", {"Idle"});
    return c;
  }();
  return controller;
}

engine::Label& label(App& app, GameObject& parent, const char* name, glm::vec2 anchor, glm::vec2 at, glm::vec2 size,
                     std::string text, int fontSize, engine::Color colour = kWhite,
                     engine::TextAnchor align = engine::TextAnchor::MiddleCenter) {
  return engine::addUiLabel(app, parent, name, anchor, at, size, std::move(text), fontSize, colour, align);
}

// The label shows the phrase in the player's language, following a change of language.
engine::Label& localized(engine::Label& l, const char* phrase) {
  // Callers pass labels with empty text, since the words come from this component. The same label
  // is returned so that style can be set in the same expression.
  l.gameObject().addComponent<LocalizedLabel>(phrase);
  return l;
}

// A button with a caption that calls `action` on the run's popups.
engine::Button& popupButton(App& app, GameObject& parent, const char* name, glm::vec2 at, const char* phrase,
                            engine::Ref<PopUPScript> popups, void (*action)(PopUPScript&), float width = 300.0F) {
  // The action is a plain function pointer, so a lambda passed here cannot capture anything: what
  // it needs must come from the PopUPScript or from App::current(). If the script is gone by the
  // time of the click, nothing happens.
  engine::Button& b = engine::addUiButton(app, parent, name, {0.5F, 0.5F}, at, {width, 76.0F}, kButtonColour,
                                          content::roundedPanel(), [popups, action](engine::Button&) {
                                            if (PopUPScript* p = popups.get()) action(*p);
                                          });
  localized(label(app, b.gameObject(), "Caption", {0.5F, 0.5F}, {0.0F, 0.0F}, {width, 76.0F}, "", 34), phrase).bold =
      true;
  return b;
}

GameObject& panel(App& app, GameObject& screen, const char* name, glm::vec2 size) {
  return engine::addUiImage(app, screen, name, {0.5F, 0.5F}, {0.0F, 0.0F}, size, kPanelColour, content::roundedPanel())
      .gameObject();
}

// A full-screen dim layer: the root of a popup.
GameObject& popupRoot(App& app, GameObject& canvas, const char* name) {
  // The zero size is only a starting value; stretch() then fits the rect to the canvas.
  GameObject& root = engine::addUiRect(app, canvas, name, {0.5F, 0.5F}, {0.0F, 0.0F}, {0.0F, 0.0F});
  root.getComponent<engine::RectTransform>()->stretch();
  root.addComponent<engine::Image>().color = kDimColour;
  return root;
}

void leaveForMenu(PopUPScript& p) { p.LoadLevel(PopUPScript::kMenuSceneName); }

// The run just ended, played again by whoever keeps the replays; a toast when none was saved.
void watchReplay(PopUPScript&) {
  // The unused parameter is there to fit popupButton's action type. A missing RunReplays service
  // and a refused replay end in the same toast, and the null test has to come first.
  App& app = App::current();
  RunReplays* replays = app.services().find<RunReplays>();
  if (replays == nullptr || !replays->watchLastRun()) engine::showToast(app, phrase("NoReplay"));
}

}  // namespace

// A null runCanvas makes a new canvas for the coins, score and pause button; otherwise they go on
// the one given. The popups get their own canvas in both cases.
void buildRunScreenUi(App& app, GameObject* runCanvas) {
  GameObject& popObjects = app.createObject("PopUpObjects");
  auto& popups = popObjects.addComponent<PopUPScript>();
  const engine::Ref<PopUPScript> popupsRef(&popups);

  // ---- the run screen: coins, score, pause ----
  GameObject& screen = runCanvas ? *runCanvas : engine::makeCanvas(app, "RunCanvas").gameObject();
  engine::addUiImage(app, screen, "CoinIcon", {0.5F, 1.0F}, {-70.0F, -58.0F}, {58.0F, 58.0F}, kWhite,
                     content::coinIcon());
  // The icon spans -99 to -41 and this label -40 to 120, so left-aligned digits start right beside
  // the coin and grow away from it.
  engine::Label& coin = label(app, screen, "CoinText", {0.5F, 1.0F}, {40.0F, -58.0F}, {160.0F, 64.0F}, "0", 44, kWhite,
                              engine::TextAnchor::MiddleLeft);
  coin.bold = true;
  // Right-aligned, so a longer score grows to the left, away from the pause button.
  engine::Label& score = label(app, screen, "ScoreText", {1.0F, 1.0F}, {-270.0F, -58.0F}, {300.0F, 70.0F}, "0", 50,
                               kWhite, engine::TextAnchor::MiddleRight);
  score.bold = true;
  engine::Button& pause =
      engine::addUiButton(app, screen, "PauseButton", {1.0F, 1.0F}, {-66.0F, -60.0F}, {84.0F, 84.0F}, kWhite,
                          content::pauseIcon(), [popupsRef](engine::Button&) {
                            if (PopUPScript* p = popupsRef.get()) p->PausePlay();
                          });
  popups.PauseButton = &pause;
  // While the race runs with no popup up, the arrows and Enter steer the runner, not the focus.
  engine::setUiFocusGate(app, [popupsRef] {
    // The gate is closed when the script is gone. Going through string_view compares characters,
    // where two bare char pointers would compare addresses. "none" must match the script's word
    // for no popup exactly, or the focus would take the keys during the race.
    const PopUPScript* p = popupsRef.get();
    return p != nullptr && std::string_view(p->shownPopup()) == "none";
  });

  // ---- the popups, on a canvas above the run screen ----
  engine::Canvas& popCanvas = engine::makeCanvas(app, "PopUpCanvas");
  popCanvas.sortingOrder = kPopupSortingOrder;
  GameObject& canvas = popCanvas.gameObject();

  // Pause: resume, restart, menu.
  GameObject& pauseRoot = popupRoot(app, canvas, "PausePopup");
  // The tag sits on the root, so switching the tagged object takes the dim layer and the panel
  // along together.
  pauseRoot.setTag("ShowOnPause");
  GameObject& pausePanel = panel(app, pauseRoot, "PausePanel", {520.0F, 440.0F});
  localized(label(app, pausePanel, "Title", {0.5F, 1.0F}, {0.0F, -60.0F}, {480.0F, 70.0F}, "", 52, kAccentColour),
            "Paused")
      .bold = true;
  // The buttons are 76 high and 95 apart, leaving gaps of 19. The lowest ends at -188, inside the
  // panel's edge at -220.
  popupButton(app, pausePanel, "ResumeButton", {0.0F, 40.0F}, "Resume", popupsRef,
              [](PopUPScript& p) { p.PausePlay(); });
  popupButton(app, pausePanel, "PauseRestartButton", {0.0F, -55.0F}, "Restart", popupsRef,
              [](PopUPScript& p) { p.Reload(); });
  popupButton(app, pausePanel, "PauseMenuButton", {0.0F, -150.0F}, "Menu", popupsRef, &leaveForMenu);

  // Game over: score, coins, best, the new-best badge, restart and menu.
  GameObject& overRoot = popupRoot(app, canvas, "GameOverPopup");
  overRoot.setTag("ShowOnFinish");
  GameObject& overPanel = panel(app, overRoot, "GameOverPanel", {620.0F, 560.0F});
  localized(label(app, overPanel, "Title", {0.5F, 1.0F}, {0.0F, -60.0F}, {560.0F, 70.0F}, "", 54, kAccentColour),
            "GameOver")
      .bold = true;
  // These arrays are read in step: entry i gives the caption's object name, its phrase key and the
  // value label's object name.
  const char* captions[3] = {"SCORE", "COINS", "BEST"};
  const char* captionPhrases[3] = {"Score", "Coins", "Best"};
  const char* values[3] = {"GameOverCurrentScore", "GameOverTotalCoin", "GameOverHighScore"};
  engine::Label* valueLabels[3] = {};
  for (int i = 0; i < 3; ++i) {
    // Rows lie at 130, 68 and 6. Each is 56 high, so 6 units stay free between them.
    const float y = 130.0F - static_cast<float>(i) * 62.0F;
    localized(label(app, overPanel, captions[i], {0.5F, 0.5F}, {-120.0F, y}, {220.0F, 56.0F}, "", 34, kWhite,
                    engine::TextAnchor::MiddleLeft),
              captionPhrases[i]);
    valueLabels[i] = &label(app, overPanel, values[i], {0.5F, 0.5F}, {120.0F, y}, {220.0F, 56.0F}, "0", 40, kWhite,
                            engine::TextAnchor::MiddleRight);
    valueLabels[i]->bold = true;
  }
  engine::Image& badge = engine::addUiImage(app, overPanel, HighScoreScript::kImageName, {1.0F, 1.0F}, {-40.0F, -28.0F},
                                            {190.0F, 64.0F}, kAccentColour, content::roundedPanel());
  badge.gameObject().transform().setLocalEulerAngles({0.0F, 0.0F, -12.0F});
  // As a child of the badge, the caption tilts and scales with it, and so vanishes with it at
  // scale zero.
  localized(
      label(app, badge.gameObject(), "Caption", {0.5F, 0.5F}, {0.0F, 0.0F}, {190.0F, 64.0F}, "", 30, kPanelColour),
      "NewBest")
      .bold = true;
  badge.gameObject().addComponent<engine::Animator>(highScoreController());
  // Restart and menu side by side, the replay under both: the panel keeps the height it had
  // with two buttons, so the hint below it stays on screen.
  popupButton(
      app, overPanel, "RestartButton", {-148.0F, -110.0F}, "Restart", popupsRef, [](PopUPScript& p) { p.Reload(); },
      280.0F);
  // Two buttons of 280 at -148 and 148 cover -288 to -8 and 8 to 288, a gap of 16 between them.
  popupButton(app, overPanel, "MenuButton", {148.0F, -110.0F}, "Menu", popupsRef, &leaveForMenu, 280.0F);
  // 576 is the full span of the two buttons above, so the outer edges line up.
  popupButton(app, overPanel, "WatchReplayButton", {0.0F, -205.0F}, "WatchReplay", popupsRef, &watchReplay, 576.0F);
  // Under the panel, blinking: how to go on with the device in hand.
  engine::Label& goOn = localized(label(app, overRoot, "ContinueHint", {0.5F, 0.5F}, {0.0F, -312.0F}, {900.0F, 40.0F},
                                        "", 26, {1.0F, 1.0F, 1.0F, 0.85F}),
                                  "ContinueHintMouse");
  goOn.raycastTarget = false;
  // Only its position ties a phrase to a kind of input here, so keep the order touch, mouse, keys,
  // pad.
  goOn.gameObject().addComponent<InputVerbPhrase>().phrases = {"ContinueHintTouch", "ContinueHintMouse",
                                                               "ContinueHintKeys", "ContinueHintPad"};
  auto& goOnBlink = goOn.gameObject().addComponent<Blink>();
  goOnBlink.imageToToggle = &goOn;
  goOnBlink.startDelay = 1.0F;
  goOnBlink.interval = 0.6F;

  // Save-me: the countdown, the video button and the alert line. Starts switched off: its
  // countdown starts when it is first switched on.
  GameObject& saveRoot = popupRoot(app, canvas, "SaveMePopup");
  GameObject& savePanel = panel(app, saveRoot, "SaveMePanel", {520.0F, 460.0F});
  localized(label(app, savePanel, "Title", {0.5F, 1.0F}, {0.0F, -60.0F}, {480.0F, 70.0F}, "", 52, kAccentColour),
            "SaveMe")
      .bold = true;
  engine::Label& countdown =
      label(app, savePanel, "SaveMeTimer", {0.5F, 0.5F}, {0.0F, 40.0F}, {200.0F, 120.0F}, " 5", 96);
  countdown.bold = true;
  popupButton(app, savePanel, "WatchVideoButton", {0.0F, -80.0F}, "WatchVideo", popupsRef,
              [](PopUPScript& p) { p.Rewards(); });
  // No pointer to this line is handed over; the object name taken from PopUPScript is the link.
  label(app, savePanel, PopUPScript::kAlertName, {0.5F, 0.0F}, {0.0F, 50.0F}, {480.0F, 50.0F}, "", 28, kWhite);
  saveRoot.addComponent<SaveMEScript>().SaveMe = &countdown;
  // Comes after the countdown label is set, so the script has its target when the popup is first
  // switched on.
  saveRoot.setActive(false);
  popups.SaveMEPop = &saveRoot;

  // ---- the score keeper and the celebration ----
  auto& keeper = app.createObject("ScoreBoard").addComponent<ScoreScript>();
  keeper.Coin = &coin;
  keeper.Score = &score;
  // The indices follow the rows above: 0 score, 1 coins, 2 best. Reordering those arrays without
  // changing these lines would put numbers beside the wrong captions.
  keeper.GameOverCurrentScore = valueLabels[0];
  keeper.GameOverTotalCoin = valueLabels[1];
  keeper.GameOverHighScore = valueLabels[2];

  GameObject& party = app.createObject("HighScoreEffect");
  party.transform().setPosition({0.0F, 3.0F, 6.0F});  // in front of the camera, above the runner
  const engine::Color gold{1.0F, 0.85F, 0.3F, 1.0F};
  auto& ps = engine::addParticleSystem(party, engine::Material::create(engine::Shader::Additive, gold, "celebration"));
  // Nothing is emitted until the system is told to play, and then it runs once.
  ps.playOnAwake = false;
  ps.loop = false;
  ps.duration = 1.0F;
  // With no steady rate, particles come from the two bursts alone: 80 at once and 60 more at 0.4
  // s, 140 in all. Both times must stay within the duration of 1 s.
  ps.rateOverTime = 0.0F;
  ps.bursts.push_back({0.0F, 80});
  ps.bursts.push_back({0.4F, 60});
  // The last particles can live until 0.4 + 1.4 = 1.8 s, past the end of the emission.
  ps.startLifetime = engine::ValueRange{0.8F, 1.4F};
  ps.startSpeed = engine::ValueRange{3.0F, 7.0F};
  ps.startSize = engine::ValueRange{0.1F, 0.25F};
  ps.startColor = gold;
  ps.gravityModifier = 0.4F;
  ps.shape = engine::ParticleShape::Sphere;
  ps.shapeRadius = 0.5F;
  party.addComponent<HighScoreScript>();
}

}  // namespace game::scenes
