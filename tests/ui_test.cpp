// The UI toolkit without a display: rectangles laid out from anchors at any window size,
// presses that become clicks (or do not), clicks by name, animators driven by triggers, and the
// game controller's input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/ui/animator.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace ui_test {
namespace {

using engine::App;
using engine::GameObject;
using engine::Rect;

// Step given to every runFrame call in these tests, in seconds. Frame counts below turn into clip
// time through it: 15 frames are 0.25 s and 60 are one second.
constexpr double kFrame = 1.0 / 60.0;

// Compares the four edges one by one, so a failure shows which edge is off. The tolerance is a
// hundredth of a pixel, which leaves room for float rounding in the square-root scale; `what`
// names the rectangle and the window size.
void expectRect(const Rect& got, glm::vec2 min, glm::vec2 max, const std::string& what) {
  EXPECT_NEAR(got.min.x, min.x, 0.01F) << what;
  EXPECT_NEAR(got.min.y, min.y, 0.01F) << what;
  EXPECT_NEAR(got.max.x, max.x, 0.01F) << what;
  EXPECT_NEAR(got.max.y, max.y, 0.01F) << what;
}

// ---------------------------------------------------------------------------------------------
// Layout

TEST(UiLayout, AnchorsPivotAndSizeFollowTheWindowFromTheReferenceResolution) {
  struct Case {
    glm::vec2 screen;
  };
  // The four windows cover the reference size (scale 1), an exact doubling (2), a window that is
  // only wider (about 1.22) and one that is narrower but taller (about 0.79). Each gets its own
  // App, so no layout carries over from the size before.
  for (const Case c : {Case{{1280, 720}}, Case{{2560, 1440}}, Case{{1920, 720}}, Case{{640, 900}}}) {
    App app;
    app.input().setScreenSize(c.screen);
    engine::Canvas& canvas = engine::makeCanvas(app);
    GameObject& root = canvas.gameObject();
    GameObject& corner = engine::addUiRect(app, root, "Corner", {1, 1}, {-60, -35}, {100, 50});
    GameObject& frame = engine::addUiRect(app, root, "Frame", {0, 0}, {0, 0}, {0, 0});
    // Replaces the zero-sized rectangle with one that fills the canvas less its margins: 10 and 20
    // from the min corner, 30 and 40 from the max corner. In a 1280x720 window that is (10, 20) to
    // (1250, 680).
    frame.getComponent<engine::RectTransform>()->stretch({10, 20}, {30, 40});
    // The pivot (0, 0) puts the min corner, not the centre, at the anchored position. The anchor
    // is the frame's min corner, so the offsets add up: 10 + 5 by 20 + 5 gives a min of (15, 25),
    // and the size of 10 gives a max of (25, 35).
    GameObject& inner = engine::addUiRect(app, frame, "Inner", {0, 0}, {5, 5}, {10, 10}, {0, 0});
    canvas.layout();

    // The expected scale is the geometric mean of the width and height ratios, so neither axis
    // decides alone. For 640x900 it is sqrt(0.5) * sqrt(1.25), about 0.79.
    const float s = std::sqrt(c.screen.x / 1280.0F) * std::sqrt(c.screen.y / 720.0F);
    const std::string at = std::to_string(c.screen.x) + "x" + std::to_string(c.screen.y);
    EXPECT_NEAR(canvas.scaleFactor(), s, 1e-5F) << at;
    // Anchor (1, 1) is the window's max corner, and the offset from it scales along with the size.
    // At 1280x720 the centre is (1220, 685) and the rectangle runs from (1170, 660) to (1270,
    // 710).
    const glm::vec2 cornerCentre = c.screen - glm::vec2(60, 35) * s;
    expectRect(corner.getComponent<engine::RectTransform>()->screenRect(), cornerCentre - glm::vec2(50, 25) * s,
               cornerCentre + glm::vec2(50, 25) * s, "corner at " + at);
    expectRect(frame.getComponent<engine::RectTransform>()->screenRect(), glm::vec2(10, 20) * s,
               c.screen - glm::vec2(30, 40) * s, "stretched at " + at);
    expectRect(inner.getComponent<engine::RectTransform>()->screenRect(), glm::vec2(15, 25) * s, glm::vec2(25, 35) * s,
               "inner at " + at);
  }
}

// A position written straight to the transform has to be turned back into an anchored position by
// the next layout. Otherwise that layout would put the panel back at its old offset, or the move
// would be lost when the window changes size.
TEST(UiLayout, AMoveThroughTheTransformIsTakenOverAndKeepsItsAnchorOnResize) {
  App app;
  engine::Canvas& canvas = engine::makeCanvas(app);
  GameObject& root = canvas.gameObject();
  // The marker and the panel share the anchor (1, 0). That is why the panel, once moved onto the
  // marker, must end up with exactly the marker's offset of (-200, 150).
  GameObject& marker = engine::addUiRect(app, root, "SettingPanelendPos", {1, 0}, {-200, 150}, {10, 10});
  GameObject& panel = engine::addUiRect(app, root, "SettingPanel", {1, 0}, {-200, -300}, {300, 200});
  canvas.layout();
  // Scene code slides panels by world position, towards a marker's.
  panel.transform().setPosition(marker.transform().position());
  canvas.layout();
  auto* rt = panel.getComponent<engine::RectTransform>();
  EXPECT_NEAR(rt->anchoredPosition().x, -200.0F, 1e-3F);
  EXPECT_NEAR(rt->anchoredPosition().y, 150.0F, 1e-3F);
  // This window has scale 2, so the offset of -200 becomes 400 pixels from the right edge and both
  // objects must stand at x = 2160.
  app.input().setScreenSize({2560, 1440});
  canvas.layout();
  EXPECT_NEAR(panel.transform().position().x, marker.transform().position().x, 1e-3F);
  EXPECT_NEAR(panel.transform().position().y, marker.transform().position().y, 1e-3F);
  EXPECT_NEAR(panel.transform().position().x, 2560.0F - 400.0F, 1e-3F)
      << "still anchored to the right edge, at the new scale";
}

// ---------------------------------------------------------------------------------------------
// Buttons

class UiButtons : public ::testing::Test {
 public:
  void SetUp() override {
    engine::setLogToStderr(false);
    engine::installPresentation(app);
    engine::Canvas& canvas = engine::makeCanvas(app);
    GameObject& root = canvas.gameObject();
    // Centred in the window, the button covers 540 to 740 across and 320 to 400 up when the window
    // is 1280x720. Its listener records the name of the button it is handed, so the tests see both
    // that a click came and whose it was.
    play = &engine::addUiButton(app, root, "PlayButton", {0.5F, 0.5F}, {0, 0}, {200, 80}, engine::Color(1), nullptr,
                                [this](engine::Button& b) { clicks.push_back(b.gameObject().name()); });
    engine::addUiLabel(app, play->gameObject(), "PlayLabel", {0.5F, 0.5F}, {0, 0}, {180, 60}, "Play", 30);
    // A strip from y 30 to 100 that masks a button reaching from 90 to 130.
    GameObject& masked = engine::addUiRect(app, root, "Strip", {0.5F, 0.0F}, {0, 65}, {100, 70});
    masked.addComponent<engine::RectMask>();
    // The offset counts from the strip's centre at y 65, so the button's centre is at 110 and its
    // half height of 20 gives 90 to 130. Only y 90 to 100 lies inside the mask as well.
    hidden = &engine::addUiButton(app, masked, "HiddenButton", {0.5F, 0.5F}, {0, 45}, {100, 40}, engine::Color(1),
                                  nullptr, [this](engine::Button& b) { clicks.push_back(b.gameObject().name()); });
    // Added after the play button and larger than it, so when active it lies over the whole
    // button. It starts inactive; the cases that need it switch it on. It reaches down to y 160
    // only, clear of the masked button.
    overlay = &engine::addUiImage(app, root, "Overlay", {0.5F, 0.5F}, {0, 0}, {400, 400}, {0, 0, 0, 0.5F});
    overlay->gameObject().setActive(false);
    app.runFrame(kFrame);
  }
  void TearDown() override { engine::setLogToStderr(true); }

