// Places and turns the main camera: follows the player at the stance height with bob and lean,
// rolls it in first person, orbits it in third person, and makes the landing dip.
#include "game/player/camera_control.h"

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/player/input_control.h"
#include "game/player/player_character.h"
#include "game/player/world_recenter.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/gun_sway.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

namespace {
// When the weapon in hand is ready after the last switch.
float SwitchReadyTime(const QuillomarPlayerWeapons* weapons, const QuillomarWeaponBehavior* weapon) {
    // A missing part counts as 0. With a switchTime of 12 and a readyTimeAmt of 0.6 the weapon is
    // ready at 12.6; callers compare that with Time::time().
    return (weapons ? weapons->switchTime : 0.0f) + (weapon ? weapon->readyTimeAmt : 0.0f);
}
}  // namespace

void QuillomarCamAndWeapAnims::Describe(Fields<QuillomarCamAndWeapAnims>& f) {
    using A = QuillomarCamAndWeapAnims;
    f("camPosAnim", &A::camPosAnim)("camAngleAnim", &A::camAngleAnim)
     ("weapPosAnim", &A::weapPosAnim)("weapAngleAnim", &A::weapAngleAnim);
}


void QuillomarCameraControl::Describe(Fields<QuillomarCameraControl>& f) {
    using C = QuillomarCameraControl;
    f("playerObj", &C::playerObj)("weaponObj", &C::weaponObj)("myTransform", &C::myTransform)
     ("mainCameraTransform", &C::mainCameraTransform)("playerObjTransform", &C::playerObjTransform)
     ("FPSWalkerComponent", &C::FPSWalkerComponent)("MouseLookComponent", &C::MouseLookComponent)
     ("FPSPlayerComponent", &C::FPSPlayerComponent)("InputComponent", &C::InputComponent)
     ("CamAndWeapAnimsComponent", &C::CamAndWeapAnimsComponent)
     ("CameraAnglesAnim", &C::CameraAnglesAnim)("constantLooking", &C::constantLooking)
     ("landState", &C::landState)("landStartTime", &C::landStartTime)("landTime", &C::landTime).above(0)
     ("landAmt", &C::landAmt).min(0)("landValue", &C::landValue)("gunDown", &C::gunDown)
     ("allowThirdPerson", &C::allowThirdPerson)("allowFirstPerson", &C::allowFirstPerson)
     ("thirdPersonActive", &C::thirdPersonActive)("tpState", &C::tpState)("tpPressTime", &C::tpPressTime)
     ("tpPressState", &C::tpPressState)("rotating", &C::rotating)("idleRotating", &C::idleRotating)
     ("rotated", &C::rotated)("angleState", &C::angleState)("tpSwitching", &C::tpSwitching)
     ("tpScopeState", &C::tpScopeState)
     ("camSmoothSpeed", &C::camSmoothSpeed).min(0)("lerpSpeedAmt", &C::lerpSpeedAmt)("dampVel", &C::dampVel)
     ("movingTime", &C::movingTime)("targetPos", &C::targetPos)("tempLerpPos", &C::tempLerpPos)
     ("camPos", &C::camPos)("dampOrg", &C::dampOrg)("dampVelocity", &C::dampVelocity)
     ("stancePos", &C::stancePos)("stancePosAmt", &C::stancePosAmt)
     ("deltaAmt", &C::deltaAmt)("returnSpeedAmt", &C::returnSpeedAmt)("rollAmt", &C::rollAmt)
     ("lookRollAmt", &C::lookRollAmt)("tempCamAngles", &C::tempCamAngles)("viewUnderwater", &C::viewUnderwater)
     ("offset", &C::offset)("offsetAmt", &C::offsetAmt)("minZoom", &C::minZoom).above(0)("maxZoom", &C::maxZoom)
     ("vertical", &C::vertical)("horizontal", &C::horizontal)("verticalMin", &C::verticalMin)
     ("verticalMax", &C::verticalMax)("zoomDistance", &C::zoomDistance)("previousZoomDist", &C::previousZoomDist)
     ("zoomState", &C::zoomState)("sphereSizeTpCol", &C::sphereSizeTpCol).above(0)
     ("rayTestPadding", &C::rayTestPadding).max(0)
     ("smoothedDistance", &C::smoothedDistance)("targetDistance", &C::targetDistance)
     ("currentDistance", &C::currentDistance)("direction", &C::direction)("camRotation", &C::camRotation)
     ("fpZoomHeadHeight", &C::fpZoomHeadHeight)("tpModeSwitchZoomDist", &C::tpModeSwitchZoomDist).above(0)
     ("distanceVelocity", &C::distanceVelocity)("targetPos2", &C::targetPos2)("clipMask", &C::clipMask)
     ("PlayerCharacterComponent", &C::PlayerCharacterComponent)("PlayerCharacterObj", &C::PlayerCharacterObj);
}


