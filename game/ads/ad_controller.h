// The game's one way to advertising: keeps an interstitial, a rewarded and a rewarded
// interstitial advertisement loaded, offers the app-open format and two banners, reloads a
// format once it has been shown, grants the hint reward, and logs every event. The first
// controller lives on across scene loads; later copies remove themselves.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "engine/ads/ad_service.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/ads/on_main_thread.h"

namespace quill {

struct FullScreenLines;

// The standard banner sizes; both banners choose from the same list.
enum class BannerAdType { Banner = 0, MediumRectangle = 1, IABBanner = 2, Leaderboard = 3, SmartBanner = 4 };
enum class SecondBannerAdType { Banner = 0, MediumRectangle = 1, IABBanner = 2, Leaderboard = 3, SmartBanner = 4 };
template <> struct EnumNames<BannerAdType> {
    static constexpr const char* names[] = {"Banner", "MediumRectangle", "IABBanner", "Leaderboard", "SmartBanner"};
};
template <> struct EnumNames<SecondBannerAdType> {
    static constexpr const char* names[] = {"Banner", "MediumRectangle", "IABBanner", "Leaderboard", "SmartBanner"};
};

class AdController : public Component {
public:
    using Clock = std::chrono::system_clock;

    // Ad unit identifiers: settings of the build, set in the scene.
    std::string BannerId;
    std::string SecondBannerId;
    std::string InterstitialId;
    std::string RewardInterstitialId;
    std::string RewardedVideoId;
    std::string AppOpenAdId;
    // The one targeting keyword of the rewarded interstitial's requests; none when empty.
    std::string RewardInterstitialKeyword;
    int BannerAdPosition = 0;        // Top 0, Bottom 1, TopLeft 2, TopRight 3, BottomLeft 4, BottomRight 5, Center 6
    int SecondBannerAdPosition = 0;  // the same codes
    BannerAdType BannerType = BannerAdType::Banner;
    SecondBannerAdType SecondBannerType = SecondBannerAdType::Banner;

    // What the service has handed over; empty until loaded.
    std::shared_ptr<AppOpenAd> appOpenAd;
    std::shared_ptr<BannerView> bannerView;
    std::shared_ptr<BannerView> secondbannerView;
    std::shared_ptr<InterstitialAd> interstitialAd;
    std::shared_ptr<RewardedAd> rewardedAd;
    std::shared_ptr<RewardedInterstitialAd> rewardedInterstitialAd;
    // When the loaded app-open advertisement goes stale.
    Clock::time_point _expireTime{};
    // The wall clock; tests put their own.
    std::function<Clock::time_point()> clock = [] { return Clock::now(); };

    // The live controller of the process, or null.
    static AdController* Instance() { return _instance.get(); }

    static void Describe(Fields<AdController>& f);

    void Awake() override;
    void OnDestroy() override;

    void ShowBannerAd();
    void DestroyBannerAd();
    void HideBanner();
    void ShowSecondBannerAd();
    void DestroySecondBannerAd();
    void HideSecondBanner();
    void RequestAndLoadInterstitialAd();
    void ShowInterstitialAd();
    void DestroyInterstitialAd();
    void RequestAndLoadRewardedAd();
    void ShowRewardedAd();
    void RequestAndLoadRewardedInterstitialAd();
    void ShowRewardedInterstitialAd();
    void RequestAndLoadAppOpenAd();
    void ShowAppOpenAd();

private:
    static inline Ref<AdController> _instance;

    template <class... Args, class F> std::function<void(Args...)> Hop(F work) {
        return OnMainThread<Args...>(*service_, *this, std::move(work));
    }
    std::shared_ptr<BannerView> MakeBanner(const std::string& unitId, AdSize size, int position);
    void ShowBanner(std::shared_ptr<BannerView>& view, const std::string& unitId, int type, int position);
    template <class Ad>
    void Load(std::shared_ptr<Ad> AdController::*slot, const std::string& unitId, const AdRequest& request,
              const FullScreenLines& lines, void (AdController::*reload)());
    void Subscribe(FullScreenAd& ad, const FullScreenLines& lines, void (AdController::*reload)());

    std::shared_ptr<AdService> service_;
    int appStateToken_ = 0;
};

}  // namespace quill
