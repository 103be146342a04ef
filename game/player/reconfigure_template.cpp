// Draws the held weapon either with the main camera alone or with a second camera that draws
// only the weapon.
#include "game/player/reconfigure_template.h"

#include "engine/assets/field_codecs.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "game/player/camera_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Switches between the two camera set-ups by changing the main camera, weapon scale, player's
// sphere, weapon lights and weapon camera together. Start gathers the references, starting from
// the main camera's control. Update compares the wanted TwoCameraSetup with the two state flags
// and calls Apply just on a difference, so changing TwoCameraSetup while running is enough to
// switch. Apply skips any reference that is null.
void QuillomarReconfigureTemplate::Describe(Fields<QuillomarReconfigureTemplate>& f) {
    using R = QuillomarReconfigureTemplate;
    f("TwoCameraSetup", &R::TwoCameraSetup)("FPSPlayerComponent", &R::FPSPlayerComponent)
     ("CameraControlComponent", &R::CameraControlComponent)("WeaponCamera", &R::WeaponCamera)
     ("MainCamera", &R::MainCamera)("WeaponObj", &R::WeaponObj)
     ("twoCamWeaponScale", &R::twoCamWeaponScale).above(0)("oneCamWeaponScale", &R::oneCamWeaponScale).above(0)
     ("oneCamNearPlane", &R::oneCamNearPlane).above(0)("twoCamNearPlane", &R::twoCamNearPlane).above(0)
     ("weaponCamNearPlane", &R::weaponCamNearPlane).above(0)("shadeWeaponByRaycast", &R::shadeWeaponByRaycast)
     ("WeaponBehaviorComponents", &R::WeaponBehaviorComponents)("mainTwoCamMask", &R::mainTwoCamMask)
     ("mainOneCamMask", &R::mainOneCamMask)("TwoCamState", &R::TwoCamState)("OneCamState", &R::OneCamState);
}

void QuillomarReconfigureTemplate::Start() {
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world());
    if (!control) return;
    CameraControlComponent = control;
    // A camera or weapon object set in the scene wins over the one found here, while the camera
    // control is always replaced.
    if (!MainCamera) MainCamera = control->GetComponent<Camera>();
    if (!WeaponObj) WeaponObj = control->weaponObj;
    if (control->playerObj) FPSPlayerComponent = control->playerObj->GetComponent<QuillomarFPSPlayer>();
    const QuillomarPlayerWeapons* weapons = WeaponObj ? WeaponObj->GetComponent<QuillomarPlayerWeapons>() : nullptr;
    if (!weapons) return;
    // Appends to the list, which is also a described field. A weapon listed twice does no harm,
    // since Apply writes fixed values.
    for (const Ref<GameObject>& w : weapons->weaponOrder)
        if (QuillomarWeaponBehavior* b = w ? w->GetComponent<QuillomarWeaponBehavior>() : nullptr)
            WeaponBehaviorComponents.emplace_back(b);
}

void QuillomarReconfigureTemplate::Update() {
    // Both flags are false by default, so the first Update applies one set-up whichever is wanted.
    // After that the flags are opposites and nothing runs until TwoCameraSetup changes.
    if (TwoCameraSetup && !TwoCamState) Apply(true);
    else if (!TwoCameraSetup && !OneCamState) Apply(false);
}

void QuillomarReconfigureTemplate::Apply(bool twoCameras) {
    // The flags are set before the references are tested, so a reference filled in later is first
    // handled at the next switch.
    TwoCamState = twoCameras;
    OneCamState = !twoCameras;
    if (Camera* cam = MainCamera.get()) {
        cam->cullingMask = twoCameras ? mainTwoCamMask : mainOneCamMask;
        cam->nearClipPlane = twoCameras ? twoCamNearPlane : oneCamNearPlane;
    }
    // The scale is set, not multiplied, so repeated switching cannot build up: by default it goes
    // from 20 to 1 and back to 20.
    if (GameObject* weapons = WeaponObj.get())
        weapons->transform().setLocalScale(Vector3(twoCameras ? twoCamWeaponScale : oneCamWeaponScale));
    // The big weapon of the two-camera set-up would push the world with the player's sphere.
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    if (const QuillomarFPSRigidBodyWalker* walker = hub ? hub->FPSWalkerComponent.get() : nullptr)
        if (SphereCollider* sphere = walker->sphereCol.get()) sphere->setEnabled(!twoCameras);
    for (const Ref<QuillomarWeaponBehavior>& ref : WeaponBehaviorComponents) {
        QuillomarWeaponBehavior* weapon = ref.get();
        if (!weapon) continue;
        // Written on each switch, so going to one camera turns the shading off even with
        // shadeWeaponByRaycast set.
        weapon->shadeWeapon = twoCameras && shadeWeaponByRaycast;
        if (Light* light = weapon->muzzleLightObj.get())
            light->range = twoCameras ? weapon->pointRange2Cam : weapon->pointRange1Cam;
    }
    if (Camera* weaponCam = WeaponCamera.get()) {
        // The near plane is set before the camera's object is activated; with one camera the
        // object is inactive and the value can stay.
        if (twoCameras) weaponCam->nearClipPlane = weaponCamNearPlane;
        weaponCam->gameObject().SetActive(twoCameras);
    }
}

}  // namespace quill
