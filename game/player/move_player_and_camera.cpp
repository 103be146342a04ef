// Moves the player with camera, weapons and body to a point in one frame, and swaps the view
// to a fixed cinema camera and back.
#include "game/player/move_player_and_camera.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "engine/render/renderers.h"
#include "engine/ui/ui_graphics.h"
#include "game/player/camera_control.h"
#include "game/player/player_character.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

namespace {
// Teleports the whole player rig and switches between the player's view and a cinema view. FindRig
// collects the parts from the main camera's control, and MovePlayer places them together after
// CancelPlayerActions has ended what the player was doing. ReleaseMainCamera carries the main
// camera to the cinema pose, while ToggleCinemaCamera switches to the separate cinema camera. Both
// record the swap in toggleState, so a swap has to be undone by the method that began it. Missing
// parts are mostly skipped, not treated as errors.
void SetActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.get()) o->SetActive(active);
}
}  // namespace

void QuillomarMovePlayerAndCamera::Describe(Fields<QuillomarMovePlayerAndCamera>& f) {
    using M = QuillomarMovePlayerAndCamera;
    f("CinemaCameraObj", &M::CinemaCameraObj)("movePos", &M::movePos)("moveCamPitch", &M::moveCamPitch)
     ("moveCamYaw", &M::moveCamYaw)("toggleState", &M::toggleState)("toggleGuiState", &M::toggleGuiState)
     ("noCrosshair", &M::noCrosshair)("FPSWeaponsObj", &M::FPSWeaponsObj)("FPSPlayerObj", &M::FPSPlayerObj)
     ("FPSCameraObj", &M::FPSCameraObj)("MainCameraObj", &M::MainCameraObj)
     ("PlayerCharacterObj", &M::PlayerCharacterObj)("PlayerCharacterComponent", &M::PlayerCharacterComponent)
     ("CameraControlComponent", &M::CameraControlComponent)("MouseLookComponent", &M::MouseLookComponent)
     ("FPSPlayerComponent", &M::FPSPlayerComponent)("FPSWalkerComponent", &M::FPSWalkerComponent)
     ("PlayerWeaponsComponent", &M::PlayerWeaponsComponent)("IronsightsComponent", &M::IronsightsComponent)
     ("playerModelToggleState", &M::playerModelToggleState);
    f.operation("CancelPlayerActions", &M::CancelPlayerActions)
     .operation("ReleaseMainCamera", &M::ReleaseMainCamera)
     .operation("ReleaseMainCameraAndMovePlayer", &M::ReleaseMainCameraAndMovePlayer)
     .operation("ToggleCinemaCamera", &M::ToggleCinemaCamera)
     .operation("ToggleGuiDisplay", &M::ToggleGuiDisplay)
     .operation("TogglePlayerCharacterVisibility", &M::TogglePlayerCharacterVisibility);
}

void QuillomarMovePlayerAndCamera::Start() {
    // The cinema camera starts inactive. ReleaseMainCamera needs only its transform, and
    // ToggleCinemaCamera activates it when required.
    SetActive(CinemaCameraObj, false);
    FindRig();
    input_ = &Input::Of(world());
    insertKey_ = input_->ButtonOf("Insert");
    deleteKey_ = input_->ButtonOf("Delete");
    endKey_ = input_->ButtonOf("End");
}

// Everything is reached from the main camera's control: its own object is the main camera, the
// parent is the rig with the mouse look, and its references lead to player and weapons. Without a
// control it returns false and leaves the fields as they were.
bool QuillomarMovePlayerAndCamera::FindRig() {
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world());
    if (!control) return false;
    CameraControlComponent = control;
    MainCameraObj = &control->gameObject();
    FPSPlayerObj = control->playerObj;
    FPSWeaponsObj = control->weaponObj;
    if (Transform* rig = control->transform().parent()) {
        FPSCameraObj = &rig->gameObject();
        MouseLookComponent = rig->gameObject().GetComponent<QuillomarSmoothMouseLook>();
    }
    if (GameObject* player = FPSPlayerObj.get()) {
        FPSPlayerComponent = player->GetComponent<QuillomarFPSPlayer>();
        // Remembers that the crosshair was off from the beginning, so that ToggleGuiDisplay does
        // not switch it on when the HUD returns.
        if (FPSPlayerComponent && !FPSPlayerComponent->crosshairEnabled) noCrosshair = true;
        FPSWalkerComponent = player->GetComponent<QuillomarFPSRigidBodyWalker>();
        IronsightsComponent = player->GetComponent<QuillomarIronsights>();
    }
    if (GameObject* weapons = FPSWeaponsObj.get()) PlayerWeaponsComponent = weapons->GetComponent<QuillomarPlayerWeapons>();
    // The body model starts before or after this; it registers itself with the camera control.
    PlayerCharacterComponent = control->PlayerCharacterComponent;
    PlayerCharacterObj = control->PlayerCharacterObj;
    return true;
}

