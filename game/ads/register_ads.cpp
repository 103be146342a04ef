// Makes the advertising components known to scenes.
#include "game/ads/register_ads.h"

#include "engine/assets/registry.h"
#include "game/ads/ad_controller.h"
#include "game/ads/consent_manager.h"

namespace quill {

void RegisterAds() {
    RegisterComponent<AdController>();
    RegisterComponent<ConsentManager>();
}

}  // namespace quill
