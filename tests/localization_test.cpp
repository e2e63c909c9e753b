// Phrases through gettext: the six catalogues as written and as built, the language the
// environment asks for, a change at run time, and a missing phrase.
#include "platform/localization.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "engine/log.h"
#include "platform/data_dir.h"

namespace {

namespace fs = std::filesystem;

// msgid -> msgstr of a .po file as we write them: one entry per msgid/msgstr pair, strings
// possibly continued on the following lines.
std::map<std::string, std::string> readPo(const fs::path& file) {
  std::ifstream in(file);
  std::map<std::string, std::string> entries;
  std::string line;
  std::string id;
  std::string text;
  std::string* current = nullptr;
  bool haveId = false;
  // Takes what lies between the first and the last quote, so it serves keyword lines and
  // continuation lines alike. A backslash makes the next character literal, except that n becomes
  // a line break: "a\"b" reads as a"b.
  const auto unquote = [](const std::string& s) {
    std::string out;
    const std::size_t a = s.find('"');
    const std::size_t b = s.rfind('"');
    for (std::size_t i = a + 1; i < b; ++i) {
      if (s[i] == '\\' && i + 1 < b) {
        const char n = s[++i];
        out += n == 'n' ? '\n' : n;
      } else {
        out += s[i];
      }
    }
    return out;
  };
  // Stores the finished entry and starts a new one. The header, whose id is empty, is dropped, and
  // a repeated id keeps its last text.
  const auto flush = [&] {
    if (haveId && !id.empty()) entries[id] = text;
    haveId = false;
    id.clear();
    text.clear();
    current = nullptr;
  };
  while (std::getline(in, line)) {
    // The space after the keyword belongs to the match, so a line starting with msgid_plural is
    // not taken for a new entry.
    if (line.rfind("msgid ", 0) == 0) {
      flush();
      haveId = true;
      id = unquote(line);
      current = &id;
    } else if (line.rfind("msgstr ", 0) == 0) {
      text = unquote(line);
      current = &text;
    } else if (!line.empty() && line[0] == '"' && current) {
      *current += unquote(line);
    }
  }
  // No further msgid follows the last entry, so it has to be stored here.
  flush();
  return entries;
}

int countOf(const std::string& s, const std::string& what) {
  int n = 0;
  for (std::size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

// Some tests change the process's own environment and all of them use the global log. The fixture
// saves the variables that choose the language, collects log lines in logged_, and puts everything
// back, so that tests do not affect each other.
class LocalizationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* v : kVariables) {
      const char* now = std::getenv(v);
      // An unset variable is kept apart from one set to an empty text, so that TearDown can unset
      // it again instead of setting it to nothing.
      saved_[v] = now ? std::optional<std::string>(now) : std::nullopt;
    }
    engine::setLogToStderr(false);
    // Each line is copied into a string, so logged_ does not depend on the view after the call
    // returns.
    engine::setLogSink([this](std::string_view line) { logged_.emplace_back(line); });
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    // The sink holds a pointer to this fixture, so it must be gone before the fixture is
    // destroyed.
    engine::setLogSink({});
    engine::setLogToStderr(true);
  }
  static fs::path builtLocale() { return platform::dataDir() / "locale"; }

