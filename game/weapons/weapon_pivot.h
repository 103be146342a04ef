// Free aiming: the weapon turns inside a window of the screen before the view follows, and
// returns to the middle otherwise; a sway-leading mode; the weapon's jump and landing nods.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class Animator;
class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarGunSway;
class QuillomarInputControl;
class QuillomarIronsights;
class QuillomarSmoothMouseLook;
class QuillomarWeaponBehavior;

class QuillomarWeaponPivot : public Component {
public:
    bool noDeadzoneAiming = false;   // free aiming is never allowed
    bool deadzoneLooking = false;    // free aiming is on
    bool deadzoneZooming = false;    // free aiming only while aiming down the sights
    bool wasDeadzoneZooming = false;
    bool swayLeadingMode = false;    // the weapon leads the turn instead of trailing it
    bool swayLeadingFollowCrosshair = true;
    float verticalSpeed = 1;         // degrees of weapon turn per look unit
    float horizontalSpeed = 1;
    float swayAmount = 1;
    float neutralSpeed = 0.2f;       // share of the way back to the middle per frame, 0..1
    float maxFreeAimFOV = 15;        // aimed fields of view at or below this never free-aim (scopes)
    float animSpeed = 1;

    Ref<Transform> pivot;            // scene: the point the weapon turns about
    Ref<Transform> childTransform;   // the first child: pitches
    Ref<Transform> myTransform;      // yaws

    float x = 0;  // this frame's yaw step, degrees
    float y = 0;  // this frame's pitch step, degrees
    float sumX = 0;  // accumulated offset from the middle, degrees
    float sumY = 0;
    Vector3 rotateAmtNeutral{0, 0, 0};
    float cameraParentYaw = 0;
    Vector3 animOffsetTarg{0, 0, 0};  // animated by the jump and landing clips
    float leadRoll = 0;
    float leadPitch = 0;
    float inputSmoothDampVel = 0;
    float velocity2 = 0;
    float velocity3 = 0;
    bool init = false;  // the hand-over between free aiming and following is done
    bool dzSprintState = false;
    bool dzProneState = false;
    bool dzClimbState = false;
    bool dzAimState = false;
    bool dzZoomState = false;
    float swayAmt = 1;  // the gun sway's amount at start

    // --- references, found at start ---
    Ref<Animator> pivotAnimator;  // on this object: "WeaponJump" and "WeaponLand"
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarIronsights> IronsightsComponent;
    Ref<QuillomarSmoothMouseLook> MouseLookComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<QuillomarGunSway> GunSwayComponent;

    static void Describe(Fields<QuillomarWeaponPivot>& f);

    void Start() override;
    void Update() override;

    void PlayJumpAnim();
    void PlayLandAnim();
    // The menu's "Free Aim Zooming" switch.
    void ToggleDeadzoneZooming();
    void ToggleSwayLeadingMode();
    // Turn the view by this frame's look input once the weapon reached the window's edge.
    void HorizontalLook();
    void VerticalLook();

private:
    void FreeAimState(const QuillomarWeaponBehavior* weapon);
    void Follow();
    void FreeAim();
    void Window(bool freeAiming);
    void HideCrosshair();
    bool ThirdPerson() const;
    bool Zoomed() const;
    float LookX() const;
    float LookY() const;
};

}  // namespace quill
