#pragma once
// Shorthands for scene builders that lay out screens: each makes a child object of `parent`
// with a RectTransform anchored at `anchor` (0..1 of the parent's rectangle), its pivot
// `position` canvas units from that anchor, `size` canvas units large.
#include <glm/glm.hpp>
#include <memory>
#include <string>

#include "engine/render/material.h"
#include "engine/render/sprite.h"
#include "engine/ui/button.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

namespace engine {

class App;
class GameObject;

GameObject& addUiRect(App& app, GameObject& parent, std::string name, glm::vec2 anchor, glm::vec2 position,
                      glm::vec2 size, glm::vec2 pivot = glm::vec2(0.5F));
// A sliced picture when the sprite has a border, a simple one otherwise.
Image& addUiImage(App& app, GameObject& parent, std::string name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                  Color color, std::shared_ptr<Sprite> sprite = nullptr);
Label& addUiLabel(App& app, GameObject& parent, std::string name, glm::vec2 anchor, glm::vec2 position, glm::vec2 size,
                  std::string text, int fontSize, Color color = Color(1.0F),
                  TextAnchor alignment = TextAnchor::MiddleCenter);
// An image that is a button; the listener (if any) is its first.
Button& addUiButton(App& app, GameObject& parent, std::string name, glm::vec2 anchor, glm::vec2 position,
                    glm::vec2 size, Color color, std::shared_ptr<Sprite> sprite = nullptr,
                    Button::Listener onClick = {});

}  // namespace engine