  static constexpr const char* kVariables[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::optional<std::string>> saved_;
  std::vector<std::string> logged_;
};

TEST_F(LocalizationTest, TheEnvironmentChoosesTheLanguageByGettextsRules) {
  struct Case {
    std::map<std::string, std::string> env;
    const char* expected;
  };
  // Territory, encoding and modifier do not matter here: pt_BR.UTF-8 gives Portuguese and
  // de_DE@euro gives German. LC_ALL beats LC_MESSAGES, which beats LANG. In the list "ja:nl_NL:it"
  // the first two have no catalogue, so Italian is used; when no entry of LANGUAGE fits, the
  // locale's own language is.
  const Case cases[] = {
      {{}, "English"},
      {{{"LANG", "fr_FR.UTF-8"}}, "French"},
      {{{"LANG", "pt_BR.UTF-8"}}, "Portuguese"},
      {{{"LANG", "de_DE@euro"}}, "German"},
      {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "it_IT.UTF-8"}}, "Italian"},
      {{{"LC_ALL", "es_ES.UTF-8"}, {"LC_MESSAGES", "it_IT.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "Spanish"},
      {{{"LC_ALL", ""}, {"LANG", "it_IT.UTF-8"}}, "Italian"},
      {{{"LANG", "ja_JP.UTF-8"}}, "English"},
      // LANGUAGE comes first, entry by entry, when the locale is not plain C.
      {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "de"}}, "German"},
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "ja:nl_NL:it"}}, "Italian"},
      {{{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "ja"}}, "French"},
      // A plain C locale, set or by default, means untranslated: LANGUAGE is ignored.
      {{{"LANGUAGE", "fr"}}, "English"},
      {{{"LC_ALL", "C"}, {"LANGUAGE", "fr"}, {"LANG", "fr_FR.UTF-8"}}, "English"},
      {{{"LANG", "POSIX"}, {"LANGUAGE", "es"}}, "English"},
  };
  for (const Case& c : cases) {
    // The variables come from the row through this lookup, so the process's environment plays no
    // part. A missing one reads as null, just as with getenv.
    const platform::Language& l = platform::languageFromEnvironment([&c](const char* v) -> const char* {
      auto it = c.env.find(v);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    std::string env;
    for (const auto& [k, v] : c.env) env += k + "=" + v + " ";
    EXPECT_EQ(l.name, c.expected) << env;
  }
}

TEST_F(LocalizationTest, EveryCatalogueHoldsEveryPhrase) {
  const fs::path po = fs::path(LANESHIFT_SOURCE_DIR) / "po";
  const std::map<std::string, std::string> english = readPo(po / "en.po");
  // A file that could not be opened reads as an empty map, and the loops below would then have
  // little to check. The minimum size catches that.
  ASSERT_GE(english.size(), 30U);
  // The phrases the game's design asks for by name.
  for (const char* phrase : {"NOInternet", "Help1", "NoReward", "PressBackAgain", "CopiedToClipboard"}) {
    EXPECT_TRUE(english.count(phrase)) << phrase;
  }
  platform::Localization localization(builtLocale());
  for (const platform::Language& language : platform::kLanguages) {
    SCOPED_TRACE(std::string(language.name));
    const std::map<std::string, std::string> written = readPo(po / (std::string(language.code) + ".po"));
    std::set<std::string> keys;
    for (const auto& [k, v] : written) keys.insert(k);
    std::set<std::string> englishKeys;
    for (const auto& [k, v] : english) englishKeys.insert(k);
    // Comparing whole sets finds both a phrase that is missing and one that English does not have.
    EXPECT_EQ(keys, englishKeys) << "the same phrases in every catalogue";

    ASSERT_TRUE(localization.setLanguage(language.name));
    for (const auto& [phrase, text] : written) {
      EXPECT_FALSE(text.empty()) << phrase << " is not translated";
      const auto en = english.find(phrase);
      if (en != english.end()) {
        // A translation with fewer places than the English text would drop a value the game passes
        // in, and one with more would leave a place unfilled.
        EXPECT_EQ(countOf(text, "%s"), countOf(en->second, "%s")) << phrase << ": the same places to fill";
      }
      // As built and found at run time: the compiled catalogue gives exactly the written text.
      EXPECT_EQ(localization.translate(phrase.c_str()), text) << phrase;
    }
  }
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(logged_.empty()) << logged_.front();
}

TEST_F(LocalizationTest, AChoiceAtRunTimeIsSeenByTheNextLookup) {
  // Set before the Localization is made, because it picks its first language from the environment.
  // C.UTF-8 is not the plain C locale, so LANGUAGE is still heeded and German results.
  setenv("LANG", "C.UTF-8", 1);
  setenv("LANGUAGE", "de", 1);
  platform::Localization localization(builtLocale());
  EXPECT_EQ(localization.language().name, "German");
  EXPECT_EQ(localization.translate("NOInternet"), "Keine Internetverbindung");
  EXPECT_TRUE(localization.setLanguage("French"));
  EXPECT_EQ(localization.translate("NOInternet"), "Pas de connexion Internet");
  EXPECT_TRUE(localization.setLanguage("English"));
  EXPECT_EQ(localization.translate("NOInternet"), "No internet connection");
  // A refused name returns false and keeps the current choice, so the language is still English
  // afterwards.
  EXPECT_FALSE(localization.setLanguage("Klingon"));
  EXPECT_FALSE(localization.setLanguage("fr")) << "by the game's names only";
  EXPECT_EQ(localization.language().name, "English");

  // A value fills the phrase's place as it is, even one that looks like a format.
  EXPECT_EQ(localization.translate("CopiedToClipboard", ""), "Copied to clipboard: ");
  EXPECT_EQ(localization.translate("CopiedToClipboard", "0.1.0 %s%n"), "Copied to clipboard: 0.1.0 %s%n");
  EXPECT_TRUE(localization.setLanguage("Spanish"));
  EXPECT_EQ(localization.translate("ProgressNotSaved", "disk full"), "No se puede guardar el progreso: disk full");
}

TEST_F(LocalizationTest, AMissingPhraseOrCatalogueReadsAsTheEmptyText) {
  // A French catalogue that lacks "Help1".
  std::string pattern = (fs::temp_directory_path() / "laneshift-po-XXXXXX").string();
  const fs::path dir = mkdtemp(pattern.data());
  // The catalogue has to lie at code/LC_MESSAGES/laneshift.mo, the same layout as the built and
  // installed locale folders.
  fs::create_directories(dir / "fr" / "LC_MESSAGES");
  // The header entry tells gettext the encoding of the texts.
  std::ofstream(dir / "part.po") << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
                                    "msgid \"NOInternet\"\nmsgstr \"Pas de connexion\"\n";
  const std::string compile =
      "msgfmt -o " + (dir / "fr" / "LC_MESSAGES" / "laneshift.mo").string() + " " + (dir / "part.po").string();
  // Needs msgfmt on the path; without it the test stops here, as there would be no catalogue to
  // look into.
  ASSERT_EQ(std::system(compile.c_str()), 0);

  platform::Localization partial(dir);
  ASSERT_TRUE(partial.setLanguage("French"));
  EXPECT_EQ(partial.translate("NOInternet"), "Pas de connexion");
  EXPECT_EQ(partial.translate("Help1"), "") << "not the key, and not another language's text";
  EXPECT_EQ(partial.translate(""), "");
  // Choosing a known language succeeds even when the folder has no catalogue for it. The gap shows
  // only in the lookups, which then give the empty text.
  ASSERT_TRUE(partial.setLanguage("German"));
  EXPECT_EQ(partial.translate("NOInternet"), "") << "no German catalogue there";

  platform::Localization real(builtLocale());
  EXPECT_EQ(real.translate("NoSuchPhrase"), "");
  // Up to here a missing phrase or a single missing catalogue has logged nothing.
  EXPECT_TRUE(logged_.empty());

  // A folder that does not exist at all is different: it is logged, once, with its path, and
  // lookups still return the empty text.
  platform::Localization none(dir / "nowhere");
  EXPECT_EQ(none.translate("NOInternet"), "");
  ASSERT_EQ(logged_.size(), 1U);
  EXPECT_NE(logged_[0].find((dir / "nowhere").string()), std::string::npos) << logged_[0];
  fs::remove_all(dir);
}

}  // namespace
