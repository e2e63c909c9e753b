#pragma once
// Translated phrases through GNU gettext. Phrases are looked up by name ("NOInternet", "Help1"):
// the message ids are keys, so English has a catalogue of its own, and a phrase missing from
// the current language's catalogue reads as the empty text, never as its key.
//
// The language comes from the environment as for any desktop program (LANGUAGE, then LC_ALL,
// LC_MESSAGES, LANG) and can be changed at run time by name ("English", "French", ...); the
// next lookup sees the change. gettext's state is the process's: one Localization at a time
// (the app owns it as a system). Only the messages category is set, never LC_ALL, so numbers
// keep their C formatting in traces and records whatever the player's locale.
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "engine/app.h"

namespace platform {

struct Language {
  std::string_view name;     // as the game names it ("French"); the language record holds it
  std::string_view code;     // the catalogue's folder ("fr")
  std::string_view ownName;  // as its speakers write it, for a language choice ("Français")
};

inline constexpr std::array<Language, 6> kLanguages = {{
    {"English", "en", "English"},
    {"French", "fr", "Français"},
    {"German", "de", "Deutsch"},
    {"Italian", "it", "Italiano"},
    {"Spanish", "es", "Español"},
    {"Portuguese", "pt", "Português"},
}};

// Null for a name or code we have no catalogue for.
const Language* findLanguage(std::string_view nameOrCode);

// Which of our languages an environment asks for, by gettext's rules: the locale is the first
// of LC_ALL, LC_MESSAGES, LANG that is set and not empty; a locale of C or POSIX (or none)
// means English and LANGUAGE is then ignored; otherwise the first entry of LANGUAGE (a colon
// list), then the locale itself, that names one of our languages wins ("pt_BR.UTF-8" is
// Portuguese). A locale counts by its name, installed or not. English when nothing matches.
using EnvironmentLookup = std::function<const char*(const char* variable)>;
const Language& languageFromEnvironment(const EnvironmentLookup& lookup);

class Localization : public engine::System {
 public:
  static constexpr const char* kDomain = "laneshift";

  // Binds the catalogues under localeDir (LL/LC_MESSAGES/laneshift.mo) and takes the language
  // from the process's environment. A missing folder gives one log line; every phrase then
  // reads as the empty text.
  explicit Localization(const std::filesystem::path& localeDir);

  // The phrase's text in the current language; empty when the phrase or its translation is
  // missing.
  std::string translate(const char* phrase) const;
  // The phrase with its "%s" replaced by `value` (copied as it is, never read as a format).
  std::string translate(const char* phrase, std::string_view value) const;

  // Chooses a language by its name ("French"); false, and no change, for a name we lack.
  bool setLanguage(std::string_view name);
  const Language& language() const { return *language_; }
  const std::filesystem::path& localeDir() const { return localeDir_; }

 private:
  void apply(const Language& language);

  std::filesystem::path localeDir_;
  const Language* language_ = &kLanguages[0];
};

}  // namespace platform
