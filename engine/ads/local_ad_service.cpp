// The stand-in's requests, advertisements, consent and worker thread.
#include "engine/ads/local_ad_service.h"

#include "engine/ads/local_ad_parts.h"

#include <algorithm>

namespace quill {

namespace {
// Plays an advertising service with timers, one overlay slot and a worker thread. A request sets a
// timer through Later; Tick runs the due ones, which work out the result and pass the callback to
// Deliver, and the worker runs it. Tick ends by waiting for the worker, so time moves only when
// Tick is called. The mutex guards the job queue and the worker's flags; timers, overlay and
// consent state are used without it and belong to the thread that calls Tick.
const char* kAdapter = "LocalStandIn";
const char* kDomain = "local";
}  // namespace

// --- the stand-in's advertisements ------------------------------------------------------

namespace {

// One public advertisement type over the shared state.
template <class Base> class LocalAd : public Base, public LocalAdService::FullScreen,
                                      public std::enable_shared_from_this<LocalAd<Base>> {
public:
    // The service is held weakly: an advertisement the game keeps does not prolong the service's
    // life, and once it is gone CanShowAd is false and Show does nothing.
    LocalAd(std::weak_ptr<LocalAdService> service, AdFormat f, std::string unit, ResponseInfo r, double at)
        : FullScreen(f, std::move(unit), std::move(r), at), service_(std::move(service)) {}

    bool CanShowAd() const override {
        const std::shared_ptr<LocalAdService> s = service_.lock();
        // The limit itself counts as expired, as in Open: loaded at 10 with expireAfter 60, it can
        // show at 69.9 but not at 70. An overlay already on screen is not considered, so Show can
        // still end in failedToOpen.
        return s && !shown && !destroyed && s->now() < loadedAt + s->settings.expireAfter;
    }
    void Destroy() override {
        destroyed = true;
        if (std::shared_ptr<LocalAdService> s = service_.lock()) s->Forget(this);
    }
    ResponseInfo GetResponseInfo() const override { return response; }
    // The qualifier is needed because the plain name would mean this method and not the field.
    AdFormat format() const override { return FullScreen::format; }
    FullScreenAd& face() override { return *this; }

    void Open(RewardHandler onReward) {
        // Passes shared ownership, so the overlay keeps the advertisement alive even if the game
        // drops its own pointer while it is showing.
        if (std::shared_ptr<LocalAdService> s = service_.lock()) s->Open(this->shared_from_this(), std::move(onReward));
    }

private:
    std::weak_ptr<LocalAdService> service_;
};

class LocalInterstitial : public LocalAd<InterstitialAd> {
public:
    using LocalAd::LocalAd;
    // A null handler is how Tick knows that there is no reward to give.
    void Show() override { Open(nullptr); }
};
class LocalAppOpen : public LocalAd<AppOpenAd> {
public:
    using LocalAd::LocalAd;
    void Show() override { Open(nullptr); }
};
class LocalRewarded : public LocalAd<RewardedAd> {
public:
    using LocalAd::LocalAd;
    void Show(RewardHandler onReward) override { Open(std::move(onReward)); }
};
class LocalRewardedInterstitial : public LocalAd<RewardedInterstitialAd> {
public:
    using LocalAd::LocalAd;
    void Show(RewardHandler onReward) override { Open(std::move(onReward)); }
};

class LocalConsentForm : public ConsentForm {
public:
    explicit LocalConsentForm(std::weak_ptr<LocalAdService> service) : service_(std::move(service)) {}
    void Show(std::function<void(std::optional<FormError>)> onDismissed) override {
        if (std::shared_ptr<LocalAdService> s = service_.lock()) s->ShowForm(std::move(onDismissed));
    }

private:
    std::weak_ptr<LocalAdService> service_;
};

}  // namespace

// --- the service ------------------------------------------------------------------------

LocalAdService::LocalAdService(std::shared_ptr<MainThreadQueue> mainThread, LocalAdSettings s)
    : AdService(std::move(mainThread)), settings(s) {}

// The order matters: refuse new jobs and drop the waiting ones, let a running one finish, then cut
// the banners loose. The last reference must not be released on the worker, because a thread
// cannot join itself.
LocalAdService::~LocalAdService() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        jobs_.clear();
    }
    wake_.notify_all();
    // Not joinable when nothing was ever delivered, since Deliver starts the thread on first use.
    if (worker_.joinable()) worker_.join();
    for (const std::weak_ptr<Banner>& w : banners_)
        if (std::shared_ptr<Banner> b = w.lock()) b->Detach();
}

