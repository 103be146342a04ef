// Free aiming inside a window of the screen, the return to the middle, sway leading and the
// weapon's jump and landing nods.
#include "game/weapons/weapon_pivot.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/time.h"
#include "engine/ui/ui_graphics.h"
#include "game/player/cam_and_weap_anims.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/gun_sway.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Turns the held weapon inside an angular window by look input, or eases it back to the middle,
// and lets the mouse look turn the view once the window's edge is reached. Each Update settles the
// free-aim state, then FreeAim or Follow writes the frame's steps x and y, Window clips them and
// adds them to sumX and sumY, and only then are the transforms turned. This object yaws while its
// child pitches. The init flag is true while free aiming holds control, so the hand-over in each
// direction runs once.
void QuillomarWeaponPivot::Describe(Fields<QuillomarWeaponPivot>& f) {
    using P = QuillomarWeaponPivot;
    // Besides the tuning values this registers run-time state such as the sums and the dz flags.
    // The references to the player's components are left out because Start looks them up.
    f("noDeadzoneAiming", &P::noDeadzoneAiming)("deadzoneLooking", &P::deadzoneLooking)
     ("deadzoneZooming", &P::deadzoneZooming)("wasDeadzoneZooming", &P::wasDeadzoneZooming)
     ("swayLeadingMode", &P::swayLeadingMode)("swayLeadingFollowCrosshair", &P::swayLeadingFollowCrosshair)
     ("verticalSpeed", &P::verticalSpeed)("horizontalSpeed", &P::horizontalSpeed)("swayAmount", &P::swayAmount)
     ("neutralSpeed", &P::neutralSpeed).range(0, 1)("maxFreeAimFOV", &P::maxFreeAimFOV)("animSpeed", &P::animSpeed)
     ("pivot", &P::pivot)("childTransform", &P::childTransform)("myTransform", &P::myTransform)
     ("x", &P::x)("y", &P::y)("sumX", &P::sumX)("sumY", &P::sumY)("rotateAmtNeutral", &P::rotateAmtNeutral)
     ("cameraParentYaw", &P::cameraParentYaw)("animOffsetTarg", &P::animOffsetTarg)("leadRoll", &P::leadRoll)
     ("leadPitch", &P::leadPitch)("inputSmoothDampVel", &P::inputSmoothDampVel)("velocity2", &P::velocity2)
     ("velocity3", &P::velocity3)("init", &P::init)("dzSprintState", &P::dzSprintState)
     ("dzProneState", &P::dzProneState)("dzClimbState", &P::dzClimbState)("dzAimState", &P::dzAimState)
     ("dzZoomState", &P::dzZoomState)("swayAmt", &P::swayAmt)("pivotAnimator", &P::pivotAnimator);
    f.operation("PlayJumpAnim", &P::PlayJumpAnim)
     .operation("PlayLandAnim", &P::PlayLandAnim)
     .operation("ToggleDeadzoneZooming", &P::ToggleDeadzoneZooming)
     .operation("ToggleSwayLeadingMode", &P::ToggleSwayLeadingMode);
}

void QuillomarWeaponPivot::Start() {
    myTransform = &transform();
    // A child already set is kept; otherwise the first child does the pitching. With neither,
    // Update returns early and the weapon stays still.
    if (!childTransform && !transform().children().empty()) childTransform = transform().children().front();
    pivotAnimator = GetComponent<Animator>();
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world());
    CameraControlComponent = control;
    // The player's components are reached through the main camera's control, so without it they
    // stay null and the helpers below fall back to false or zero.
    if (control && control->playerObj) {
        GameObject& player = *control->playerObj;
        FPSPlayerComponent = player.GetComponent<QuillomarFPSPlayer>();
        FPSWalkerComponent = player.GetComponent<QuillomarFPSRigidBodyWalker>();
        InputComponent = player.GetComponent<QuillomarInputControl>();
        IronsightsComponent = player.GetComponent<QuillomarIronsights>();
        if (Transform* rig = control->transform().parent())
            MouseLookComponent = rig->gameObject().GetComponent<QuillomarSmoothMouseLook>();
    }
    if (Transform* parent = transform().parent()) GunSwayComponent = parent->gameObject().GetComponent<QuillomarGunSway>();
    // Taken here, before sway-leading mode sets the sway's own amount to 0, so that Follow and
    // FreeAim can put it back.
    if (const QuillomarGunSway* sway = GunSwayComponent.get()) swayAmt = sway->swayAmount;
    // Registers this pivot with the player only when no other pivot is there yet.
    if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get(); hub && !hub->WeaponPivotComponent)
        hub->WeaponPivotComponent = this;
    if (QuillomarIronsights* sights = IronsightsComponent.get(); sights && !sights->WeaponPivotComponent)
        sights->WeaponPivotComponent = this;
}

