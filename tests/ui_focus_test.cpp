// The keyboard and controller focus without a display: it stays on the topmost canvas's
// buttons, moves by screen position, presses with Enter, Space or A, hides for the mouse, and
// leaves the keys alone while the game's gate takes them.
#include "engine/ui/ui_focus.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace ui_focus_test {
namespace {

using engine::App;
using engine::GameObject;
using engine::GamepadButton;
using engine::Key;

constexpr double kFrame = 1.0 / 60.0;

// A screen with a Play button under a popup holding a 2x2 grid and a wide button below it:
//   TopLeft   TopRight
//   LowLeft   LowRight
//        Wide
class Focus : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogToStderr(false);
    engine::installPresentation(app);
    app.input().setScreenSize({1280, 720});
    engine::Canvas& screen = engine::makeCanvas(app, "Screen");
    add(screen.gameObject(), "Play", {0, 250}, {200, 60});
    engine::Canvas& popup = engine::makeCanvas(app, "Popup");
    popup.sortingOrder = 10;
    popupRoot = &popup.gameObject();
    add(*popupRoot, "TopLeft", {-150, 100}, {200, 60});
    add(*popupRoot, "TopRight", {150, 100}, {200, 60});
    add(*popupRoot, "LowLeft", {-150, 0}, {200, 60});
    add(*popupRoot, "LowRight", {150, 0}, {200, 60});
    add(*popupRoot, "Wide", {40, -100}, {500, 60});
    app.runFrame(kFrame);
  }
  void TearDown() override { engine::setLogToStderr(true); }

  void add(GameObject& parent, const char* name, glm::vec2 at, glm::vec2 size) {
    engine::addUiButton(app, parent, name, {0.5F, 0.5F}, at, size, engine::Color(1), nullptr,
                        [this](engine::Button& b) { clicks.push_back(b.gameObject().name()); });
  }
  void key(Key k) {
    app.input().keyPressed(k);
    app.runFrame(kFrame);
    app.input().keyReleased(k);
    app.runFrame(kFrame);
  }
  void pad(GamepadButton b) {
    app.input().gamepadButtonPressed(b);
    app.runFrame(kFrame);
    app.input().gamepadButtonReleased(b);
    app.runFrame(kFrame);
  }
  std::string focused() {
    const engine::Button* b = engine::UiSystem::find()->focus().focused();
    return b ? b->gameObject().name() : "";
  }
  bool frameShown() {
    const GameObject* f = app.find("UiFocusFrame");
    return f != nullptr && engine::UiSystem::find()->focus().visible();
  }

  App app;
  GameObject* popupRoot = nullptr;
  std::vector<std::string> clicks;
};

TEST_F(Focus, ArrowsAndThePadMoveByScreenPositionOverTheTopmostCanvasOnly) {
  EXPECT_FALSE(frameShown()) << "no frame before a key is used";
  key(Key::Down);
  EXPECT_EQ(focused(), "TopLeft") << "the first key shows the focus on the first button in reading order";
  EXPECT_TRUE(frameShown());
  struct Step {
    Key key;
    GamepadButton pad;
    const char* then;
  };
  const Step steps[] = {
      {Key::Right, GamepadButton::Count, "TopRight"},
      {Key::Right, GamepadButton::Count, "TopRight"},  // nothing further right: stays
      {Key::None, GamepadButton::DpadDown, "LowRight"},
      {Key::Down, GamepadButton::Count, "Wide"},
      {Key::None, GamepadButton::StickUp, "LowRight"},  // the nearest straight above Wide's centre
      {Key::Left, GamepadButton::Count, "LowLeft"},
      {Key::Up, GamepadButton::Count, "TopLeft"},
      {Key::Up, GamepadButton::Count, "TopLeft"},  // Play lies above, but on the canvas below
  };
  for (const Step& s : steps) {
    if (s.key != Key::None)
      key(s.key);
    else
      pad(s.pad);
    EXPECT_EQ(focused(), s.then);
  }
  EXPECT_TRUE(clicks.empty()) << "moving presses nothing";

  // The frame sits around the focused button.
  const GameObject* frame = app.find("UiFocusFrame");
  ASSERT_NE(frame, nullptr);
  const engine::Rect f = frame->getComponent<engine::RectTransform>()->screenRect();
  const engine::Rect b = app.find("TopLeft")->getComponent<engine::RectTransform>()->screenRect();
  EXPECT_LT(f.min.x, b.min.x);
  EXPECT_LT(f.min.y, b.min.y);
  EXPECT_GT(f.max.x, b.max.x);
  EXPECT_GT(f.max.y, b.max.y);
  EXPECT_LT(f.max.x - f.min.x, (b.max.x - b.min.x) + 30.0F);
}

TEST_F(Focus, EnterSpaceAndAPressTheFocusedButtonAndAClosedPopupHandsTheFocusDown) {
  key(Key::Enter);
  key(Key::Right);
  key(Key::Space);
  pad(GamepadButton::DpadDown);
  pad(GamepadButton::A);
  EXPECT_EQ(clicks, (std::vector<std::string>{"TopLeft", "TopRight", "LowRight"}));

  // A button switched off cannot keep the focus or be pressed.
  app.find("LowRight")->getComponent<engine::Button>()->interactable = false;
  key(Key::Enter);
  EXPECT_NE(focused(), "LowRight");

  popupRoot->setActive(false);
  clicks.clear();
  key(Key::Enter);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Play"})) << "with the popup gone the screen below has the focus";
}

TEST_F(Focus, TheMouseHidesTheFrameAndTheGameCanTakeTheKeys) {
  key(Key::Down);
  ASSERT_TRUE(frameShown());
  app.input().mousePressed(0, {10, 10});
  app.runFrame(kFrame);
  app.input().mouseReleased(0, {10, 10});
  app.runFrame(kFrame);
  EXPECT_FALSE(frameShown()) << "a mouse player sees no keyboard frame";

  bool racing = true;
  engine::setUiFocusGate(app, [&racing] { return racing; });
  key(Key::Down);
  key(Key::Enter);
  EXPECT_FALSE(frameShown());
  EXPECT_TRUE(clicks.empty()) << "the keys are the game's while it takes them";
  racing = false;
  key(Key::Enter);
  EXPECT_EQ(clicks.size(), 1U);
}

}  // namespace
}  // namespace ui_focus_test