  // Press and release fall in separate frames, so the UI sees the button held before it sees the
  // release. The two positions may differ, which is how a drag off or onto a button is played.
  void mouse(glm::vec2 down, glm::vec2 up) {
    app.input().mousePressed(0, down);
    app.runFrame(kFrame);
    app.input().mouseReleased(0, up);
    app.runFrame(kFrame);
  }

  App app;
  // These point at components that live in `app`; the fixture does not delete them. SetUp fills
  // them in before each test body.
  engine::Button* play = nullptr;
  engine::Button* hidden = nullptr;
  engine::Image* overlay = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(UiButtons, APressBecomesAClickOnlyWhenReleasedOverTheSameLiveButton) {
  const glm::vec2 on(640, 360);
  const glm::vec2 onLabelEdge(640 + 85, 360 + 25);  // over the label child, inside the button
  const glm::vec2 off(100, 600);
  struct Case {
    const char* what;
    // Changes the scene before the press. An empty function means no change, and the loop tests
    // for that because calling an empty std::function throws.
    std::function<void(UiButtons&)> setUp;
    glm::vec2 down, up;
    bool clicked;
  };
  const std::vector<Case> cases = {
      {"press and release on it", {}, on, on, true},
      {"through its label", {}, onLabelEdge, onLabelEdge, true},
      {"released elsewhere", {}, on, off, false},
      {"pressed elsewhere", {}, off, on, false},
      {"under a graphic that takes clicks", [](UiButtons& t) { t.overlay->gameObject().setActive(true); }, on, on,
       false},
      {"under a graphic that lets clicks through",
       [](UiButtons& t) {
         t.overlay->gameObject().setActive(true);
         t.overlay->raycastTarget = false;
       },
       on, on, true},
      {"not interactable", [](UiButtons& t) { t.play->interactable = false; }, on, on, false},
      {"switched off", [](UiButtons& t) { t.play->setEnabled(false); }, on, on, false},
      {"outside its mask", {}, {640, 115}, {640, 115}, false},
  };
  for (const Case& c : cases) {
    // All cases share one scene, so each pass first undoes whatever an earlier case may have
    // switched. A new case that alters anything else needs its own reset here.
    clicks.clear();
    overlay->gameObject().setActive(false);
    overlay->raycastTarget = true;
    play->interactable = true;
    play->setEnabled(true);
    if (c.setUp) c.setUp(*this);
    mouse(c.down, c.up);
    EXPECT_EQ(clicks.size(), c.clicked ? 1U : 0U) << c.what;
    // EXPECT_EQ does not end the test, so the list can still be empty here after a failed count,
    // and front() on an empty vector is undefined.
    if (c.clicked && !clicks.empty()) {
      EXPECT_EQ(clicks.front(), "PlayButton") << c.what << ": the listener hears its button's own name";
    }
  }
  // The part of the masked button inside the strip still clicks.
  clicks.clear();
  // At y 95 the point is inside both the strip and the button. The last case pressed y 115, which
  // is on the button but above the strip, so the pair shows that the mask cuts the button instead
  // of disabling it.
  mouse({640, 95}, {640, 95});
  EXPECT_EQ(clicks, std::vector<std::string>{"HiddenButton"});
}

TEST_F(UiButtons, TouchesClickLikeTheMouseAndTheButtonShowsItIsHeld) {
  app.input().touchBegan(0, {640, 360});
  app.runFrame(kFrame);
  EXPECT_TRUE(play->isHeld());
  EXPECT_EQ(play->tint(), play->pressedColor);
  // The finger lifts 10 by 5 pixels from where it landed. A click asks for the same button at both
  // ends, not the same point.
  app.input().touchEnded(0, {650, 365});
  app.runFrame(kFrame);
  EXPECT_FALSE(play->isHeld());
  EXPECT_EQ(clicks, std::vector<std::string>{"PlayButton"});
}

TEST_F(UiButtons, ClickByNameReachesTheFirstLiveInteractableButtonOfThatName) {
  EXPECT_TRUE(app.click("PlayButton"));
  EXPECT_EQ(clicks, std::vector<std::string>{"PlayButton"});
  EXPECT_FALSE(app.click("NoSuchButton"));
  play->gameObject().setActive(false);
  EXPECT_FALSE(app.click("PlayButton")) << "an inactive button is not there to press";
  // A second button of the same name, live, takes the click.
  GameObject* root = app.find("Canvas");
  ASSERT_NE(root, nullptr);
  // Shares its name with the first button, which is inactive by now. Its listener records a fixed
  // word instead of the name, since the name could not tell which of the two was clicked.
  engine::addUiButton(app, *root, "PlayButton", {0, 0}, {50, 50}, {40, 40}, engine::Color(1), nullptr,
                      [this](engine::Button&) { clicks.push_back("second"); });
  EXPECT_TRUE(app.click("PlayButton"));
  EXPECT_EQ(clicks.back(), "second");
}

// ---------------------------------------------------------------------------------------------
// Animators

// Records the events an animator sends to its object.
class EventRecorder : public engine::ComponentOf<EventRecorder>, public engine::AnimationEventReceiver {
 public:
  // One entry per event, written as function:text. An event without text therefore keeps its
  // colon, as in "Tick:". The entries are owned strings, because the views passed in need not
  // outlive the call.
  std::vector<std::string> heard;
  void onAnimationEvent(std::string_view function, std::string_view text) override {
    heard.push_back(std::string(function) + ":" + std::string(text));
  }
};

// Builds a clip whose scale grows evenly from 0 to 1 over its length, so the object's scale tells
// how far the clip has played: 0.25 s into a 0.5 s clip reads 0.5.
std::shared_ptr<engine::AnimationClip> scaleClip(const char* name, float length, bool loop) {
  auto clip = std::make_shared<engine::AnimationClip>();
  clip->name = name;
  clip->length = length;
  clip->loop = loop;
  clip->track("", engine::AnimatedProperty::LocalScale, {{0.0F, glm::vec4(0.0F)}, {length, glm::vec4(1.0F)}});
  return clip;
}

class UiAnimator : public ::testing::Test {
 protected:
  void SetUp() override { engine::setLogToStderr(false); }
  void TearDown() override { engine::setLogToStderr(true); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) app.runFrame(kFrame);
  }
  App app;
};

TEST_F(UiAnimator, TriggersWaitUntilATransitionUsesThemOrTheyAreReset) {
  // The landing figure of a falling cube: Idle -FallDown_Idle-> Land -ResetFallDown-> Idle.
  auto c = std::make_shared<engine::AnimatorController>();
  c->addState("Idle");
  c->addState("Land", scaleClip("Land", 0.5F, false));
  c->addTransition("Idle", "Land", {"FallDown_Idle"});
  c->addTransition("Land", "Idle", {"ResetFallDown"});
  struct Step {
    const char* action;  // "set NAME", "reset NAME" or "wait"
    const char* state;   // expected state after the frame
  };
  struct Case {
    const char* what;
    std::vector<Step> steps;
  };
  // The second case shows the trap: FallDown_Idle set again in Land has no transition to use it,
  // so it waits. ResetFallDown then leads to Idle, and the following frame spends the waiting
  // trigger and goes back to Land. The expected states also rely on one transition per frame, or
  // Idle would never be seen there.
  const std::vector<Case> cases = {
      {"the game's sequence: land, then reset both",
       {{"set FallDown_Idle", "Land"},
        {"set ResetFallDown", "Idle"},
        {"reset ResetFallDown", "Idle"},
        {"reset FallDown_Idle", "Idle"},
        {"wait", "Idle"}}},
      {"a trigger set where no transition takes it stays set",
       {{"set FallDown_Idle", "Land"}, {"set FallDown_Idle", "Land"}, {"set ResetFallDown", "Idle"}, {"wait", "Land"}}},
      {"resetting it in time keeps it from firing later",
       {{"set FallDown_Idle", "Land"},
        {"set FallDown_Idle", "Land"},
        {"reset FallDown_Idle", "Land"},
        {"set ResetFallDown", "Idle"},
        {"wait", "Idle"}}},
  };
  for (const Case& k : cases) {
    GameObject& o = app.createObject("Drop");
    auto& a = o.addComponent<engine::Animator>(c);
    // An animator has no state until its first update, so one frame must pass before the default
    // state can be checked and the steps can start.
    frames(1);
    ASSERT_EQ(a.currentStateName(), "Idle") << k.what;
    int n = 0;
    for (const Step& s : k.steps) {
      const std::string act = s.action;
      // rfind with position 0 matches only at the start of the string, so it serves as a prefix
      // test and "reset X" is not taken for "set X". A "wait" step matches neither and just lets
      // the frame pass.
      if (act.rfind("set ", 0) == 0) a.setTrigger(act.substr(4));
      if (act.rfind("reset ", 0) == 0) a.resetTrigger(act.substr(6));
      frames(1);
      EXPECT_EQ(a.currentStateName(), s.state) << k.what << ", step " << n;
      ++n;
    }
    app.destroy(o);
    frames(1);
  }
}

TEST_F(UiAnimator, ClipsWriteTheirPoseOnGameTimeAndEndThroughExitTransitions) {
  auto c = std::make_shared<engine::AnimatorController>();
  c->addState("Idle");
  c->addState("Show", scaleClip("Show", 0.5F, false));
  c->addTransition("*", "Show", {"Show"});
  // Needs no trigger: it is taken when the Show clip has played to its end.
  c->addExitTransition("Show", "Idle");
  GameObject& o = app.createObject("HighScoreAniImage");
  auto& a = o.addComponent<engine::Animator>(c);
  frames(1);
  a.setTrigger("Show");
  frames(1);  // enters Show at time 0
  EXPECT_EQ(a.currentStateName(), "Show");
  EXPECT_FALSE(a.isTriggerSet("Show")) << "the transition used it";
  frames(15);  // 0.25 s
  EXPECT_NEAR(o.transform().localScale().x, 0.5F, 1e-4F);
  app.setTimeScale(0.0F);
  // These 30 frames would carry the clip past its end if it ran on real time, so an unchanged
  // scale shows that it follows game time.
  frames(30);
  EXPECT_NEAR(o.transform().localScale().x, 0.5F, 1e-4F) << "frozen with game time";
  app.setTimeScale(1.0F);
  // Fifteen frames bring the clip from 0.25 s to its end at 0.5 s; the extra one leaves room for
  // the exit transition. Idle has no clip, so nothing overwrites the final scale of 1.
  frames(16);
  EXPECT_EQ(a.currentStateName(), "Idle");
  EXPECT_NEAR(o.transform().localScale().x, 1.0F, 1e-4F) << "the last pose stays";
}

TEST_F(UiAnimator, EventsReachReceiversOncePerPassAndReEnablingStartsAfresh) {
  auto unlock = scaleClip("Unlock", 0.5F, false);
  unlock->event(0.5F, "UnlockAnimationEvent", "hasComplete");
  auto spin = scaleClip("Spin", 0.25F, true);
  spin->event(0.1F, "Tick");
  auto c = std::make_shared<engine::AnimatorController>();
  c->addState("Idle", spin);
  c->addState("Unlock", unlock);
  c->addTransition("Idle", "Unlock", {"Unlock"});
  GameObject& o = app.createObject("UnloclImage");
  auto& rec = o.addComponent<EventRecorder>();
  auto& a = o.addComponent<engine::Animator>(c);
  frames(60);  // a second of the looping clip: four passes over its event
  EXPECT_EQ(std::count(rec.heard.begin(), rec.heard.end(), "Tick:"), 4);
  rec.heard.clear();
  a.setTrigger("Unlock");
  // This is 1.5 s, three times the clip's length, so an event sent again on each frame held at the
  // end would show up. Comparing the whole list also catches a Tick from the state just left.
  frames(90);
  EXPECT_EQ(rec.heard, std::vector<std::string>{"UnlockAnimationEvent:hasComplete"})
      << "once, though the clip holds its end";

  a.setTrigger("Unlock");  // no transition from Unlock: stays set
  o.setActive(false);
  o.setActive(true);
  frames(1);
  EXPECT_EQ(a.currentStateName(), "Idle") << "becoming active starts in the default state";
  EXPECT_FALSE(a.isTriggerSet("Unlock")) << "with no trigger left over";
}

TEST_F(UiAnimator, AnUnknownTriggerIsLoggedOnceAndChangesNothing) {
  std::vector<std::string> lines;
  // The sink is global and holds a reference to the local `lines`, so it has to be removed before
  // this test returns.
  engine::setLogSink([&lines](std::string_view l) { lines.emplace_back(l); });
  auto c = std::make_shared<engine::AnimatorController>();
  c->addState("Idle");
  GameObject& o = app.createObject("Arrow");
  auto& a = o.addComponent<engine::Animator>(c);
  for (int i = 0; i < 3; ++i) a.setTrigger("shootUp");
  frames(1);
  engine::setLogSink({});
  // Counts only lines that mention the trigger, so unrelated log output cannot upset the result.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("shootUp") != std::string::npos; }),
            1);
  EXPECT_EQ(a.currentStateName(), "Idle");
}

