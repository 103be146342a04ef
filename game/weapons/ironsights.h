// Places the weapon in hand in front of the camera and holds the flags the weapons share
// with it (a reload in progress, the switch and climb offsets). Only the hip pose is built
// yet, with the bob animator's state: aiming, the bob amounts, sway and the field of view come
// with the aiming work.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class Animator;
class QuillomarFPSRigidBodyWalker;
class QuillomarPlayerWeapons;
class QuillomarWeaponBehavior;

class QuillomarIronsights : public Component {
public:
    // --- the weapon in hand, set by weapon switching ---
    Ref<GameObject> gunObj;
    Ref<Transform> gun;
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalker;        // found at start
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;  // found at start
    Ref<Animator> CamAndWeapAnimator;  // the camera rig's bob animator, found at start

    bool reloading = false;  // a reload is in progress; set and cleared by the weapons

    // --- offsets of the weapon's target height, metres ---
    float switchMove = 0;  // written by switching: lowered while the old weapon goes away
    float climbMove = 0;   // written by the weapon: lowered while climbing
    float jumpAmt = 0;     // written by the camera control
    float side = 0;        // written by the gun sway
    float raise_ = 0;      // written by the gun sway

    // --- smoothing ---
    Vector3 nextPos{0, 0, 0};  // target local position of the weapon
    Vector3 newPos{0, 0, 0};   // smoothed
    Vector3 dampVel{0, 0, 0};
    float yDampSpeed = 0.18f;  // smoothing time of the height, seconds, > 0
    float zDampSpeed = 0.1f;   // smoothing time of the depth, seconds, > 0

    // --- bob and roll amounts read by the camera control ---
    Vector2 camPositionBobAmt{0, 0};
    Vector3 camAngleBobAmt{0, 0, 0};
    float sprintStrafeRoll = 2;
    float walkStrafeRoll = 1;
    float lookRoll = 1;
    float btLookRoll = 1;
    float swimLookRoll = 1;
    float rollReturnSpeed = 4;
    float rollReturnSpeedSwim = 2;

    static void Describe(Fields<QuillomarIronsights>& f);

    void Start() override;
    void Update() override;

    // Exactly one of the bob animator's "Walking", "Sprinting" and "Idle" is on; the bob clips
    // call the footsteps.
    void PlayWalkingAnim();
    void PlaySprintingAnim();
    void PlayIdleAnim();

private:
    void SetBob(bool walking, bool sprinting);
    void ChooseBob();
};

}  // namespace quill
