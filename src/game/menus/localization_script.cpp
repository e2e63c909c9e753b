/*
 * Carries a phrase to a label in two steps: translatePhrase asks the current app's localization
 * system for the text, and show writes it only if it differs. The scripts differ just in which
 * label they hold and how often they ask.
 */
#include "game/menus/localization_script.h"

#include "platform/localization.h"

namespace game {

std::string translatePhrase(const char* phrase) {
  const engine::App* app = engine::App::currentOrNull();
  const auto* words = app ? app->system<platform::Localization>() : nullptr;
  return words ? words->translate(phrase) : std::string();
}

}  // namespace game

namespace {

// Writes only on a change, so a label's picture is not made again every frame.
void show(engine::Label& label, std::string text) {
  if (label.text != text) label.text = std::move(text);
}

}  // namespace

void LocaliazationNoNet::onStart() {
  if (auto* label = gameObject().getComponent<engine::Label>()) show(*label, game::translatePhrase(kPhrase));
}

void LocalizationScript::onFrame() {
  if (engine::Label* label = Help.get()) show(*label, game::translatePhrase(kPhrase));
}

void LocalizedLabel::refresh() {
  engine::Label* label = label_.get();
  // The label is looked up once and kept; an empty reference makes the next refresh look again.
  if (label == nullptr) {
    label = gameObject().getComponent<engine::Label>();
    label_ = label;
  }
  if (label != nullptr) show(*label, game::translatePhrase(phrase.c_str()));
}
