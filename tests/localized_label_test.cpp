// Labels in the player's language: they follow a change of language within one frame, show the
// empty text for a missing phrase, every phrase of the run's popups exists in all six
// languages, and the UI font draws every letter the catalogues use.
#include <SDL2/SDL_ttf.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/render/text_rasterizer.h"
#include "engine/ui/graphic.h"
#include "game/game.h"
#include "game/menus/localization_script.h"
#include "platform/data_dir.h"
#include "platform/localization.h"

namespace localized_label_test {
namespace {

namespace fs = std::filesystem;
using engine::App;

// Seconds of game time passed to runFrame, so one call stands for one frame at 60 frames a second.
constexpr double kFrame = 1.0 / 60.0;

// The environment belongs to the whole test process, so the fixture notes LANGUAGE before each
// test and puts it back afterwards. Without that, the language chosen in one test could leak into
// the next.
class LocalizedLabels : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* now = std::getenv("LANGUAGE");
    // The text is copied because the pointer from getenv may go stale once the variable is
    // changed. An unset variable becomes nullopt, which keeps it apart from one that is set but
    // empty.
    savedLanguage_ = now ? std::optional<std::string>(now) : std::nullopt;
    engine::setLogToStderr(false);
  }
  void TearDown() override {
    if (savedLanguage_) {
      setenv("LANGUAGE", savedLanguage_->c_str(), 1);
    } else {
      // Setting an empty value here would not restore the earlier state: a variable that was
      // absent has to be absent again.
      unsetenv("LANGUAGE");
    }
    engine::setLogToStderr(true);
  }
  // The app takes ownership of the system, so the returned reference must not outlive it. English
  // is chosen at once because the tests compare against English captions first.
  static platform::Localization& addLocalization(App& app) {
    auto& words = app.addSystem(std::make_unique<platform::Localization>(platform::dataDir() / "locale"));
    words.setLanguage("English");
    return words;
  }
  std::optional<std::string> savedLanguage_;
};

// The label starts with a visible text on purpose: when a test later finds it empty, a component
// must have cleared it, and it was not simply blank from the start.
engine::Label& labelled(App& app, const char* name) {
  engine::GameObject& o = app.createObject(name);
  return o.addComponent<engine::Label>("placeholder");
}

TEST_F(LocalizedLabels, FollowALanguageChangeWithinOneFrameAndShowNothingForAMissingPhrase) {
  App app;
  platform::Localization& words = addLocalization(app);
  engine::Label& resume = labelled(app, "Resume");
  resume.gameObject().addComponent<LocalizedLabel>("Resume");
  engine::Label& missing = labelled(app, "Missing");
  missing.gameObject().addComponent<LocalizedLabel>("NoSuchPhrase");
  engine::Label& help = labelled(app, "Help");
  // This script sits on an object of its own and reaches the label through its Help pointer, while
  // the other components here share the label's object.
  app.createObject("HelpText").addComponent<LocalizationScript>().Help = &help;
  engine::Label& noNet = labelled(app, "NoNet");
  noNet.gameObject().addComponent<LocaliazationNoNet>();
  app.runFrame(kFrame);

  EXPECT_EQ(resume.text, "RESUME");
  EXPECT_EQ(missing.text, "") << "a missing phrase is an empty label, never its name";
  // Comparing with translate keeps the long help text out of the test. The check that it is not
  // empty is still needed, because a missing phrase gives an empty text on both sides and would
  // compare equal.
  EXPECT_EQ(help.text, words.translate("Help1"));
  EXPECT_FALSE(help.text.empty());
  EXPECT_EQ(noNet.text, words.translate("NOInternet"));
  // A copy, since the label itself is looked at again after the language has changed.
  const std::string englishNoNet = noNet.text;

  ASSERT_TRUE(words.setLanguage("French"));
  app.runFrame(kFrame);
  EXPECT_EQ(resume.text, "REPRENDRE") << "one frame after the change";
  EXPECT_EQ(help.text, words.translate("Help1"));
  EXPECT_NE(help.text, "");
  EXPECT_EQ(noNet.text, englishNoNet) << "the no-connection label is set once, at start";
}

// No Localization system is added here, so the component has nothing to ask and must still replace
// the placeholder with an empty text.
TEST_F(LocalizedLabels, WithoutCataloguesEveryLabelIsEmpty) {
  App app;
  engine::Label& resume = labelled(app, "Resume");
  resume.gameObject().addComponent<LocalizedLabel>("Resume");
  app.runFrame(kFrame);
  EXPECT_EQ(resume.text, "");
}

