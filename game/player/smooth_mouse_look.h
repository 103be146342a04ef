// Turns the look input into the view direction: yaw and pitch with limits, recoil and smoothing.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class QuillomarFPSPlayer;
class QuillomarInputControl;

class QuillomarSmoothMouseLook : public Component {
public:
    Ref<QuillomarInputControl> InputComponent;  // found at start
    Ref<GameObject> playerObj;                  // the camera control's player, found at start
    Ref<QuillomarFPSPlayer> FPSPlayerComponent; // found at start

    float sensitivity = 4;     // base look sensitivity, degrees per input unit, > 0
    float sensitivityAmt = 4;  // sensitivity in use; the iron sights lower it while aiming
    float minimumX = -360;     // yaw limit, degrees, -360..maximumX
    float maximumX = 360;      // yaw limit, degrees, minimumX..360
    float minimumY = -85;      // pitch limit, degrees, -90..maximumY
    float maximumY = 85;       // pitch limit, degrees, minimumY..90
    float rotationX = 0;       // accumulated yaw, degrees
    float rotationY = 0;       // accumulated pitch, degrees, + is up
    Quaternion xQuaternion{1, 0, 0, 0};
    Quaternion yQuaternion{1, 0, 0, 0};
    float inputY = 0;          // shown pitch = rotationY + recoilY, degrees
    float horizontalDelta = 0; // yaw change of the last frame, degrees in (-180, 180]
    float smoothSpeed = 0.35f; // rotation smoothing factor per 1/60 s, 0..1
    float playerMovedTime = 0; // game time of the last teleport or view switch
    Quaternion originalRotation{1, 0, 0, 0};  // base: the parent's pitch and yaw at start
    Ref<Transform> myTransform;
    float recoilX = 0;         // weapon kick, degrees of yaw
    float recoilY = 0;         // weapon kick, degrees of pitch
    bool dzAiming = false;     // the weapon pivot applies the look input itself
    bool invertVerticalLook = false;
    float settingScaleX = 1;   // the player's look speed settings, > 0
    float settingScaleY = 1;
    bool thirdPerson = false;  // only integrate the angles; the camera control orbits
    bool tpIdleCamRotate = false;

    static void Describe(Fields<QuillomarSmoothMouseLook>& f);

    void Start() override;
    // On the desktop the mouse steers the view only while the cursor is held by the window.
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // The C remainder of angle by 360 (sign kept), clamped to [min, max].
    static float ClampAngle(float angle, float min, float max);
};

}  // namespace quill