float QuillomarCameraControl::ClampAngle(float angle, float min, float max) {
    return QuillomarSmoothMouseLook::ClampAngle(angle, min, max);
}

// Null when the world has no main camera or that camera lacks this component. The wave manager
// calls it repeatedly while it waits for the player's rig.
QuillomarCameraControl* QuillomarCameraControl::OfMainCamera(World& world) {
    Camera* cam = Camera::MainOf(world);
    return cam ? cam->GetComponent<QuillomarCameraControl>() : nullptr;
}

void QuillomarCameraControl::Start() {
    myTransform = &transform();
    mainCameraTransform = &transform();
    if (!playerObj) {
        Log::Once(LogLevel::Error, "QuillomarCameraControl: playerObj is not set; the camera stays where it is.");
        setEnabled(false);
        return;
    }
    playerObjTransform = &playerObj->transform();
    FPSWalkerComponent = playerObj->GetComponent<QuillomarFPSRigidBodyWalker>();
    FPSPlayerComponent = playerObj->GetComponent<QuillomarFPSPlayer>();
    InputComponent = playerObj->GetComponent<QuillomarInputControl>();
    IronsightsComponent = playerObj->GetComponent<QuillomarIronsights>();
    WorldRecenterComponent = playerObj->GetComponent<QuillomarWorldRecenter>();
    if (Transform* rig = transform().parent()) {
        MouseLookComponent = rig->gameObject().GetComponent<QuillomarSmoothMouseLook>();
        CamAndWeapAnimsComponent = rig->gameObject().GetComponent<QuillomarCamAndWeapAnims>();
    }
    // A weaponObj set in the scene wins; otherwise the player's own is used, which is why the
    // player component is looked up first.
    if (!weaponObj && FPSPlayerComponent) weaponObj = FPSPlayerComponent->weaponObj;
    if (weaponObj) {
        GunSwayComponent = weaponObj->GetComponent<QuillomarGunSway>();
        PlayerWeaponsComponent = weaponObj->GetComponent<QuillomarPlayerWeapons>();
    }
    AnimatorComponent = GetComponent<Animator>();
    // The later code dereferences both components without testing them. A mouse look can be found
    // only on the parent, so passing this test also proves that the camera has the parent rig the
    // two views move.
    if (!FPSWalkerComponent || !MouseLookComponent) {
        Log::Once(LogLevel::Error,
                  "QuillomarCameraControl: the player needs a QuillomarFPSRigidBodyWalker and the camera's parent "
                  "a QuillomarSmoothMouseLook; the camera stays where it is.");
        setEnabled(false);
        return;
    }
    // offsetAmt is the working copy that eases towards or away from offset, which stays as
    // configured. Distances of 0 are the first-person state.
    offsetAmt = offset;
    currentDistance = zoomDistance = 0;
}

void QuillomarCameraControl::Update() {
    const float ts = Time::timeScale();
    // A paused or zero-length frame is skipped, since ThirdPersonView divides by timeScale and the
    // smoothing works with the frame times.
    if (ts > 0 && Time::deltaTime() > 0 && Time::smoothDeltaTime() > 0 && Time::time() > 0) {
        // The weapon in hand can change between frames, so it is fetched again before the steps
        // below read it.
        CurrentWeaponBehaviorComponent = FPSPlayerComponent ? FPSPlayerComponent->WeaponBehaviorComponent : nullptr;
        if (allowThirdPerson) ToggleView();
        // Runs after ToggleView so that a scoped weapon can override the view just chosen, and
        // before the view branch so that the change takes effect in this frame.
        ScopeInThirdPerson();
        if (Animator* animator = AnimatorComponent.get();
            animator && animator->GetCurrentStateInfo(0).normalizedTime > 0.99f)
            CameraAnglesAnim = vec3::zero;
        // Both views place the camera from camPos, so it has to be computed before either of them.
        FollowPosition();
        // thirdPersonActive is the view wanted, tpState the view that is set up. When they differ,
        // the entry step in ThirdPersonView or the exit step in LeaveThirdPerson runs once.
        if (thirdPersonActive) {
            ThirdPersonView();
        } else {
            if (tpState) LeaveThirdPerson();
            FirstPersonView();
        }
    }
    // Outside the guard above, so the gun offset is also written in frames that skip the camera
    // work.
    LandingDip();
}

