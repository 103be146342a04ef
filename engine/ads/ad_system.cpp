// The world's advertising service and its frame.
#include "engine/ads/ad_system.h"

#include "engine/ads/local_ad_service.h"
#include "engine/core/foreground.h"
#include "engine/input/input.h"

namespace quill {

AdSystem::AdSystem(World& world)
    : world_(world), mainThread_(std::make_shared<MainThreadQueue>()),
      service_(std::make_shared<LocalAdService>(mainThread_)) {}

AdSystem::~AdSystem() {
    // The service's thread may still hold actions for this world's objects: stop it first.
    service_.reset();
}

bool AdSystem::Configure(const std::string& mode, std::string& error) {
    LocalAdSettings settings;
    if (mode == "off") {
        service_.reset();
        return true;
    }
    if (mode == "fill") settings.loads = LocalAdSettings::Loads::Fill;
    else if (mode == "nofill") settings.loads = LocalAdSettings::Loads::NoFill;
    else if (mode == "fail") settings.loads = LocalAdSettings::Loads::Fail;
    else {
        error = "--ads needs fill, nofill, fail or off, got '" + mode + "'";
        return false;
    }
    service_ = std::make_shared<LocalAdService>(mainThread_, settings);
    return true;
}

void AdSystem::BeforeUpdate() {
    if (const bool foreground = InForeground(world_); foreground != foreground_) {
        foreground_ = foreground;
        if (service_) service_->ApplicationStateChanged(foreground ? AppState::Foreground : AppState::Background);
    }
    if (service_) service_->Tick(world_.time.unscaledTime);
    mainThread_->Run();
}

void AdSystem::AfterLateUpdate() {
    if (service_) service_->DrawOverlays();
    // Read after drawing: a close button pressed this frame gives the controls back at once.
    Input::Of(world_).SetControlsBlocked(service_ && service_->CoversGame());
}

}  // namespace quill
