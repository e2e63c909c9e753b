#include "engine/ui/button.h"

#include "engine/game_object.h"
#include "engine/render/live_registry.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"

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
  // Copy: a click may enable or disable buttons.
  const std::vector<Button*> live = liveRegistry().buttons;
  for (Button* b : live) {
    if (b->gameObject().name() == objectName && b->interactable) return b->click();
  }
  return false;
}

void Button::onEnable() { addLive(liveRegistry().buttons, this); }
void Button::onDisable() { removeLive(liveRegistry().buttons, this); }

}  // namespace engine