void QuillomarCameraControl::ToggleView() {
    const QuillomarInputControl* input = InputComponent.get();
    if (!input) return;
    const float now = Time::time();
    // From first person the press itself switches, without waiting for the release. From third
    // person the choice between tap and orbit is left to the code below.
    if (input->toggleCameraDown) {
        tpPressTime = now;
        tpPressState = false;
        if (!thirdPersonActive) {
            thirdPersonActive = true;
            tpPressState = true;  // the release of this press must not switch back
        }
    }
    // The tap window is 30 times the current frame time, about 0.5 s at 60 frames per second and
    // 0.25 s at 120. tpPressState is set at the end of this branch, so a press is judged once, in
    // the first frame with the key up.
    if (!input->toggleCameraHold) {
        // A short tap switches; a long hold was an orbit.
        if (tpPressTime + 30.0f * Time::deltaTime() > now && !tpPressState) {
            if (!thirdPersonActive)
                thirdPersonActive = true;
            else if (allowFirstPerson)
                tpSwitching = true;
        }
        rotating = false;
        // rotated outlives the release unless idleRotating is set; ThirdPersonView reads it when
        // following resumes, to take the yaw from the rig.
        if (idleRotating) rotated = false;
        tpPressState = true;
    } else if (tpPressTime + 0.2f < now && !(FPSPlayerComponent && FPSPlayerComponent->zoomed)) {
        rotating = true;
    }
}

void QuillomarCameraControl::ScopeInThirdPerson() {
    const QuillomarWeaponBehavior* weapon = CurrentWeaponBehaviorComponent.get();
    if (!(weapon && weapon->fpZoomForTp)) {
        tpScopeState = false;
        return;
    }
    const bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
    const float readyTime = SwitchReadyTime(PlayerWeaponsComponent.get(), weapon);
    // The change to first person waits until the weapon is ready after a switch. tpScopeState
    // remembers that the scope caused it, so ending the zoom brings third person back, while a
    // player who was in first person already stays there.
    if (zoomed && thirdPersonActive && Time::time() > readyTime) {
        tpScopeState = true;
        thirdPersonActive = false;
    }
    if (tpScopeState && !zoomed) {
        thirdPersonActive = true;
        tpScopeState = false;
    }
}