void LocalAdService::Initialize(std::function<void()> onComplete) {
    ++counts_.initializations;
    // onComplete must be callable: the worker runs it unchecked, unlike the event handlers, which
    // are tested for being empty.
    Later(settings.initDelay, [this, onComplete] { Deliver(onComplete); });
}

std::shared_ptr<BannerView> LocalAdService::CreateBannerView(const std::string& unitId, AdSize size, AdPosition position) {
    ++counts_.banners;
    auto banner = std::make_shared<Banner>(*this, unitId, size, position);
    // The game owns the views. Dropping dead entries here keeps the list from growing as banners
    // are replaced.
    std::erase_if(banners_, [](const std::weak_ptr<Banner>& w) { return w.expired(); });
    banners_.push_back(banner);
    return banner;
}

std::optional<AdError> LocalAdService::ErrorFor(const std::string& unitId) const {
    // Tested before the mode, so an empty ID fails even when loads are set to fill.
    if (unitId.empty()) return AdError{1, kDomain, "Invalid request: the ad unit ID is empty."};
    switch (settings.loads) {
    case LocalAdSettings::Loads::Fill: return std::nullopt;
    case LocalAdSettings::Loads::NoFill: return AdError{3, kDomain, "No fill."};
    case LocalAdSettings::Loads::Fail: break;
    }
    return AdError{2, kDomain, "Network error: the request could not reach the server."};
}

// Banners and full-screen formats draw from one counter, and a failed load uses up no number.
ResponseInfo LocalAdService::NextResponse() { return {"local-" + std::to_string(nextResponse_++), kAdapter}; }

template <class Ad, class Impl>
void LocalAdService::Load(AdFormat format, const std::string& unitId, AdLoaded<Ad> done) {
    // The format is the index, from 0 for Interstitial to 3 for AppOpen, so a new format needs a
    // slot in loads.
    ++counts_.loads[int(format)];
    Later(settings.loadDelay, [this, format, unitId, done] {
        // The mode is read when the timer fires, so a change of settings during the delay affects
        // this load.
        if (std::optional<AdError> error = ErrorFor(unitId)) {
            Deliver([done, e = *error] { done(nullptr, e); });
            return;
        }
        // now_ is the moment the load ends, so the delay does not count towards expiry.
        // weak_from_this gives a usable reference only if the service is owned by a shared_ptr.
        std::shared_ptr<Ad> ad = std::make_shared<Impl>(weak_from_this(), format, unitId, NextResponse(), now_);
        Deliver([done, ad] { done(ad, std::nullopt); });
    });
}

void LocalAdService::LoadInterstitialAd(const std::string& unitId, const AdRequest&, AdLoaded<InterstitialAd> done) {
    Load<InterstitialAd, LocalInterstitial>(AdFormat::Interstitial, unitId, std::move(done));
}
void LocalAdService::LoadRewardedAd(const std::string& unitId, const AdRequest&, AdLoaded<RewardedAd> done) {
    Load<RewardedAd, LocalRewarded>(AdFormat::Rewarded, unitId, std::move(done));
}
void LocalAdService::LoadRewardedInterstitialAd(const std::string& unitId, const AdRequest&,
                                                AdLoaded<RewardedInterstitialAd> done) {
    Load<RewardedInterstitialAd, LocalRewardedInterstitial>(AdFormat::RewardedInterstitial, unitId, std::move(done));
}
void LocalAdService::LoadAppOpenAd(const std::string& unitId, const AdRequest&, AdLoaded<AppOpenAd> done) {
    Load<AppOpenAd, LocalAppOpen>(AdFormat::AppOpen, unitId, std::move(done));
}

int LocalAdService::SubscribeAppState(std::function<void(AppState)> listener) {
    appStateListeners_[nextToken_] = std::move(listener);
    // Returns the token just used as the key, then moves on, so tokens are not reused.
    return nextToken_++;
}

void LocalAdService::UnsubscribeAppState(int token) { appStateListeners_.erase(token); }

void LocalAdService::ApplicationStateChanged(AppState state) {
    // The listener is copied into the job, so unsubscribing afterwards does not disturb a call
    // already queued.
    for (const auto& [token, listener] : appStateListeners_) Deliver([listener, state] { listener(state); });
}

