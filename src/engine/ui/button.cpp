#include "engine/ui/button.h"

#include "engine/game_object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/ui_system.h"

namespace engine {

bool Button::click() {
  if (!interactable || !isActiveAndEnabled()) return false;
  // A listener may add or remove listeners or switch the button off: walk by index, and stop
  // when this button went away.
  const Ref<Button> self(this);
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    Listener call = listeners_[i];
    call(*this);
    if (!self) break;
  }
  return true;
}

bool Button::isHeld() const { return Canvas::isHeld(this); }

Color Button::tint() const {
  if (!interactable) return disabledColor;
  return isHeld() ? pressedColor : normalColor;
}

Graphic* Button::target() const {
  if (Graphic* g = targetGraphic.get()) return g;
  return gameObject().getComponent<Graphic>();
}

bool Button::clickByName(std::string_view objectName) {
  UiSystem* ui = UiSystem::find();
  return ui && ui->clickByName(objectName);
}

void Button::onEnable() {
  if (UiSystem* ui = UiSystem::find()) ui->buttonLive(*this, true);
}
void Button::onDisable() {
  if (UiSystem* ui = UiSystem::find()) ui->buttonLive(*this, false);
}

}  // namespace engine
