// The advertising service the game talks to: banner views, the four full-screen formats,
// the application-state notifier and the consent step. A phone build plugs its network's
// SDK in behind this; desktop builds and tests use the local stand-in.
//
// Every callback and event may arrive on a thread of the service's own; callers move their
// work to the main thread with RunOnMainThread before touching the game.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/ads/ad_types.h"
#include "engine/ads/main_thread_queue.h"

namespace quill {

struct BannerEvents {
    std::function<void()> loaded;
    std::function<void(const AdError&)> loadFailed;
    std::function<void(const AdValue&)> paid;
    std::function<void()> impression, clicked, opened, closed;
};

class BannerView {
public:
    virtual ~BannerView() = default;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    // Takes it off the screen for good; a destroyed view sends no more events.
    virtual void Destroy() = 0;
    virtual ResponseInfo GetResponseInfo() const = 0;
    // Set on the main thread before LoadAd.
    BannerEvents events;
};

struct FullScreenEvents {
    std::function<void(const AdValue&)> paid;
    std::function<void()> impression, clicked, opened, closed;
    std::function<void(const AdError&)> failedToOpen;
};

enum class AdFormat { Interstitial, Rewarded, RewardedInterstitial, AppOpen };

class FullScreenAd {
public:
    virtual ~FullScreenAd() = default;
    // Loaded, not yet shown, not expired, not destroyed.
    virtual bool CanShowAd() const = 0;
    virtual void Destroy() = 0;
    virtual ResponseInfo GetResponseInfo() const = 0;
    virtual AdFormat format() const = 0;
    // Set on the main thread before showing.
    FullScreenEvents events;
};

class InterstitialAd : public FullScreenAd {
public:
    virtual void Show() = 0;
};
class AppOpenAd : public FullScreenAd {
public:
    virtual void Show() = 0;
};
using RewardHandler = std::function<void(const AdReward&)>;
class RewardedAd : public FullScreenAd {
public:
    virtual void Show(RewardHandler onReward) = 0;
};
class RewardedInterstitialAd : public FullScreenAd {
public:
    virtual void Show(RewardHandler onReward) = 0;
};

// A load ends with an advertisement or an error (a service may also give neither).
template <class Ad> using AdLoaded = std::function<void(std::shared_ptr<Ad> ad, std::optional<AdError> error)>;

class ConsentForm {
public:
    virtual ~ConsentForm() = default;
    // Shows the form; onDismissed runs once the player has answered (or it failed to show).
    virtual void Show(std::function<void(std::optional<FormError>)> onDismissed) = 0;
};

class AdService {
public:
    explicit AdService(std::shared_ptr<MainThreadQueue> mainThread) : mainThread_(std::move(mainThread)) {}
    virtual ~AdService() = default;
    AdService(const AdService&) = delete;
    AdService& operator=(const AdService&) = delete;

    virtual void Initialize(std::function<void()> onComplete) = 0;
    // Runs action on the main thread at the start of its next frame; callable from any thread.
    void RunOnMainThread(std::function<void()> action) { mainThread_->Post(std::move(action)); }

    virtual std::shared_ptr<BannerView> CreateBannerView(const std::string& unitId, AdSize size, AdPosition position) = 0;
    virtual void LoadInterstitialAd(const std::string& unitId, const AdRequest& request, AdLoaded<InterstitialAd> done) = 0;
    virtual void LoadRewardedAd(const std::string& unitId, const AdRequest& request, AdLoaded<RewardedAd> done) = 0;
    virtual void LoadRewardedInterstitialAd(const std::string& unitId, const AdRequest& request,
                                            AdLoaded<RewardedInterstitialAd> done) = 0;
    virtual void LoadAppOpenAd(const std::string& unitId, const AdRequest& request, AdLoaded<AppOpenAd> done) = 0;

    // The application going to the background and coming back. Returns a token for Unsubscribe.
    virtual int SubscribeAppState(std::function<void(AppState)> listener) = 0;
    virtual void UnsubscribeAppState(int token) = 0;

    // Consent: refresh what is known about the player, then load and show the form.
    virtual void UpdateConsentInfo(const ConsentRequestParameters& params,
                                   std::function<void(std::optional<FormError>)> done) = 0;
    virtual bool IsConsentFormAvailable() const = 0;
    virtual ConsentStatus GetConsentStatus() const = 0;
    virtual void LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) = 0;

    // Once per frame on the main thread, before the moved actions run: a service that works
    // in frames (the stand-in) advances here. now is real time in seconds.
    virtual void Tick(double /*now*/) {}
    // After the frame's updates: a service that draws through the game's UI draws here.
    virtual void DrawOverlays() {}
    // Something of the service covers the game and takes the player's input.
    virtual bool CoversGame() const { return false; }
    // The platform tells a service that cannot see it itself that the application went to the
    // background or came back.
    virtual void ApplicationStateChanged(AppState /*state*/) {}

private:
    std::shared_ptr<MainThreadQueue> mainThread_;
};

}  // namespace quill
