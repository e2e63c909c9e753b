// The desktop's device services headless: percent-encoding that hostile text cannot escape, the
// share mail, the pages of rate and more games, and the clipboard with its confirming toast,
// all recorded in the trace instead of touching the desktop.
#include "platform/device.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/app.h"
#include "engine/log.h"
#include "engine/ui/toast.h"
#include "game/menus/share_and_rate.h"

namespace device_test {
namespace {

using engine::App;

constexpr double kFrame = 1.0 / 60.0;

TEST(PercentEncoding, EveryByteOutsideTheUnreservedSetIsEscaped) {
  struct Case {
    const char* text;
    const char* encoded;
  };
  // The accented row relies on UTF-8 text: ç is the two bytes C3 A7, and each byte is escaped by
  // itself, giving %C3%A7.
  const Case cases[] = {
      {"AZaz09-._~", "AZaz09-._~"},
      {"a&b=c", "a%26b%3Dc"},
      {"?subject=x#frag", "%3Fsubject%3Dx%23frag"},
      {"line\nnext\r\n", "line%0Anext%0D%0A"},
      {"\"quoted\" 'single'", "%22quoted%22%20%27single%27"},
      {"100% +1 /path", "100%25%20%2B1%20%2Fpath"},
      {"Français ñ ã", "Fran%C3%A7ais%20%C3%B1%20%C3%A3"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::percentEncode(c.text), c.encoded) << c.text;
  // A byte of every value, NUL included: exactly the unreserved ones stay as they are.
  std::string all;
  // std::string carries its own length, so the NUL appended first does not cut the text short.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  const std::string out = platform::percentEncode(all);
  // Unreserved are 52 letters, 10 digits and the four marks - . _ ~, which makes 66 bytes left
  // single; the other 190 become three characters each, so the total is 66 + 570 = 636.
  EXPECT_EQ(out.size(), 66U + (256U - 66U) * 3U);
  EXPECT_EQ(out.find_first_of("&?#=+ \n\r\"'<>\\"), std::string::npos);
}

TEST(PercentEncoding, HostileSubjectAndBodyStayInsideTheirFields) {
  // The subject tries to open a second body field and a fragment, and the body tries to begin a
  // bcc line after its newline.
  const std::string url = platform::mailtoUrl("", "Hi&body=pwned?x#y", "line one\nbcc=me@evil & \"more\" é");
  EXPECT_EQ(url,
            "mailto:?subject=Hi%26body%3Dpwned%3Fx%23y&body=line%20one%0Abcc%3Dme%40evil%20%26%20%22more%22%20%C3%A9");
  // Exactly two fields, in order, whatever the text held.
  EXPECT_EQ(std::count(url.begin(), url.end(), '&'), 1);
  EXPECT_EQ(std::count(url.begin(), url.end(), '?'), 1);
  EXPECT_EQ(url.find('#'), std::string::npos);
  // The recipient keeps its @ as it is, while the one in the body above became %40.
  EXPECT_EQ(platform::mailtoUrl("friends@example.org", "s", "b"), "mailto:friends@example.org?subject=s&body=b");
}

class HeadlessDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::setLogToStderr(false);
    app.trace().openInMemory();
    app.trace().setEvery(1000000);
    // The sink holds a pointer to this fixture, so TearDown has to clear it before logs is
    // destroyed; otherwise a later log line would write into a dead string.
    engine::setLogSink([this](std::string_view text) { logs += std::string(text) + "\n"; });
  }
  void TearDown() override {
    engine::setLogSink({});
    engine::setLogToStderr(true);
  }
  const std::string& trace() { return app.trace().captured(); }
  App app;
  std::string logs;
};

TEST_F(HeadlessDevice, ShareRateAndMoreGamesRecordTheirAddressesWithoutOpeningAnything) {
  auto& share = app.createObject("Share").addComponent<ShareAndRate>();
  // One frame first, so that the component has had its start entry before a button is pressed.
  app.runFrame(kFrame);

  share.OnAndroidTextSharingClick();
  EXPECT_EQ(trace().find("\"ev\":\"url\""), std::string::npos) << "the mail waits for the end of the frame";
  app.runFrame(kFrame);
  const std::string mail = platform::mailtoUrl(ShareAndRate::shareAddress(), share.subject(), share.body());
  // The pattern includes the closing quote, so the recorded address must end where the expected
  // one does.
  EXPECT_NE(trace().find("\"ev\":\"url\",\"url\":\"" + mail + "\""), std::string::npos) << trace();
  EXPECT_NE(share.body().find(ShareAndRate::storeUrl()), std::string::npos) << "the invitation carries the game's page";
  EXPECT_FALSE(share.subject().empty());

  share.RateUs();
  share.MoreGames();
  EXPECT_NE(trace().find(std::string("\"url\":\"") + ShareAndRate::storeUrl() + "\""), std::string::npos);
  EXPECT_NE(trace().find(std::string("\"url\":\"") + ShareAndRate::developerUrl() + "\""), std::string::npos);

  // The trace already holds url events from the calls above; searching from this offset looks only
  // at what the iOS button adds.
  const std::size_t before = trace().size();
  share.OniOSTextSharingClick();
  app.runFrame(kFrame);
  EXPECT_EQ(trace().find("\"ev\":\"url\"", before), std::string::npos) << "the iOS share button does nothing";
}

TEST_F(HeadlessDevice, ACopyConfirmsWithAToastOfItsOwnTextEvenWhenEmpty) {
  EXPECT_TRUE(platform::copyToClipboard("Laneshift 1.0 (build 7)", app));
  EXPECT_TRUE(platform::copyToClipboard("", app));
  // Five seconds of frames, 300 in all, give both toasts time to reach the trace.
  for (int i = 0; i < 60 * 5; ++i) app.runFrame(kFrame);
  // The raw string needs the delimiter j because the text itself contains a parenthesis followed
  // by a quote, which would end a plain raw literal early.
  EXPECT_NE(trace().find(R"j("ev":"toast","text":"Copied to clipboard: Laneshift 1.0 (build 7)")j"), std::string::npos)
      << trace();
  // The quote straight after the colon and space keeps the first toast from matching here.
  EXPECT_NE(trace().find(R"("ev":"toast","text":"Copied to clipboard: ")"), std::string::npos)
      << "nothing after the colon";
  EXPECT_NE(logs.find("clipboard (headless"), std::string::npos) << "headless, the copy is recorded, not made";
}

}  // namespace
}  // namespace device_test
