// The advertisement controller over the local stand-in: one controller across scene loads,
// loading and reloading the formats, the hint reward, the app-open freshness, banners, and
// every line it logs.
#include "game/ads/ad_controller.h"

#include <gtest/gtest.h>

#include "engine/core/foreground.h"
#include "engine/assets/scene_manager.h"
#include "engine/input/input.h"
#include "game/player_state/saved_progress.h"
#include "tests/engine/ads/ads_test_support.h"

namespace quill {
namespace {

// Drives a live AdController against the local ad service and judges it by the log lines, the
// service's counters and the overlay on screen. A test loads a scene, takes a Mark() in the log,
// calls a Show or Request method, then steps the world so that the service's callbacks reach the
// controller and its lines can be compared with those since the mark. Time moves only through
// stepping, so the waits follow the service's delays: about a second for a load, three or five for
// a countdown. Settings on local() are changed in mid-test to choose how loads and shows end, and
// later steps depend on them being put back.
const char* kScene = R"([ { "name": "Ads", "components": [ { "type": "AdController",
    "BannerId": "unit/banner", "SecondBannerId": "unit/banner-2", "InterstitialId": "unit/interstitial",
    "RewardInterstitialId": "unit/rewarded-interstitial", "RewardedVideoId": "unit/rewarded",
    "AppOpenAdId": "unit/app-open", "RewardInterstitialKeyword": "horror" } ] } ])";

// Start of the response text, cut before the number. The number counts the loads answered so far,
// so a test that runs many loads matches this prefix instead of an exact id.
const char* kResponse = "{ Response ID: local-";

// Adds a ready controller to the log, click and service helpers of AdsTest. Tests that watch the
// start-up itself load kScene on their own, because Ready() has already stepped past it.
class AdControllerTest : public AdsTest {
protected:
    // A controller whose three formats have loaded.
    AdController& Ready() {
        EXPECT_EQ(t.Load(kScene), "");
        // Initialisation and the loads after it are done by about 1.3 seconds, as the first test
        // shows; 1.5 leaves a margin. A shorter wait would hand out a controller with empty ad
        // pointers.
        t.StepSeconds(1.5f);
        AdController* c = AdController::Instance();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
        // can't be used in a function that returns a reference.
        EXPECT_NE(c, nullptr);
        return *c;
    }
};

// Splits the start into three moments: one step (initialised, nothing requested), 0.3 seconds
// (requests made, nothing answered) and 1.3 seconds (all answered). The response ids 1, 2 and 3
// then prove the order: interstitial, rewarded, rewarded interstitial.
TEST_F(AdControllerTest, WakeUpInitialisesThenLoadsTheThreeFormatsInOrder) {
    const size_t mark = Mark();
    ASSERT_EQ(t.Load(kScene), "");
    t.Step();
    EXPECT_EQ(local().counts().initializations, 1);
    EXPECT_EQ(local().counts().appStateListeners, 1);
    EXPECT_EQ(local().counts().loads[int(AdFormat::Interstitial)], 0) << "nothing loads before initialisation";
    t.StepSeconds(0.3f);
    // Three requests give two lines, because the interstitial's request logs nothing. Its place as
    // the first is seen only from its response id below.
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"I Loading the rewarded ad.", "I Loading the rewarded interstitial ad."}));
    t.StepSeconds(1.0f);
    const std::vector<std::string> lines = LinesSince(mark);
    // Two request lines plus three load lines. It is an ASSERT because the indexes 2 to 4 below
    // would run past the end of a shorter list.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[2], "I Interstitial ad loaded with response : { Response ID: local-1, Adapter: LocalStandIn }");
    EXPECT_EQ(lines[3], "I Rewarded ad loaded with response : { Response ID: local-2, Adapter: LocalStandIn }");
    EXPECT_EQ(lines[4], "I Rewarded interstitial ad loaded with response : { Response ID: local-3, Adapter: LocalStandIn }");
    AdController& c = *AdController::Instance();
    EXPECT_TRUE(c.interstitialAd && c.rewardedAd && c.rewardedInterstitialAd);
    EXPECT_FALSE(c.appOpenAd) << "the app-open format loads only when asked";
    // Persistence is what carries the controller and its loaded ads across scene loads; the next
    // test depends on it.
    EXPECT_TRUE(c.gameObject().persistent());
}