void QuillomarMovePlayerAndCamera::Update() {
    if (Time::timeSinceLevelLoad() < 0.2f) return;
    // Catches a body model that registered after FindRig had run; once the reference is set, the
    // lookup is no longer repeated.
    if (!PlayerCharacterComponent && CameraControlComponent) {
        PlayerCharacterComponent = CameraControlComponent->PlayerCharacterComponent;
        PlayerCharacterObj = CameraControlComponent->PlayerCharacterObj;
    }
    if (movePos && input_->buttonDown(insertKey_)) MoveToTarget();
    if (CinemaCameraObj && input_->buttonDown(deleteKey_)) ReleaseMainCamera();
    if (movePos && CinemaCameraObj && input_->buttonDown(endKey_)) ReleaseMainCameraAndMovePlayer();
}

void QuillomarMovePlayerAndCamera::MoveToTarget() {
    if (!movePos) return;
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    // The target marks where the feet go, while the player's position is the middle of the
    // capsule. With a capsule height of 2 and a target at y = 0, the player is placed at y = 1.
    // Without a walker or capsule, half the height is taken as 1.
    const float halfHeight = walker && walker->capsule ? walker->capsule->height * 0.5f : 1.0f;
    MovePlayer(movePos->position() + vec3::up * halfHeight, moveCamYaw, moveCamPitch);
}

void QuillomarMovePlayerAndCamera::MovePlayer(const Vector3& position, float camYaw, float camPitch) {
    GameObject* player = FPSPlayerObj.get();
    // An inactive player is not moved, so while ShowPlayer has hidden the player a call does
    // nothing.
    if (!player || !player->activeInHierarchy()) return;
    CancelPlayerActions();
    const float now = Time::time();
    QuillomarCameraControl* control = CameraControlComponent.get();
    QuillomarSmoothMouseLook* look = MouseLookComponent.get();
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    // Camera and feet are both measured from the capsule middle. For a position at y = 1, the
    // fallback values put the camera at 1.89 and the feet at 0.
    const float camHeight = walker ? walker->standingCamHeight : 0.89f;
    const float halfHeight = walker && walker->capsule ? walker->capsule->height * 0.5f : 1.0f;
    const Vector3 camPoint = position + vec3::up * camHeight;
    if (control) {
        control->movingTime = now;
        // All three stored positions get the new point together, so none of them still holds the
        // old place and draws the camera back towards it.
        control->tempLerpPos = control->camPos = control->targetPos = camPoint;
    }
    if (look) look->playerMovedTime = now;

    player->transform().setPosition(position);
    // Speed from before the move would otherwise carry the player away from the target.
    if (Rigidbody* body = player->GetComponent<Rigidbody>()) body->setVelocity(vec3::zero);
    if (FPSCameraObj) FPSCameraObj->transform().setPosition(camPoint);
    // The weapons copy the rig's position, so this has to follow the line that moves the rig.
    if (FPSWeaponsObj && FPSCameraObj) FPSWeaponsObj->transform().setPosition(FPSCameraObj->transform().position());
    if (QuillomarPlayerCharacter* body = PlayerCharacterComponent.get()) {
        const Vector3 feet = position - vec3::up * halfHeight;
        body->transform().setPositionAndRotation(feet, player->transform().rotation());
        // The body's own stored position and velocity are reset along with its transform, so that
        // no remainder of the old place is left in them.
        body->tempBodyPosition = feet;
        body->dampvel = vec3::zero;
        body->verticalPos = position.y;
    }
    // A yaw of 0 means that the present view is kept, and camPitch is then ignored as well.
    if (camYaw != 0) {
        // The pitch changes sign here because rotationY counts upwards as positive, as the
        // unchanged camPitch assigned to it below shows.
        const Quaternion view = Euler(-camPitch, camYaw, 0);
        if (FPSCameraObj) FPSCameraObj->transform().setRotation(view);
        if (FPSWeaponsObj) FPSWeaponsObj->transform().setRotation(view);
        if (look) {
            look->rotationX = camYaw;
            look->rotationY = camPitch;
            // Pending turn, recoil and the stored quaternions are cleared, so nothing from the old
            // view is added to the new angles.
            look->horizontalDelta = look->recoilX = look->recoilY = 0;
            look->xQuaternion = look->yQuaternion = look->originalRotation = QuatIdentity();
        }
    }
}

