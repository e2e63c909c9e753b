#pragma once
// The roster's "race this seed" box: digits typed on the keyboard build the seed, the race
// button starts a run whose track comes from it (the app's random numbers start afresh from
// the seed, so the same seed gives the same track on any machine), and the box closes by its
// button. The text field shows the digits, or a hint while empty.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/component.h"
#include "engine/handle.h"

namespace engine {
class Label;
}

class RaceSeedEntry : public engine::ComponentOf<RaceSeedEntry> {
 public:
  // The digits of the largest seed (18446744073709551615).
  static constexpr std::size_t kMaxDigits = 20;

  engine::Ref<engine::Label> field;

  void onEnable() override;
  void onFrame() override;

  // The typed seed; none while empty or past the largest seed.
  std::optional<std::uint64_t> seed() const;
  void type(char digit);
  void clear();
  // Takes a seed pasted whole: the text, spaces around it aside, must be a seed's digits; anything
  // else leaves the box as it was and says so. True when the box now holds the pasted seed.
  bool paste(std::string_view text);
  // Starts the race on the typed seed as the roster's PLAY starts a run; false with nothing
  // typed.
  bool race();

  const std::string& digits() const { return digits_; }

 private:
  void show();

  std::string digits_;
};
