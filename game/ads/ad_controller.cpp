// The advertisement controller: wake-up, banners, the four full-screen formats, their events
// and the hint reward.
#include "game/ads/ad_controller.h"

#include <cmath>
#include <cstdio>

#include "engine/ads/ad_system.h"
#include "engine/assets/registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "game/player_state/saved_progress.h"

namespace quill {

// Connects scene settings and button operations to the advertising service. Awake makes the first
// controller the live one, takes the service and, once that has initialised, requests three of the
// full-screen formats. Load empties a format's slot and requests an advertisement; the answer
// fills the slot, and Subscribe attaches the events, of which closing and failing to open start
// the next load. Service callbacks are wrapped by Hop, so their work on the controller's fields
// runs on the main thread. With advertising off the service is null: loads and banner requests
// return early and the slots stay empty.
void AdController::Describe(Fields<AdController>& f) {
    using A = AdController;
    f("BannerId", &A::BannerId)("SecondBannerId", &A::SecondBannerId)("InterstitialId", &A::InterstitialId)
     ("RewardInterstitialId", &A::RewardInterstitialId)("RewardedVideoId", &A::RewardedVideoId)
     ("AppOpenAdId", &A::AppOpenAdId)("RewardInterstitialKeyword", &A::RewardInterstitialKeyword)
     ("BannerAdPosition", &A::BannerAdPosition)("SecondBannerAdPosition", &A::SecondBannerAdPosition)
     ("BannerType", &A::BannerType)("SecondBannerType", &A::SecondBannerType);
    f.operation("ShowBannerAd", &A::ShowBannerAd)
     .operation("DestroyBannerAd", &A::DestroyBannerAd)
     .operation("HideBanner", &A::HideBanner)
     .operation("ShowSecondBannerAd", &A::ShowSecondBannerAd)
     .operation("DestroySecondBannerAd", &A::DestroySecondBannerAd)
     .operation("HideSecondBanner", &A::HideSecondBanner)
     .operation("RequestAndLoadInterstitialAd", &A::RequestAndLoadInterstitialAd)
     .operation("ShowInterstitialAd", &A::ShowInterstitialAd)
     .operation("DestroyInterstitialAd", &A::DestroyInterstitialAd)
     .operation("RequestAndLoadRewardedAd", &A::RequestAndLoadRewardedAd)
     .operation("ShowRewardedAd", &A::ShowRewardedAd)
     .operation("RequestAndLoadRewardedInterstitialAd", &A::RequestAndLoadRewardedInterstitialAd)
     .operation("ShowRewardedInterstitialAd", &A::ShowRewardedInterstitialAd)
     .operation("RequestAndLoadAppOpenAd", &A::RequestAndLoadAppOpenAd)
     .operation("ShowAppOpenAd", &A::ShowAppOpenAd);
}


// The log lines of one full-screen format.
struct FullScreenLines {
    const char* loading;  // null: the format logs nothing when it starts loading
    // This line and the two failure lines end open: the response or error text is appended to
    // them.
    const char* loaded;
    const char* loadFailed;
    // Carries the marks {0} for the value and {1} for the currency code, which PaidLine fills.
    const char* paid;
    const char* impression;
    const char* clicked;
    const char* opened;
    const char* closed;
    const char* failedToOpen;
};

namespace {

const FullScreenLines kInterstitial = {
    nullptr,
    "Interstitial ad loaded with response : ",
    "interstitial ad failed to load an ad with error : ",
    "Interstitial ad paid {0} {1}.",
    "Interstitial ad recorded an impression.",
    "Interstitial ad was clicked.",
    "Interstitial ad full screen content opened.",
    "Interstitial ad full screen content closed.",
    "Interstitial ad failed to open full screen content with error : ",
};
const FullScreenLines kRewarded = {
    "Loading the rewarded ad.",
    "Rewarded ad loaded with response : ",
    "Rewarded ad failed to load an ad with error : ",
    "Rewarded ad paid {0} {1}.",
    "Rewarded ad recorded an impression.",
    "Rewarded ad was clicked.",
    "Rewarded ad full screen content opened.",
    "Rewarded ad full screen content closed.",
    "Rewarded ad failed to open full screen content with error : ",
};
const FullScreenLines kRewardedInterstitial = {
    "Loading the rewarded interstitial ad.",
    "Rewarded interstitial ad loaded with response : ",
    "rewarded interstitial ad failed to load an ad with error : ",
    "Rewarded interstitial ad paid {0} {1}.",
    "Rewarded interstitial ad recorded an impression.",
    "Rewarded interstitial ad was clicked.",
    "Rewarded interstitial ad full screen content opened.",
    "Rewarded interstitial ad full screen content closed.",
    "Rewarded interstitial ad failed to open full screen content with error : ",
};
const FullScreenLines kAppOpen = {
    "Loading the app open ad.",
    "App open ad loaded with response : ",
    "app open ad failed to load an ad with error : ",
    "App open ad paid {0} {1}.",
    "App open ad recorded an impression.",
    "App open ad was clicked.",
    "App open ad full screen content opened.",
    "App open ad full screen content closed.",
    "App open ad failed to open full screen content with error : ",
};

// Fills {0} and {1} of a fixed line.
std::string Format(std::string line, const std::string& a, const std::string& b) {
    // Replaces the first occurrence of each three-character mark and leaves a line without it
    // alone. "Banner view paid {0} {1}." with "1500" and "EUR" becomes "Banner view paid 1500
    // EUR."
    for (const auto& [mark, value] : {std::pair<const char*, const std::string&>{"{0}", a}, {"{1}", b}})
        if (size_t at = line.find(mark); at != std::string::npos) line.replace(at, 3, value);
    return line;
}

std::string Amount(double amount) {
    // Whole amounts print without a fraction or exponent: 10.0 gives "10", while 2.5 falls through
    // to %g and gives "2.5". The bound keeps the cast within int64_t, and infinities and NaN also
    // end up in %g.
    if (amount == std::floor(amount) && std::fabs(amount) < 1e15) return std::to_string(int64_t(amount));
    char text[32];
    std::snprintf(text, sizeof text, "%g", amount);
    return text;
}

std::string PaidLine(const char* line, const AdValue& v) { return Format(line, std::to_string(v.value), v.currencyCode); }

// Takes a plain int because the two banner enums are separate types with the same values. 0 and
// any unknown value give the standard banner.
AdSize SizeOf(int type) {
    switch (type) {
    case 1: return AdSize::MediumRectangle();
    case 2: return AdSize::IABBanner();
    case 3: return AdSize::Leaderboard();
    case 4: return AdSize::SmartBanner();
    default: return AdSize::Banner();
    }
}

// The service's load operation of each format.
void LoadWith(AdService& s, const std::string& id, const AdRequest& r, AdLoaded<InterstitialAd> done) {
    // These overloads differ only in the advertisement type of the callback, which lets the single
    // Load template reach the right service call for each format.
    s.LoadInterstitialAd(id, r, std::move(done));
}
void LoadWith(AdService& s, const std::string& id, const AdRequest& r, AdLoaded<RewardedAd> done) {
    s.LoadRewardedAd(id, r, std::move(done));
}
void LoadWith(AdService& s, const std::string& id, const AdRequest& r, AdLoaded<RewardedInterstitialAd> done) {
    s.LoadRewardedInterstitialAd(id, r, std::move(done));
}
void LoadWith(AdService& s, const std::string& id, const AdRequest& r, AdLoaded<AppOpenAd> done) {
    s.LoadAppOpenAd(id, r, std::move(done));
}

// Added to the clock when an app-open advertisement arrives: one loaded at 10:00 can be shown
// until just before 14:00.
constexpr auto kAppOpenFreshness = std::chrono::hours(4);

}  // namespace

// --- wake-up ----------------------------------------------------------------------------

void AdController::Awake() {
    // A later copy removes its whole game object and returns before it takes the service or a
    // subscription, so its OnDestroy has nothing to undo.
    if (AdController* live = Instance(); live && live != this) {
        world().Destroy(&gameObject());
        return;
    }
    _instance = this;
    // The root is marked rather than this object alone, because the controller may sit below other
    // objects.
    transform().root().gameObject().setPersistent(true);
    service_ = AdSystem::Of(world()).service();
    if (!service_) return;  // advertising is off
    // The token is kept so that OnDestroy can end the subscription.
    appStateToken_ = service_->SubscribeAppState(Hop<AppState>([](AdController&, AppState state) {
        Log::Info(std::string("App State changed to : ") + AppStateName(state));
    }));
    // Initialisation completes on the service's thread; the loads start on the main thread's
    // next frame.
    service_->Initialize(Hop<>([](AdController& c) {
        // The app-open format isn't requested here; its first load waits for a call to
        // RequestAndLoadAppOpenAd.
        c.RequestAndLoadInterstitialAd();
        c.RequestAndLoadRewardedAd();
        c.RequestAndLoadRewardedInterstitialAd();
    }));
}

void AdController::OnDestroy() {
    // A zero token means there is no subscription. The service is checked first because it is null
    // when advertising is off and in a duplicate that left Awake early.
    if (service_ && appStateToken_) service_->UnsubscribeAppState(appStateToken_);
    appStateToken_ = 0;
    // Only the live controller clears the pointer; a duplicate being destroyed must leave the
    // first one registered.
    if (_instance.get() == this) _instance.reset();
}

// --- banners ----------------------------------------------------------------------------

std::shared_ptr<BannerView> AdController::MakeBanner(const std::string& unitId, AdSize size, int position) {
    std::shared_ptr<BannerView> view = service_->CreateBannerView(unitId, size, AdPositionFromCode(position));
    // The handler below is stored in the view's own events, so a shared pointer in it would form a
    // cycle and the view would never be released.
    const std::weak_ptr<BannerView> weak = view;
    BannerEvents& e = view->events;
    e.loaded = Hop<>([weak](AdController&) {
        if (std::shared_ptr<BannerView> v = weak.lock())
            Log::Info("Banner view loaded an ad with response : " + v->GetResponseInfo().ToString());
    });
    e.loadFailed = Hop<AdError>([](AdController&, const AdError& error) {
        Log::Error("Banner view failed to load an ad with error : " + error.ToString());
    });
    e.paid = Hop<AdValue>([](AdController&, const AdValue& v) { Log::Info(PaidLine("Banner view paid {0} {1}.", v)); });
    e.impression = Hop<>([](AdController&) { Log::Info("Banner view recorded an impression."); });
    e.clicked = Hop<>([](AdController&) { Log::Info("Banner view was clicked."); });
    e.opened = Hop<>([](AdController&) { Log::Info("Banner view full screen content opened."); });
    e.closed = Hop<>([](AdController&) { Log::Info("Banner view full screen content closed."); });
    // Comes after the handlers are set, so that even an immediate answer finds them in place.
    view->LoadAd(AdRequest{});
    return view;
}

namespace {
// Destroys and forgets a view or an advertisement; nothing happens without one.
template <class T> void DestroyAndForget(std::shared_ptr<T>& held) {
    if (!held) return;
    // Destroy is called explicitly because reset drops only this reference, and another shared
    // owner could keep the object alive.
    held->Destroy();
    held.reset();
}
}  // namespace

// Both banners work alike, each with its own fields and view: a new view every time.
void AdController::ShowBanner(std::shared_ptr<BannerView>& view, const std::string& unitId, int type, int position) {
    if (!service_) return;
    // The previous view is destroyed before its successor is created; the assignment below then
    // releases it. Calling this repeatedly therefore leaves one view per banner field.
    if (view) view->Destroy();
    view = MakeBanner(unitId, SizeOf(type), position);
}

void AdController::ShowBannerAd() { ShowBanner(bannerView, BannerId, int(BannerType), BannerAdPosition); }
void AdController::DestroyBannerAd() { DestroyAndForget(bannerView); }
void AdController::HideBanner() {
    // The view stays held after hiding. ShowBannerAd doesn't reveal it again but replaces it with
    // a new one.
    if (bannerView) bannerView->Hide();
}

void AdController::ShowSecondBannerAd() {
    ShowBanner(secondbannerView, SecondBannerId, int(SecondBannerType), SecondBannerAdPosition);
}
void AdController::DestroySecondBannerAd() { DestroyAndForget(secondbannerView); }
void AdController::HideSecondBanner() {
    if (secondbannerView) secondbannerView->Hide();
}

// --- full-screen formats ----------------------------------------------------------------

template <class Ad>
void AdController::Load(std::shared_ptr<Ad> AdController::*slot, const std::string& unitId, const AdRequest& request,
                        const FullScreenLines& lines, void (AdController::*reload)()) {
    if (!service_) return;
    // The old advertisement goes before the request is sent, so the slot is null while the load is
    // pending and the show methods treat the format as not ready.
    DestroyAndForget(this->*slot);
    if (lines.loading) Log::Info(lines.loading);
    // The callback outlives this call, so it captures a pointer to the lines rather than the
    // reference parameter. The tables passed in have static storage, which keeps the pointer
    // valid.
    const FullScreenLines* l = &lines;
    LoadWith(*service_, unitId, request,
             Hop<std::shared_ptr<Ad>, std::optional<AdError>>(
                 [slot, l, reload](AdController& c, const std::shared_ptr<Ad>& ad, const std::optional<AdError>& error) {
                     // A missing advertisement counts as a failure even when the service reports
                     // no error.
                     if (!ad || error) {
                         // No retry: the format stays empty until a caller loads it again.
                         Log::Error(std::string(l->loadFailed) + (error ? error->ToString() : "no ad was returned"));
                         return;
                     }
                     Log::Info(l->loaded + ad->GetResponseInfo().ToString());
                     // Runs on the main thread, like the show methods, so the slot needs no lock.
                     // Subscribing right after it means the events are attached before any later
                     // call can show the advertisement.
                     c.*slot = ad;
                     c.Subscribe(*ad, *l, reload);
                     // Only the app-open format expires, so the other instantiations leave this
                     // out. The time counts from the answer's arrival here, not from the request.
                     if constexpr (std::is_same_v<Ad, AppOpenAd>) c._expireTime = c.clock() + kAppOpenFreshness;
                 }));
}

// Attaches the same set of handlers to any full-screen format; the lines and the reload method are
// what differ between them.
void AdController::Subscribe(FullScreenAd& ad, const FullScreenLines& lines, void (AdController::*reload)()) {
    const FullScreenLines* l = &lines;
    FullScreenEvents& e = ad.events;
    e.paid = Hop<AdValue>([l](AdController&, const AdValue& v) { Log::Info(PaidLine(l->paid, v)); });
    e.impression = Hop<>([l](AdController&) { Log::Info(l->impression); });
    e.clicked = Hop<>([l](AdController&) { Log::Info(l->clicked); });
    e.opened = Hop<>([l](AdController&) { Log::Info(l->opened); });
    // An advertisement that has been shown is replaced at once: reload destroys it, empties the
    // slot and sends a new request. The reload comes before the log call, so "Loading the rewarded
    // ad." appears ahead of the line saying the old one closed.
    e.closed = Hop<>([l, reload](AdController& c) {
        (c.*reload)();
        Log::Info(l->closed);
    });
    // An advertisement that couldn't open is replaced in the same way as a closed one. This
    // differs from a failed load, which isn't repeated.
    e.failedToOpen = Hop<AdError>([l, reload](AdController& c, const AdError& error) {
        (c.*reload)();
        Log::Error(l->failedToOpen + error.ToString());
    });
}

void AdController::RequestAndLoadInterstitialAd() {
    // Passes itself as the reload method, so each later request reads the unit identifier again
    // and uses the value it has then.
    Load(&AdController::interstitialAd, InterstitialId, AdRequest{}, kInterstitial,
         &AdController::RequestAndLoadInterstitialAd);
}

void AdController::ShowInterstitialAd() {
    // The slot is null before the first load, during a reload, after a failure and with
    // advertising off; all of these end in the error line. Asking too early doesn't start a load.
    if (interstitialAd && interstitialAd->CanShowAd()) {
        Log::Info("Showing interstitial ad.");
        interstitialAd->Show();
    } else {
        Log::Error("Interstitial ad is not ready yet.");
    }
}

// Leaves the format empty until the next request; this call itself doesn't ask for a replacement.
void AdController::DestroyInterstitialAd() { DestroyAndForget(interstitialAd); }

void AdController::RequestAndLoadRewardedAd() {
    Load(&AdController::rewardedAd, RewardedVideoId, AdRequest{}, kRewarded, &AdController::RequestAndLoadRewardedAd);
}

void AdController::ShowRewardedAd() {
    // Unlike the interstitial, a rewarded advertisement that isn't ready is passed over without a
    // log line.
    if (!rewardedAd || !rewardedAd->CanShowAd()) return;
    // This reward is only logged; saved progress changes in the rewarded interstitial's callback
    // instead.
    rewardedAd->Show(Hop<AdReward>([](AdController&, const AdReward& reward) {
        Log::Info(Format("Rewarded ad rewarded the user. Type: {0}, amount: {1}.", reward.type, Amount(reward.amount)));
    }));
}

void AdController::RequestAndLoadRewardedInterstitialAd() {
    AdRequest request;
    // An empty setting adds no entry at all, rather than a blank keyword.
    if (!RewardInterstitialKeyword.empty()) request.keywords.push_back(RewardInterstitialKeyword);
    Load(&AdController::rewardedInterstitialAd, RewardInterstitialId, request, kRewardedInterstitial,
         &AdController::RequestAndLoadRewardedInterstitialAd);
}

void AdController::ShowRewardedInterstitialAd() {
    if (!rewardedInterstitialAd || !rewardedInterstitialAd->CanShowAd()) return;
    // The hint is earned only when the hint button asked for this advertisement.
    rewardedInterstitialAd->Show(Hop<AdReward>([](AdController&, const AdReward& reward) {
        // Clearing the flag with the grant makes one request worth one hint. With Help at 2 and
        // Disclose at 1 the reward leaves 3 and 0; a further reward then finds 0 and is only
        // logged.
        if (keys::Disclose.Get() == 1) {
            keys::Help.Set(keys::Help.Get() + 1);
            keys::Disclose.Set(0);
        }
        Log::Info(Format("Rewarded interstitial ad rewarded the user. Type: {0}, amount: {1}.", reward.type,
                         Amount(reward.amount)));
    }));
}

void AdController::RequestAndLoadAppOpenAd() {
    Load(&AdController::appOpenAd, AppOpenAdId, AdRequest{}, kAppOpen, &AdController::RequestAndLoadAppOpenAd);
}

void AdController::ShowAppOpenAd() {
    // The comparison is strict, so an advertisement that expires at 14:00 is refused at 14:00
    // exactly. A stale one stays in its slot and isn't replaced here; a new
    // RequestAndLoadAppOpenAd call brings a fresh one and a new expiry time.
    if (appOpenAd && appOpenAd->CanShowAd() && clock() < _expireTime) {
        Log::Info("Showing app open ad.");
        appOpenAd->Show();
    } else {
        Log::Error("App open ad is not ready yet.");
    }
}

}  // namespace quill
