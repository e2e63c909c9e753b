#pragma once
// The menu's share, rate and more-games buttons. Sharing writes a mail (the desktop's answer
// to a phone's share sheet): the subject is the game's title and the body an invitation with
// the game's page, both in the current language and percent-encoded into a mailto: address.
// Rating opens the game's page, more games the maker's page. The addresses are build settings
// (LANESHIFT_STORE_URL, LANESHIFT_DEVELOPER_URL, LANESHIFT_SHARE_MAIL: CMake cache variables).
#include <string>

#include "engine/app.h"

class ShareAndRate : public engine::ComponentOf<ShareAndRate> {
 public:
  static const char* storeUrl();
  static const char* developerUrl();
  static const char* shareAddress();

  // Opens the mail at the end of this frame, as the share routine does after its frame wait.
  void OnAndroidTextSharingClick();
  // There is no iOS share sheet here; the button does nothing.
  void OniOSTextSharingClick() {}
  void RateUs();
  void MoreGames();

  // The share mail's subject and body in the current language (English without catalogues).
  std::string subject() const;
  std::string body() const;

 private:
  engine::Routine share();
};