// Uses the real scenes instead of kScene, since the duplicate comes from going back to a menu
// scene that holds its own controller. The first must stay the Instance(), with the same ad
// objects and no further initialisation, listener or load.
TEST_F(AdControllerTest, ASecondControllerRemovesItselfAndTheFirstKeepsItsAdvertisements) {
    SceneManager& scenes = t.world.GetSystem<SceneManager>();
    std::string error;
    ASSERT_TRUE(scenes.LoadNow("QuillomarMain", error)) << error;
    t.StepSeconds(1.5f);
    AdController* first = AdController::Instance();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->interstitialAd);
    // Held as shared pointers so that the old ads stay alive for the whole test. A replacement
    // can't then be given the same address and pass the equality checks below by chance.
    const std::shared_ptr<InterstitialAd> interstitial = first->interstitialAd;
    const std::shared_ptr<RewardedAd> rewarded = first->rewardedAd;
    // A copy taken by value, so it stays fixed while the service goes on counting.
    const LocalAdService::Counts before = local().counts();

    // The menu again, as after a game: its copy of the controller arrives and leaves.
    for (const char* scene : {"TestGrounds", "QuillomarMain"}) {
        const size_t mark = Mark();
        ASSERT_TRUE(scenes.LoadNow(scene, error)) << error;
        // Longer than initialisation and a load together, so a duplicate that had begun either
        // would show up in the counters or the log by now.
        t.StepSeconds(2.0f);
        EXPECT_EQ(AdController::Instance(), first) << scene;
        EXPECT_EQ(t.world.FindObjectsOfType<AdController>().size(), 1u) << scene;
        EXPECT_EQ(first->interstitialAd, interstitial);
        EXPECT_EQ(first->rewardedAd, rewarded);
        EXPECT_TRUE(interstitial->CanShowAd());
        const LocalAdService::Counts now = local().counts();
        EXPECT_EQ(now.initializations, before.initializations);
        EXPECT_EQ(now.appStateListeners, 1);
        // Indexes 0 to 3 take in the app-open format too, which was not loaded at the start and
        // must not be loaded by a scene change.
        for (int f = 0; f < 4; ++f) EXPECT_EQ(now.loads[f], before.loads[f]) << scene << " format " << f;
        EXPECT_EQ(Find(mark, "I Loading"), -1) << scene;
    }
    // Looks the object up by name, to show that the one left in the world is the first
    // controller's and not the copy from the menu.
    EXPECT_EQ(t.world.Find("AdController")->GetComponent<AdController>(), first);
}

// Follows one interstitial from show to reload. It also fixes that input is blocked while the ad
// is up and comes back after closing, even for a button held all along.
TEST_F(AdControllerTest, AShownInterstitialCoversTheGameUntilClosedThenReloads) {
    AdController& c = Ready();
    const size_t mark = Mark();
    c.ShowInterstitialAd();
    c.ShowInterstitialAd();  // at once again: the first is on screen, nothing is loaded
    t.Step();
    // The two calls log at once, while the ad's own events wait for the Step. That is why the
    // refusal of the second call comes before the first ad's opening line.
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{
                                    "I Showing interstitial ad.", "E Interstitial ad is not ready yet.",
                                    "I Interstitial ad full screen content opened.",
                                    "I Interstitial ad recorded an impression.", "I Interstitial ad paid 1500 USD."}));
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::FullScreen);

    // Play input is held while it is up; there is no way out before the countdown.
    t.Hold("Forward");
    t.Step();
    EXPECT_FALSE(Input::GetButton("Forward"));
    EXPECT_FALSE(ButtonShown("Close  X"));
    // The interstitial's countdown is three seconds; only then does the close button exist to be
    // clicked.
    t.StepSeconds(3.0f);
    ASSERT_TRUE(Click("Close  X"));
    t.Step();
    EXPECT_TRUE(Input::GetButton("Forward"));
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::None);
    EXPECT_GE(Find(mark, "I Interstitial ad full screen content closed."), 0);
    // One load from the start and one requested by the closing. The count rises at the request, so
    // it is already 2 here although the new ad needs about another second.
    EXPECT_EQ(local().counts().loads[int(AdFormat::Interstitial)], 2);

    t.StepSeconds(1.1f);
    EXPECT_EQ(Count(mark, "I Interstitial ad loaded with response : "), 1);
    const size_t again = Mark();
    c.ShowInterstitialAd();
    EXPECT_EQ(LinesSince(again).front(), "I Showing interstitial ad.");
}

