/*
 * Polls the settings store each frame and turns a non-empty problem into a timed toast, after
 * storeProblemForPlayer has tried to translate it.
 */
#include "game/menus/store_problem_toast.h"

#include "engine/app.h"
#include "engine/ui/toast.h"
#include "game/menus/phrases.h"
#include "platform/settings_store.h"

namespace game {

std::string storeProblemForPlayer(std::string_view problem) {
  constexpr std::string_view kCannotSave = "Progress can't be saved: ";
  // Only the part after the prefix goes to phrase(): "Progress can't be saved: disk full" passes
  // on "disk full". A problem shorter than the prefix simply fails the comparison.
  if (problem.substr(0, kCannotSave.size()) == kCannotSave) {
    std::string translated = phrase("ProgressNotSaved", problem.substr(kCannotSave.size()));
    if (!translated.empty()) return translated;
  }
  return std::string(problem);
}

void StoreProblemToast::onFrame() {
  // The store gives each problem out once, so asking every frame shows it exactly once.
  platform::SettingsStore* store = platform::SettingsStore::current();
  if (!store) return;
  const std::string problem = store->takePlayerProblem();
  if (problem.empty()) return;
  engine::showToast(engine::App::current(), storeProblemForPlayer(problem), kStoreProblemToastSeconds);
}

}  // namespace game
