#pragma once
// Tells the player, once, that their progress is not being kept: the settings store hands out
// its first player-facing problem (a save file that cannot be opened or written, one set aside
// as damaged) and this shows it as a toast, in the player's language where we have the phrase.
// The log line alone reaches nobody playing in a window. It lives on the UI manager's
// persistent object, so a problem raised in any scene (a disk that fills mid-run) is shown too.
#include <string>
#include <string_view>

#include "engine/component.h"

namespace game {

inline constexpr float kStoreProblemToastSeconds = 4.0F;

// The store's English sentence in the current language: "Progress can't be saved: <reason>"
// goes through the ProgressNotSaved phrase; other text, or a missing phrase, stays as it is.
std::string storeProblemForPlayer(std::string_view problem);

class StoreProblemToast : public engine::ComponentOf<StoreProblemToast> {
 public:
  void onFrame() override;
};

}  // namespace game
