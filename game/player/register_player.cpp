// Makes the player rig's components known to scenes.
#include "game/player/register_player.h"

#include "engine/assets/registry.h"
#include "game/player/cam_and_weap_anims.h"
#include "game/player/camera_control.h"
#include "game/player/edge_climb.h"
#include "game/player/footsteps.h"
#include "game/player/input_control.h"
#include "game/player/ladder.h"
#include "game/player/lean_collider_damage.h"
#include "game/player/move_player_and_camera.h"
#include "game/player/player_character.h"
#include "game/player/reconfigure_template.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player/third_person_weapons.h"
#include "game/player/water_zone.h"
#include "game/player/world_recenter.h"

namespace quill {

// Passes a fixed list of component classes to RegisterComponent, one call per class, with the
// class itself as the template argument. There are no conditions and no state kept here, so a
// component added to the player rig needs its header included above and a call of its own in this
// list.
void RegisterPlayer() {
    RegisterComponent<QuillomarInputControl>();
    RegisterComponent<QuillomarFPSRigidBodyWalker>();
    RegisterComponent<QuillomarSmoothMouseLook>();
    RegisterComponent<QuillomarCamAndWeapAnims>();
    RegisterComponent<QuillomarCameraControl>();
    RegisterComponent<QuillomarFootsteps>();
    // The body component holds a reference to the third-person weapons component registered next,
    // so a scene that uses the first with weapon models needs both.
    RegisterComponent<QuillomarPlayerCharacter>();
    RegisterComponent<QuillomarThirdPersonWeapons>();
    RegisterComponent<QuillomarLadder>();
    RegisterComponent<QuillomarEdgeClimbTrigger>();
    RegisterComponent<QuillomarEdgeClimbTriggerActivate>();
    RegisterComponent<QuillomarMovePlayerAndCamera>();
    RegisterComponent<QuillomarWorldRecenter>();
    RegisterComponent<QuillomarLeanColliderDamage>();
    RegisterComponent<QuillomarReconfigureTemplate>();
    RegisterComponent<QuillomarWaterZone>();
}

}  // namespace quill
