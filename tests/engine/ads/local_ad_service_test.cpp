// The local stand-in network: delays, its worker thread, failures, and what outlives it.
#include "engine/ads/local_ad_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/engine/ads/ads_test_support.h"

namespace quill {
namespace {

using LocalService = AdsTest;

// Tick takes the absolute time in seconds. The request is made at 10.0 with a delay of 0.5, so it
// is due at 10.5: the tick at 10.49 must deliver nothing and the one at 10.5 must deliver.
TEST_F(LocalService, LoadsCompleteAfterTheDelayOnTheWorkerThread) {
    auto queue = std::make_shared<MainThreadQueue>();
    auto service = std::make_shared<LocalAdService>(queue);
    service->settings.loadDelay = 0.5;
    const std::thread::id main = std::this_thread::get_id();
    std::atomic<int> arrived{0};
    // This and loaded are plain variables written on the worker thread. The callback writes them
    // before it raises the atomic counter, and the test reads the counter first, which makes both
    // writes visible here.
    std::thread::id on;
    std::shared_ptr<InterstitialAd> loaded;
    service->Tick(10.0);
    service->LoadInterstitialAd("unit", {}, [&](std::shared_ptr<InterstitialAd> ad, std::optional<AdError> error) {
        on = std::this_thread::get_id();
        EXPECT_FALSE(error);
        loaded = ad;
        ++arrived;
    });
    service->Tick(10.49);
    EXPECT_EQ(arrived, 0);
    service->Tick(10.5);
    ASSERT_EQ(arrived, 1);  // Tick returns once the worker has delivered
    EXPECT_NE(on, main);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->CanShowAd());
    EXPECT_EQ(loaded->GetResponseInfo().adapter, "LocalStandIn");

    // Each request is answered on its own; a missing unit identifier is an invalid request.
    std::optional<AdError> invalid;
    service->LoadRewardedAd("", {}, [&](std::shared_ptr<RewardedAd> ad, std::optional<AdError> error) {
        EXPECT_FALSE(ad);
        invalid = error;
    });
    service->Tick(11.0);
    ASSERT_TRUE(invalid);
    EXPECT_EQ(invalid->code, 1);
    // One callback for the load that succeeded and one for the load that was refused.
    EXPECT_EQ(service->counts().callbacks, 2);
    EXPECT_EQ(queue->pending(), 0u) << "the stand-in itself never posts to the main thread";
}

TEST_F(LocalService, AShownAdvertisementCannotBeShownAgainAndADestroyedOneGoesQuietly) {
    auto service = std::make_shared<LocalAdService>(std::make_shared<MainThreadQueue>());
    service->settings.loadDelay = 0;
    std::shared_ptr<InterstitialAd> first, second;
    service->LoadInterstitialAd("unit", {}, [&](auto ad, auto) { first = ad; });
    service->LoadInterstitialAd("unit", {}, [&](auto ad, auto) { second = ad; });
    service->Tick(1);
    ASSERT_TRUE(first && second);

    std::atomic<int> opened{0}, failed{0}, closed{0};
    std::string why;
    for (auto* ad : {first.get(), second.get()}) {
        ad->events.opened = [&] { ++opened; };
        ad->events.closed = [&] { ++closed; };
        ad->events.failedToOpen = [&](const AdError& e) { why = e.message, ++failed; };
    }
    first->Show();
    service->Tick(1.1);
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(first->CanShowAd());
    // Both calls fail for different reasons: the first advertisement has been used up, and the
    // second is asked for while the first is still on screen. The variable why keeps the message
    // that arrived last.
    first->Show();
    second->Show();  // one full-screen advertisement at a time
    service->Tick(1.2);
    EXPECT_EQ(failed, 2);
    EXPECT_EQ(why, "Another full-screen ad or form is on screen.");

    first->Destroy();
    service->Tick(1.3);
    EXPECT_EQ(service->overlay(), LocalAdService::OverlayKind::None);
    // Destroy clears the overlay without reporting a close, so code that waits for closed gets no
    // call on this path. The refused Show did not use up the second advertisement, which can still
    // be shown.
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(second->CanShowAd());

    // Advertisements and views held past the service's end are inert, not dangling.
    std::shared_ptr<BannerView> banner = service->CreateBannerView("unit", AdSize::Banner(), AdPosition::Top);
    // Drops the test's only reference to the service while it still holds an advertisement and a
    // banner. The calls below have to return quietly; for the banner, getting through them is the
    // whole check.
    service.reset();
    EXPECT_FALSE(second->CanShowAd());
    second->Show();
    second->Destroy();
    banner->LoadAd({});
    banner->Destroy();
}

}  // namespace
}  // namespace quill
