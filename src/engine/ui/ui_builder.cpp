/*
 * Builds UI objects in layers: addUiRect() makes the placed child object, the image and label
 * builders each add their graphic to such a child, and the button builder adds a Button to an
 * image's object. Each returns what it added last, so the caller can go on adjusting it.
 */
#include "engine/ui/ui_builder.h"

#include "engine/app.h"

namespace engine {

GameObject& addUiRect(App& app, GameObject& parent, std::string name, glm::vec2 anchor, glm::vec2 position,
                      glm::vec2 size, glm::vec2 pivot) {
  GameObject& o = app.createObject(std::move(name));
  o.setParent(&parent, false);
  o.addComponent<RectTransform>().place(anchor, position, size, pivot);
  return o;
}

Image& addUiImage(App& app, GameObject& parent, std::string name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                  Color color, std::shared_ptr<Sprite> sprite) {
  GameObject& o = addUiRect(app, parent, std::move(name), anchor, position, size);
  Image& image = o.addComponent<Image>();
  image.color = color;
  // The border has to be read before the next statement, which moves the sprite out and leaves
  // this pointer null. Without a sprite the image keeps its default type.
  if (sprite && sprite->border != glm::vec4(0.0F)) image.type = ImageType::Sliced;
  image.sprite = std::move(sprite);
  return image;
}

Label& addUiLabel(App& app, GameObject& parent, std::string name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                  std::string text, int fontSize, Color color, TextAnchor alignment) {
  GameObject& o = addUiRect(app, parent, std::move(name), anchor, position, size);
  Label& label = o.addComponent<Label>(std::move(text));
  label.fontSize = fontSize;
  label.color = color;
  label.alignment = alignment;
  return label;
}

Button& addUiButton(App& app, GameObject& parent, std::string name, glm::vec2 anchor, glm::vec2 position,
                    glm::vec2 size, Color color, std::shared_ptr<Sprite> sprite, Button::Listener onClick) {
  Image& image = addUiImage(app, parent, std::move(name), anchor, position, size, color, std::move(sprite));
  Button& button = image.gameObject().addComponent<Button>();
  // An empty function is not registered, so a button built without a listener starts with none
  // from here.
  if (onClick) button.addOnClick(std::move(onClick));
  return button;
}

}  // namespace engine
