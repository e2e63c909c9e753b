/*
 * Each button handler ends in a platform::openUrl call. Rating and more games make it at once,
 * while sharing goes through a routine that first waits for the end of the frame and then builds
 * the mailto address from subject() and body(). Both texts come from phrase().
 */
#include "game/menus/share_and_rate.h"

#include "platform/device.h"
#include "platform/localization.h"

#ifndef LANESHIFT_STORE_URL
#define LANESHIFT_STORE_URL "https://laneshift.github.io/"
#endif
#ifndef LANESHIFT_DEVELOPER_URL
#define LANESHIFT_DEVELOPER_URL "https://github.com/laneshift"
#endif
#ifndef LANESHIFT_SHARE_MAIL
#define LANESHIFT_SHARE_MAIL ""
#endif

namespace {

// Falls back to the English text both when there is no Localization system and when the
// translation comes back empty, so the caller gets its own wording instead of a blank.
std::string phrase(const char* name, const char* english) {
  const auto* words = engine::App::current().system<platform::Localization>();
  std::string text = words ? words->translate(name) : std::string();
  return text.empty() ? std::string(english) : text;
}

}  // namespace

const char* ShareAndRate::storeUrl() { return LANESHIFT_STORE_URL; }
const char* ShareAndRate::developerUrl() { return LANESHIFT_DEVELOPER_URL; }
const char* ShareAndRate::shareAddress() { return LANESHIFT_SHARE_MAIL; }

std::string ShareAndRate::subject() const { return phrase("ShareSubject", "Laneshift: a three-lane runner"); }

std::string ShareAndRate::body() const {
  return phrase("ShareBody", "Jump, switch lanes and dodge the cubes with me in Laneshift!") + "\n" + storeUrl();
}

void ShareAndRate::OnAndroidTextSharingClick() { startRoutine(share()); }

engine::Routine ShareAndRate::share() {
  co_await engine::EndOfFrame{};
  platform::openUrl(platform::mailtoUrl(shareAddress(), subject(), body()));
}

void ShareAndRate::RateUs() { platform::openUrl(storeUrl()); }
void ShareAndRate::MoreGames() { platform::openUrl(developerUrl()); }
