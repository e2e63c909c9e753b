#pragma once
// The colours and shorthands the menu screens share, so that they read as one game.
#include <glm/glm.hpp>
#include <string>

#include "engine/render/material.h"
#include "engine/ui/graphic.h"

namespace engine {
class App;
class GameObject;
}  // namespace engine

namespace game::scenes::menu_look {

inline const engine::Color kBackground{0.05F, 0.07F, 0.16F, 1.0F};
inline const engine::Color kPanel{0.10F, 0.14F, 0.26F, 0.96F};
inline const engine::Color kButton{0.25F, 0.55F, 0.95F, 1.0F};
inline const engine::Color kAccent{1.0F, 0.80F, 0.20F, 1.0F};
inline const engine::Color kText{1.0F};
inline const engine::Color kDim{0.0F, 0.0F, 0.0F, 0.6F};

// A full-screen picture of `colour` under `parent`.
engine::GameObject& fullScreen(engine::App& app, engine::GameObject& parent, const char* name, engine::Color colour);
// A label that shows the phrase `key` (with `value` for its "%s") in the current language.
engine::Label& phraseLabel(engine::App& app, engine::GameObject& parent, const char* name, glm::vec2 anchor,
                           glm::vec2 at, glm::vec2 size, const char* key, int fontSize,
                           engine::TextAnchor align = engine::TextAnchor::MiddleCenter, std::string value = {});

}  // namespace game::scenes::menu_look