// The order matters: the controller asks for a replacement before it logs the failure. The
// rewarded format is used because its request writes a line, which makes the order visible.
TEST_F(AdControllerTest, AFailedShowReloadsFirstThenReportsTheError) {
    AdController& c = Ready();
    local().settings.failShows = true;
    const size_t mark = Mark();
    c.ShowRewardedAd();
    t.Step();
    const std::vector<std::string> lines = LinesSince(mark);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "I Loading the rewarded ad.");
    EXPECT_EQ(lines[1], "E Rewarded ad failed to open full screen content with error : Code: 0, Message: Internal "
                        "error: the ad could not be presented., Domain: local");
    // A show that fails must leave no overlay behind, or play input would stay held with nothing
    // on screen to close.
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::None);
    local().settings.failShows = false;
    t.StepSeconds(1.1f);
    EXPECT_EQ(Count(mark, "I Rewarded ad loaded with response : "), 1);
    EXPECT_TRUE(c.rewardedAd->CanShowAd());
}

// Runs the start-up with two kinds of failure. One request per format is made and reported, and a
// new one comes only from a caller.
TEST_F(AdControllerTest, AFailedLoadIsReportedAndNotRetried) {
    struct Case {
        LocalAdSettings::Loads loads;
        const char* error;
    };
    const Case cases[] = {
        {LocalAdSettings::Loads::NoFill, "Code: 3, Message: No fill., Domain: local"},
        {LocalAdSettings::Loads::Fail, "Code: 2, Message: Network error: the request could not reach the server., Domain: local"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.error);
        // The controller is persistent, so the last case's one has to go first; otherwise the
        // newly loaded one would find it and remove itself, and no loads would happen. In the
        // first case there is nothing to clear.
        t.world.UnloadScene(false);
        t.Step();
        local().settings.loads = k.loads;
        // The service lives through both cases and its counters add up, so the check below
        // compares with this copy instead of a fixed number.
        const LocalAdService::Counts before = local().counts();
        const size_t mark = Mark();
        ASSERT_EQ(t.Load(kScene), "");
        t.StepSeconds(1.5f);
        const std::string e = k.error;
        EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{
                                        "I Loading the rewarded ad.", "I Loading the rewarded interstitial ad.",
                                        "E interstitial ad failed to load an ad with error : " + e,
                                        "E Rewarded ad failed to load an ad with error : " + e,
                                        "E rewarded interstitial ad failed to load an ad with error : " + e}));
        // Nothing tries again on its own, and showing what is not there is harmless.
        t.StepSeconds(10);
        AdController& c = *AdController::Instance();
        for (int f = 0; f < 3; ++f) EXPECT_EQ(local().counts().loads[f], before.loads[f] + 1) << f;
        const size_t shows = Mark();
        c.ShowRewardedAd();
        c.ShowRewardedInterstitialAd();
        c.ShowInterstitialAd();
        c.ShowAppOpenAd();
        t.Step();
        // Four shows give two lines: the interstitial and app-open formats report a missing ad,
        // while both rewarded formats stay silent.
        EXPECT_EQ(LinesSince(shows), (std::vector<std::string>{"E Interstitial ad is not ready yet.",
                                                                "E App open ad is not ready yet."}));
        EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::None);
        // A caller's own request, once the network fills again, does load.
        local().settings.loads = LocalAdSettings::Loads::Fill;
        c.RequestAndLoadInterstitialAd();
        t.StepSeconds(1.1f);
        EXPECT_TRUE(c.interstitialAd && c.interstitialAd->CanShowAd());
    }
}

