// The order in which the game's component classes run within each phase of the frame:
// input is read first, then the hub, the walker, the weapons, the iron sights, and the
// cameras follow last. Classes not listed run at 0, after these, in creation order.
#include "game/register_game.h"

#include "engine/core/component_type.h"

namespace quill {

void DeclareExecutionOrder() {
    ComponentRegistry& registry = ComponentRegistry::Get();
    registry.SetExecutionOrder("QuillomarInputControl", -100);
    registry.SetExecutionOrder("QuillomarFPSPlayer", -90);
    registry.SetExecutionOrder("QuillomarFPSRigidBodyWalker", -80);
    registry.SetExecutionOrder("QuillomarPlayerWeapons", -70);
    registry.SetExecutionOrder("QuillomarWeaponBehavior", -60);
    registry.SetExecutionOrder("QuillomarIronsights", -50);
    registry.SetExecutionOrder("QuillomarSmoothMouseLook", -40);
    registry.SetExecutionOrder("QuillomarGunSway", -36);
    registry.SetExecutionOrder("QuillomarWeaponPivot", -35);
    registry.SetExecutionOrder("QuillomarCameraControl", -30);
}

}  // namespace quill