bool QuillomarWeaponPivot::ThirdPerson() const { return CameraControlComponent && CameraControlComponent->thirdPersonActive; }
bool QuillomarWeaponPivot::Zoomed() const { return FPSPlayerComponent && FPSPlayerComponent->zoomed; }
float QuillomarWeaponPivot::LookX() const { return InputComponent ? InputComponent->lookX : 0.0f; }
float QuillomarWeaponPivot::LookY() const { return InputComponent ? InputComponent->lookY : 0.0f; }

void QuillomarWeaponPivot::PlayJumpAnim() {
    if (Animator* anim = pivotAnimator.get()) anim->SetTrigger("WeaponJump");
}

void QuillomarWeaponPivot::PlayLandAnim() {
    if (Animator* anim = pivotAnimator.get()) anim->SetTrigger("WeaponLand");
}

void QuillomarWeaponPivot::HideCrosshair() {
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    UIImage* image = hub ? hub->crosshairUiImage.get() : nullptr;
    if (image) image->color.a = 0;
}

void QuillomarWeaponPivot::ToggleDeadzoneZooming() {
    // Both flags change together: wasDeadzoneZooming remembers the choice when the free-aim key
    // later clears deadzoneZooming. Switching on also drops plain free aiming, since FreeAimState
    // then decides it from the zoom on every frame.
    if (deadzoneZooming) {
        deadzoneZooming = wasDeadzoneZooming = false;
    } else {
        deadzoneZooming = wasDeadzoneZooming = true;
        HideCrosshair();
        deadzoneLooking = false;
    }
}

void QuillomarWeaponPivot::ToggleSwayLeadingMode() { swayLeadingMode = !swayLeadingMode; }

void QuillomarWeaponPivot::HorizontalLook() {
    QuillomarSmoothMouseLook* look = MouseLookComponent.get();
    if (!look) return;
    // The old yaw is kept so that horizontalDelta holds the signed turn of this call alone, for
    // example 3 when rotationX goes from 40 to 43.
    const float before = look->rotationX;
    look->rotationX += LookX() * look->sensitivityAmt * Time::timeScale();
    look->horizontalDelta = DeltaAngle(before, look->rotationX);
}

void QuillomarWeaponPivot::VerticalLook() {
    if (QuillomarSmoothMouseLook* look = MouseLookComponent.get())
        look->rotationY += LookY() * look->sensitivityAmt * Time::timeScale();
}

void QuillomarWeaponPivot::Update() {
    // A paused game or a zero-length frame must not add steps to the sums or run the smoothing
    // with no time.
    if (Time::timeScale() <= 0 || Time::deltaTime() <= 0 || !childTransform) return;
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const QuillomarWeaponBehavior* weapon = hub ? hub->WeaponBehaviorComponent.get() : nullptr;

    if (noDeadzoneAiming || ThirdPerson())
        deadzoneLooking = false;
    else
        FreeAimState(weapon);

    // DeltaAngle gives the signed way back to zero: a yaw of 350 yields 10, a pitch of 5 yields
    // -5. Follow scales these by neutralSpeed.
    rotateAmtNeutral.y = DeltaAngle(transform().localEulerAngles().y, 0);
    rotateAmtNeutral.x = DeltaAngle(childTransform->localEulerAngles().x, 0);
    // Holds the child's signed pitch, not a yaw; a local angle of 350 gives -10. Follow hands it
    // to the view when aiming starts.
    cameraParentYaw = DeltaAngle(0, childTransform->localEulerAngles().x);

    // Being unarmed suspends free aiming without clearing deadzoneLooking, so it resumes once a
    // weapon is in hand.
    const bool freeAiming = deadzoneLooking && !(weapon && weapon->unarmed) && !ThirdPerson();
    if (freeAiming)
        FreeAim();
    else
        Follow();
    // Must come before the rotation below, because it cuts x and y down to what the window still
    // allows.
    Window(freeAiming);

    if (const Transform* point = pivot.get()) {
        // The point is copied first so that both turns use the same centre even if the first one
        // moves the pivot. The right axis is read after the yaw, so the pitch follows the new
        // heading.
        const Vector3 at = point->position();
        transform().RotateAround(at, transform().up(), x);
        childTransform->RotateAround(at, transform().right(), y);
    }
}