void QuillomarCameraControl::FollowPosition() {
    const QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    const Transform& player = *playerObjTransform;
    const float now = Time::time();
    const float dt = Time::deltaTime();

    targetPos = player.position();
    // The sideways lean moves the camera in first person only; in third person it stays centred on
    // the body.
    if (!thirdPersonActive) targetPos += player.right() * walker.leanPos;

    float smoothTime = 0;
    const QuillomarWorldRecenter* recenter = WorldRecenterComponent.get();
    // At timeScale 1 this window lasts 0.1 s. Without the jump to the player's position, the
    // smoothing would glide the camera across the whole shift of the world.
    if (recenter && now < recenter->worldRecenterTime + Time::timeScale() * 0.1f) {
        tempLerpPos = player.position();  // the world just shifted under the camera
        smoothTime = lerpSpeedAmt;
    } else if (now < movingTime + 0.75f) {
        smoothTime = 0;  // just teleported: follow without lag
    } else {
        // Off a platform the player's parent is mainObj, or none when removeTemplateRoot is set or
        // mainObj is missing. A different parent is taken for a platform.
        const Transform* normalParent = nullptr;
        if (!(FPSPlayerComponent && FPSPlayerComponent->removeTemplateRoot) && walker.mainObj)
            normalParent = &walker.mainObj->transform();
        // Riding a platform the camera follows almost rigidly.
        const float goal = player.parent() == normalParent ? camSmoothSpeed : 0.01f;
        // The smoothing time itself changes by at most 1 per second, so stepping off a platform
        // brings the lag back gradually: from 0.01 to a camSmoothSpeed of 0.05 takes 0.04 s.
        lerpSpeedAmt = MoveTowards(lerpSpeedAmt, goal, dt);
        smoothTime = lerpSpeedAmt;
    }
    tempLerpPos = SmoothDamp(tempLerpPos, targetPos, dampVel, smoothTime, Time::smoothDeltaTime());
    // The eye height is smoothed apart from the position, with the walker's own damping time, so a
    // stance change does not depend on the follow lag.
    dampOrg = SmoothDamp(dampOrg, walker.midPos, dampVelocity, walker.camDampSpeed, dt);

    const bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
    // With an offsetAmt.y of 0.4 the target is 0.2 for a moving crouch, -0.28 when prone and -0.12
    // for a zoomed swimmer. The first match wins, and other stances, a still crouch among them,
    // give 0.
    if (walker.crouched && walker.moving)
        stancePos = offsetAmt.y * 0.5f;
    else if (walker.prone)
        stancePos = offsetAmt.y * -0.7f;
    else if (walker.swimming && zoomed)
        stancePos = offsetAmt.y * -0.3f;
    else
        stancePos = 0;
    // Clamping the factor keeps a frame longer than 0.25 s from overshooting the target. The
    // result is used by the third-person branch below.
    stancePosAmt = Lerp(stancePosAmt, stancePos, Clamp01(dt * 4.0f));

    // Third person takes the stance height and no bob. First person takes the smoothed eye height
    // along the world's up axis, plus a bob that is zero when its clips or the iron sights are
    // missing.
    if (thirdPersonActive) {
        camPos = tempLerpPos + player.up() * stancePosAmt;
    } else {
        const Vector3 bob = CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->camPosAnim : vec3::zero;
        const Vector2 bobAmt = (IronsightsComponent ? IronsightsComponent->camPositionBobAmt : Vector2(0, 0));
        camPos = tempLerpPos + player.right() * (bob.x * bobAmt.x) + vec3::up * (dampOrg + bob.y * bobAmt.y);
    }
}

