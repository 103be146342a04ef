// The world's advertising: which service serves it (the local stand-in unless told
// otherwise, none when advertising is off), the frame's hand-over of its callbacks to the
// main thread, its overlays, and the player's controls while an overlay covers the game.
#pragma once

#include <memory>
#include <string>

#include "engine/ads/ad_service.h"
#include "engine/core/world.h"

namespace quill {

class AdSystem : public WorldSystem {
public:
    explicit AdSystem(World& world);
    ~AdSystem() override;
    static AdSystem& Of(World& world) { return world.GetSystem<AdSystem>(); }

    // Null when advertising is off.
    const std::shared_ptr<AdService>& service() const { return service_; }
    void Use(std::shared_ptr<AdService> service) { service_ = std::move(service); }
    // "fill", "nofill", "fail" (the stand-in) or "off"; false with error for anything else.
    bool Configure(const std::string& mode, std::string& error);
    const std::shared_ptr<MainThreadQueue>& mainThread() const { return mainThread_; }

    // Tells the service when the application changes between background and foreground,
    // advances it, then runs the actions it moved to the main thread.
    void BeforeUpdate() override;
    // Draws the service's overlays and holds the controls while they cover the game.
    void AfterLateUpdate() override;
    // After the UI has started its frame, before the game's updates.
    int Priority() const override { return -800; }

private:
    World& world_;
    std::shared_ptr<MainThreadQueue> mainThread_;
    std::shared_ptr<AdService> service_;
    bool foreground_ = true;
};

}  // namespace quill
