// Makes the player rig's components known to scenes.
#include "game/player/register_player.h"

#include "engine/assets/registry.h"
#include "game/player/cam_and_weap_anims.h"
#include "game/player/camera_control.h"
#include "game/player/footsteps.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player/water_zone.h"

namespace quill {

void RegisterPlayer() {
    RegisterComponent<QuillomarInputControl>();
    RegisterComponent<QuillomarFPSRigidBodyWalker>();
    RegisterComponent<QuillomarSmoothMouseLook>();
    RegisterComponent<QuillomarCamAndWeapAnims>();
    RegisterComponent<QuillomarCameraControl>();
    RegisterComponent<QuillomarFootsteps>();
    RegisterComponent<QuillomarWaterZone>();
}

}  // namespace quill