TEST_F(LocalizedLabels, EveryPhraseOfTheRunsPopupsExistsInAllSixLanguages) {
  App app;
  platform::Localization& words = addLocalization(app);
  game::registerGame(app);
  ASSERT_TRUE(app.loadScene("Game2"));
  // The save-me popup starts switched off: look under every root, inactive objects included.
  std::vector<LocalizedLabel*> labels;
  for (engine::GameObject* root : app.sceneRoots()) {
    std::vector<LocalizedLabel*> found;
    root->getComponentsInChildren(found, true);
    labels.insert(labels.end(), found.begin(), found.end());
  }
  // The set folds labels that share a phrase, so each phrase is looked up once per language.
  std::set<std::string> phrases;
  for (const LocalizedLabel* l : labels) phrases.insert(l->phrase);
  // Guards the language loop below: if the search had found no labels, that loop would have
  // nothing to check and would pass.
  for (const char* expected : {"Resume", "Restart", "Menu", "Paused", "GameOver", "NewBest", "WatchVideo", "SaveMe"}) {
    EXPECT_EQ(phrases.count(expected), 1U) << expected << " is not on the run's popups";
  }
  for (const platform::Language& language : platform::kLanguages) {
    ASSERT_TRUE(words.setLanguage(language.name));
    for (const std::string& p : phrases)
      EXPECT_FALSE(words.translate(p.c_str()).empty()) << p << " in " << language.name;
  }
}

// Code points of a UTF-8 text.
std::vector<char32_t> codePoints(const std::string& s) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : c & (0x3FU >> (n - 1));
    // The bound on s.size() keeps a sequence cut off at the end of the text from being read past
    // it.
    for (int k = 1; k < n && i + static_cast<std::size_t>(k) < s.size(); ++k)
      cp = (cp << 6U) | (static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]) & 0x3FU);
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

TEST(UiFont, DrawsEveryLetterOfTheSixCataloguesAndAccentedText) {
  const std::string path = engine::findUiFontFile();
  ASSERT_FALSE(path.empty()) << "fontconfig found no UI font";
  // Another user in the same process may have started SDL_ttf already; it is initialised here just
  // when nobody has.
  ASSERT_EQ(TTF_WasInit() != 0 || TTF_Init() == 0, true);
  TTF_Font* font = TTF_OpenFont(path.c_str(), 24);
  ASSERT_NE(font, nullptr) << path;
  std::set<char32_t> seen;
  const fs::path po = fs::path(LANESHIFT_SOURCE_DIR) / "po";
  for (const platform::Language& language : platform::kLanguages) {
    std::ifstream in(po / (std::string(language.code) + ".po"));
    ASSERT_TRUE(in) << language.code;
    std::string line;
    while (std::getline(in, line)) {
      // Blank and comment lines are skipped. What remains includes the keywords and source phrases
      // as well as the translations, so their letters are checked too.
      if (line.empty() || line[0] == '#') continue;
      for (char32_t cp : codePoints(line)) {
        // Control characters need no glyph. The insert succeeds on the first sighting alone, so a
        // missing letter is reported once, under the first language that uses it.
        if (cp >= 0x20 && seen.insert(cp).second) {
          EXPECT_TRUE(TTF_GlyphIsProvided32(font, static_cast<Uint32>(cp)))
              << "U+" << std::hex << static_cast<unsigned>(cp) << " in " << language.code;
        }
      }
    }
  }
  // With empty catalogues the loop above would check nothing and pass, so a plausible number of
  // distinct characters is required.
  EXPECT_GT(seen.size(), 60U) << "the catalogues were read";
  TTF_CloseFont(font);

  // A glyph listed in the font is not yet a drawn one, so accented text is also sent through the
  // engine's own rasterizer and its pixels are inspected.
  engine::TextRasterizer text;
  ASSERT_TRUE(text.ok());
  engine::TextBitmap bitmap;
  ASSERT_TRUE(text.render("é ü ç ñ ã", 32, false, 0, engine::TextAlign::Left, bitmap));
  int inked = 0;
  // Starts at the fourth byte and steps by four, which visits the alpha of each pixel; those more
  // than half opaque count as ink.
  for (std::size_t i = 3; i < bitmap.rgba.size(); i += 4) inked += bitmap.rgba[i] > 128 ? 1 : 0;
  EXPECT_GT(bitmap.width, 40);
  EXPECT_GT(inked, 50) << "the accented letters left ink";
}

}  // namespace
}  // namespace localized_label_test
