// Places the weapon in hand in front of the camera every frame: blends its hip, aimed,
// backstab, sprint, crouch and prone poses, adds bob, breathing sway, strafe lag, jump, switch
// and kick motions, drives the camera's field of view and the look sensitivity while aiming,
// plays the sights sounds and runs the camera rig's bob animator. Holds the shared `reloading`.
#pragma once

#include <array>
#include <optional>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class Animator;
class AudioClip;
class AudioSource;
class QuillomarCamAndWeapAnims;
class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarInputControl;
class QuillomarPlayerWeapons;
class QuillomarSmoothMouseLook;
class QuillomarWeaponBehavior;
class QuillomarWeaponPivot;

// How the aim button aims: while held, on each press, or a tap toggles and a hold aims.
enum ZoomType { kZoomHold = 0, kZoomToggle = 1, kZoomBoth = 2 };

class QuillomarIronsights : public Component {
public:
    // --- references, found at start ---
    Ref<QuillomarSmoothMouseLook> SmoothMouseLook;       // on the camera rig
    Ref<QuillomarCamAndWeapAnims> CamAndWeapAnimsComponent;
    Ref<Animator> CamAndWeapAnimator;                    // the camera rig's bob animator
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;  // on the weapon object
    Ref<QuillomarFPSRigidBodyWalker> FPSWalker;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarWeaponPivot> WeaponPivotComponent;      // taken from the player
    Ref<QuillomarCameraControl> CameraControlComponent;  // the main camera's
    Ref<GameObject> WeapCameraObj;  // scene, optional: a second camera that draws the weapon
    Ref<Transform> pivot;           // scene: the point the weapon's parent pitches about
    Ref<AudioSource> aSource;       // added at start: the sights sounds, heard without position

    // --- the weapon in hand, set by weapon switching ---
    Ref<GameObject> gunObj;
    Ref<Transform> gun;
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;

    bool reloading = false;  // a reload is in progress; set and cleared by the weapons

    // --- position state, metres ---
    Vector3 nextPos{0, 0, 0};  // target local position of the weapon
    Vector3 newPos{0, 0, 0};   // smoothed
    Vector3 dampVel{0, 0, 0};
    Vector3 tempGunPos{0, 0, 0};  // applied
    float zPosRecNext = 0;     // backward kick or bow pull-back, target
    float zPosRec = 0;
    float recZDamp = 0;
    float yDampSpeed = 0.18f;  // smoothing times, seconds
    float yDampSpeedAmt = 0.18f;
    float zDampSpeed = 0.1f;
    float bobDampSpeed = 0.1f;
    float horizontalGunPosAmt = -0.02f;
    float sprintXPositionAmt = 0;
    float gunup = 0.015f;
    float gunRunUp = 1;
    float strafeSideAmt = 0;

    // --- offsets summed into the target ---
    float bobMove = 0;
    float sideMove = 0;
    float switchMove = 0;  // written by switching: lowered while the old weapon goes away
    float climbMove = 0;   // written by the weapon: lowered while climbing
    float jumpmove = 0;
    float jumpAmt = 0;     // written by the camera control
    float idleX = 0;
    float idleY = 0;
    float side = 0;        // written by the gun sway
    float raise_ = 0;      // written by the gun sway

    // --- field of view, degrees ---
    float defaultFov = 75;
    float sprintFov = 85;
    float weaponCamFovDiff = 20;
    float nextFov = 75;
    float newFov = 75;
    float FovSmoothSpeed = 0.15f;
    float dampFOV = 0;

    // --- aiming ---
    bool dzAiming = false;  // free-aim zoom, set by the weapon pivot
    int zoomMode = kZoomBoth;
    float zoomSensitivity = 0.5f;
    Asset<AudioClip> sightsUpSnd;
    Asset<AudioClip> sightsDownSnd;
    bool zoomSfxState = true;  // the next aim plays the sights-up sound