void LocalAdService::UpdateConsentInfo(const ConsentRequestParameters&, std::function<void(std::optional<FormError>)> done) {
    ++counts_.consentUpdates;
    Later(settings.loadDelay, [this, done] {
        if (settings.loads == LocalAdSettings::Loads::Fail) {
            Deliver([done] { done(FormError{2, "Network error: consent information could not be updated."}); });
            return;
        }
        // Only an unknown status is filled in, so an answer already given survives a later update.
        // A failed update returns above and leaves both the status and formAvailable_ as they
        // were.
        if (consent_ == ConsentStatus::Unknown)
            consent_ = settings.consentRequired ? ConsentStatus::Required : ConsentStatus::NotRequired;
        formAvailable_ = settings.consentRequired;
        Deliver([done] { done(std::nullopt); });
    });
}

void LocalAdService::LoadConsentForm(std::function<void(std::shared_ptr<ConsentForm>, std::optional<FormError>)> done) {
    ++counts_.consentFormLoads;
    Later(settings.loadDelay, [this, done] {
        // Checked when the timer fires. A load requested right after UpdateConsentInfo in the same
        // frame finds the form if consent is required, because both wait loadDelay and the
        // update's timer was set first.
        if (!formAvailable_) {
            Deliver([done] { done(nullptr, FormError{1, "No consent form is available; update the consent information first."}); });
            return;
        }
        std::shared_ptr<ConsentForm> form = std::make_shared<LocalConsentForm>(weak_from_this());
        Deliver([done, form] { done(form, std::nullopt); });
    });
}

LocalAdService::Counts LocalAdService::counts() const {
    // The worker raises the callback count under this lock.
    std::lock_guard lock(mutex_);
    Counts c = counts_;
    c.appStateListeners = int(appStateListeners_.size());
    return c;
}

// The pointer is borrowed: closing the overlay may free the advertisement, so do not keep it.
FullScreenAd* LocalAdService::shownAd() const {
    return overlay_.kind == OverlayKind::FullScreen && overlay_.ad ? &overlay_.ad->face() : nullptr;
}

// --- showing ----------------------------------------------------------------------------

void LocalAdService::Open(std::shared_ptr<FullScreen> ad, RewardHandler onReward) {
    // A destroyed advertisement is ignored without an event; the refusals below send failedToOpen.
    if (ad->destroyed) return;
    FullScreenAd& face = ad->face();
    auto fail = [&](std::string message) {
        Deliver([f = face.events.failedToOpen, e = AdError{0, kDomain, std::move(message)}] { if (f) f(e); });
    };
    if (ad->shown) return fail("The ad has already been shown.");
    if (now_ >= ad->loadedAt + settings.expireAfter) return fail("The ad has expired.");
    if (overlay_.kind != OverlayKind::None) return fail("Another full-screen ad or form is on screen.");
    if (settings.failShows) return fail("Internal error: the ad could not be presented.");
    // Set only after the checks have passed, so an advertisement refused because something else
    // was on screen can be tried again.
    ad->shown = true;
    overlay_ = {};
    overlay_.kind = OverlayKind::FullScreen;
    overlay_.since = now_;
    // This empties the parameter, but the object lives on in overlay_, so face stays valid for the
    // events below.
    overlay_.ad = std::move(ad);
    overlay_.onReward = std::move(onReward);
    Deliver([f = face.events.opened] { if (f) f(); });
    Deliver([f = face.events.impression] { if (f) f(); });
    Deliver([f = face.events.paid, v = settings.earning] { if (f) f(v); });
}

// Clearing the overlay also drops its reward handler, so an advertisement destroyed before
// rewardAfter gives no reward.
void LocalAdService::Forget(const FullScreen* ad) {
    // A destroyed advertisement leaves the screen without further events.
    if (overlay_.kind == OverlayKind::FullScreen && overlay_.ad.get() == ad) overlay_ = {};
}

void LocalAdService::ShowForm(std::function<void(std::optional<FormError>)> onDismissed) {
    if (overlay_.kind != OverlayKind::None) {
        Deliver([onDismissed] { onDismissed(FormError{3, "Another full-screen ad or form is on screen."}); });
        return;
    }
    overlay_ = {};
    overlay_.kind = OverlayKind::ConsentForm;
    overlay_.since = now_;
    overlay_.onDismissed = std::move(onDismissed);
}

