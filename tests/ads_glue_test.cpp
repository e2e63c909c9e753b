// The rewarded-video glue in a real run with our local provider: the save-me offer made live
// (watch, close, revive), what a close pays by where it happens, no video or offline, a video
// whose activity dies, a reload while a video waits, and what the ad service does at quit.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/physics/rigidbody.h"
#include "engine/render/renderer.h"
#include "game/ads/fb_ads_integration.h"
#include "game/ads/rewarded_video_ad_scene.h"
#include "game/ads/rewarded_video_screen.h"
#include "game/menus/ui_manager.h"
#include "game/player/jump_script.h"
#include "game/run_interface/pop_up_script.h"
#include "game/run_interface/save_me_script.h"
#include "game/scenes/plain_tile.h"
#include "game/track/object_pool.h"
#include "game/track/tile_anatomy.h"
#include "game_test_support.h"
#include "platform/data_dir.h"
#include "platform/network.h"
#include "platform/rewarded_video_provider.h"

namespace {

using engine::GameObject;
using platform::RewardedVideoProvider;

// Tests call start() themselves rather than having a SetUp(), because the no-fill case needs
// another provider setting before the scene loads. After start() a test brings the run to its end
// with hitCube(), lets frames pass until a popup is up, and then reads what happened from the
// trace lines, the log and the glue's own flags.
class AdsInARun : public ::testing::Test {
 protected:
  // The log sink goes in first so that lines written while the scene loads are kept. The provider
  // is added before load("Game2") so that it is there when the scene's ad code first asks for a
  // video.
  void start(bool fill = true) {
    engine::setLogSink([this](std::string_view line) { logs.emplace_back(line); });
    provider = &game.app().services().add(std::make_unique<RewardedVideoProvider>(
        RewardedVideoProvider::Settings{fill, 0.5, platform::dataDir() / "clips" / "reward.webm", false}));
    game.load("Game2");
    game.frames(40);  // the first video has had its 0.5 s
    // These look-ups need the loaded scene, so they come after load() and are checked once here
    // for the tests that follow.
    js = JumpScript::Instance();
    popups = PopUPScript::Instance();
    glue = game.app().findObjectOfType<RewardedVideoAdScene>();
    ASSERT_TRUE(js && popups && glue && UIManager::instance);
  }
  // The sink captures this fixture and writes into logs. It is taken out while logs still exists,
  // since members are destroyed after TearDown().
  void TearDown() override {
    engine::setLogSink({});
    platform::Network::setOnline(true);
  }

  // A plain cube of a pooled tile in the runner's lane just ahead: a real hit.
  void hitCube() {
    // The tile is placed so that its first cube lands at world z = 2.5 whatever kCubeZ[0] is: the
    // offset is taken off here and comes back as the cube's local z below.
    GameObject* tile = ObjectPoolManager::Spawn(PoolType::Box_0, {0.0F, 0.0F, 2.5F - game::scenes::kCubeZ[0]});
    ASSERT_NE(tile, nullptr);
    game::coinOf(*tile)->setActive(false);
    // One cube stays active, and the coin and the drop and rise parts are switched off, so the
    // runner meets one plain obstacle.
    for (int k = 0; k < game::kCubeCount; ++k) game::cubeOf(*tile, k)->setActive(k == 0);
    GameObject& cube = *game::cubeOf(*tile, 0);
    cube.getComponent<engine::MeshRenderer>()->setEnabled(true);
    game::dropPartOf(cube)->setActive(false);
    game::risePartOf(cube)->setActive(false);
    // The tile stands at x = 0, so the runner's world x can serve as the cube's local x.
    cube.transform().setLocalPosition({js->transform().position().x, 0.28F, game::scenes::kCubeZ[0]});
    // Stops at the frame of the hit, so the callers' own frame counts start from the game over.
    // After 30 frames without a hit the assertion fails.
    for (int f = 0; f < 30 && !js->isGameOver; ++f) game.frames(1);
    ASSERT_TRUE(js->isGameOver);
  }
  std::size_t count(const std::string& needle) { return game.lines(needle).size(); }
  // Compares whole lines, so a longer line that merely contains the text does not count.
  bool logged(const std::string& text) const { return std::find(logs.begin(), logs.end(), text) != logs.end(); }
  bool saveMeUp() const { return popups->SaveMEPop->activeSelf(); }

