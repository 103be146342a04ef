// The lean capsule beside the player: hits on it hurt the player.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace quill {

class QuillomarFPSPlayer;

class QuillomarLeanColliderDamage : public Component {
public:
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;  // the camera control's player, found at start

    static void Describe(Fields<QuillomarLeanColliderDamage>& f);

    void Start() override;
    // Passes the hit on to the player without an attacker.
    void ApplyDamage(float damage);
};

}  // namespace quill
