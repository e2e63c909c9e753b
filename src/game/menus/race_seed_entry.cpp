/*
 * Builds a race seed from typed or pasted digits and starts a run on it. The digits are kept as
 * text, and seed() turns them into a number on demand; type and paste both keep the text either
 * empty or a valid 64-bit seed without leading zeros. race() reseeds the app's random numbers,
 * records the seed for other screens, then goes through the roster's own play button.
 */
#include "game/menus/race_seed_entry.h"

#include <charconv>
#include <memory>

#include "engine/app.h"
#include "engine/ui/graphic.h"
#include "engine/ui/toast.h"
#include "game/menus/phrases.h"
#include "game/menus/player_selection_script.h"
#include "game/menus/run_seeds.h"

void RaceSeedEntry::onEnable() { show(); }

void RaceSeedEntry::onFrame() {
  const engine::Input& in = engine::App::current().input();
  for (int k = 0; k <= 9; ++k) {
    // Relies on the digit keys Num0 to Num9 having consecutive values.
    const auto key = static_cast<engine::Key>(static_cast<int>(engine::Key::Num0) + k);
    if (in.keyDown(key)) type(static_cast<char>('0' + k));
  }
}

std::optional<std::uint64_t> RaceSeedEntry::seed() const {
  std::uint64_t v = 0;
  const auto res = std::from_chars(digits_.data(), digits_.data() + digits_.size(), v);
  if (digits_.empty() || res.ec != std::errc() || res.ptr != digits_.data() + digits_.size()) return std::nullopt;
  return v;
}

void RaceSeedEntry::type(char digit) {
  if (digit < '0' || digit > '9' || digits_.size() >= kMaxDigits) return;
  if (digits_ == "0") digits_.clear();  // no leading zeros: the seed reads as it is shared
  // The digit is added first and tested by parsing. After 1844674407370955161 a 5 gives the
  // largest seed and stays, while a 6 overflows and is taken off again.
  digits_ += digit;
  // A number past the largest seed keeps the digits it had.
  if (!seed()) digits_.pop_back();
  show();
}

bool RaceSeedEntry::paste(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  const auto last = text.find_last_not_of(" \t\r\n");
  const std::string_view core =
      first == std::string_view::npos ? std::string_view() : text.substr(first, last - first + 1);
  std::string digits(core);
  // Leading zeros read as the same seed, as typing them would.
  while (digits.size() > 1 && digits.front() == '0') digits.erase(digits.begin());
  const bool allDigits =
      !digits.empty() && digits.size() <= kMaxDigits && digits.find_first_not_of("0123456789") == std::string::npos;
  std::uint64_t v = 0;
  const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), v);
  if (!allDigits || res.ec != std::errc() || res.ptr != digits.data() + digits.size()) {
    engine::showToast(engine::App::current(), phrase("RaceSeedPasteNone"));
    return false;
  }
  digits_ = std::move(digits);
  show();
  return true;
}

void RaceSeedEntry::clear() {
  digits_.clear();
  show();
}

bool RaceSeedEntry::race() {
  const std::optional<std::uint64_t> s = seed();
  if (!s) return false;
  engine::App& a = engine::App::current();
  auto* script = a.findObjectOfType<PlayerSelectionScript>();
  // Checked before reseeding, so a failed start leaves the random numbers and the recorded seed
  // untouched.
  if (script == nullptr) return false;
  a.random().reseed(*s);
  RunSeeds* seeds = a.services().find<RunSeeds>();
  if (seeds == nullptr) seeds = &a.services().add(std::make_unique<RunSeeds>());
  seeds->lastRunSeed = *s;
  seeds->known = true;
  script->MenuBottonClick("PlayButton");
  return true;
}

void RaceSeedEntry::show() {
  engine::Label* l = field.get();
  if (l == nullptr) return;
  // The typed seed "0" is not empty, so it is shown as a digit and not replaced by the hint.
  l->text = digits_.empty() ? phrase("RaceSeedHint") : digits_;
}
