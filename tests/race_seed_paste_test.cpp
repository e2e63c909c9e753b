// A seed pasted into the roster's race box: the clipboard's text is taken only when it is a
// seed's digits, and anything else leaves what was typed.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/game_object.h"
#include "game/menus/race_seed_entry.h"
#include "game_test_support.h"
#include "platform/device.h"

namespace {

struct PasteCase {
  const char* name;
  const char* clipboard;
  std::optional<std::uint64_t> seed;  // none: refused, the typed 7 stays
};

class RaceSeedPaste : public ::testing::TestWithParam<PasteCase> {};

TEST_P(RaceSeedPaste, TakesOnlyASeedsDigits) {
  const PasteCase& c = GetParam();
  test::GameApp game;
  game.load("PlayerSelection");
  game.frames(2);
  // The box opens over the roster as its button does.
  engine::GameObject* canvas = game.app().find("RaceSeedCanvas");
  ASSERT_NE(canvas, nullptr);
  engine::GameObject* popup = canvas->findChild("RaceSeedPopup");
  ASSERT_NE(popup, nullptr);
  popup->setActive(true);
  auto* entry = game.app().findObjectOfType<RaceSeedEntry>();
  ASSERT_NE(entry, nullptr);
  entry->type('7');
  // Headless the app keeps its own clipboard, filled by its own copy.
  platform::copyToClipboard(c.clipboard, game.app());
  const bool taken = entry->paste(platform::clipboardText(game.app()));
  EXPECT_EQ(taken, c.seed.has_value());
  EXPECT_EQ(entry->seed(), c.seed.value_or(7));
}

INSTANTIATE_TEST_SUITE_P(Clipboard, RaceSeedPaste,
                         ::testing::Values(PasteCase{"Plain", "42", 42}, PasteCase{"SpacesAndNewline", "  42\n", 42},
                                           PasteCase{"LeadingZeros", "0042", 42}, PasteCase{"Zero", "000", 0},
                                           PasteCase{"Largest", "18446744073709551615", 18446744073709551615ULL},
                                           PasteCase{"PastTheLargest", "18446744073709551616", std::nullopt},
                                           PasteCase{"SpaceInside", "4 2", std::nullopt},
                                           PasteCase{"Negative", "-1", std::nullopt},
                                           PasteCase{"Words", "seed 42", std::nullopt},
                                           PasteCase{"Empty", "", std::nullopt}),
                         [](const ::testing::TestParamInfo<PasteCase>& p) { return std::string(p.param.name); });

}  // namespace
