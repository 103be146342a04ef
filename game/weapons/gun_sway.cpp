// Turns the weapon object with the camera rig and derives the weapon's trailing offsets.
#include "game/weapons/gun_sway.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Registers the component's fields by name together with their limits. The zero minimum on
// swingAmt matters to Update, which clamps to the range from -swingAmt to swingAmt and needs the
// lower end not to exceed the upper.
void QuillomarGunSway::Describe(Fields<QuillomarGunSway>& f) {
    using G = QuillomarGunSway;
    f("dampSpeed", &G::dampSpeed).min(0)("swingAmt", &G::swingAmt).min(0)("swingSpeed", &G::swingSpeed)
     ("swayAmount", &G::swayAmount).min(0)("swayVal", &G::swayVal)("dzAiming", &G::dzAiming)
     ("targetRotation", &G::targetRotation)("targetRotation2", &G::targetRotation2)("localSide", &G::localSide)
     ("localRaise", &G::localRaise)("zAxis1", &G::zAxis1)("zAxis2", &G::zAxis2)("zDamp", &G::zDamp)
     ("zDampVel", &G::zDampVel)("dampVelocity1", &G::dampVelocity1)("dampVelocity2", &G::dampVelocity2)
     ("tempEulerAngles", &G::tempEulerAngles)
     ("FPSWalkerComponent", &G::FPSWalkerComponent)("IronsightsComponent", &G::IronsightsComponent)
     ("FPSPlayerComponent", &G::FPSPlayerComponent)("InputComponent", &G::InputComponent)
     ("CameraControlComponent", &G::CameraControlComponent)("MouseLookComponent", &G::MouseLookComponent)
     ("cameraObj", &G::cameraObj)("playerObj", &G::playerObj);
}

void QuillomarGunSway::Start() {
    CameraControlComponent = QuillomarCameraControl::OfMainCamera(world());
    const QuillomarCameraControl* control = CameraControlComponent.get();
    // The player's components are all looked up through playerObj, so without it there is nothing
    // to follow and the component switches itself off after logging.
    if (!control || !control->playerObj) {
        Log::Once(LogLevel::Error, "QuillomarGunSway: no main camera with a QuillomarCameraControl and its playerObj; "
                                   "the weapon does not follow the view.");
        setEnabled(false);
        return;
    }
    playerObj = control->playerObj;
    // The rig is the parent of the main camera. A camera without a parent leaves cameraObj empty,
    // and Update then returns before it turns anything.
    if (Transform* rig = control->transform().parent()) {
        cameraObj = &rig->gameObject();
        MouseLookComponent = rig->gameObject().GetComponent<QuillomarSmoothMouseLook>();
    }
    FPSWalkerComponent = playerObj->GetComponent<QuillomarFPSRigidBodyWalker>();
    IronsightsComponent = playerObj->GetComponent<QuillomarIronsights>();
    FPSPlayerComponent = playerObj->GetComponent<QuillomarFPSPlayer>();
    InputComponent = playerObj->GetComponent<QuillomarInputControl>();
    // The smoothed copy starts at the rig's own angles. If it started at zero, a rig facing 90
    // degrees would look like a 90 degree turn in the first frame.
    if (GameObject* rig = cameraObj.get()) targetRotation = targetRotation2 = rig->transform().eulerAngles();
}