void LocalAdService::AnswerConsent() {
    consent_ = ConsentStatus::Obtained;
    // The handler is copied into the job before the next line clears it.
    Deliver([f = overlay_.onDismissed] { if (f) f(std::nullopt); });
    overlay_ = {};
}

// Reads the handlers before resetting overlay_. The consent form has no branch here because
// AnswerConsent reports its end. A banner destroyed while its page is open gets no closed event,
// though the page still goes away.
void LocalAdService::CloseOverlay() {
    if (overlay_.kind == OverlayKind::FullScreen)
        Deliver([f = overlay_.ad->face().events.closed] { if (f) f(); });
    else if (overlay_.kind == OverlayKind::AdvertiserPage && overlay_.banner && !overlay_.banner->destroyed)
        Deliver([f = overlay_.banner->events.closed] { if (f) f(); });
    overlay_ = {};
}

void LocalAdService::ClickBanner(const std::shared_ptr<Banner>& banner) {
    Deliver([f = banner->events.clicked] { if (f) f(); });
    // The click is reported in any case, but a page opens, and opened is sent, only when the
    // screen is free.
    if (overlay_.kind != OverlayKind::None) return;
    overlay_ = {};
    overlay_.kind = OverlayKind::AdvertiserPage;
    overlay_.since = now_;
    overlay_.banner = banner;
    Deliver([f = banner->events.opened] { if (f) f(); });
}

// --- the frame and the worker -----------------------------------------------------------

void LocalAdService::Later(double delay, std::function<void()> action) {
    // A negative delay counts as zero: at now_ 10 a delay of -1 is due at 10.
    timers_.push_back({now_ + std::max(0.0, delay), std::move(action)});
}

void LocalAdService::Tick(double now) {
    now_ = now;
    // Due timers in the order they were set; a timer may set another that is already due.
    for (bool ran = true; ran;) {
        ran = false;
        // Takes the first due timer in the list and not the earliest: at now 6, one due at 5 and
        // set first runs before one due at 3. The scan restarts after each action because the
        // action may have changed the list.
        for (size_t i = 0; i < timers_.size(); ++i) {
            if (timers_[i].due > now_) continue;
            // Moved out and erased before it runs: an action that calls Later may make the vector
            // reallocate, which would destroy the function while it is executing.
            std::function<void()> action = std::move(timers_[i].action);
            timers_.erase(timers_.begin() + std::ptrdiff_t(i));
            action();
            ran = true;
            break;
        }
    }
    // Given once per showing: opened at 10 with rewardAfter 5, it is queued by the first Tick at
    // 15 or later, and the rewarded flag stops a second one.
    if (overlay_.kind == OverlayKind::FullScreen && overlay_.onReward && !overlay_.rewarded &&
        now_ - overlay_.since >= settings.rewardAfter) {
        overlay_.rewarded = true;
        Deliver([f = overlay_.onReward] { f(AdReward{"Reward", 1}); });
    }
    // Waiting here means that actions the callbacks posted with RunOnMainThread are already queued
    // when AdSystem::BeforeUpdate runs them right after Tick.
    Drain();
}

void LocalAdService::Deliver(std::function<void()> callback) {
    {
        std::lock_guard lock(mutex_);
        // Once the destructor has begun, a callback is dropped and no new thread can start.
        if (stopping_) return;
        jobs_.push_back(std::move(callback));
        if (!worker_.joinable()) worker_ = std::thread([this] { WorkerLoop(); });
    }
    wake_.notify_one();
}

void LocalAdService::WorkerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // Jobs still waiting are not run on shutdown.
        if (stopping_) return;
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        // Set under the same lock as the pop, so Drain cannot see an empty queue and take a job
        // still running for finished.
        busy_ = true;
        // The callback runs unlocked; one that leads back to Deliver or counts() would otherwise
        // deadlock.
        lock.unlock();
        job();
        job = nullptr;  // what it held goes here, off the main thread, like the rest of it
        lock.lock();
        busy_ = false;
        ++counts_.callbacks;
        if (jobs_.empty()) idle_.notify_all();
    }
}

// Must not be called from a callback: busy_ stays true until that callback returns. For the same
// reason a callback must not wait for the thread that is in Tick.
void LocalAdService::Drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return stopping_ || (jobs_.empty() && !busy_); });
}

}  // namespace quill
