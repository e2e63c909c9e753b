#include "platform/localization.h"

#include <libintl.h>

#include <cctype>
#include <clocale>
#include <cstdlib>
#include <system_error>

#include "engine/log.h"

namespace platform {
namespace {

// "pt_BR.UTF-8@euro" -> "pt".
std::string_view languagePart(std::string_view locale) {
  const std::size_t end = locale.find_first_of("_.@");
  return locale.substr(0, end);
}

bool isPlainC(std::string_view locale) { return locale == "C" || locale == "POSIX"; }

const char* nonEmpty(const EnvironmentLookup& lookup, const char* variable) {
  const char* v = lookup(variable);
  return v && *v ? v : nullptr;
}

}  // namespace

const Language* findLanguage(std::string_view nameOrCode) {
  for (const Language& l : kLanguages) {
    if (l.name == nameOrCode || l.code == nameOrCode) return &l;
  }
  return nullptr;
}

const Language& languageFromEnvironment(const EnvironmentLookup& lookup) {
  const char* locale = nonEmpty(lookup, "LC_ALL");
  if (!locale) locale = nonEmpty(lookup, "LC_MESSAGES");
  if (!locale) locale = nonEmpty(lookup, "LANG");
  if (!locale || isPlainC(locale)) return kLanguages[0];
  if (const char* list = nonEmpty(lookup, "LANGUAGE")) {
    std::string_view rest = list;
    while (!rest.empty()) {
      const std::size_t colon = rest.find(':');
      const std::string_view entry = rest.substr(0, colon);
      if (const Language* l = findLanguage(languagePart(entry)); l && !entry.empty()) return *l;
      rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    }
  }
  if (const Language* l = findLanguage(languagePart(locale))) return *l;
  return kLanguages[0];
}

Localization::Localization(const std::filesystem::path& localeDir) : localeDir_(localeDir) {
  // gettext reads LANGUAGE only while the messages category is not the plain C locale. This
  // machine may have no locale but C and C.UTF-8: when the environment's locale cannot be set,
  // C.UTF-8 stands in, and the language itself goes to gettext through LANGUAGE below.
  const char* set = std::setlocale(LC_MESSAGES, "");
  if (!set || isPlainC(set)) set = std::setlocale(LC_MESSAGES, "C.UTF-8");
  if (!set) engine::log("localization: no C.UTF-8 locale: every phrase shows in English");
  std::error_code ec;
  if (!std::filesystem::is_directory(localeDir, ec)) {
    engine::log("localization: no catalogues at '" + localeDir.string() + "': phrases show as empty texts");
  }
  bindtextdomain(kDomain, localeDir.c_str());
  // The catalogues are UTF-8 and so is our text drawing, whatever the locale's character set.
  bind_textdomain_codeset(kDomain, "UTF-8");
  apply(languageFromEnvironment([](const char* v) { return std::getenv(v); }));
}

void Localization::apply(const Language& language) {
  language_ = &language;
  // Exactly one catalogue: a phrase missing from it is empty, not taken from another language.
  setenv("LANGUAGE", std::string(language.code).c_str(), 1);
  // Setting the domain again drops gettext's cached lookups, so the next one sees the change.
  textdomain(textdomain(nullptr));
}

bool Localization::setLanguage(std::string_view name) {
  for (const Language& l : kLanguages) {
    if (l.name == name) {
      apply(l);
      return true;
    }
  }
  return false;
}

std::string Localization::translate(const char* phrase) const {
  if (!phrase || !*phrase) return {};
  const char* text = dgettext(kDomain, phrase);
  // gettext hands back the very pointer it was given when it has no translation.
  return text == phrase ? std::string() : std::string(text);
}

std::string Localization::translate(const char* phrase, std::string_view value) const {
  std::string text = translate(phrase);
  const std::size_t at = text.find("%s");
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace platform
