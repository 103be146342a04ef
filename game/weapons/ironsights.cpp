// Places the weapon in hand in front of the camera every frame: poses, bob, sway, kick, the
// field of view and the bob animator.
#include "game/weapons/ironsights.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "game/player/cam_and_weap_anims.h"
#include "game/player/camera_control.h"
#include "game/player/device_settings.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "game/weapons/weapon_pivot.h"

namespace quill {

namespace {

// The controller parameters set here, named once.
namespace param {
const AnimatorParameterId Walking{"Walking"};
const AnimatorParameterId Sprinting{"Sprinting"};
const AnimatorParameterId Idle{"Idle"};
}  // namespace param

}  // namespace

// Registers the fields by name with their limits. raise_ goes under the name "raise", and the
// damping times for height and depth must stay above zero because they are used as smoothing
// times.
void QuillomarIronsights::Describe(Fields<QuillomarIronsights>& f) {
    using S = QuillomarIronsights;
    f("SmoothMouseLook", &S::SmoothMouseLook)("CamAndWeapAnimsComponent", &S::CamAndWeapAnimsComponent)
     ("CamAndWeapAnimator", &S::CamAndWeapAnimator)("PlayerWeaponsComponent", &S::PlayerWeaponsComponent)
     ("FPSWalker", &S::FPSWalker)("FPSPlayerComponent", &S::FPSPlayerComponent)
     ("InputComponent", &S::InputComponent)("WeaponPivotComponent", &S::WeaponPivotComponent)
     ("CameraControlComponent", &S::CameraControlComponent)("WeapCameraObj", &S::WeapCameraObj)
     ("pivot", &S::pivot)("aSource", &S::aSource)
     ("gunObj", &S::gunObj)("gun", &S::gun)("WeaponBehaviorComponent", &S::WeaponBehaviorComponent)
     ("reloading", &S::reloading)
     ("nextPos", &S::nextPos)("newPos", &S::newPos)("dampVel", &S::dampVel)("tempGunPos", &S::tempGunPos)
     ("zPosRecNext", &S::zPosRecNext)("zPosRec", &S::zPosRec)("recZDamp", &S::recZDamp)
     ("yDampSpeed", &S::yDampSpeed).above(0)("yDampSpeedAmt", &S::yDampSpeedAmt).min(0)
     ("zDampSpeed", &S::zDampSpeed).above(0)("bobDampSpeed", &S::bobDampSpeed)
     ("horizontalGunPosAmt", &S::horizontalGunPosAmt)("sprintXPositionAmt", &S::sprintXPositionAmt)
     ("gunup", &S::gunup)("gunRunUp", &S::gunRunUp)("strafeSideAmt", &S::strafeSideAmt)
     ("bobMove", &S::bobMove)("sideMove", &S::sideMove)("switchMove", &S::switchMove)("climbMove", &S::climbMove)
     ("jumpmove", &S::jumpmove)("jumpAmt", &S::jumpAmt)("idleX", &S::idleX)("idleY", &S::idleY)
     ("side", &S::side)("raise", &S::raise_)
     ("defaultFov", &S::defaultFov).range(1, 179)("sprintFov", &S::sprintFov).range(1, 179)
     ("weaponCamFovDiff", &S::weaponCamFovDiff)("nextFov", &S::nextFov)("newFov", &S::newFov)
     ("FovSmoothSpeed", &S::FovSmoothSpeed).min(0)("dampFOV", &S::dampFOV)
     ("dzAiming", &S::dzAiming)("zoomMode", &S::zoomMode).range(0, 2)("zoomSensitivity", &S::zoomSensitivity)
     ("sightsUpSnd", &S::sightsUpSnd)("sightsDownSnd", &S::sightsDownSnd)("zoomSfxState", &S::zoomSfxState)
     ("walkPositionBob", &S::walkPositionBob)("walkAngleBob", &S::walkAngleBob)("walkBobSpeed", &S::walkBobSpeed)
     ("sprintPositionBob", &S::sprintPositionBob)("sprintAngleBob", &S::sprintAngleBob)
     ("sprintBobSpeed", &S::sprintBobSpeed)("crouchPositionBob", &S::crouchPositionBob)
     ("crouchAngleBob", &S::crouchAngleBob)("crouchBobSpeed", &S::crouchBobSpeed)
     ("pronePositionBob", &S::pronePositionBob)("proneAngleBob", &S::proneAngleBob)
     ("proneBobSpeed", &S::proneBobSpeed)("zoomPositionBob", &S::zoomPositionBob)
     ("zoomAngleBob", &S::zoomAngleBob)("zoomBobSpeed", &S::zoomBobSpeed)
     ("zoomBobSpeedCrouch", &S::zoomBobSpeedCrouch)("swimBobSpeedFactor", &S::swimBobSpeedFactor)
     ("swimBobSpeedAmt", &S::swimBobSpeedAmt)("moveInputAmt", &S::moveInputAmt)
     ("moveInputSpeed", &S::moveInputSpeed)("bobSpeedTarget", &S::bobSpeedTarget)
     ("camPositionBobAmt", &S::camPositionBobAmt)("camAngleBobAmt", &S::camAngleBobAmt)
     ("weapPositionBobAmt", &S::weapPositionBobAmt)("weapAngleBobAmt", &S::weapAngleBobAmt)
     ("sprintStrafeRoll", &S::sprintStrafeRoll)("walkStrafeRoll", &S::walkStrafeRoll)("lookRoll", &S::lookRoll)
     ("btLookRoll", &S::btLookRoll)("swimLookRoll", &S::swimLookRoll)("rollReturnSpeed", &S::rollReturnSpeed)
     ("rollReturnSpeedSwim", &S::rollReturnSpeedSwim)("idleBobAmt", &S::idleBobAmt)("swimBobAmt", &S::swimBobAmt)
     ("pivotBobAmt", &S::pivotBobAmt)("pivotAmt", &S::pivotAmt)("dampVel2", &S::dampVel2)
     ("rotateAmtNeutral", &S::rotateAmtNeutral)("headBobScale", &S::headBobScale).range(0, 1);
    // The three bob switches are registered by name as operations, so renaming one here changes
    // the name by which it is found.
    f.operation("PlayWalkingAnim", &S::PlayWalkingAnim)
     .operation("PlaySprintingAnim", &S::PlaySprintingAnim)
     .operation("PlayIdleAnim", &S::PlayIdleAnim);
}

// --- start-up -----------------------------------------------------------------------------

void QuillomarIronsights::Start() {
    FPSWalker = GetComponent<QuillomarFPSRigidBodyWalker>();
    FPSPlayerComponent = GetComponent<QuillomarFPSPlayer>();
    InputComponent = GetComponent<QuillomarInputControl>();
    CameraControlComponent = QuillomarCameraControl::OfMainCamera(world());
    if (const QuillomarFPSRigidBodyWalker* walker = FPSWalker.get())
        if (GameObject* rig = walker->CameraObj.get()) {
            SmoothMouseLook = rig->GetComponent<QuillomarSmoothMouseLook>();
            CamAndWeapAnimsComponent = rig->GetComponent<QuillomarCamAndWeapAnims>();
            CamAndWeapAnimator = rig->GetComponent<Animator>();
        }
    if (const QuillomarCameraControl* control = CameraControlComponent.get())
        if (GameObject* weapons = control->weaponObj.get()) {
            PlayerWeaponsComponent = weapons->GetComponent<QuillomarPlayerWeapons>();
            // A pivot that is already assigned wins; the search below the weapon object only fills
            // an empty reference.
            if (!WeaponPivotComponent) WeaponPivotComponent = weapons->GetComponentInChildren<QuillomarWeaponPivot>();
        }
    // The sight sounds get a source of their own. A spatialBlend of 0 makes it play flat, without
    // fading over distance.
    AudioSource* source = gameObject().AddComponent<AudioSource>();
    source->spatialBlend = 0;
    source->playOnAwake = false;
    aSource = source;
    tempGunPos = vec3::zero;
    // The settings come first so that the view starts at the chosen width, and started_ is set
    // only afterwards: this first call must stop before the part that compares nextFov with the
    // old widths.
    ApplySettings();
    nextFov = newFov = defaultFov;
    started_ = true;
    PlayIdleAnim();
}

namespace {
// The camera rolls the head bob setting scales.
constexpr float QuillomarIronsights::*kRolls[] = {
    &QuillomarIronsights::sprintStrafeRoll, &QuillomarIronsights::walkStrafeRoll, &QuillomarIronsights::lookRoll,
    &QuillomarIronsights::btLookRoll, &QuillomarIronsights::swimLookRoll};
}  // namespace

// The comfort settings: the field of view at the hip (the sprint widens from it) and how much
// the view bobs, rolls and widens. Absent keys keep what the scene set.
void QuillomarIronsights::ApplySettings() {
    // The scene's values are saved once, before anything is scaled. Each later call starts from
    // them again; scaling the live fields instead would turn a head bob of 50 applied twice into a
    // quarter of the roll.
    if (!authored_) {
        Authored a{defaultFov, sprintFov, {}};
        static_assert(std::size(kRolls) == std::tuple_size_v<decltype(a.rolls)>);
        for (size_t i = 0; i < a.rolls.size(); ++i) a.rolls[i] = this->*kRolls[i];
        authored_ = a;
    }
    // Remembered before the fields are rewritten, to tell further down which width the view was
    // heading for.
    const float oldDefault = defaultFov, oldSprint = sprintFov;
    defaultFov = authored_->defaultFov;
    sprintFov = authored_->sprintFov;
    if (keys::FieldOfView.Exists()) {
        const float fov = float(SettingInRange(keys::FieldOfView, 50, 90));
        // The sprint width moves by the same amount as the hip width, so this must read defaultFov
        // before the next line replaces it. With 70 and 80 from the scene and a setting of 90, the
        // sprint becomes 100.
        sprintFov += fov - defaultFov;
        defaultFov = fov;
    }
    headBobScale = float(SettingInRange(keys::HeadBob, 0, 100)) / 100.0f;
    // Only the widening is scaled. A hip width of 90 and a sprint width of 100 at half head bob
    // give 95; at zero the sprint no longer widens the view.
    sprintFov = defaultFov + (sprintFov - defaultFov) * headBobScale;
    for (size_t i = 0; i < authored_->rolls.size(); ++i) this->*kRolls[i] = authored_->rolls[i] * headBobScale;
    if (!started_) return;  // the start smooths the view to it

    // A view headed for the old hip or sprint width takes the new one now (the game may be
    // paused under the settings panel, where nothing smooths).
    const QuillomarCameraControl* control = CameraControlComponent.get();
    Camera* cam = control ? control->GetComponent<Camera>() : nullptr;
    // The exact comparison works because the poses copy nextFov straight from these two fields. A
    // view heading for a zoom width matches neither and is left alone.
    if (!cam || (nextFov != oldDefault && nextFov != oldSprint)) return;
    nextFov = newFov = nextFov == oldDefault ? defaultFov : sprintFov;
    // The leftover smoothing speed belongs to the old target and would push the view past the
    // width just set.
    dampFOV = 0;
    cam->fieldOfView = Clamp(newFov, 1.0f, 179.0f);
    if (GameObject* weapCam = WeapCameraObj.get())
        if (Camera* c = weapCam->GetComponent<Camera>()) c->fieldOfView = cam->fieldOfView - weaponCamFovDiff;
}

// Idle is derived from the other two, so the three callers below each leave exactly one of the
// flags set. Without an animator the call does nothing.
void QuillomarIronsights::SetBob(bool walking, bool sprinting) {
    Animator* anim = CamAndWeapAnimator.get();
    if (!anim) return;
    anim->SetBool(param::Walking, walking);
    anim->SetBool(param::Sprinting, sprinting);
    anim->SetBool(param::Idle, !walking && !sprinting);
}

void QuillomarIronsights::PlayWalkingAnim() { SetBob(true, false); }
void QuillomarIronsights::PlaySprintingAnim() { SetBob(false, true); }
void QuillomarIronsights::PlayIdleAnim() { SetBob(false, false); }

// --- state helpers --------------------------------------------------------------------------

bool QuillomarIronsights::Zoomed() const { return FPSPlayerComponent && FPSPlayerComponent->zoomed; }
// A firearm: neither the empty hands nor a blade, whose aim button blocks rather than aims.
bool QuillomarIronsights::HoldsGun() const {
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    return weapon && !weapon->unarmed && !weapon->IsMelee();
}
bool QuillomarIronsights::CanBackstab() const { return FPSPlayerComponent && FPSPlayerComponent->canBackstab; }

// The camera sits below 0.85 of its standing height (crouching, going prone or rising).
bool QuillomarIronsights::CameraLow() const {
    const QuillomarFPSRigidBodyWalker* w = FPSWalker.get();
    if (!w || !w->mainCamTransform) return false;
    const float height = w->mainCamTransform->position().y - w->transform().position().y;
    // Measured from the walker's own position: with a standingCamHeight of 2 the camera counts as
    // low below 1.7. A missing walker or camera counts as not low.
    return height < w->standingCamHeight * 0.85f;
}

// Clearing crouched is not enough to count as standing: the camera must also have risen to 85
// percent of its height. Without a walker the answer is false.
bool QuillomarIronsights::AtStandingHeight() const {
    const QuillomarFPSRigidBodyWalker* w = FPSWalker.get();
    return w && !w->crouched && !w->prone && !CameraLow();
}

bool QuillomarIronsights::AimPoseAllowed() const {
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    // Aimed dereferences the weapon without a check and relies on this test for it. The empty
    // hands and a reload always use the hip pose.
    if (!weapon || !hub || weapon->unarmed || reloading) return false;
    const float now = Time::time();
    const bool backstab = CanBackstab();
    // Without the weapons component the last switch counts as 16 seconds before time zero, so a
    // readyTimeAmt shorter than that never holds the pose back.
    const float switchTime = PlayerWeaponsComponent ? PlayerWeaponsComponent->switchTime : -16.0f;
    // Aiming needs the zoom, or a possible backstab while not shooting. A weapon that blocks on
    // zoom and cannot shoot from the block also waits out its fireRate: with 0.5 and a shot at
    // 10.0 the pose returns after 10.5. The draw time and the last reload step must have passed as
    // well.
    return (Zoomed() || (backstab && !weapon->shooting)) && hub->hitPoints > 1 &&
           now > switchTime + weapon->readyTimeAmt &&
           (backstab || !weapon->zoomIsBlock || weapon->shootFromBlock || now > weapon->shootStartTime + weapon->fireRate) &&
           now > weapon->reloadLastStartTime + weapon->reloadLastTime;
}

// --- every frame ----------------------------------------------------------------------------

void QuillomarIronsights::Update() {
    // Smooth and FieldOfView move towards the targets chosen at the end of the previous frame. The
    // pose and aim steps further down then choose the targets for the next one.
    const float dt = Time::deltaTime();
    const float sdt = Time::smoothDeltaTime();
    // In a pause everything keeps its place; the smoothing needs a time step above zero.
    if (Time::timeScale() <= 0 || dt <= 0 || sdt <= 0) return;
    const QuillomarFPSRigidBodyWalker* walker = FPSWalker.get();
    if (!walker) return;

    // A newly drawn weapon starts where switching put it and is raised from there.
    if (gun.get() != lastGun_) {
        lastGun_ = gun.get();
        if (lastGun_) newPos = lastGun_->localPosition();
        // The speed gathered by the previous weapon must not carry over to the new one.
        dampVel = vec3::zero;
    }

    // The smoothing time itself changes gradually, by 1 per second: going from 0.18 at the hip to
    // 0.09 in the aim takes 0.09 seconds, so the motion does not jerk when the pose changes.
    yDampSpeedAmt = MoveTowards(yDampSpeedAmt, yDampSpeed, dt);
    Smooth(dt);
    FieldOfView(dt);

    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    // For the first 0.1 seconds after a shot the weapon is driven to its kick distance. After that
    // the target is the pull-back scaled by fireHoldMult, or zero for a weapon without one.
    if (weapon && Time::time() < weapon->shootStartTime + 0.1f)
        zPosRecNext = Zoomed() ? weapon->kickBackAmtZoom : weapon->kickBackAmtUnzoom;
    else
        zPosRecNext = weapon && weapon->pullBackAmt != 0 ? weapon->pullBackAmt * weapon->fireHoldMult : 0.0f;

    // This has to precede the aim choice below: HipTarget reads the offsets set here, and Aimed
    // replaces the nextFov set here with the zoom width. In the reverse order the zoom width would
    // be lost.
    if (walker->moving)
        MovingPose(dt);
    else
        StandingPose(dt);

    PlaceWeapon(sdt);
    PitchPivot(dt);

    // A drop counts as airborne only beyond 1.25, so small steps do not move the weapon. At the
    // hip the weapon rises for the first 0.175 seconds after airTime and then sinks; in the aim it
    // sinks slightly throughout.
    const bool airborne = walker->jumping || walker->fallingDistance > 1.25f;
    if (!airborne)
        jumpmove = 0;
    else if (Zoomed())
        jumpmove = -0.01f;
    else
        jumpmove = Time::time() < walker->airTime + 0.175f ? 0.015f : -0.025f;

    // The floor of 0.01 keeps the value above zero because AtTheHip divides the walking roll by
    // it.
    swimBobSpeedAmt = walker->swimming ? std::max(swimBobSpeedFactor, 0.01f) : 1.0f;
    if (walker->sprintActive) {
        moveInputSpeed = 1;
    } else {
        const float deadzone = InputComponent ? InputComponent->deadzone : 0.0f;
        // The stronger axis counts, whatever its sign, and the dead zone is added back: inputs of
        // 0.3 and -0.6 with a dead zone of 0.2 give 0.8. The sum is capped at 1.
        moveInputSpeed = Clamp01(std::max(std::fabs(walker->inputX), std::fabs(walker->inputY)) + deadzone);
    }
    // At 3.5 per second the bob speed takes about 0.29 seconds from standstill to full input.
    moveInputAmt = MoveTowards(moveInputAmt, moveInputSpeed, 3.5f * dt);

    if (AimPoseAllowed())
        Aimed(dt);
    else
        AtTheHip(dt);

    // The clip speed glides to its target, so changing between walk, sprint and aim does not make
    // the bob jump.
    if (Animator* anim = CamAndWeapAnimator.get()) anim->speed = MoveTowards(anim->speed, bobSpeedTarget, 16 * sdt);
}

// Moves the weapon position and the recoil towards their targets. It uses FPSWalker unchecked, so
// it may run only after Update has found a walker.
void QuillomarIronsights::Smooth(float dt) {
    const QuillomarSmoothMouseLook* look = SmoothMouseLook.get();
    const bool justPlaced = look && Time::time() < look->playerMovedTime + 0.1f;
    // Only a player standing still snaps to the target; one already moving keeps the normal
    // smoothing.
    if (justPlaced && !FPSWalker->moving) {
        newPos = nextPos;  // after a teleport the weapon does not glide from its old place
        dampVel = vec3::zero;
        zPosRec = zPosRecNext;
        return;
    }
    // Sideways and height share the gradually changing time, while depth has its own, so the aim
    // can bring the weapon up faster than it draws it in.
    newPos.x = SmoothDamp(newPos.x, nextPos.x, dampVel.x, yDampSpeedAmt, dt);
    newPos.y = SmoothDamp(newPos.y, nextPos.y, dampVel.y, yDampSpeedAmt, dt);
    newPos.z = SmoothDamp(newPos.z, nextPos.z, dampVel.z, zDampSpeed, dt);
    zPosRec = SmoothDamp(zPosRec, zPosRecNext, recZDamp, 0.25f, dt);
}

void QuillomarIronsights::FieldOfView(float dt) {
    const QuillomarCameraControl* control = CameraControlComponent.get();
    Camera* cam = control ? control->GetComponent<Camera>() : nullptr;
    if (!cam) return;
    // Starts from the width the camera has now rather than from the last newFov, so a width set
    // elsewhere is carried on from without a jump.
    newFov = SmoothDamp(cam->fieldOfView, nextFov, dampFOV, FovSmoothSpeed, dt);
    if (GameObject* weapCam = WeapCameraObj.get())
        if (Camera* c = weapCam->GetComponent<Camera>()) c->fieldOfView = cam->fieldOfView - weaponCamFovDiff;
    // A perspective view needs an angle between 0 and 180 degrees, and the smoothing may
    // overshoot.
    cam->fieldOfView = Clamp(newFov, 1.0f, 179.0f);
}

void QuillomarIronsights::MovingPose(float dt) {
    const QuillomarFPSRigidBodyWalker& w = *FPSWalker;
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    idleX = idleY = 0;
    // True for anything but an upright, uncancelled sprint at full height. It does not choose the
    // walking pose alone; the next condition combines it with the stance and the reload.
    const bool notClean = !w.sprintActive || w.crouched || w.cancelSprint || w.midPos < w.standingCamHeight ||
                          !w.proneRisen;
    // Zooming, jumping or falling 0.75 or more forces the walking pose even in a clean sprint.
    // Otherwise an upright player who is not sprinting passes through notClean and proneRisen,
    // while a clean sprint passes neither part and goes on to the branches below.
    const bool walkPose = (notClean && (reloading || w.proneRisen || w.crouched || (!w.sprintActive && !w.prone))) ||
                          w.fallingDistance >= 0.75f || Zoomed() || w.jumping;
    const float unzoomX = weapon ? weapon->unzoomXPosition : 0.0f;

    if (walkPose) {
        // In the air the feet have no rhythm to follow, so the idle state replaces the walking
        // bob.
        if (w.grounded)
            PlayWalkingAnim();
        else
            PlayIdleAnim();
        gunRunUp = 1;
        // The sprint offset is withdrawn at 16 per second. With a dt of 0.02 that is up to 0.32 in
        // one frame, so a smaller offset is gone at once.
        sprintXPositionAmt = MoveTowards(sprintXPositionAmt, 0, 16 * dt);
        horizontalGunPosAmt = sprintXPositionAmt + unzoomX;
        nextFov = defaultFov;
        if (reloading) {
            bobMove = sideMove = 0;
        } else if (Zoomed() && HoldsGun()) {
            // Only the height is cleared. The sighted position does not use sideMove, but free
            // aiming goes through HipTarget and still adds the value left there.
            bobMove = 0;
        } else if (w.crouched || CameraLow()) {
            bobMove = weapon ? weapon->crouchWalkYPosition : 0.0f;
            sideMove = weapon ? weapon->crouchXPosition : 0.0f;
        } else {
            bobMove = weapon ? weapon->walkYPosition : 0.0f;
            sideMove = 0;
        }
    } else if (w.cancelSprint || (reloading && !w.sprintReload)) {
        // A cancelled sprint arrives here only while proneRisen is false and the player neither
        // reloads nor crouches, because the walking pose takes the other cases. The second way in
        // is a reload during a sprint without sprintReload. Both keep the sideways offsets they
        // had.
        gunRunUp = 1;
        nextFov = defaultFov;
        bobMove = -0.01f;
        if (!w.prone) switchMove = 0;
    } else {
        if (w.grounded)
            PlaySprintingAnim();
        else
            PlayIdleAnim();
        const bool forward = w.inputY > 0;
        // Only a moving player gets here, so without forwardSprintOnly any direction widens the
        // view; with it, inputY must be positive. Going prone keeps the hip width.
        nextFov = !w.prone && (w.forwardSprintOnly ? forward : w.moving) ? sprintFov : defaultFov;
        if (reloading) {
            // A reload that may run on during the sprint brings the weapon back to its hip place,
            // while the sprint bob and the wide view stay.
            gunRunUp = 1;
            bobMove = sideMove = 0;
            sprintXPositionAmt = MoveTowards(sprintXPositionAmt, 0, 16 * dt);
        } else {
            sprintXPositionAmt = MoveTowards(sprintXPositionAmt, weapon ? weapon->sprintXPosition : 0.0f, 16 * dt);
            if (gunRunUp < 1.4f) gunRunUp += 0.25f * dt;
            bobMove = gunup + (weapon ? weapon->sprintYPosition : 0.0f);
            sideMove = 0;
        }
        horizontalGunPosAmt = sprintXPositionAmt + unzoomX;
    }
}

void QuillomarIronsights::StandingPose(float dt) {
    const QuillomarFPSRigidBodyWalker& w = *FPSWalker;
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    PlayIdleAnim();
    nextFov = defaultFov;
    horizontalGunPosAmt = weapon ? weapon->unzoomXPosition : 0.0f;
    // The standing pose leaves the sprint offset out of horizontalGunPosAmt. It fades here at 0.25
    // per second, so 0.05 is gone after 0.2 seconds and the next step does not start from the full
    // offset.
    if (sprintXPositionAmt > 0) sprintXPositionAmt = std::max(0.0f, sprintXPositionAmt - 0.25f * dt);
    if (reloading) {
        bobMove = sideMove = 0;
    } else if ((w.crouched || CameraLow()) && !Zoomed()) {
        bobMove = weapon ? weapon->crouchYPosition : 0.0f;
        sideMove = weapon ? weapon->crouchXPosition : 0.0f;
    } else {
        bobMove = sideMove = 0;
    }
    // Breathing: small while aiming, larger treading water.
    const float t = Time::time();
    float amount = 0.0012f * (weapon ? weapon->idleSwayAmt : 1.0f);
    // HoldsGun implies a weapon, which is why this case reads it without the check the others
    // need. It is tested before swimming, so aiming in the water keeps the small movement.
    if (Zoomed() && HoldsGun())
        amount = 0.0005f * weapon->zoomIdleSwayAmt;
    else if (w.swimming)
        amount = 0.003f * (weapon ? weapon->swimIdleSwayAmt : 1.0f);
    // The two rates differ, with periods of about 5.0 and 4.2 seconds, so the weapon wanders along
    // a changing curve and not back and forth on one line.
    idleX = std::sin(1.25f * t) * amount;
    idleY = std::sin(1.5f * t) * amount;
}

void QuillomarIronsights::PlaceWeapon(float sdt) {
    const QuillomarCamAndWeapAnims* anims = CamAndWeapAnimsComponent.get();
    const Vector3 bob = anims ? anims->weapPosAnim : vec3::zero;
    // The smoothed position carries the recoil and the animated bob on top. They are added here
    // and not to newPos, so the smoothing never takes them for part of the pose. The depth of the
    // bob is subtracted.
    tempGunPos = Vector3(newPos.x + bob.x * weapPositionBobAmt.x, newPos.y + bob.y * weapPositionBobAmt.y,
                         newPos.z + zPosRec - bob.z * weapPositionBobAmt.z);
    Transform* placed = gun.get();
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    if (!placed) return;
    // Nothing is placed in the first 0.3 seconds of a level, and the empty hands are left where
    // they are.
    if (Time::timeSinceLevelLoad() > 0.3f && weapon && !weapon->unarmed) placed->setLocalPosition(tempGunPos);
    // Turning the parent about the pivot in PitchPivot also shifts its position; this slow pull of
    // 0.005 per second brings it back to the origin.
    if (Transform* parent = placed->parent())
        parent->setLocalPosition(MoveTowards(parent->localPosition(), vec3::zero, 0.005f * sdt));
}

// The weapon's parent nods with the bob clip's weapon pitch and the pivot's jump and landing.
void QuillomarIronsights::PitchPivot(float dt) {
    Transform* parent = gun ? gun->parent() : nullptr;
    const QuillomarCamAndWeapAnims* anims = CamAndWeapAnimsComponent.get();
    const float animPitch = WeaponPivotComponent ? WeaponPivotComponent->animOffsetTarg.x * 6.0f : 0.0f;
    const float bobPitch = anims ? anims->weapAngleAnim.y * weapAngleBobAmt.y * 6.5f : 0.0f;
    // The jump and landing pitch and the bob pitch are summed before smoothing, so both reach the
    // weapon through one short, continuous motion.
    pivotAmt = SmoothDampAngle(pivotAmt, animPitch + bobPitch, dampVel2, 0.04f, dt);
    if (!parent || !pivot) return;
    // Only the difference to the present pitch is turned, so the angle does not build up from
    // frame to frame: a parent at 358 degrees and a pivotAmt of 3 give a turn of 5.
    rotateAmtNeutral = DeltaAngle(parent->localEulerAngles().x, pivotAmt);
    parent->RotateAround(pivot->position(), parent->right(), rotateAmtNeutral);
}

// Moves the bob strengths towards the targets of the current stance at the given rates per second.
// headBobScale shrinks only the camera's share, so a head bob setting of zero stills the view
// while the weapon keeps its full movement.
void QuillomarIronsights::MoveBobAmounts(const Vector2& camPos, const Vector3& camAngle, const Vector3& weapPos,
                                         const Vector3& weapAngle, float camRate, float weapRate) {
    const float sdt = Time::smoothDeltaTime();
    const Vector2 cp = camPos * headBobScale;
    camPositionBobAmt.x = MoveTowards(camPositionBobAmt.x, cp.x, camRate * sdt);
    camPositionBobAmt.y = MoveTowards(camPositionBobAmt.y, cp.y, camRate * sdt);
    camAngleBobAmt = MoveTowards(camAngleBobAmt, camAngle * headBobScale, camRate * sdt);
    weapPositionBobAmt = MoveTowards(weapPositionBobAmt, weapPos, weapRate * sdt);
    weapAngleBobAmt = MoveTowards(weapAngleBobAmt, weapAngle, weapRate * sdt);
}

void QuillomarIronsights::PlaySights(const Asset<AudioClip>& clip) {
    AudioSource* source = aSource.get();
    if (!source || !clip) return;
    // The sound follows slow motion: at a time scale of 0.5 it plays at half pitch.
    source->pitch = Time::timeScale();
    source->PlayOneShot(clip, 1);
}

// The hip pose with lean, strafe lag, sway, breathing and the jump, switch, climb and bob offsets.
Vector3 QuillomarIronsights::HipTarget() const {
    const QuillomarFPSRigidBodyWalker& w = *FPSWalker;
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    // Each source adds its own share, so none needs to know of the others. A leanAmt of 6 moves
    // the weapon 0.1 sideways, and a full strafe adds a tenth of strafeSideAmt. side and raise_
    // arrive already limited by the weapon's sway.
    return Vector3(w.leanAmt / 60 + horizontalGunPosAmt + sideMove + idleX + side + w.inputX * 0.1f * strafeSideAmt,
                   (weapon ? weapon->unzoomYPosition : 0.0f) + idleY + raise_ + jumpmove + jumpAmt + switchMove +
                       climbMove + bobMove,
                   weapon ? weapon->unzoomZPosition : 0.0f);
}

// Sets the targets for the sighted, blocking or backstab pose. It may be called only after
// AimPoseAllowed, which makes sure of the weapon, and after Update's check for the walker.
void QuillomarIronsights::Aimed(float dt) {
    const QuillomarWeaponBehavior& weapon = *WeaponBehaviorComponent;
    const QuillomarFPSRigidBodyWalker& w = *FPSWalker;
    const bool backstab = CanBackstab();
    strafeSideAmt = MoveTowards(strafeSideAmt, reloading ? 0.0f : weapon.strafeSideZoom, 16 * dt);
    // Free aiming keeps the weapon at the hip and narrows only the view. It plays no sight sound
    // and leaves zoomSfxState as it was.
    if (dzAiming) {
        nextPos = HipTarget();
        nextFov = weapon.zoomFOVDz;
    } else {
        // The sway counts for two thirds in the sights: a side of 0.03 moves the weapon 0.02. Lean
        // and the standing or crouching side offsets are left out, so the sights stay centred.
        nextPos = Vector3(idleX + (backstab ? weapon.backstabXPosition : weapon.zoomXPosition) + side / 1.5f +
                              strafeSideAmt * w.inputX * 0.1f,
                          idleY + (backstab ? weapon.backstabYPosition : weapon.zoomYPosition) + raise_ / 1.5f +
                              jumpAmt + jumpmove + bobMove + switchMove + climbMove,
                          backstab ? weapon.backstabZPosition : weapon.zoomZPosition);
        const bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
        // A zoomFOVTp of zero means the weapon has no width of its own for third person, and the
        // normal one applies.
        nextFov = thirdPerson && weapon.zoomFOVTp > 0 ? weapon.zoomFOVTp : weapon.zoomFOV;
        // Aimed runs every frame, so the flag lets the sound play once per raise. AtTheHip sets it
        // again together with the lowering sound.
        if (zoomSfxState && !weapon.IsMelee()) {
            PlaySights(sightsUpSnd);
            zoomSfxState = false;
        }
    }
    FovSmoothSpeed = 0.09f;
    yDampSpeed = 0.09f;
    zDampSpeed = 0.15f;
    // A backstab borrows only the position and the view. Walking speed, mouse sensitivity and bob
    // keep what was last set for them.
    if (backstab) return;

    if (QuillomarFPSRigidBodyWalker* walker = FPSWalker.get()) walker->zoomSpeed = true;
    // Blocking with a blade does not slow the mouse. AtTheHip puts the full sensitivity back.
    if (QuillomarSmoothMouseLook* look = SmoothMouseLook.get(); look && !weapon.zoomIsBlock)
        look->sensitivityAmt = look->sensitivity * weapon.zoomSensitivity;
    MoveBobAmounts(zoomPositionBob, zoomAngleBob, weapon.zoomBobPosition, weapon.zoomBobAngles, 24, 24);
    // The factors multiply, so the bob clip comes to rest when moveInputAmt reaches zero.
    bobSpeedTarget = (w.crouched ? zoomBobSpeedCrouch : zoomBobSpeed) * swimBobSpeedAmt * moveInputAmt;
}

void QuillomarIronsights::AtTheHip(float dt) {
    QuillomarFPSRigidBodyWalker& w = *FPSWalker;
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    const bool switching = PlayerWeaponsComponent && PlayerWeaponsComponent->switching;
    FovSmoothSpeed = 0.18f;
    // Slower while weapons are being switched, so the new one rises more gently. yDampSpeedAmt
    // follows this value only gradually.
    yDampSpeed = switching ? 0.2f : 0.18f;
    zDampSpeed = 0.1f;

    nextPos = HipTarget();
    // Undoes what Aimed set, so the player walks at normal speed again from the first frame out of
    // the aim.
    w.zoomSpeed = false;
    if (!zoomSfxState && weapon && !weapon->IsMelee()) {
        PlaySights(sightsDownSnd);
        zoomSfxState = true;
    }
    if (QuillomarSmoothMouseLook* look = SmoothMouseLook.get()) look->sensitivityAmt = look->sensitivity;
    // Without a weapon the position and sensitivity are still set, but the bob keeps its last
    // amounts because the targets below come from the weapon.
    if (!weapon) return;

    const QuillomarInputControl* in = InputComponent.get();
    const bool fireHeld = in && in->fireHold;
    // With forwardSprintOnly a diagonal must lean clearly forward: inputY 0.8 with inputX 0.5
    // passes, 0.5 with 0.5 does not, and straight ahead any positive inputY will do. Holding fire
    // ends the sprint pose even if sprintActive stays set.
    const bool cleanSprint = w.sprintActive &&
                             (std::fabs(w.inputY) >= 0.75f || w.inputX == 0 || !w.forwardSprintOnly) &&
                             (w.inputY > 0 || (w.moving && !w.forwardSprintOnly)) && !w.cancelSprint &&
                             !w.crouched && !w.prone && AtStandingHeight() && !Zoomed() && !fireHeld;
    if (cleanSprint) {
        strafeSideAmt = MoveTowards(strafeSideAmt, reloading ? 0.0f : weapon->strafeSideSprint, 16 * dt);
        MoveBobAmounts(sprintPositionBob, sprintAngleBob, weapon->sprintBobPosition, weapon->sprintBobAngles, 16, 24);
        bobSpeedTarget = sprintBobSpeed;
        // Overrides the depth HipTarget has just chosen, so it must come after that call. A reload
        // keeps the normal hip depth.
        if (!reloading) nextPos.z = weapon->sprintZPosition;
        return;
    }

    strafeSideAmt = MoveTowards(strafeSideAmt, reloading ? 0.0f : weapon->strafeSideUnzoom, 16 * dt);
    // While the camera is still rising and neither flag is set, none of the three cases applies,
    // and the bob keeps its last targets until the player stands.
    if (w.crouched) {
        MoveBobAmounts(crouchPositionBob, crouchAngleBob, weapon->crouchBobPosition, weapon->crouchBobAngles, 16, 24);
        bobSpeedTarget = crouchBobSpeed * moveInputAmt;
    } else if (w.prone) {
        MoveBobAmounts(pronePositionBob, proneAngleBob, weapon->proneBobPosition, weapon->proneBobAngles, 16, 24);
        bobSpeedTarget = proneBobSpeed * moveInputAmt;
    } else if (AtStandingHeight()) {
        // A swimBobSpeedAmt of 0.5 halves the bob speed and doubles the roll, so slow strokes rock
        // the view more widely. On land the factor is 1 and changes nothing.
        const Vector3 camAngle(walkAngleBob.x, walkAngleBob.y, walkAngleBob.z / swimBobSpeedAmt);
        const Vector3 weapAngle(weapon->walkBobAngles.x, weapon->walkBobAngles.y,
                                weapon->walkBobAngles.z / swimBobSpeedAmt);
        MoveBobAmounts(walkPositionBob, camAngle, weapon->walkBobPosition, weapAngle, 16, 24);
        bobSpeedTarget = walkBobSpeed * swimBobSpeedAmt * moveInputAmt;
    }
}

}  // namespace quill
