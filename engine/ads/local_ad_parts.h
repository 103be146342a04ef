// The stand-in's banner view and the state every full-screen advertisement shares; private
// to the stand-in.
#pragma once

#include "engine/ads/local_ad_service.h"

namespace quill {

class LocalAdService::Banner : public BannerView, public std::enable_shared_from_this<Banner> {
public:
    Banner(LocalAdService& service, std::string unit, AdSize s, AdPosition p)
        : service_(&service), unitId(std::move(unit)), size(s), position(p) {}

    void LoadAd(const AdRequest&) override {
        if (destroyed || !service_) return;
        std::weak_ptr<Banner> self = weak_from_this();
        LocalAdService* s = service_;
        // The timer holds the view weakly, so a pending load does not keep it alive. The raw
        // service pointer is enough because the service owns its timers.
        s->Later(s->settings.loadDelay, [s, self] {
            std::shared_ptr<Banner> b = self.lock();
            if (!b || b->destroyed) return;
            if (std::optional<AdError> error = s->ErrorFor(b->unitId)) {
                s->Deliver([f = b->events.loadFailed, e = *error] { if (f) f(e); });
                return;
            }
            b->loaded = true;
            b->impressed = false;
            b->response = s->NextResponse();
            s->Deliver([f = b->events.loaded] { if (f) f(); });
        });
    }
    void Show() override { visible = true; }
    void Hide() override { visible = false; }
    void Destroy() override { destroyed = true; }
    ResponseInfo GetResponseInfo() const override { return response; }

    // Called as the service is destroyed, since the game may hold the view longer; LoadAd then
    // does nothing.
    void Detach() { service_ = nullptr; }

    LocalAdService* service_;
    std::string unitId;
    AdSize size;
    AdPosition position;
    // visible starts true, so a banner appears once loaded without a call to Show.
    bool loaded = false, visible = true, destroyed = false, impressed = false;
    ResponseInfo response;
};

class LocalAdService::FullScreen {
public:
    FullScreen(AdFormat f, std::string unit, ResponseInfo r, double at)
        : format(f), unitId(std::move(unit)), response(std::move(r)), loadedAt(at) {}
    virtual ~FullScreen() = default;
    virtual FullScreenAd& face() = 0;

    AdFormat format;
    std::string unitId;
    ResponseInfo response;
    double loadedAt;
    bool shown = false, destroyed = false;
};

}  // namespace quill
