// Places the weapon in hand in front of the camera and holds the flags the weapons share
// with it. Only the hip pose is built yet.
#include "game/weapons/ironsights.h"

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/time.h"
#include "game/player/rigid_body_walker.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

void QuillomarIronsights::Describe(Fields<QuillomarIronsights>& f) {
    using S = QuillomarIronsights;
    f("gunObj", &S::gunObj)("gun", &S::gun)("WeaponBehaviorComponent", &S::WeaponBehaviorComponent)
     ("FPSWalker", &S::FPSWalker)("PlayerWeaponsComponent", &S::PlayerWeaponsComponent)
     ("CamAndWeapAnimator", &S::CamAndWeapAnimator)("reloading", &S::reloading)
     ("switchMove", &S::switchMove)("climbMove", &S::climbMove)("jumpAmt", &S::jumpAmt)("side", &S::side)
     ("raise_", &S::raise_)("nextPos", &S::nextPos)("newPos", &S::newPos)("dampVel", &S::dampVel)
     ("yDampSpeed", &S::yDampSpeed)("zDampSpeed", &S::zDampSpeed)("camPositionBobAmt", &S::camPositionBobAmt)
     ("camAngleBobAmt", &S::camAngleBobAmt)("sprintStrafeRoll", &S::sprintStrafeRoll)
     ("walkStrafeRoll", &S::walkStrafeRoll)("lookRoll", &S::lookRoll)("btLookRoll", &S::btLookRoll)
     ("swimLookRoll", &S::swimLookRoll)("rollReturnSpeed", &S::rollReturnSpeed)
     ("rollReturnSpeedSwim", &S::rollReturnSpeedSwim);
    f.operation("PlayWalkingAnim", &S::PlayWalkingAnim)
     .operation("PlaySprintingAnim", &S::PlaySprintingAnim)
     .operation("PlayIdleAnim", &S::PlayIdleAnim);
}


void QuillomarIronsights::Start() {
    FPSWalker = GetComponent<QuillomarFPSRigidBodyWalker>();
    if (const QuillomarFPSRigidBodyWalker* walker = FPSWalker.get())
        if (GameObject* rig = walker->CameraObj.get()) CamAndWeapAnimator = rig->GetComponent<Animator>();
    PlayIdleAnim();
}

void QuillomarIronsights::SetBob(bool walking, bool sprinting) {
    Animator* anim = CamAndWeapAnimator.get();
    if (!anim) return;
    anim->SetBool("Walking", walking);
    anim->SetBool("Sprinting", sprinting);
    anim->SetBool("Idle", !walking && !sprinting);
}

void QuillomarIronsights::PlayWalkingAnim() { SetBob(true, false); }
void QuillomarIronsights::PlaySprintingAnim() { SetBob(false, true); }
void QuillomarIronsights::PlayIdleAnim() { SetBob(false, false); }

// Walking or sprinting bob while moving on the ground, idle otherwise; a sprint counts only
// when it is clean (not cancelled, crouched or prone).
void QuillomarIronsights::ChooseBob() {
    const QuillomarFPSRigidBodyWalker* w = FPSWalker.get();
    if (!w || !w->moving || !w->grounded) return PlayIdleAnim();
    if (w->sprintActive && !w->cancelSprint && !w->crouched && !w->prone) return PlaySprintingAnim();
    PlayWalkingAnim();
}

// The hip target with the switch, climb and jump offsets, smoothed; faster while switching.
void QuillomarIronsights::Update() {
    ChooseBob();
    const float dt = Time::deltaTime();
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    Transform* placed = gun.get();
    if (dt <= 0 || !weapon || !placed) return;
    const QuillomarPlayerWeapons* weapons = weapon->PlayerWeaponsComponent.get();
    yDampSpeed = weapons && weapons->switching ? 0.2f : 0.18f;
    const float lean = FPSWalker ? FPSWalker->leanAmt / 60 : 0;
    nextPos = {lean + weapon->unzoomXPosition + side,
               weapon->unzoomYPosition + raise_ + jumpAmt + switchMove + climbMove, weapon->unzoomZPosition};
    if (weapon->unarmed) return;
    newPos = placed->localPosition();
    newPos.x = SmoothDamp(newPos.x, nextPos.x, dampVel.x, yDampSpeed, dt);
    newPos.y = SmoothDamp(newPos.y, nextPos.y, dampVel.y, yDampSpeed, dt);
    newPos.z = SmoothDamp(newPos.z, nextPos.z, dampVel.z, zDampSpeed, dt);
    if (Time::timeSinceLevelLoad() > 0.3f) placed->setLocalPosition(newPos);
}

}  // namespace quill