// The reward arrives off the main thread and is queued, and the saved values change only when the
// queue runs. A hint is added only if Disclose is exactly 1, which is then set to 0: with Help at
// 2, Disclose 1 gives 3 and 0, while Disclose 0 or 2 leaves both values as they were.
TEST_F(AdControllerTest, TheHintIsGrantedOnceOnlyWhenAskedForAndWrittenOnTheMainThread) {
    struct Case {
        int disclose, helpAfter, discloseAfter;
    };
    AdController& c = Ready();
    for (const Case& k : {Case{1, 3, 0}, Case{0, 2, 0}, Case{2, 2, 2}}) {
        SCOPED_TRACE("disclose " + std::to_string(k.disclose));
        keys::Help.Set(2);
        keys::Disclose.Set(k.disclose);
        // From the second case on, this is the ad reloaded after the last one was closed, so it
        // also checks the wait at the end of the loop.
        ASSERT_TRUE(c.rewardedInterstitialAd && c.rewardedInterstitialAd->CanShowAd());
        const size_t mark = Mark();
        c.ShowRewardedInterstitialAd();
        // Stops just short of the five seconds after which the reward is earned.
        t.StepSeconds(4.9f);
        EXPECT_EQ(keys::Help.Get(), 2);
        // The reward reaches the worker; the store is untouched until the main thread runs it.
        local().Tick(t.world.time.unscaledTime + 0.2);
        EXPECT_EQ(keys::Help.Get(), 2);
        EXPECT_EQ(keys::Disclose.Get(), k.disclose);
        EXPECT_GE(AdSystem::Of(t.world).mainThread()->pending(), 1u);
        AdSystem::Of(t.world).mainThread()->Run();
        EXPECT_EQ(keys::Help.Get(), k.helpAfter);
        EXPECT_EQ(keys::Disclose.Get(), k.discloseAfter);
        EXPECT_EQ(Count(mark, "I Rewarded interstitial ad rewarded the user. Type: Reward, amount: 1."), 1);
        t.StepSeconds(1);
        EXPECT_EQ(keys::Help.Get(), k.helpAfter) << "one show, one reward";
        ASSERT_TRUE(Click("Close  X"));
        t.StepSeconds(1.1f);  // reloaded for the next case
        EXPECT_EQ(Count(mark, "I Rewarded interstitial ad full screen content closed."), 1);
    }

    // The rewarded format logs its reward and grants nothing.
    keys::Disclose.Set(1);
    // Disclose is 1 here, the value that would grant a hint, so an unchanged Help of 2 (left by
    // the last case) shows that this format doesn't touch the saved values.
    const size_t mark = Mark();
    c.ShowRewardedAd();
    t.StepSeconds(5.1f);
    EXPECT_EQ(Count(mark, "I Rewarded ad rewarded the user. Type: Reward, amount: 1."), 1);
    EXPECT_EQ(keys::Help.Get(), 2);
    EXPECT_EQ(keys::Disclose.Get(), 1);
}