void QuillomarCameraControl::ThirdPersonView() {
    QuillomarSmoothMouseLook& look = *MouseLookComponent;
    const QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    Transform& rig = *transform().parent();
    Transform& cam = *mainCameraTransform;
    const Transform& player = *playerObjTransform;
    const float now = Time::time();
    const float sdt = Time::smoothDeltaTime();
    const bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
    const QuillomarWeaponBehavior* weapon = CurrentWeaponBehaviorComponent.get();

    // Entry step. The yaw and rotation are taken from the rig so the view does not jump. The
    // distance starts just inside tpModeSwitchZoomDist and eases out to 65% of maxZoom, 3.25 for a
    // maxZoom of 5. Gun sway is off until LeaveThirdPerson.
    if (!tpState) {
        look.playerMovedTime = now;
        look.rotationX = rig.eulerAngles().y;
        camRotation = rig.rotation();
        currentDistance = 0;
        smoothedDistance = tpModeSwitchZoomDist - (walker.sprintActive ? 0.35f : 0.2f);
        zoomDistance = maxZoom * 0.65f;
        if (QuillomarGunSway* sway = GunSwayComponent.get()) sway->setEnabled(false);
        tpState = true;
    }

    if (weaponObj) weaponObj->transform().setRotation(cam.rotation());
    look.thirdPerson = true;
    // Recoil is added before the clamp, so it cannot push the pitch beyond the limits.
    vertical = ClampAngle(look.rotationY + look.recoilY, verticalMin, verticalMax);
    horizontal = ClampAngle(look.rotationX, -360.0f, 360.0f);
    smoothedDistance = Lerp(smoothedDistance, zoomDistance, Clamp01(sdt * 9.0f));
    targetPos2 = camPos + player.up() * offsetAmt.y * 1.25f;
    // The division by timeScale keeps the turning speed in slow motion: a smoothDeltaTime of 1/60
    // at timeScale 1 and one of 1/120 at 0.5 both give a factor of 0.35.
    camRotation = Slerp(camRotation, Euler(-vertical, horizontal, 0), sdt * 0.35f * 60.0f / Time::timeScale());
    // The sideways part is divided by the distance because the final placement multiplies it back:
    // an offset of 0.5 at distance 2 gives 0.25, and 0.25 times 2 is 0.5 again. At distance 0 the
    // last direction is kept, which avoids a division by zero.
    if (smoothedDistance != 0)
        direction = camRotation * (vec3::back - vec3::right * offsetAmt.x / smoothedDistance);

    // The way back to first person: the camera closes in and its offsets ease to the head before
    // the view is cut over.
    if (tpSwitching) {
        offsetAmt.x = Lerp(offsetAmt.x, 0.0f, sdt * 6.0f);
        offsetAmt.y = Lerp(offsetAmt.y, fpZoomHeadHeight, sdt * 6.0f);
        zoomDistance = tpModeSwitchZoomDist;
        currentDistance = SmoothDamp(currentDistance, 0.0f, distanceVelocity, 0.075f, Time::deltaTime());
        // The easing approaches tpModeSwitchZoomDist without quite reaching it, so the cut is made
        // within 0.2 of it. thirdPersonActive is cleared here, and LeaveThirdPerson follows in the
        // next Update that is not skipped.
        if (smoothedDistance < tpModeSwitchZoomDist + 0.2f) {
            currentDistance = smoothedDistance = targetDistance = zoomDistance = 0;
            if (QuillomarPlayerCharacter* body = PlayerCharacterComponent.get()) body->tpswitchTime = now;
            thirdPersonActive = false;
            const float capsuleHeight = walker.capsule ? walker.capsule->height : walker.standingCapsuleheight;
            targetPos2 = camPos + player.up() * offsetAmt.y * (capsuleHeight * 0.5f);
            tpSwitching = false;
        }
    } else {
        // targetDistance is a correction, not a length: 0 with a clear view, negative when
        // something is in the way. It is added to smoothedDistance at the end.
        targetDistance = AdjustLineOfSight(targetPos2, direction);
        currentDistance = SmoothDamp(currentDistance, targetDistance, distanceVelocity, 0.15f, Time::deltaTime());
        // Limits how far the smoothing may trail behind an obstacle: for a correction of -1.7 the
        // camera is at -1.2 or closer at once.
        currentDistance = std::min(currentDistance, targetDistance + 0.5f);
        offsetAmt.x = Lerp(offsetAmt.x, offset.x, sdt * 6.0f);
        offsetAmt.y = Lerp(offsetAmt.y, offset.y, sdt * 6.0f);
        if (zoomed) {
            // The distance is saved in the first zoomed frame only; later frames would save
            // minZoom over it. It is restored when the zoom ends.
            if (!zoomState) {
                previousZoomDist = zoomDistance;
                zoomState = true;
            }
            const float readyTime = SwitchReadyTime(PlayerWeaponsComponent.get(), weapon);
            if (now > readyTime && !(weapon && weapon->IsMelee())) zoomDistance = minZoom;
        } else {
            if (zoomState) {
                zoomDistance = previousZoomDist;
                zoomState = false;
            }
            // The wheel changes the distance only during an orbit.
            if (rotating && InputComponent)
                zoomDistance = Clamp(zoomDistance - 5.0f * InputComponent->mouseWheel, minZoom, maxZoom);
        }
    }

    // Follow the look direction while the player acts; otherwise orbit the camera alone.
    const QuillomarInputControl* input = InputComponent.get();
    const bool moveInput = input && (input->moveX != 0 || input->moveY != 0);
    const bool active = moveInput || (input && (input->fireHold || input->grenadeHold || input->meleePress)) ||
                        (weapon && now < weapon->releaseTimer + 0.1f) ||
                        (PlayerWeaponsComponent && PlayerWeaponsComponent->offhandThrowActive) || constantLooking ||
                        zoomed;
    // When following, the rig is moved and carries the camera with it. When orbiting, the camera
    // moves alone and the rig keeps its heading. angleState tells which of the two was in effect
    // last.
    Transform* placed = nullptr;
    if (!rotating && active) {
        if (!angleState) {
            // After an orbit made while moving, the look yaw returns to that of the rig, so
            // following resumes in the direction the rig still faces.
            if (rotated) look.rotationX = rig.eulerAngles().y;
            // The camera is put exactly onto the rig first, so no offset from the orbit remains
            // once the rig alone is being placed.
            cam.setPositionAndRotation(rig.position(), rig.rotation());
            angleState = true;
        }
        idleRotating = false;
        look.tpIdleCamRotate = false;
        rig.setRotation(camRotation);
        placed = &rig;
    } else {
        if (angleState) {
            // Orbiting starts from the view that following ended with: the rig takes over the
            // camera's rotation.
            rig.setRotation(cam.rotation());
            angleState = false;
        }
        if (rotating && moveInput)
            rotated = true;
        else
            idleRotating = true;
        look.tpIdleCamRotate = true;
        cam.setRotation(camRotation);
        placed = &cam;
    }
    // With a smoothed distance of 3 and a correction of -1.7 the camera stands 1.3 behind its
    // target.
    placed->setPosition(camPos + direction * (currentDistance + smoothedDistance) + player.up() * offsetAmt.y);
    // Clears the sideways and raise values while the player stands still in third person.
    if (!walker.moving) {
        if (QuillomarIronsights* sights = IronsightsComponent.get()) sights->side = sights->raise_ = 0;
    }
}