// Puts weapons, walker, sights, hub and body model into a resting state. MovePlayer calls it
// before moving, and both view swaps call it on the way back. Each part is checked on its own, so
// a missing one does not keep the others from being reset.
void QuillomarMovePlayerAndCamera::CancelPlayerActions() {
    QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    QuillomarWeaponBehavior* weapon = weapons ? weapons->CurrentWeaponBehaviorComponent.get() : nullptr;
    // Routines are stopped before any field is reset; one still running could write its own state
    // over the resting values.
    if (weapons) world().StopRoutines(*weapons, nullptr);
    if (weapon) world().StopRoutines(*weapon, nullptr);
    if (QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get()) {
        // Rest is not simply false everywhere: the action flags go to false, while crouchRisen,
        // proneRisen, jumpfxstate and cancelSprint go to true. A new flag belongs in the line with
        // its resting value.
        walker->jumping = walker->landState = walker->crouchState = walker->proneState = false;
        walker->crouched = walker->prone = walker->sprintActive = false;
        walker->crouchRisen = walker->proneRisen = walker->jumpfxstate = walker->cancelSprint = true;
    }
    if (weapon) {
        weapon->gunAnglesTarget = vec3::zero;
        weapon->pullAnimState = weapon->releaseAnimState = weapon->fireOnReleaseState = weapon->doReleaseFire = false;
        weapon->fireHoldTimer = weapon->fireHoldMult = 0;
        weapon->CancelWeaponPull(false);
    }
    if (weapons) {
        // True only when the current weapon is the grenade weapon and its cycleSelect is off. The
        // test for weapon comes first because there may be none.
        weapons->grenadeThrownState = weapon && weapons->currentWeapon == weapons->grenadeWeapon && !weapon->cycleSelect;
        weapons->offhandThrowActive = weapons->pullGrenadeState = false;
        weapons->cameraToggleState = true;
        weapons->cameraToggleTime = Time::time();
    }
    if (QuillomarIronsights* sights = IronsightsComponent.get()) {
        sights->switchMove = 0;
        sights->reloading = false;
        // Both values go to the default at once, so no zoom is left to blend out.
        sights->nextFov = sights->newFov = sights->defaultFov;
        sights->zPosRecNext = sights->zPosRec = 0;
    }
    if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->zoomed = false;
    if (QuillomarPlayerCharacter* body = PlayerCharacterComponent.get()) {
        // The index of -1 is set before SelectCurrentWeapon runs, so the previous weapon is
        // forgotten by then.
        body->lastWeapon = -1;
        // A time before the clock's start keeps a shot or reload from looking recent, even just
        // after loading.
        body->fireTime = body->reloadStartTime = -16;
        body->SelectCurrentWeapon();
    }
}

// Calls have to alternate between false and true. The objects are set to the given state, but the
// body renderers are only flipped, so two calls with the same value would turn them back.
void QuillomarMovePlayerAndCamera::ShowPlayer(bool shown) {
    SetActive(FPSWeaponsObj, shown);
    SetActive(FPSPlayerObj, shown);
    if (QuillomarPlayerCharacter* body = PlayerCharacterComponent.get()) SetActive(body->fpBodyObj, shown);
    ToggleBodyRenderers();
}

void QuillomarMovePlayerAndCamera::ToggleBodyRenderers() {
    QuillomarPlayerCharacter* body = PlayerCharacterComponent.get();
    if (!body) return;
    // Each renderer inverts its own state, so a second call restores the mix from before, even
    // where some were on and others off.
    for (const Ref<ModelRenderer>& r : body->AllSkinnedMeshes)
        if (r) r->setEnabled(!r->enabled());
    for (const Ref<MeshRenderer>& r : body->AllMeshRenderers)
        if (r) r->setEnabled(!r->enabled());
}