// Tests both sides of the limit with a clock that the test moves by hand. Stepping the world
// doesn't advance it, so expiry times can be compared exactly.
TEST_F(AdControllerTest, AnAppOpenAdvertisementIsShownOnlyWithinFourHoursOfLoading) {
    AdController& c = Ready();
    AdController::Clock::time_point now = AdController::Clock::time_point() + std::chrono::hours(1000);
    // Captures now by reference, so the later additions to now are seen by the controller without
    // setting the clock again.
    c.clock = [&now] { return now; };
    size_t mark = Mark();
    c.ShowAppOpenAd();
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"E App open ad is not ready yet."}));

    c.RequestAndLoadAppOpenAd();
    t.StepSeconds(1.1f);
    // Index 0 is the refusal from the show above, so the request's line is at 1 and the load's
    // line comes after it.
    EXPECT_EQ(Find(mark, "I Loading the app open ad."), 1);
    EXPECT_GE(Find(mark, "I App open ad loaded with response : "), 2);
    EXPECT_EQ(c._expireTime, now + std::chrono::hours(4));

    // One second before expiry, at 1003:59:59 on the test's clock, the ad may still be shown.
    now += std::chrono::hours(4) - std::chrono::seconds(1);
    mark = Mark();
    c.ShowAppOpenAd();
    t.Step();
    EXPECT_EQ(LinesSince(mark).front(), "I Showing app open ad.");
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::FullScreen);
    ASSERT_TRUE(Click("Continue to app"));
    EXPECT_GE(Find(mark, "I App open ad full screen content closed."), 0);
    t.StepSeconds(1.1f);  // its closing loaded the next one, fresh from now
    // Counted from the reload and not from the first load: 1003:59:59 plus four hours is
    // 1007:59:59.
    EXPECT_EQ(c._expireTime, now + std::chrono::hours(4));

    // Lands exactly on the expiry time. The ad is refused, so the limit itself already counts as
    // too late.
    now += std::chrono::hours(4);
    mark = Mark();
    c.ShowAppOpenAd();
    t.Step();
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"E App open ad is not ready yet."}));
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::None);
}

// This expiry belongs to the service and is separate from the controller's four-hour clock. The
// ads load within Ready()'s 1.5 seconds, so two more seconds take them past the age of 2. The
// rewarded show is silent, which leaves one line for two calls.
TEST_F(AdControllerTest, AnExpiredAdvertisementIsNotShown) {
    local().settings.expireAfter = 2;
    AdController& c = Ready();
    t.StepSeconds(2);
    const size_t mark = Mark();
    c.ShowInterstitialAd();
    c.ShowRewardedAd();
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"E Interstitial ad is not ready yet."}));
}

