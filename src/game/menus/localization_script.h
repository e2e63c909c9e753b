#pragma once
// Labels in the player's language. A label shows the text of a named phrase from the app's
// localization (platform/localization.h); a phrase missing in the current language, or an app
// without catalogues, shows the empty text, never the phrase's name.
//
//   LocaliazationNoNet   the label on its own object shows "NOInternet", set once at start
//   LocalizationScript   the label `Help` shows "Help1", set every frame, so it follows a
//                        language change within one frame
//   LocalizedLabel       any label on its own object shows `phrase`, refreshed every frame
//                        (the run's popups: RESUME, RESTART, MENU...)
#include <string>

#include "engine/app.h"
#include "engine/ui/graphic.h"

namespace game {
// The translation of `phrase` in the current app's language; empty when there is none.
std::string translatePhrase(const char* phrase);
}  // namespace game

class LocaliazationNoNet : public engine::ComponentOf<LocaliazationNoNet> {
 public:
  static constexpr const char* kPhrase = "NOInternet";
  void onStart() override;
};

class LocalizationScript : public engine::ComponentOf<LocalizationScript> {
 public:
  static constexpr const char* kPhrase = "Help1";
  engine::Ref<engine::Label> Help;
  void onFrame() override;
};

class LocalizedLabel : public engine::ComponentOf<LocalizedLabel> {
 public:
  LocalizedLabel() = default;
  explicit LocalizedLabel(std::string phraseName) : phrase(std::move(phraseName)) {}
  LocalizedLabel(const LocalizedLabel&) = default;

  std::string phrase;
  void onStart() override { refresh(); }
  void onFrame() override { refresh(); }

 private:
  void refresh();
  engine::Ref<engine::Label> label_;
};
