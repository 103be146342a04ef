// Asks the player for advertising consent once per installation, through the service's
// consent form.
#pragma once

#include <memory>

#include "engine/ads/ad_service.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"

namespace quill {

class ConsentManager : public Component {
public:
    std::shared_ptr<ConsentForm> _consentForm;  // the service's form once loaded

    void Start() override;

private:
    void LoadForm();

    std::shared_ptr<AdService> service_;
};

}  // namespace quill