// Sizes double from dp to pixels and the position number picks the anchor. A 320x50 banner becomes
// 640x100 and, centred at the top, starts at (1280 - 640) / 2 = 320. At position 6 the 600x500
// rectangle is centred both ways, at 340 and (720 - 500) / 2 = 110.
TEST_F(AdControllerTest, BannersSitAtTheirPositionAndSizeAndLogTheirEvents) {
    AdController& c = Ready();
    struct Case {
        BannerAdType type;
        int position;
        ScreenRect rect;  // on the 1280x720 test screen: 2 pixels per dp
    };
    // The leaderboard is 1456 pixels wide on a 1280 screen, so anchored at the right its left edge
    // is at -176: it keeps its size and runs off the screen. The smart banner takes the full width
    // and is 64 high, hence 720 - 64 = 656.
    const Case cases[] = {
        {BannerAdType::Banner, 0, {320, 0, 640, 100}},
        {BannerAdType::MediumRectangle, 6, {340, 110, 600, 500}},
        {BannerAdType::IABBanner, 4, {0, 600, 936, 120}},
        {BannerAdType::Leaderboard, 3, {1280 - 1456, 0, 1456, 180}},
        {BannerAdType::SmartBanner, 1, {0, 656, 1280, 64}},
    };
    for (const Case& k : cases) {
        // Type and position must be set before the show, which builds a new view from them.
        c.BannerType = k.type;
        c.BannerAdPosition = k.position;
        c.ShowBannerAd();
        t.StepSeconds(1.1f);
        ASSERT_EQ(local().bannerRects().size(), 1u) << int(k.type) << " replaces the last one";
        EXPECT_EQ(local().bannerRects()[0], k.rect) << int(k.type);
    }
    EXPECT_EQ(local().counts().banners, 5);

    c.BannerType = BannerAdType::Banner;
    c.BannerAdPosition = 1;
    size_t mark = Mark();
    c.ShowBannerAd();
    t.StepSeconds(1.1f);
    // The id is 9 because Ready() used 1 to 3 and the five banners above used 4 to 8. Another load
    // added earlier in this test would shift it.
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{
                                    "I Banner view loaded an ad with response : { Response ID: local-9, Adapter: LocalStandIn }",
                                    "I Banner view recorded an impression.", "I Banner view paid 1500 USD."}));
    // A click opens the advertiser's page over the game; going back closes it.
    mark = Mark();
    ASSERT_TRUE(Click("Test Ad  ·  Stand-in banner 320x50"));
    EXPECT_EQ(local().overlay(), LocalAdService::OverlayKind::AdvertiserPage);
    ASSERT_TRUE(Click("Back to the game"));
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"I Banner view was clicked.",
                                                           "I Banner view full screen content opened.",
                                                           "I Banner view full screen content closed."}));
    // Hiding takes the banner off the screen; destroying also clears bannerView. Both are then
    // called again with no view and must do nothing.
    c.HideBanner();
    t.Step();
    EXPECT_TRUE(local().bannerRects().empty());
    c.DestroyBannerAd();
    EXPECT_FALSE(c.bannerView);
    c.DestroyBannerAd();  // nothing to destroy: nothing happens
    c.HideBanner();

    // The second banner has its own fields and view.
    c.SecondBannerType = SecondBannerAdType::MediumRectangle;
    c.SecondBannerAdPosition = 5;
    c.ShowSecondBannerAd();
    t.StepSeconds(1.1f);
    ASSERT_EQ(local().bannerRects().size(), 1u);
    // Position 5 is the bottom right corner: 1280 - 600 = 680 and 720 - 500 = 220.
    EXPECT_EQ(local().bannerRects()[0], ScreenRect(680, 220, 600, 500));
    c.DestroySecondBannerAd();
    t.Step();
    EXPECT_TRUE(local().bannerRects().empty());

    local().settings.loads = LocalAdSettings::Loads::NoFill;
    mark = Mark();
    c.ShowBannerAd();
    t.StepSeconds(1.1f);
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{
                                    "E Banner view failed to load an ad with error : Code: 3, Message: No fill., Domain: local"}));
}

// Every line of every full-screen format, in the order a player's watching gives them.
TEST_F(AdControllerTest, EachFormatLogsItsWholeLife) {
    struct Format {
        const char* name;  // the lines' subject
        // Kept apart from name because the failed-load lines of some formats begin in lower case
        // and the comparison is exact.
        const char* failedLoad;
        void (AdController::*load)();
        void (AdController::*show)();
        const char* close;
        // Seconds to wait before the close button can be clicked; the app-open ad can be left at
        // once.
        double watch;
    };
    const Format formats[] = {
        {"Interstitial ad", "interstitial ad", &AdController::RequestAndLoadInterstitialAd,
         &AdController::ShowInterstitialAd, "Close  X", 3},
        {"Rewarded ad", "Rewarded ad", &AdController::RequestAndLoadRewardedAd, &AdController::ShowRewardedAd,
         "Close  X", 5},
        {"Rewarded interstitial ad", "rewarded interstitial ad", &AdController::RequestAndLoadRewardedInterstitialAd,
         &AdController::ShowRewardedInterstitialAd, "Close  X", 5},
        {"App open ad", "app open ad", &AdController::RequestAndLoadAppOpenAd, &AdController::ShowAppOpenAd,
         "Continue to app", 0},
    };
    AdController& c = Ready();
    for (const Format& f : formats) {
        SCOPED_TRACE(f.name);
        const std::string n = f.name;
        (c.*f.load)();
        t.StepSeconds(1.1f);
        size_t mark = Mark();
        (c.*f.show)();
        // Lets the opening, impression and payment lines be logged before the click, so that their
        // order below is fixed.
        t.Step();
        ASSERT_TRUE(Click("Learn more"));
        t.StepSeconds(float(f.watch));
        ASSERT_TRUE(Click(f.close));
        std::vector<std::string> lines;
        // Drops the lines that not all formats write, such as the reward and the reload request,
        // so that one expected list fits all four.
        for (const std::string& line : LinesSince(mark))
            if (line.find("Showing") == std::string::npos && line.find("rewarded the user") == std::string::npos &&
                line.find("Loading") == std::string::npos)
                lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"I " + n + " full screen content opened.",
                                                   "I " + n + " recorded an impression.", "I " + n + " paid 1500 USD.",
                                                   "I " + n + " was clicked.", "I " + n + " full screen content closed."}));
        t.StepSeconds(1.1f);
        EXPECT_EQ(Count(mark, "I " + n + " loaded with response : " + kResponse), 1) << "reloaded after closing";

        local().settings.failShows = true;
        mark = Mark();
        (c.*f.show)();
        t.Step();
        EXPECT_GE(Find(mark, "E " + n + " failed to open full screen content with error : Code: 0"), 0);
        local().settings.failShows = false;
        // The failed show has already requested a reload by now, and that reload is the one meant
        // to fail: the service settles a load's result when it ends, not when it is requested.
        local().settings.loads = LocalAdSettings::Loads::NoFill;
        t.StepSeconds(1.1f);
        EXPECT_GE(Find(mark, std::string("E ") + f.failedLoad + " failed to load an ad with error : Code: 3"), 0);
        // Has to be back to Fill before the next format's load, which would otherwise fail and
        // leave nothing to show.
        local().settings.loads = LocalAdSettings::Loads::Fill;
    }
}

