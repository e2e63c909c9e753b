#pragma once
// A button: clicked by mouse or touch (see Canvas) or by name (App::click, the headless
// script's `click NAME`), it runs its listeners in the order they were added. Scene builders
// add a listener that calls the screen's handler, typically with the button's own object name
// (button.gameObject().name()). Listeners are copied with the object when it is cloned: capture
// Refs or look objects up, never raw pointers into the template.
#include <functional>
#include <string_view>
#include <vector>

#include "engine/component.h"
#include "engine/handle.h"
#include "engine/render/material.h"

namespace engine {

class Graphic;

class Button : public ComponentOf<Button> {
 public:
  using Listener = std::function<void(Button&)>;

  Button() = default;
  Button(const Button&) = default;

  bool interactable = true;
  // The target graphic is drawn multiplied by one of these (its own colour is left alone).
  Color normalColor{1.0F};
  Color pressedColor{0.78F, 0.78F, 0.78F, 1.0F};
  Color disabledColor{0.78F, 0.78F, 0.78F, 0.5F};
  Ref<Graphic> targetGraphic;  // none: the graphic on the button's own object

  void addOnClick(Listener listener) { listeners_.push_back(std::move(listener)); }
  void removeAllOnClick() { listeners_.clear(); }
  std::size_t listenerCount() const { return listeners_.size(); }

  // Runs the listeners; false, running none, when the button is off or not interactable.
  bool click();
  // A pointer went down on this button and has not been released.
  bool isHeld() const;
  Color tint() const;
  Graphic* target() const;

  // Clicks the first live, interactable button whose object has this name.
  static bool clickByName(std::string_view objectName);

  void onEnable() override;
  void onDisable() override;

 private:
  std::vector<Listener> listeners_;
};

}  // namespace engine