void QuillomarGunSway::Update() {
    const float dt = Time::deltaTime();
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    GameObject* rig = cameraObj.get();
    if (!hub || !walker || !rig) return;
    const QuillomarWeaponBehavior* weapon = hub->WeaponBehaviorComponent.get();
    const float unzoomed = weapon ? weapon->swayAmountUnzoomed : 1.0f;
    const float zoomed = weapon ? weapon->swayAmountZoomed : 1.0f;
    // Zooming halves the sway, so a swayAmount of 1 gives 0.5 here and half the swingSpeed below.
    swayVal = hub->zoomed ? swayAmount * 0.5f : swayAmount;
    if (Time::timeScale() > 0 && dt > 0) {
        const bool reloading = IronsightsComponent && IronsightsComponent->reloading;
        // While canRun is set the limit scales with the sway too; the other two cases have a fixed
        // limit and scale only the speed.
        if (walker->canRun) {
            swingAmt = 0.02f * swayVal * unzoomed;
            swingSpeed = 0.000025f * swayVal * unzoomed;
        } else if (!hub->zoomed || reloading || (weapon && weapon->IsMelee())) {
            swingAmt = 0.035f;
            swingSpeed = 0.00015f * swayVal * unzoomed;
        } else {
            swingAmt = 0.025f;
            swingSpeed = 0.0001f * swayVal * zoomed;
        }
    }

    const Transform& rigT = rig->transform();
    zAxis1 = CameraControlComponent ? CameraControlComponent->transform().localEulerAngles().z : 0.0f;
    zAxis2 = rigT.localEulerAngles().z;
    const Vector3 world = rigT.eulerAngles();
    // zAxis1 is read afresh each frame, so the roll step does not add up: at a dt of 0.02 it is
    // 0.00125 degrees, and the roll stays practically the camera's own.
    targetRotation = Vector3(world.x, hub->removeTemplateRoot ? world.y : rigT.localEulerAngles().y,
                             MoveTowardsAngle(zAxis1, zAxis2, 0.0625f * dt));

    // Right after a teleport or a change of view the old offsets stay: the jump is not a turn.
    const QuillomarSmoothMouseLook* look = MouseLookComponent.get();
    // Without a mouse look the time lies far in the past, so the test below passes.
    const float movedTime = look ? look->playerMovedTime : -100.0f;
    if (dt > 0 && Time::time() > movedTime + 0.2f * Time::timeScale()) {
        if (dzAiming) {
            const float lookX = InputComponent ? InputComponent->lookX : 0.0f;
            const float lookY = InputComponent ? InputComponent->lookY : 0.0f;
            localSide = lookX * -0.002f;
            localRaise = lookY * -0.002f;
        } else {
            // The lag in degrees divided by dt is a turning speed. With a swingSpeed of 0.0001, a
            // dt of 0.02 and the copy 2 degrees behind in yaw, localSide is -0.01: the weapon
            // shifts against the turn.
            localRaise = swingSpeed / dt * DeltaAngle(targetRotation2.x, targetRotation.x);
            localSide = -swingSpeed / dt * DeltaAngle(targetRotation2.y, targetRotation.y);
        }
    }
    if (QuillomarIronsights* sights = IronsightsComponent.get()) {
        // Runs on skipped frames too, so the kept offsets still obey the current limit. The sights
        // add both values to the weapon's target position.
        sights->side = Clamp(localSide, -swingAmt, swingAmt);
        sights->raise_ = Clamp(localRaise, -swingAmt, swingAmt);
    }
    // The copy catches up only after the lag was measured; doing this first would shrink the
    // difference the offsets are made from.
    targetRotation2.x = SmoothDampAngle(targetRotation2.x, targetRotation.x, dampVelocity1, dampSpeed, dt);
    targetRotation2.y = SmoothDampAngle(targetRotation2.y, targetRotation.y, dampVelocity2, dampSpeed, dt);

    const bool shooting = weapon && weapon->shooting;
    // shooting is true only with a weapon, which keeps the randZkick read valid. Once shooting
    // ends the roll eases back to zero.
    zDamp = SmoothDampAngle(zDamp, shooting ? weapon->randZkick : 0.0f, zDampVel, 0.075f, dt);
    // Kick, rig roll and lean share the z angle: a leanPos of 0.5 takes 5 degrees off it.
    tempEulerAngles = Vector3(targetRotation.x, targetRotation.y, zDamp + targetRotation.z - walker->leanPos * 10);
    transform().setLocalEulerAngles(tempEulerAngles);
}

}  // namespace quill
