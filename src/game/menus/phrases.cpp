/*
 * Looks phrases up in the app's localization and keeps labels in step with the current language. A
 * choice goes both to the live localization and to the stored record, which applyLanguageRecord
 * reads back. PhraseLabel remembers the language it last drew and compares it with the current one
 * on its frames, so a language change needs no notification.
 */
#include "game/menus/phrases.h"

#include "engine/log.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toast.h"
#include "game/services/orvik_memory_handler.h"
#include "platform/localization.h"

namespace {
platform::Localization* localization() {
  engine::App* app = engine::App::currentOrNull();
  return app ? app->system<platform::Localization>() : nullptr;
}
}  // namespace

std::string phrase(const char* key) {
  const platform::Localization* l = localization();
  return l ? l->translate(key) : std::string();
}

std::string phrase(const char* key, std::string_view value) {
  const platform::Localization* l = localization();
  return l ? l->translate(key, value) : std::string();
}

bool chooseLanguage(std::string_view name) {
  const platform::Language* language = platform::findLanguage(name);
  // A catalogue entry whose name differs from the one asked for is refused too, so the record
  // receives an exact catalogue name.
  if (!language || language->name != name) return false;
  if (platform::Localization* l = localization()) l->setLanguage(name);
  OrvikMemoryHandler::SetLanguageSelected(name);
  return true;
}

void applyLanguageRecord(engine::App& app) {
  platform::Localization* l = app.system<platform::Localization>();
  const std::string chosen = OrvikMemoryHandler::GetLanguageSelected();
  if (!l || chosen.empty()) return;
  if (!l->setLanguage(chosen))
    engine::log("language record names no language of ours: \"" + chosen + "\"; kept the environment's");
}

void showExitHint(engine::App& app) { engine::showToast(app, phrase("PressBackAgain")); }

void PhraseLabel::onEnable() { refresh(); }

void PhraseLabel::onFrame() {
  const platform::Localization* l = localization();
  if (l && &l->language() != shown_) refresh();
}

void PhraseLabel::refresh() {
  const platform::Localization* l = localization();
  // Noted even when there is no Label, so onFrame does not retry until the language changes. A new
  // key or value alone also waits for that or for the next enable.
  shown_ = l ? &l->language() : nullptr;
  if (auto* label = gameObject().getComponent<engine::Label>()) {
    label->text = value.empty() ? phrase(key.c_str()) : phrase(key.c_str(), value);
  }
}
