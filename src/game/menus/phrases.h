#pragma once
// Texts a player reads, looked up by phrase name in the app's localization (platform), and a
// label that shows one phrase and follows a language change within a frame.
#include <string>
#include <string_view>

#include "engine/app.h"

namespace platform {
struct Language;
}

// The phrase in the current language; empty when it is missing or the app has no localization.
std::string phrase(const char* key);
// The same with its "%s" replaced by `value`.
std::string phrase(const char* key, std::string_view value);
// Chooses the language by its name and keeps it in the language record; false for a name we
// have no catalogue for (nothing changes then).
bool chooseLanguage(std::string_view name);
// The language record applied to the app's localization (at app start); nothing when it is
// empty or names no language of ours.
void applyLanguageRecord(engine::App& app);
// "Press Back Again to Exit", as a toast.
void showExitHint(engine::App& app);

// On an object with a Label: keeps its text at the phrase `key` (with `value` for a "%s").
class PhraseLabel : public engine::ComponentOf<PhraseLabel> {
 public:
  PhraseLabel() = default;
  explicit PhraseLabel(std::string phraseKey, std::string phraseValue = {})
      : key(std::move(phraseKey)), value(std::move(phraseValue)) {}

  std::string key;
  std::string value;

  void onEnable() override;
  void onFrame() override;

 private:
  void refresh();
  const platform::Language* shown_ = nullptr;
};