    // --- bob sets: position pair, angle triple and speed of each stance ---
    Vector2 walkPositionBob{1, 1};
    Vector3 walkAngleBob{1, 1, 1};
    float walkBobSpeed = 1;
    Vector2 sprintPositionBob{1, 1};
    Vector3 sprintAngleBob{1, 1, 1};
    float sprintBobSpeed = 1;
    Vector2 crouchPositionBob{1, 1};
    Vector3 crouchAngleBob{1, 1, 1};
    float crouchBobSpeed = 1;
    Vector2 pronePositionBob{1, 1};
    Vector3 proneAngleBob{1, 1, 1};
    float proneBobSpeed = 1;
    Vector2 zoomPositionBob{1, 1};
    Vector3 zoomAngleBob{1, 1, 1};
    float zoomBobSpeed = 1;
    float zoomBobSpeedCrouch = 1;
    float swimBobSpeedFactor = 0.6f;
    float swimBobSpeedAmt = 1;
    float moveInputAmt = 0;
    float moveInputSpeed = 0;
    float bobSpeedTarget = 1;  // the bob animator's target speed

    // --- current bob amounts, read by the camera control and the weapon roll ---
    Vector2 camPositionBobAmt{0, 0};
    Vector3 camAngleBobAmt{0, 0, 0};
    Vector3 weapPositionBobAmt{0, 0, 0};
    Vector3 weapAngleBobAmt{0, 0, 0};

    // --- roll values read by the camera control ---
    float sprintStrafeRoll = 2;
    float walkStrafeRoll = 1;
    float lookRoll = 1;
    float btLookRoll = 1;
    float swimLookRoll = 1;
    float rollReturnSpeed = 4;
    float rollReturnSpeedSwim = 2;
    float idleBobAmt = 1;
    float swimBobAmt = 1;
    float pivotBobAmt = 0;

    // --- pivot pitch ---
    float pivotAmt = 0;
    float dampVel2 = 0;
    float rotateAmtNeutral = 0;

    // The saved "HeadBob" setting as a fraction: scales the camera's bob, roll and the
    // sprint's widening of the view.
    float headBobScale = 1;

    static void Describe(Fields<QuillomarIronsights>& f);

    void Start() override;
    void Update() override;

    // Exactly one of the bob animator's "Walking", "Sprinting" and "Idle" is on; the bob clips
    // call the footsteps.
    void PlayWalkingAnim();
    void PlaySprintingAnim();
    void PlayIdleAnim();

    // The aim test: the weapon in hand is held in its aimed (or backstab) pose this frame.
    bool AimPoseAllowed() const;

    // Takes the saved field of view and head bob over the scene's values (at start, and
    // again whenever the settings change); a view at the hip or sprinting widens or narrows
    // at once, an aimed one keeps the weapon's.
    void ApplySettings();

private:
    void SetBob(bool walking, bool sprinting);
    void Smooth(float dt);
    void FieldOfView(float dt);
    void MovingPose(float dt);
    void StandingPose(float dt);
    void PlaceWeapon(float sdt);
    void PitchPivot(float dt);
    Vector3 HipTarget() const;
    void Aimed(float dt);
    void AtTheHip(float dt);
    void MoveBobAmounts(const Vector2& camPos, const Vector3& camAngle, const Vector3& weapPos,
                        const Vector3& weapAngle, float camRate, float weapRate);
    void PlaySights(const Asset<AudioClip>& clip);
    bool Zoomed() const;
    bool HoldsGun() const;
    bool CanBackstab() const;
    bool CameraLow() const;
    bool AtStandingHeight() const;

    Transform* lastGun_ = nullptr;
    // The scene's field of view and rolls, which the settings scale.
    struct Authored {
        float defaultFov, sprintFov;
        std::array<float, 5> rolls;
    };
    std::optional<Authored> authored_;
    bool started_ = false;
};

}  // namespace quill
