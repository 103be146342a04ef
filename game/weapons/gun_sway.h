// Turns the weapon object with the camera rig and makes the weapon trail the view: the lag
// of a turn becomes the iron sights' sideways and vertical offsets.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarInputControl;
class QuillomarIronsights;
class QuillomarSmoothMouseLook;

class QuillomarGunSway : public Component {
public:
    float dampSpeed = 0.001f;  // smoothing time of the trailing angles, seconds
    float swingAmt = 0.035f;   // limit of the offsets, metres
    float swingSpeed = 9;      // offset per degree of lag per second
    float swayAmount = 1;      // written by the weapon pivot
    float swayVal = 1;
    bool dzAiming = false;     // free aiming: the look input moves the weapon directly
    Vector3 targetRotation{0, 0, 0};   // the camera rig's angles, degrees
    Vector3 targetRotation2{0, 0, 0};  // their smoothed copy
    float localSide = 0;
    float localRaise = 0;
    float zAxis1 = 0;
    float zAxis2 = 0;
    float zDamp = 0;
    float zDampVel = 0;
    float dampVelocity1 = 0;
    float dampVelocity2 = 0;
    Vector3 tempEulerAngles{0, 0, 0};

    // --- references, found at start ---
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarIronsights> IronsightsComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<QuillomarSmoothMouseLook> MouseLookComponent;
    Ref<GameObject> cameraObj;  // the camera rig, parent of the main camera
    Ref<GameObject> playerObj;

    static void Describe(Fields<QuillomarGunSway>& f);

    void Start() override;
    void Update() override;
};

}  // namespace quill
