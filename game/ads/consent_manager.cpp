// The one-time consent step: update the consent information, load the form, show it while
// consent is required.
#include "game/ads/consent_manager.h"

#include "engine/ads/ad_system.h"
#include "engine/assets/registry.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ads/on_main_thread.h"
#include "game/player_state/saved_progress.h"

namespace quill {


// Asks the advertising service for consent information and, when a form is available, loads it and
// shows it while consent is required. Start does nothing once the saved flag is set or when
// advertising is off. The callbacks run on the main thread, and dismissing a form without an error
// leads back to LoadForm, which checks the status again.
void ConsentManager::Start() {
    if (keys::ConsentOneTime.Get() != 0) return;
    service_ = AdSystem::Of(world()).service();
    if (!service_) return;  // advertising is off
    ConsentRequestParameters params;
    params.tagForUnderAgeOfConsent = false;
    service_->UpdateConsentInfo(params, OnMainThread<std::optional<FormError>>(
        *service_, *this, [](ConsentManager& m, const std::optional<FormError>& error) {
            if (error) {
                Log::Error(error->message);
                return;
            }
            // An update error or an unavailable form leaves the saved flag at 0, so the next Start
            // tries again.
            if (m.service_->IsConsentFormAvailable()) {
                m.LoadForm();
                keys::ConsentOneTime.Set(1);
            }
        }));
}

void ConsentManager::LoadForm() {
    service_->LoadConsentForm(OnMainThread<std::shared_ptr<ConsentForm>, std::optional<FormError>>(
        *service_, *this,
        [](ConsentManager& m, const std::shared_ptr<ConsentForm>& form, const std::optional<FormError>& error) {
            if (error || !form) {
                Log::Error(error ? error->message : "no consent form was returned");
                return;
            }
            m._consentForm = form;
            // This is where the cycle of loading and showing ends: after an answer the status is
            // no longer Required, and the newly loaded form is kept but not shown.
            if (m.service_->GetConsentStatus() != ConsentStatus::Required) return;
            form->Show(OnMainThread<std::optional<FormError>>(
                *m.service_, m, [](ConsentManager& again, const std::optional<FormError>& dismissed) {
                    if (dismissed) {
                        Log::Error(dismissed->message);
                        return;
                    }
                    // Shown once more only while consent is still required.
                    again.LoadForm();
                }));
        }));
}

}  // namespace quill
