/*
 * Shared helpers for menu screens: one adds an image that fills its parent, the other a label
 * whose words come from a phrase key.
 */
#include "game/scenes/menu_look.h"

#include "engine/app.h"
#include "engine/ui/ui_builder.h"
#include "game/menus/phrases.h"

namespace game::scenes::menu_look {

engine::GameObject& fullScreen(engine::App& app, engine::GameObject& parent, const char* name, engine::Color colour) {
  engine::Image& image = engine::addUiImage(app, parent, name, {0.5F, 0.5F}, {0.0F, 0.0F}, {0.0F, 0.0F}, colour);
  // Replaces the zero size given above, which would leave nothing to see.
  image.gameObject().getComponent<engine::RectTransform>()->stretch();
  return image.gameObject();
}

engine::Label& phraseLabel(engine::App& app, engine::GameObject& parent, const char* name, glm::vec2 anchor,
                           glm::vec2 at, glm::vec2 size, const char* key, int fontSize, engine::TextAnchor align,
                           std::string value) {
  engine::Label& label = engine::addUiLabel(app, parent, name, anchor, at, size, {}, fontSize, kText, align);
  // The label is made with empty text; this component holds the key and the optional value to
  // show.
  label.gameObject().addComponent<PhraseLabel>(key, std::move(value));
  return label;
}

}  // namespace game::scenes::menu_look
