// Toasts without a display: queued in order, each showing its own text for its own time in real
// seconds, one trace event in the frame each shows, kept across scene loads, above every other
// canvas and never in the way of a click.
#include "engine/ui/toast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_builder.h"
#include "engine/ui/ui_system.h"

namespace toast_test {
namespace {

using engine::App;
using engine::GameObject;

constexpr double kFrame = 1.0 / 60.0;

struct Shown {
  long frame;
  std::string text;
};

// The toast events of the trace, with the frame of each.
std::vector<Shown> toastEvents(App& app) {
  std::vector<Shown> out;
  const std::string& t = app.trace().captured();
  std::size_t line = 0;
  while (line < t.size()) {
    const std::size_t end = t.find('\n', line);
    const std::string l = t.substr(line, end - line);
    const std::string key = R"("ev":"toast","text":")";
    const std::size_t at = l.find(key);
    if (at != std::string::npos) {
      const std::size_t start = at + key.size();
      out.push_back({std::stol(l.substr(5)), l.substr(start, l.rfind('"') - start)});
    }
    if (end == std::string::npos) break;
    line = end + 1;
  }
  return out;
}

engine::ToastPresenter* presenter(App& app) {
  GameObject* o = app.find("Toasts");
  return o != nullptr ? o->getComponent<engine::ToastPresenter>() : nullptr;
}

TEST(Toasts, QueuedRequestsShowOneAtATimeInOrderEachForItsOwnTime) {
  App app;
  app.trace().openInMemory();
  app.trace().setEvery(1000000);
  app.runFrame(kFrame);  // frame 1
  engine::showToast(app, "first", 1.0F);
  engine::showToast(app, "Copié: \"ç\" & ñ", 0.5F);
  engine::showToast(app, "third");
  ASSERT_NE(presenter(app), nullptr);
  EXPECT_EQ(presenter(app)->showing(), "first") << "the first request shows at once";
  EXPECT_EQ(presenter(app)->waiting(), 2U);

  // Paused game time must not hold a toast up: its clock is real time.
  app.setTimeScale(0.0F);
  std::vector<std::string> perFrame;
  for (int i = 0; i < 60 * 5; ++i) {
    app.runFrame(kFrame);
    perFrame.push_back(presenter(app)->showing());
  }
  const auto count = [&](const std::string& s) { return std::count(perFrame.begin(), perFrame.end(), s); };
  EXPECT_NEAR(count("first"), 60, 1);
  EXPECT_NEAR(count("Copié: \"ç\" & ñ"), 30, 1);
  EXPECT_NEAR(count("third"), 120, 1);
  EXPECT_EQ(perFrame.back(), "") << "the queue empties and the box goes";
  EXPECT_FALSE(app.find("ToastBox") != nullptr) << "nothing on show after the last toast";

  const std::vector<Shown> events = toastEvents(app);
  ASSERT_EQ(events.size(), 3U);
  EXPECT_EQ(events[0].text, "first");
  EXPECT_EQ(events[1].text, R"(Copié: \"ç\" & ñ)") << "the text is JSON-escaped in the trace";
  EXPECT_EQ(events[2].text, "third");
  EXPECT_NEAR(events[1].frame - events[0].frame, 60, 1);
  EXPECT_NEAR(events[2].frame - events[1].frame, 30, 1);

  // A later request after the queue ran dry shows at once again.
  engine::showToast(app, "again");
  EXPECT_EQ(presenter(app)->showing(), "again");
  EXPECT_EQ(toastEvents(app).size(), 4U);
}

TEST(Toasts, TheBoxSitsAboveEveryCanvasTakesNoClicksAndOutlivesTheScene) {
  engine::setLogToStderr(false);
  App app;
  engine::installPresentation(app);
  app.input().setScreenSize({1280, 720});
  std::vector<std::string> clicks;
  app.registerScene("S", [&](App& a) {
    engine::Canvas& canvas = engine::makeCanvas(a);
    canvas.sortingOrder = 500;
    // A button under the toast's place near the bottom edge.
    engine::addUiButton(a, canvas.gameObject(), "Under", {0.5F, 0.0F}, {0, 132}, {600, 120}, engine::Color(1), nullptr,
                        [&](engine::Button& b) { clicks.push_back(b.gameObject().name()); });
  });
  app.loadScene("S");
  app.runFrame(kFrame);
  engine::showToast(app, "a long message that needs a wide box", 10.0F);
  app.runFrame(kFrame);

  GameObject* box = app.find("ToastBox");
  ASSERT_NE(box, nullptr);
  const engine::Rect r = box->getComponent<engine::RectTransform>()->screenRect();
  EXPECT_GT(r.min.y, 0.0F);
  EXPECT_LT(r.max.y, 720.0F * 0.4F) << "near the bottom";
  EXPECT_GT(r.max.x - r.min.x, 300.0F) << "wide enough for its text";
  EXPECT_GT(app.find("Toasts")->getComponent<engine::Canvas>()->sortingOrder, 500);
  engine::Button* under = engine::Canvas::buttonAt((r.min + r.max) * 0.5F);
  ASSERT_NE(under, nullptr) << "the toast does not swallow a press meant for the button below";
  EXPECT_EQ(under->gameObject().name(), "Under");

  app.loadScene("S");
  app.runFrame(kFrame);
  app.runFrame(kFrame);
  ASSERT_NE(presenter(app), nullptr);
  EXPECT_EQ(presenter(app)->showing(), "a long message that needs a wide box")
      << "a scene load does not cut a toast short";
  engine::setLogToStderr(true);
}

TEST(Toasts, EachAppStartsWithNone) {
  {
    App app;
    engine::showToast(app, "one");
    app.runFrame(kFrame);
  }
  App app;
  EXPECT_EQ(app.find("Toasts"), nullptr);
  engine::showToast(app, "two");
  ASSERT_NE(presenter(app), nullptr);
  EXPECT_EQ(presenter(app)->showing(), "two");
}

}  // namespace
}  // namespace toast_test
