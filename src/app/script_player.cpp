/*
 * Feeds timed script commands to the app as device-like input or as direct calls. onFrame drives
 * it: it plays the follow-up steps due in this frame, runs the commands that have come due, then
 * applies the queued input. A command that presses something leaves its later moves and release in
 * steps_ for coming frames, while next_ marks the first command not yet run. Probes and ad answers
 * are free functions that need only the app, so they work without a player.
 */
#include "app/script_player.h"

#include <algorithm>
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/renderer.h"
#include "engine/ui/animator.h"
#include "engine/ui/graphic.h"
#include "game/menus/menu_items_script.h"
#include "platform/network.h"
#include "platform/rewarded_video_provider.h"

namespace app {
namespace {
// Unit vectors with y pointing up, so a diagonal swipe covers the same distance as a straight one:
// UpRight is about (0.71, 0.71), which at 120 pixels moves about 85 along each axis.
glm::vec2 swipeVector(SwipeDirection d) {
  switch (d) {
    case SwipeDirection::Up:
      return {0, 1};
    case SwipeDirection::Down:
      return {0, -1};
    case SwipeDirection::Left:
      return {-1, 0};
    case SwipeDirection::Right:
      return {1, 0};
    case SwipeDirection::UpLeft:
      return glm::normalize(glm::vec2(-1, 1));
    case SwipeDirection::UpRight:
      return glm::normalize(glm::vec2(1, 1));
    case SwipeDirection::DownLeft:
      return glm::normalize(glm::vec2(-1, -1));
    case SwipeDirection::DownRight:
      return glm::normalize(glm::vec2(1, -1));
  }
  return {0, 0};
}

engine::Key scriptKey(const std::string& name) {
  if (name == "back") return engine::Key::Escape;  // the phone's back key is Escape here
  if (name == "pause") return engine::Key::P;      // the run's pause button
  return engine::keyFromName(name);
}
}  // namespace

// The app is held by reference and must outlive the player. The commands must already be in
// ascending frame order, because onFrame stops at the first one that lies ahead.
ScriptPlayer::ScriptPlayer(engine::App& app, std::vector<ScriptCommand> commands)
    : app_(app), commands_(std::move(commands)) {}

// Needs a call for each frame number in turn. Steps fire only on an exact match, so a skipped
// frame would lose its moves and releases; commands match on "due or overdue" and would merely run
// late.
void ScriptPlayer::onFrame(std::int64_t frame) {
  engine::Input& in = app_.input();
  // Follow-up steps of earlier gestures first, so a new press in the same frame comes after.
  if (!steps_.empty()) {
    for (const Step& s : steps_) {
      if (s.frame != frame) continue;
      switch (s.kind) {
        case StepKind::TouchMove:
          in.touchMoved(0, s.position);
          break;
        case StepKind::TouchEnd:
          in.touchEnded(0, s.position);
          break;
        case StepKind::MouseMove:
          in.mouseMoved(s.position);
          break;
        case StepKind::MouseUp:
          in.mouseReleased(0, s.position);
          break;
        case StepKind::KeyUp:
          in.keyReleased(static_cast<engine::Key>(s.key));
          break;
        case StepKind::PadUp:
          in.gamepadButtonReleased(static_cast<engine::GamepadButton>(s.key));
          break;
      }
    }
    // Erased after the loop, which must not change the vector it walks, and before new commands
    // add steps of their own for later frames.
    std::erase_if(steps_, [frame](const Step& s) { return s.frame <= frame; });
  }
  while (next_ < commands_.size() && commands_[next_].frame <= frame) run(commands_[next_++], frame);
  // Events queued now take effect in this frame's input state.
  in.applyQueued();
}

// Offsets count from the frame in which the command runs. A drag from 0,0 to 100,0 over 4 frames,
// run in frame 10, presses in 10, moves to x = 25, 50 and 75 in 11 to 13, and releases at 100 in
// 14.
void ScriptPlayer::pointer(bool touch, const PointerArgs& a, std::int64_t frame) {
  const glm::vec2 from(a.from.x, a.from.y);
  const glm::vec2 to(a.to.x, a.to.y);
  engine::Input& in = app_.input();
  if (touch) {
    in.touchBegan(0, from);
  } else {
    in.mousePressed(0, from);
  }
  if (a.frames == 0) {
    // Both edges in this frame, each at its own point, as a device reports a quick flick.
    if (touch) {
      in.touchEnded(0, to);
    } else {
      in.mouseReleased(0, to);
    }
    return;
  }
  // Stops one short of a.frames, since the last frame belongs to the release; a one-frame gesture
  // therefore has no moves at all.
  for (int i = 1; i < a.frames; ++i) {
    const float t = static_cast<float>(i) / static_cast<float>(a.frames);
    steps_.push_back({frame + i, touch ? StepKind::TouchMove : StepKind::MouseMove, from + (to - from) * t, 0});
  }
  steps_.push_back({frame + a.frames, touch ? StepKind::TouchEnd : StepKind::MouseUp, to, 0});
}

// The kind must agree with the alternative held in args, or std::get throws. The observer hears of
// a command before it acts, so a quit or an unanswered ad is reported too.
void ScriptPlayer::run(const ScriptCommand& c, std::int64_t frame) {
  engine::Input& in = app_.input();
  if (observer_) observer_(c);
  switch (c.kind) {
    case ScriptCommandKind::Swipe: {
      const glm::vec2 centre = in.screenSize() * 0.5F;
      // On a 1280x720 screen, Up goes from (640, 360) to (640, 480).
      const glm::vec2 end = centre + swipeVector(std::get<SwipeDirection>(c.args)) * kSwipePixels;
      pointer(true, PointerArgs{{centre.x, centre.y}, {end.x, end.y}, 1}, frame);
      break;
    }
    case ScriptCommandKind::Drag:
      pointer(false, std::get<PointerArgs>(c.args), frame);
      break;
    case ScriptCommandKind::Touch:
      pointer(true, std::get<PointerArgs>(c.args), frame);
      break;
    case ScriptCommandKind::Key: {
      const engine::Key k = scriptKey(std::get<std::string>(c.args));
      in.keyPressed(k);
      // Step keeps keys and pad buttons in one int; the step's kind tells onFrame which enum to
      // cast it back to.
      steps_.push_back({frame + 1, StepKind::KeyUp, {}, static_cast<int>(k)});
      break;
    }
    case ScriptCommandKind::Pad: {
      // A scripted press plugs in a controller if none is there, as the first press of a real one would.
      if (!in.gamepadConnected()) in.setGamepadConnected(true);
      const engine::GamepadButton b = engine::gamepadButtonFromName(std::get<std::string>(c.args));
      in.gamepadButtonPressed(b);
      steps_.push_back({frame + 1, StepKind::PadUp, {}, static_cast<int>(b)});
      break;
    }
    case ScriptCommandKind::Click:
      app_.click(std::get<std::string>(c.args));
      break;
    case ScriptCommandKind::Probe:
      // Runs before this frame's queued input is applied, so a probe sharing a frame with a key
      // press reports the scene without that press.
      traceProbe(app_, std::get<std::string>(c.args));
      break;
    case ScriptCommandKind::App:
      app_.setAppPaused(std::get<AppEvent>(c.args) == AppEvent::Pause);
      break;
    case ScriptCommandKind::Net:
      platform::Network::setOnline(std::get<NetState>(c.args) == NetState::Online);
      break;
    case ScriptCommandKind::Ad:
      ad(c);
      break;
    case ScriptCommandKind::Quit:
      app_.quit();
      break;
    // A desktop window that loses the focus is a phone app sent to the background.
    case ScriptCommandKind::Focus:
      app_.setAppPaused(std::get<FocusEvent>(c.args) == FocusEvent::Lost);
      break;
  }
}

void ScriptPlayer::ad(const ScriptCommand& c) {
  // A missing provider is only logged, with the script line, and the run goes on.
  if (!tellAdProvider(app_, std::get<AdAnswer>(c.args))) {
    engine::log("script line " + std::to_string(c.line) + ": ad: this app has no rewarded-video provider");
  }
}

bool tellAdProvider(engine::App& app, AdAnswer answer) {
  platform::RewardedVideoProvider* provider = platform::RewardedVideoProvider::of(app);
  if (!provider) return false;
  switch (answer) {
    case AdAnswer::Fill:
      provider->settings().fill = true;
      break;
    case AdAnswer::NoFill:
      provider->settings().fill = false;
      break;
    case AdAnswer::Close:
      provider->close();
      break;
    case AdAnswer::Destroy:
      provider->destroyActivity();
      break;
  }
  return true;
}

void traceProbe(engine::App& app, const std::string& name) {
  engine::GameObject* found = nullptr;
  // An object awaiting destruction hides its whole subtree, so a replacement of the same name
  // elsewhere can be found instead.
  const auto visit = [&](engine::GameObject& o) {
    if (o.isDestroyPending()) return engine::Walk::SkipChildren;
    if (o.name() != name) return engine::Walk::Continue;
    found = &o;
    return engine::Walk::Stop;
  };
  for (const auto* roots : {&app.sceneRoots(), &app.persistentRoots()}) {
    for (engine::GameObject* r : *roots) {
      // Stop ends the walk of one root only; this test keeps later roots from replacing the first
      // match. Scene roots are searched before persistent ones.
      if (!found) engine::walkSubtree(*r, visit);
    }
  }
  // Without a writer no event was begun, so endEvent must not be reached. A name that matches
  // nothing still gets an event, with found false and no further keys.
  engine::JsonWriter* j = app.trace().beginEvent("probe");
  if (!j) return;
  j->key("name").value(name).key("found").value(found != nullptr);
  if (found) {
    j->key("active").value(found->activeInHierarchy());
    // A button's text is its caption's, on a child.
    if (const auto* label = found->getComponentInChildren<engine::Label>(true)) j->key("text").value(label->text);
    // Only the main menu's buttons have looks to tell apart.
    if (const auto* menu = app.findObjectOfType<MenuItemsScript>()) {
      // A negative look means there is none to report, and the key is left out; 0 is a valid look.
      if (const int look = menu->currentLook(name); look >= 0) j->key("image").value(look);
    }
    // An animated object says which state it is in; a world picture, whether it draws and what.
    if (const auto* animator = found->getComponent<engine::Animator>())
      j->key("state").value(animator->currentStateName());
    if (const auto* sprite = found->getComponent<engine::SpriteRenderer>()) {
      j->key("renderer").value(sprite->enabled());
      // A renderer without a sprite still writes the key, with an empty name, which differs from
      // an object that has no renderer.
      j->key("sprite").value(sprite->sprite ? sprite->sprite->name : std::string());
    }
    const glm::vec3 p = found->transform().position();
    j->key("pos").beginArray().value(p.x).value(p.y).value(p.z).endArray();
  }
  app.trace().endEvent();
}

}  // namespace app
