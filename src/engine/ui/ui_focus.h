#pragma once
// Keyboard and game-controller use of the UI: one focused button among the live, interactable
// buttons of the topmost canvas that has any (a popup over its screen, say). The arrow keys,
// the d-pad and the left stick move the focus to the nearest button that way on screen; Enter,
// Space and the controller's A press it (the focused one, or the first in reading order when
// none is focused yet). The back key and pause are not the focus's: Input::backKeyDown covers
// Escape, Backspace and the controller's B, and the game reads P and Start itself.
//
// The focus shows as a bright frame around its button, drawn over every canvas but the toasts,
// from the first key or controller use until the mouse or a finger is used again.
//
// A game can hand the keys to itself for a while (a running race steers with the arrows): while
// the app's gate answers true, the focus reads no keys and shows nothing.
#include <functional>

#include "engine/handle.h"

namespace engine {

class App;
class Button;
class Image;
class UiSystem;

inline constexpr int kFocusSortingOrder = 29999;  // just under the toasts

// While `gameTakesKeys` answers true the focus leaves the keys alone. An empty one (the default)
// never does. The gate is the app's; a scene that sets it should capture handles, not pointers.
void setUiFocusGate(App& app, std::function<bool()> gameTakesKeys);

class UiFocus {
 public:
  // Once a frame, after the canvases are laid out and pointer presses are handled.
  void update(App& app, const UiSystem& ui);

  Button* focused() const;
  bool visible() const { return visible_; }

 private:
  void showFrame(App& app, bool show);

  Ref<Button> focused_;
  Ref<Image> frame_;
  bool visible_ = false;
};

}  // namespace engine