void QuillomarWeaponPivot::FreeAimState(const QuillomarWeaponBehavior* weapon) {
    const QuillomarInputControl* in = InputComponent.get();
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const bool zoomed = Zoomed();

    // The key works only while not zoomed. Turning free aim on clears deadzoneZooming, which would
    // otherwise overwrite deadzoneLooking further down; turning it off brings that mode back if
    // wasDeadzoneZooming remembers it.
    if (in && in->deadzonePress && !zoomed) {
        deadzoneLooking = !deadzoneLooking;
        if (!deadzoneLooking) {
            if (wasDeadzoneZooming) {
                deadzoneZooming = true;
                HideCrosshair();
            }
        } else {
            deadzoneZooming = false;
        }
    }

    // Sprinting, moving prone and climbing put free aiming aside until they end.
    if (walker && weapon) {
        const float now = Time::time();
        // With recoveryTime 10 and recoveryTimeAmt 0.4, free aiming may resume after 10.5.
        const bool recovered = now > weapon->recoveryTime + weapon->recoveryTimeAmt + 0.1f;
        // Each state flag is set only if free aiming was on when the interruption began, so ending
        // a sprint never switches on what the player had off.
        if (walker->sprintActive) {
            if (deadzoneLooking) {
                deadzoneLooking = false;
                dzSprintState = true;
            }
        } else if (dzSprintState && recovered) {
            deadzoneLooking = true;
            dzSprintState = false;
        }
        if (walker->prone && walker->moving) {
            if (deadzoneLooking) {
                deadzoneLooking = false;
                // Standing up restores free aiming at once, while merely stopping in prone also
                // waits for the recovery time.
                dzProneState = true;
            }
        } else if (dzProneState && (!walker->prone || (!walker->moving && recovered))) {
            deadzoneLooking = true;
            dzProneState = false;
        }
        if (walker->climbing) {
            if (deadzoneLooking) {
                deadzoneLooking = false;
                dzClimbState = true;
            }
        } else if (dzClimbState) {
            deadzoneLooking = true;
            dzClimbState = false;
        }
    }

    QuillomarIronsights* sights = IronsightsComponent.get();
    // In this mode the zoom alone decides, overriding the restores above. With maxFreeAimFOV at
    // 15, a weapon zooming to 20 free-aims and one zooming to 15 does not; a zoom that serves as a
    // block never does.
    if (deadzoneZooming) {
        const bool on = zoomed && weapon && !weapon->zoomIsBlock && weapon->zoomFOV > maxFreeAimFOV;
        deadzoneLooking = on;
        if (sights) sights->dzAiming = on;
        if (hub) hub->dzAiming = on;
        dzZoomState = wasDeadzoneZooming = true;
        return;
    }
    if (sights) sights->dzAiming = false;
    if (hub) hub->dzAiming = false;
    // Without deadzoneZooming, aiming suspends free aiming and dzAimState records that it was on,
    // for the release to act on.
    if (zoomed && deadzoneLooking) {
        deadzoneLooking = false;
        dzAimState = true;
    } else if (!zoomed && dzAimState) {
        if (dzZoomState)
            dzZoomState = false;
        else
            deadzoneLooking = true;
        dzAimState = false;
    }
}