// ---------------------------------------------------------------------------------------------
// Copies: a pooled clone keeps every editor value and starts its own runtime state

TEST(UiCopies, ClonesTakeEveryEditorValueAndStartTheirOwnState) {
  engine::setLogToStderr(false);
  App app;
  engine::Canvas& canvas = engine::makeCanvas(app);
  // Every value differs from its default, so a value a copy left behind shows.
  engine::RectTransformValues rect;
  rect.anchorMin = {0.1F, 0.2F};
  rect.anchorMax = {0.8F, 0.9F};
  rect.pivot = {0.25F, 0.75F};
  rect.anchoredPosition = {12.0F, -7.0F};
  rect.sizeDelta = {-30.0F, 44.0F};
  auto controller = std::make_shared<engine::AnimatorController>();
  controller->addState("Idle");
  controller->addState("Show", scaleClip("Show", 0.5F, false));
  controller->addTransition("*", "Show", {"Show"});
  engine::AnimatorValues animation;
  animation.controller = controller;
  animation.speed = 0.5F;

  GameObject& original = engine::addUiRect(app, canvas.gameObject(), "Panel", {0.5F, 0.5F}, {0, 0}, {10, 10});
  auto* rt = original.getComponent<engine::RectTransform>();
  rt->setValues(rect);
  auto& animator = original.addComponent<engine::Animator>();
  // Assigns through the base type, so only the editor values are written and the animator's
  // runtime state is left alone. The comparison on the copy below uses the same view.
  static_cast<engine::AnimatorValues&>(animator) = animation;
  app.runFrame(kFrame);
  animator.setTrigger("Show");
  app.runFrame(kFrame);
  ASSERT_TRUE(animator.isInState("Show"));
  // A move through the transform is pending for the original's next layout; a copy has nothing pending.
  original.transform().setLocalPosition(original.transform().localPosition() + glm::vec3(5.0F, 0.0F, 0.0F));

  // Copied at the awkward moment: the original is in Show and has a move its layout has not yet
  // taken in. Neither may reach the copy.
  GameObject* copy = app.instantiate(original, &canvas.gameObject());
  ASSERT_NE(copy, nullptr);
  auto* crt = copy->getComponent<engine::RectTransform>();
  EXPECT_TRUE(crt->values() == rect);
  const auto* canimator = copy->getComponent<engine::Animator>();
  EXPECT_TRUE(static_cast<const engine::AnimatorValues&>(*canimator) == animation);
  EXPECT_EQ(canimator->currentStateName(), "") << "a copy starts before its first update";
  canvas.layout();
  EXPECT_EQ(crt->anchoredPosition(), rect.anchoredPosition) << "the copy takes no move its original made";
  // Only the original picks up the 5 units, going from 12 to 17 across. This also shows that the
  // move really was pending when the copy was made.
  EXPECT_EQ(rt->anchoredPosition(), rect.anchoredPosition + glm::vec2(5.0F, 0.0F));
  engine::setLogToStderr(true);
}