void QuillomarCameraControl::LeaveThirdPerson() {
    // Hands the view over to the mouse look without a jump: rig and camera get the third-person
    // angles, and the same angles are then loaded into the mouse look as its own.
    QuillomarSmoothMouseLook& look = *MouseLookComponent;
    Transform& rig = *transform().parent();
    look.playerMovedTime = Time::time();
    look.setEnabled(false);
    rig.setRotation(Euler(-vertical, horizontal, 0));
    mainCameraTransform->setRotation(rig.rotation());
    look.setEnabled(true);
    look.rotationX = horizontal;
    look.rotationY = vertical;
    // vertical already contains the recoil, which would be counted twice if recoilY were kept.
    look.horizontalDelta = look.recoilX = look.recoilY = 0;
    // With an identity base, the two angles loaded above count as absolute ones.
    look.xQuaternion = look.yQuaternion = look.originalRotation = QuatIdentity();
    if (QuillomarGunSway* sway = GunSwayComponent.get()) {
        sway->setEnabled(true);
        sway->localSide = sway->localRaise = 0;
    }
    tpState = false;
}

void QuillomarCameraControl::FirstPersonView() {
    const QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    Transform& rig = *transform().parent();
    Transform& cam = *mainCameraTransform;
    const float dt = Time::deltaTime();
    const float ts = Time::timeScale();
    const QuillomarIronsights* sights = IronsightsComponent.get();

    // The rig is moved first, because moving a parent also moves its child; the camera is then set
    // to the exact position.
    rig.setPosition(camPos);
    cam.setPosition(camPos);
    MouseLookComponent->thirdPerson = false;

    if (Time::timeSinceLevelLoad() < 1.0f)
        returnSpeedAmt = 32;  // level the camera quickly after a load
    else
        returnSpeedAmt = viewUnderwater ? (sights ? sights->rollReturnSpeedSwim : 2.0f)
                                        : (sights ? sights->rollReturnSpeed : 4.0f);

    // Look roll while sprinting exists only in slow motion: at timeScale 1 the factor is 0, at 0.5
    // it is -500 times btLookRoll. Walking gives -250 times btLookRoll at 0.5, and -100 times
    // lookRoll at full speed.
    if (walker.sprintActive) {
        rollAmt = (sights ? sights->sprintStrafeRoll : 2.0f);
        lookRollAmt = (1.0f - ts) * -1000.0f * (sights ? sights->btLookRoll : 1.0f);
    } else {
        rollAmt = (sights ? sights->walkStrafeRoll : 1.0f);
        if (viewUnderwater)
            lookRollAmt = (sights ? sights->swimLookRoll : 1.0f) * -100.0f;
        else if (ts < 1.0f)
            lookRollAmt = (1.0f - ts) * -500.0f * (sights ? sights->btLookRoll : 1.0f);
        else
            lookRollAmt = (sights ? sights->lookRoll : 1.0f) * -100.0f;
    }

    // The camera is pulled towards level before new angles are added, since those additions pile
    // up from frame to frame. Pull and roll share the same rate, so a steady strafe settles near
    // rollAmt degrees instead of growing.
    cam.setLocalRotation(Slerp(cam.localRotation(), QuatIdentity(), dt * returnSpeedAmt));
    // Scales the bob to the frame time: 1.25 at 60 frames per second, and no more than 75 in a
    // frame of a second or longer.
    deltaAmt = Clamp01(dt) * 75.0f;

    const Vector3 angleBob = CamAndWeapAnimsComponent ? CamAndWeapAnimsComponent->camAngleAnim : vec3::zero;
    const Vector3 angleBobAmt = (sights ? sights->camAngleBobAmt : Vector3(0, 0, 0));
    const float side = (sights ? sights->side : 0.0f);
    const float roll = dt * returnSpeedAmt;
    const Vector3 e = cam.localEulerAngles();
    // The bob's y component drives the pitch and its x component the yaw. The three roll terms,
    // lean, strafe and sideways look, carry the return rate so that they balance the levelling
    // above.
    tempCamAngles = Vector3(
        e.x - angleBob.y * angleBobAmt.y * deltaAmt + deltaAmt * CameraAnglesAnim.x,
        e.y - angleBob.x * angleBobAmt.x * deltaAmt + deltaAmt * CameraAnglesAnim.y,
        e.z - angleBob.z * angleBobAmt.z * deltaAmt + deltaAmt * CameraAnglesAnim.z - 3.0f * walker.leanAmt * roll -
            walker.inputX * rollAmt * roll - side * lookRollAmt * roll);
    cam.setLocalEulerAngles(tempCamAngles);
}