// Not free aiming: the weapon comes back to the middle, or leads the turn in sway-leading mode.
void QuillomarWeaponPivot::Follow() {
    QuillomarSmoothMouseLook* look = MouseLookComponent.get();
    QuillomarGunSway* sway = GunSwayComponent.get();
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const float sdt = Time::smoothDeltaTime();
    // Runs once, on the first following frame after free aiming.
    if (init) {
        // Aiming from free aim: the view takes over where the weapon pointed.
        if (Zoomed() && look) {
            // The view's pitch grows upwards and the weapon's downwards, hence the subtraction: a
            // weapon pitched to -10 raises rotationY by 10. Weapon rotation, sums and way back are
            // zeroed together so that the same offset isn't applied twice.
            look->rotationY -= cameraParentYaw;
            look->rotationX += DeltaAngle(0, transform().localEulerAngles().y);
            transform().setLocalRotation(QuatIdentity());
            childTransform->setLocalRotation(QuatIdentity());
            sumX = sumY = 0;
            rotateAmtNeutral = vec3::zero;
        }
        if (look) look->dzAiming = false;
        if (sway) sway->dzAiming = false;
        init = false;
    }
    // Turning about a pivot away from the origin also shifts the transforms, so both creep back to
    // their local zero.
    transform().setLocalPosition(MoveTowards(transform().localPosition(), vec3::zero, 0.005f * sdt));
    childTransform->setLocalPosition(MoveTowards(childTransform->localPosition(), vec3::zero, 0.005f * sdt));

    const bool sprinting = FPSWalkerComponent && FPSWalkerComponent->sprintActive;
    if (swayLeadingMode) {
        if (hub) hub->raycastCrosshair = swayLeadingFollowCrosshair && !ThirdPerson();
        // When zoomed or sprinting, the leading mode falls through to the normal return below,
        // which also restores the gun sway.
        if (!Zoomed() && !sprinting) {
            if (sway) sway->swayAmount = 0;
            leadRoll = LookX();
            leadPitch = -LookY();
            // The target joins a push in the direction of the look input with a pull to the
            // middle. The damping velocities are shared with the normal return, so changing modes
            // keeps the motion continuous.
            x = SmoothDamp(x, LookX() * swayAmount + rotateAmtNeutral.y * neutralSpeed - x, inputSmoothDampVel, sdt, sdt);
            y = SmoothDamp(y, rotateAmtNeutral.x * neutralSpeed - LookY() * swayAmount - y, velocity2, sdt, sdt);
            return;
        }
    } else if (hub) {
        hub->raycastCrosshair = false;
    }
    if (sway) sway->swayAmount = swayAmt;
    float bobYaw = 0;
    const QuillomarIronsights* sights = IronsightsComponent.get();
    if (!Zoomed() && sights && sights->CamAndWeapAnimsComponent)
        bobYaw = sights->CamAndWeapAnimsComponent->weapAngleAnim.x * sights->weapAngleBobAmt.x;
    // At a yaw of 10 and a neutralSpeed of 0.2 the target step is -2, which shrinks as the weapon
    // nears the middle. The bob is taken off only while not zoomed.
    x = SmoothDamp(x, rotateAmtNeutral.y * neutralSpeed - bobYaw, inputSmoothDampVel, sdt, sdt);
    y = SmoothDamp(y, rotateAmtNeutral.x * neutralSpeed, velocity2, sdt, sdt);
}

void QuillomarWeaponPivot::FreeAim() {
    if (!init) {
        if (QuillomarSmoothMouseLook* look = MouseLookComponent.get()) look->dzAiming = true;
        if (QuillomarGunSway* sway = GunSwayComponent.get()) {
            sway->dzAiming = true;
            sway->swayAmount = swayAmt;
        }
        init = true;
    }
    // Raw look input gives the step, without smoothing. Pitch is negated because a positive angle
    // turns the weapon down.
    x = LookX() * horizontalSpeed;
    y = -LookY() * verticalSpeed;
}

// The weapon turns inside the window; at its edge the view turns instead.
void QuillomarWeaponPivot::Window(bool freeAiming) {
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const QuillomarWeaponBehavior* weapon = hub ? hub->WeaponBehaviorComponent.get() : nullptr;
    // These limits, in degrees, apply while no weapon is known.
    const float h = weapon ? weapon->horizontalDZ : 48.0f;
    const float up = weapon ? weapon->verticalDZUpper : 31.0f;
    const float down = weapon ? weapon->verticalDZLower : 12.0f;
    // With h at 48, sumX at 47 and x at 3, x is cut to 1 and sumX becomes 48. The view then turns
    // by the frame's whole look input, not by the 2 left over. While following, the sums are still
    // kept but the view is left alone.
    if (sumX + x > h || sumX + x < -h) {
        const float edge = sumX + x > h ? h : -h;
        x = edge - sumX;
        sumX = edge;
        if (freeAiming) HorizontalLook();
    } else {
        sumX += x;
    }
    // Up is negative here, so the range runs from -up to down, for example -31 to 12. If a new
    // weapon has a narrower window, the step pulls the weapon to the new edge in one frame.
    if (sumY + y < -up || sumY + y > down) {
        const float edge = sumY + y < -up ? -up : down;
        y = edge - sumY;
        sumY = edge;
        if (freeAiming) VerticalLook();
    } else {
        sumY += y;
    }
}

}  // namespace quill