// Checks that a focus change is logged once each way and that destroying the controller also
// removes its listener from the service.
TEST_F(AdControllerTest, AppStateChangesAreLoggedUntilTheControllerGoes) {
    AdController& c = Ready();
    size_t mark = Mark();
    // The window losing focus, then winning it back.
    SetInForeground(t.world, false);
    t.Step();
    SetInForeground(t.world, true);
    t.Step();
    t.Step();
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"I App State changed to : Background",
                                                           "I App State changed to : Foreground"}));
    t.world.Destroy(&c.gameObject());
    // Destruction takes effect during a step, so the instance and the listener count are read only
    // after it.
    t.Step();
    EXPECT_EQ(AdController::Instance(), nullptr);
    EXPECT_EQ(local().counts().appStateListeners, 0);
    mark = Mark();
    SetInForeground(t.world, false);
    // Two steps, as after the last change above, so a line that arrived late would still be
    // caught.
    t.Step();
    t.Step();
    EXPECT_TRUE(LinesSince(mark).empty());
}

// The controller still exists with advertising off and its methods can be called as usual. Only
// the interstitial's show writes a line, and no overlay holds back play input.
TEST_F(AdControllerTest, WithAdvertisingOffTheGameGoesOnWithoutAny) {
    std::string error;
    // Set before the scene loads, so that the controller starts up with advertising already off.
    ASSERT_TRUE(AdSystem::Of(t.world).Configure("off", error));
    ASSERT_EQ(t.Load(kScene), "");
    t.StepSeconds(2);
    AdController& c = *AdController::Instance();
    const size_t mark = Mark();
    c.ShowBannerAd();
    c.ShowRewardedAd();
    c.ShowRewardedInterstitialAd();
    c.ShowInterstitialAd();
    c.RequestAndLoadAppOpenAd();
    t.Hold("Forward");
    t.Step();
    EXPECT_TRUE(Input::GetButton("Forward"));
    EXPECT_EQ(LinesSince(mark), (std::vector<std::string>{"E Interstitial ad is not ready yet."}));
    // An unknown mode is refused with false and a message that lists the accepted words and quotes
    // the one given.
    EXPECT_FALSE(AdSystem::Of(t.world).Configure("loud", error));
    EXPECT_EQ(error, "--ads needs fill, nofill, fail or off, got 'loud'");
}

}  // namespace
}  // namespace quill