void QuillomarCameraControl::LandingDip() {
    // Update calls this without checking the walker, unlike the guarded steps, which rely on
    // Start.
    if (!FPSWalkerComponent) return;
    const QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    const float now = Time::time();
    // landState makes one landing start one dip. It is released when the player falls 1.25 or
    // more, or jumps, but not before landTime has passed.
    if (walker.fallingDistance < 1.25f && !walker.jumping) {
        if (!landState) {
            landStartTime = now;
            landState = true;
        }
    } else if (landState && now > landStartTime + landTime) {
        landState = false;
    }

    // The first half of landTime lowers the value and the second half raises it. With a landAmt of
    // 2 and a landTime of 0.4 it reaches about -0.4 and comes back to about 0.
    if (now < landStartTime + landTime) {
        // The step is capped at 0.1 s so that one long frame cannot throw the value far off.
        const float d = landAmt * std::min(Time::deltaTime(), 0.1f);
        landValue += now < landStartTime + landTime * 0.5f ? -d : d;
    } else {
        // Frame steps do not split evenly at the halfway point; the reset removes what is left
        // over.
        landValue = 0;
    }
    const bool zoomed = FPSPlayerComponent && FPSPlayerComponent->zoomed;
    // For a dip of -0.4 the gun drops by 0.12, or by 0.04 while zoomed.
    gunDown = landValue * (zoomed ? 0.1f : 0.3f);
    // During the 0.75 s after movingTime, in which FollowPosition also follows without lag, the
    // sights get no dip.
    if (QuillomarIronsights* sights = IronsightsComponent.get()) sights->jumpAmt = now > movingTime + 0.75f ? gunDown : 0.0f;
}

float QuillomarCameraControl::AdjustLineOfSight(const Vector3& target, const Vector3& dir) {
    RaycastHit hit;
    // The cast covers the full zoomDistance, not the current distance, so an obstacle is found
    // before the camera has eased out to it.
    if (!Physics::SphereCast(target, sphereSizeTpCol, dir, &hit, zoomDistance, clipMask)) return 0;
    const GameObject* other = hit.gameObject();
    // Objects with these tags do not pull the camera in.
    if (other && (other->CompareTag("Usable") || other->CompareTag("NoHitMark"))) return 0;
    // For a zoomDistance of 4, a hit at 2.5 and a padding of -0.2 the result is -1.7, which leaves
    // the camera at 2.3, just in front of the obstacle. The padding is limited to 0 or less, so
    // the result cannot push the camera outwards.
    return hit.distance - zoomDistance + rayTestPadding;
}

}  // namespace quill
