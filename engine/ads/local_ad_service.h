// The local stand-in for an advertising network: requests complete after a delay, every
// callback arrives on a worker thread, loads can be made to fail or find no fill, shows can
// fail, loaded advertisements expire, and what a network would put on screen (banners, the
// full-screen formats with their countdown and close button, the advertiser's page after a
// banner click, the consent form) is drawn over the game by the UI layer.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/ads/ad_service.h"
#include "engine/ui/ui_rect.h"

namespace quill {

struct LocalAdSettings {
    enum class Loads { Fill, NoFill, Fail };
    Loads loads = Loads::Fill;         // Fail also fails the consent requests
    double initDelay = 0.25;           // seconds of real time until initialisation completes, >= 0
    double loadDelay = 1.0;            // seconds a load (or a consent request) takes, >= 0
    bool failShows = false;            // a show reports a failure instead of opening
    double expireAfter = 3600;         // seconds a loaded full-screen advertisement stays showable, > 0
    double closeAfter = 3;             // seconds before an interstitial can be closed, >= 0
    double rewardAfter = 5;            // seconds a rewarded format must be watched, >= 0
    bool consentRequired = true;       // the player lives where consent must be asked
    AdValue earning{1500, "USD", 1};   // what every impression earns (micros)
};

class LocalAdService : public AdService, public std::enable_shared_from_this<LocalAdService> {
public:
    LocalAdService(std::shared_ptr<MainThreadQueue> mainThread, LocalAdSettings settings = {});
    ~LocalAdService() override;

    LocalAdSettings settings;  // main thread; takes effect for the next request or show

    void Initialize(std::function<void()> onComplete) override;
    std::shared_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size, AdPosition position) override;
    void LoadInterstitialAd(const std::string& unitId, const AdRequest& request, AdLoaded<InterstitialAd> done) override;
    void LoadRewardedAd(const std::string& unitId, const AdRequest& request, AdLoaded<RewardedAd> done) override;
    void LoadRewardedInterstitialAd(const std::string& unitId, const AdRequest& request,
                                    AdLoaded<RewardedInterstitialAd> done) override;
    void LoadAppOpenAd(const std::string& unitId, const AdRequest& request, AdLoaded<AppOpenAd> done) override;
    int SubscribeAppState(std::function<void(AppState)> listener) override;
    void UnsubscribeAppState(int token) override;
    void UpdateConsentInfo(const ConsentRequestParameters& params,
                           std::function<void(std::optional<FormError>)> done) override;
    bool IsConsentFormAvailable() const override { return formAvailable_; }
    ConsentStatus GetConsentStatus() const override { return consent_; }
    void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) override;

    // Advances requests and countdowns, then waits until the worker has delivered everything
    // handed to it, so that a frame sees the same callbacks on every run.
    void Tick(double now) override;
    void DrawOverlays() override;
    bool CoversGame() const override { return overlay_.kind != OverlayKind::None; }

    // The application went to the background or came back (the window lost or won focus).
    void ApplicationStateChanged(AppState state) override;

    // What a test can see.
    struct Counts {
        int initializations = 0;
        int loads[4] = {};          // by AdFormat
        int banners = 0;            // views created
        int appStateListeners = 0;  // subscribed now
        int consentUpdates = 0;
        int consentFormLoads = 0;
        int callbacks = 0;          // delivered by the worker
    };
    Counts counts() const;
    enum class OverlayKind { None, FullScreen, AdvertiserPage, ConsentForm };
    OverlayKind overlay() const { return overlay_.kind; }
    // The full-screen advertisement on screen, or null.
    FullScreenAd* shownAd() const;
    // Where each visible banner is drawn, in pixels.
    std::vector<ScreenRect> bannerRects() const;

    // --- used by the stand-in's advertisements ---
    class Banner;
    class FullScreen;
    // Runs action on the main thread in the first Tick at least delay seconds from now.
    void Later(double delay, std::function<void()> action);
    // Hands a callback to the worker thread.
    void Deliver(std::function<void()> callback);
    double now() const { return now_; }
    // What a request for unitId ends with under the settings: nothing, or the error.
    std::optional<AdError> ErrorFor(const std::string& unitId) const;
    ResponseInfo NextResponse();
    void Open(std::shared_ptr<FullScreen> ad, RewardHandler onReward);
    void ShowForm(std::function<void(std::optional<FormError>)> onDismissed);
    void Forget(const FullScreen* ad);

private:
    struct Timer {
        double due;
        std::function<void()> action;
    };
    struct Overlay {
        OverlayKind kind = OverlayKind::None;
        double since = 0;
        std::shared_ptr<FullScreen> ad;
        RewardHandler onReward;
        bool rewarded = false;
        std::shared_ptr<Banner> banner;  // the advertiser's page of this banner
        std::function<void(std::optional<FormError>)> onDismissed;
    };
    template <class Ad, class Impl> void Load(AdFormat format, const std::string& unitId, AdLoaded<Ad> done);
    void WorkerLoop();
    void Drain();
    ScreenRect BannerRect(const Banner& b) const;
    void DrawFullScreen();
    void DrawAdvertiserPage();
    void DrawConsentForm();
    void CloseOverlay();
    void AnswerConsent();
    void ClickBanner(const std::shared_ptr<Banner>& banner);

    double now_ = 0;
    std::vector<Timer> timers_;
    std::vector<std::weak_ptr<Banner>> banners_;
    std::map<int, std::function<void(AppState)>> appStateListeners_;
    int nextToken_ = 1;
    int nextResponse_ = 1;
    ConsentStatus consent_ = ConsentStatus::Unknown;
    bool formAvailable_ = false;
    Overlay overlay_;

    // The worker thread and what it has been handed.
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::deque<std::function<void()>> jobs_;
    bool busy_ = false, stopping_ = false;
    std::thread worker_;
    Counts counts_;
};

}  // namespace quill