// ---------------------------------------------------------------------------------------------
// Game controller input

TEST(UiGamepad, StickActsAsButtonsWithHysteresisAndDisconnectReleasesAll) {
  engine::Input in;
  using engine::GamepadButton;
  in.setGamepadConnected(true);
  struct Step {
    glm::vec2 stick;
    bool held, down, up;
  };
  // The stick value 0.5 appears twice with different results: coming from rest it does not press,
  // but after 0.7 it keeps the button held. Pressing thus needs a higher value than holding, and a
  // stick trembling near one threshold does not flicker.
  const Step steps[] = {
      {{0.0F, 0.5F}, false, false, false},  // not far enough
      {{0.0F, 0.7F}, true, true, false},    // pressed
      {{0.0F, 0.5F}, true, false, false},   // still held between the thresholds
      {{0.0F, 0.3F}, false, false, true},   // released
  };
  int n = 0;
  for (const Step& s : steps) {
    // The movement is reported first and beginFrame then turns it into this frame's held, down and
    // up answers. Asking before beginFrame would give the previous frame's.
    in.gamepadStickMoved(s.stick);
    in.beginFrame();
    EXPECT_EQ(in.gamepadButton(GamepadButton::StickUp), s.held) << "step " << n;
    EXPECT_EQ(in.gamepadButtonDown(GamepadButton::StickUp), s.down) << "step " << n;
    EXPECT_EQ(in.gamepadButtonUp(GamepadButton::StickUp), s.up) << "step " << n;
    EXPECT_FALSE(in.gamepadButton(GamepadButton::StickDown)) << "step " << n;
    ++n;
  }
  in.gamepadButtonPressed(GamepadButton::DpadLeft);
  in.gamepadStickMoved({0.9F, 0.0F});
  in.beginFrame();
  EXPECT_TRUE(in.gamepadButtonDown(GamepadButton::DpadLeft));
  EXPECT_TRUE(in.gamepadButton(GamepadButton::StickRight));
  in.beginFrame();
  EXPECT_FALSE(in.gamepadButtonDown(GamepadButton::DpadLeft)) << "an edge lasts one frame";
  // Nothing reports a release for the D-pad button or the stick, so the disconnect itself must end
  // both. The held button still gives a normal up edge in the next frame, and the stick reads
  // zero.
  in.setGamepadConnected(false);
  in.beginFrame();
  EXPECT_FALSE(in.gamepadConnected());
  EXPECT_TRUE(in.gamepadButtonUp(GamepadButton::DpadLeft));
  EXPECT_FALSE(in.gamepadButton(GamepadButton::StickRight));
  EXPECT_EQ(in.gamepadLeftStick(), glm::vec2(0.0F));
  EXPECT_EQ(engine::gamepadButtonFromName("dpadleft"), GamepadButton::DpadLeft);
  EXPECT_EQ(engine::gamepadButtonName(GamepadButton::StickUp), "stickup");
}

}  // namespace
}  // namespace ui_test
