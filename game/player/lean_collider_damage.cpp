// The lean capsule beside the player: hits on it hurt the player.
#include "game/player/lean_collider_damage.h"

#include "engine/assets/field_codecs.h"
#include "game/player/camera_control.h"
#include "game/player_state/fps_player.h"

namespace quill {

// Forwards damage dealt to this object to the player hub, which Start looks up through the main
// camera's control.
void QuillomarLeanColliderDamage::Describe(Fields<QuillomarLeanColliderDamage>& f) {
    f("FPSPlayerComponent", &QuillomarLeanColliderDamage::FPSPlayerComponent);
    f.operation("ApplyDamage", &QuillomarLeanColliderDamage::ApplyDamage);
}

void QuillomarLeanColliderDamage::Start() {
    // A reference that is already set is kept, and the camera lookup is skipped.
    if (FPSPlayerComponent) return;
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world()); control && control->playerObj)
        FPSPlayerComponent = control->playerObj->GetComponent<QuillomarFPSPlayer>();
}

void QuillomarLeanColliderDamage::ApplyDamage(float damage) {
    // With no hub found, the hit has no effect.
    if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->ApplyDamage(damage, nullptr, false);
}

}  // namespace quill