  test::GameApp game;
  // Declared after game and therefore destroyed before it: a sink still in place while the app
  // shuts down would write into a dead vector.
  std::vector<std::string> logs;
  // This and the pointers below are borrowed from the app and stay null until start() has run.
  RewardedVideoProvider* provider = nullptr;
  JumpScript* js = nullptr;
  PopUPScript* popups = nullptr;
  RewardedVideoAdScene* glue = nullptr;
};

TEST_F(AdsInARun, WatchingTheOfferedVideoToItsCloseRevivesTheRunnerOnce) {
  start();
  EXPECT_TRUE(glue->isLoaded);
  hitCube();
  game.frames(60);
  ASSERT_TRUE(saveMeUp()) << "online with a video ready: the offer";
  EXPECT_EQ(count("\"what\":\"show\""), 0u) << "never a video the player did not ask for";

  game.app().click("WatchVideoButton");
  ASSERT_NE(provider->showing(), nullptr);
  EXPECT_FALSE(glue->isLoaded);
  game.frames(1);
  ASSERT_NE(game.app().find("RewardedVideo"), nullptr) << "the video screen is up";
  // Taken one frame after the click, when the video screen is up. The later comparison is exact
  // because the countdown must stand still, not merely slow down.
  const float timerBefore = SaveMEScript::timer;
  game.frames(120);
  EXPECT_EQ(SaveMEScript::timer, timerBefore) << "the offer waits while the video plays";
  EXPECT_TRUE(js->isGameOver);

  ASSERT_TRUE(game.app().click(RewardedVideoScreen::kCloseButtonName));
  game.frames(1);
  EXPECT_EQ(game.app().find("RewardedVideo"), nullptr) << "the screen is gone";
  EXPECT_FALSE(js->isGameOver);
  EXPECT_TRUE(js->BlinkBool);
  EXPECT_FALSE(saveMeUp());
  EXPECT_FALSE(UIManager::instance->updateTotalCoins) << "a revival pays no coins";
  EXPECT_TRUE(logged("SAVEME"));
  EXPECT_EQ(count("\"what\":\"reward\""), 1u);
  // One load comes from the start of the run and one from the close. The single live video checked
  // next is that second request.
  EXPECT_EQ(count("\"what\":\"load\""), 2u) << "the next video is asked for at once";
  EXPECT_EQ(provider->liveVideos(), 1u) << "the closed video was disposed";
}

// Same video as in the revival test, but the run is already over for good when it closes, so the
// reward becomes coins instead of a revival.
TEST_F(AdsInARun, AVideoClosedAfterTheGameOverPopupPaysCoinsLaterAndRevivesNothing) {
  start();
  hitCube();
  game.frames(60);
  ASSERT_TRUE(saveMeUp());
  game.app().click("WatchVideoButton");
  game.frames(2);
  // The offer is ended meanwhile (the back key's way), so the game-over popup comes up.
  PopUPScript::rewardBool = false;
  PopUPScript::showSaveMeBool = false;
  game.frames(2);
  ASSERT_TRUE(UIManager::instance->isGameOver);
  // Closes through the provider, without the screen's close button, so the result rests on the
  // state of the run alone.
  provider->close();
  game.frames(1);
  EXPECT_TRUE(js->isGameOver) << "no revival under the game-over popup";
  EXPECT_TRUE(UIManager::instance->updateTotalCoins) << "the coins wait for the roster";
  EXPECT_FALSE(logged("SAVEME"));
}

// One reason for having no video to offer: either the provider has none (fill) or the device is
// offline.
struct NoVideoCase {
  const char* name;
  bool fill;
  bool online;
};
// Adds a parameter to the fixture, so these cases share start() and hitCube() with the plain
// tests.
class AdsInARunWithoutAVideo : public AdsInARun, public ::testing::WithParamInterface<NoVideoCase> {};

TEST_P(AdsInARunWithoutAVideo, TheGameOverPopupOpensAtOnce) {
  start(GetParam().fill);
  // The network goes off after start(), so in the Offline case a video has had its time to load
  // and the missing connection alone keeps the offer away.
  platform::Network::setOnline(GetParam().online);
  if (!GetParam().fill) {
    EXPECT_FALSE(glue->isLoaded);
    EXPECT_TRUE(logged("RewardedVideo ad failed to load with error: No fill"));
  }
  hitCube();
  game.frames(60);
  EXPECT_FALSE(saveMeUp());
  EXPECT_STREQ(popups->shownPopup(), "gameover");
  EXPECT_EQ(count("\"what\":\"show\""), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdsInARunWithoutAVideo,
                         ::testing::Values(NoVideoCase{"NoFill", false, true}, NoVideoCase{"Offline", true, false}),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(AdsInARun, AVideoWhoseActivityDiesPaysNothingAndTheOfferGoesOn) {
  start();
  hitCube();
  game.frames(60);
  game.app().click("WatchVideoButton");
  game.frames(30);
  // The pause and the return come without a frame between them. The frame after them lets the glue
  // see the result.
  game.app().setAppPaused(true);  // leaving the app during the video
  game.app().setAppPaused(false);
  game.frames(1);
  EXPECT_TRUE(logged("Rewarded video activity destroyed without being closed first."));
  EXPECT_EQ(count("\"what\":\"reward\""), 0u);
  EXPECT_FALSE(PopUPScript::rewardBool) << "the run does not wait for a close that will not come";
  EXPECT_TRUE(js->isGameOver);
  // While a video plays the countdown stands still, so reaching the game-over popup shows that the
  // wait was lifted.
  game.frames(6 * 60);
  EXPECT_STREQ(popups->shownPopup(), "gameover") << "the countdown ran on and closed the offer";
}

TEST_F(AdsInARun, AReloadWhileAVideoWaitsKeepsTheFlagAndDisposesTheOldObject) {
  start();
  hitCube();
  game.frames(60);
  ASSERT_TRUE(saveMeUp());
  // The id is kept from before the reload, to show that the glue now holds another object.
  const platform::RewardedVideoId first = glue->rewardedVideoAd;
  FbAdsIntegration::instance->loadAds();
  EXPECT_TRUE(glue->isLoaded) << "kept while the new request runs";
  EXPECT_NE(glue->rewardedVideoAd, first);
  EXPECT_EQ(provider->liveVideos(), 1u) << "the replaced object is gone: it can say nothing late";
  // A show in that window goes to the object still loading: nothing plays, nothing hangs.
  game.app().click("WatchVideoButton");
  EXPECT_EQ(provider->showing(), nullptr);
  EXPECT_FALSE(PopUPScript::rewardBool);
  // With frames of 1/60 s, 31 of them last about 0.517 s, just past the 0.5 s load delay set in
  // start().
  game.frames(31);
  EXPECT_TRUE(glue->isLoaded) << "the new request has answered";
}

TEST_F(AdsInARun, QuittingLogsTheSessionAndWritesTheLogoRecord) {
  start();
  game.app().quit();
  game.frames(1);
  // The number of seconds varies from run to run, so just the two ends of the line are compared.
  EXPECT_TRUE(std::any_of(logs.begin(), logs.end(), [](const std::string& l) {
    return l.rfind("Application ending after ", 0) == 0 && l.ends_with(" seconds");
  }));
  EXPECT_EQ(game.store().getText("logo"), "Start");
}

}  // namespace