void QuillomarMovePlayerAndCamera::ReleaseMainCamera() {
    GameObject* cinema = CinemaCameraObj.get();
    GameObject* mainCam = MainCameraObj.get();
    if (!cinema || !mainCam) return;
    if (!toggleState) {
        ToggleGuiDisplay();
        ShowPlayer(false);
        // Camera control and mouse look are switched off before the camera is placed, since they
        // would otherwise go on steering it away from the cinema pose.
        if (CameraControlComponent) CameraControlComponent->setEnabled(false);
        if (MouseLookComponent) MouseLookComponent->setEnabled(false);
        mainCam->transform().setPositionAndRotation(cinema->transform().position(), cinema->transform().rotation());
        // A zoom that was in progress would otherwise remain in the cinema view.
        if (Camera* cam = mainCam->GetComponent<Camera>(); cam && IronsightsComponent)
            cam->fieldOfView = IronsightsComponent->defaultFov;
        toggleState = true;
    } else {
        // The camera goes back to the rig's pose before its controls are enabled again, so they
        // resume from the player's view.
        if (FPSCameraObj)
            mainCam->transform().setPositionAndRotation(FPSCameraObj->transform().position(),
                                                         FPSCameraObj->transform().rotation());
        if (CameraControlComponent) CameraControlComponent->setEnabled(true);
        if (MouseLookComponent) MouseLookComponent->setEnabled(true);
        ShowPlayer(true);
        CancelPlayerActions();
        ToggleGuiDisplay();
        toggleState = false;
    }
}

void QuillomarMovePlayerAndCamera::ReleaseMainCameraAndMovePlayer() {
    // Read first, because ReleaseMainCamera flips toggleState. The move happens only on the way
    // back, when the player is active again and MovePlayer accepts it.
    const bool returning = toggleState;
    ReleaseMainCamera();
    if (returning) MoveToTarget();
}

void QuillomarMovePlayerAndCamera::ToggleCinemaCamera() {
    if (!toggleState) {
        ToggleGuiDisplay();
        // The main camera is a child of this rig, so it goes inactive with it. In both directions
        // one view is switched off before the other comes on.
        SetActive(FPSCameraObj, false);
        ShowPlayer(false);
        SetActive(CinemaCameraObj, true);
        toggleState = true;
    } else {
        SetActive(CinemaCameraObj, false);
        const float now = Time::time();
        // The same time stamps that MovePlayer sets are renewed before the rig wakes up.
        if (CameraControlComponent) CameraControlComponent->movingTime = now;
        if (MouseLookComponent) MouseLookComponent->playerMovedTime = now;
        SetActive(FPSCameraObj, true);
        ShowPlayer(true);
        CancelPlayerActions();
        ToggleGuiDisplay();
        toggleState = false;
    }
}

void QuillomarMovePlayerAndCamera::ToggleGuiDisplay() {
    // True means that the HUD is hidden. The flag flips even without a hub, so it stays in step
    // with the view swaps.
    toggleGuiState = !toggleGuiState;
    // The HUD goes away with the player's view and comes back with it.
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    if (!hub) return;
    SetActive(hub->canvasObj, !toggleGuiState);
    if (!toggleGuiState && !noCrosshair && hub->crosshairUiRect)
        if (UIImage* crosshair = hub->crosshairUiRect->GetComponent<UIImage>()) crosshair->setEnabled(true);
}

void QuillomarMovePlayerAndCamera::TogglePlayerCharacterVisibility() {
    QuillomarPlayerCharacter* body = PlayerCharacterComponent.get();
    if (!body) return;
    playerModelToggleState = !playerModelToggleState;
    const bool shown = !playerModelToggleState;
    // Unlike ToggleBodyRenderers, this sets every part from playerModelToggleState, whatever state
    // it was in. Plain mesh parts are switched as whole objects, whereas skinned ones lose only
    // their renderer and their objects stay active.
    for (const Ref<MeshRenderer>& r : body->AllMeshRenderers)
        if (r) r->gameObject().SetActive(shown);
    for (const Ref<ModelRenderer>& r : body->AllSkinnedMeshes)
        if (r) r->setEnabled(shown);
}

}  // namespace quill
