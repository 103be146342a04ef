// Reads every named control once per frame into the action fields the player components use.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/input/input.h"
#include "engine/math/math.h"

namespace quill {

class QuillomarFPSPlayer;
class InputDevices;

class QuillomarInputControl : public Component {
public:
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;  // the hub on this object, found at start

    // Buttons: hold = down this frame, press = went down this frame.
    bool fireHold = false;
    bool firePress = false;
    bool reloadPress = false;
    bool fireModePress = false;
    bool jumpHold = false;
    bool jumpPress = false;
    bool crouchHold = false;
    bool proneHold = false;
    bool sprintHold = false;
    bool zoomHold = false;
    bool zoomPress = false;
    bool leanLeftHold = false;
    bool leanRightHold = false;
    bool useHold = false;
    bool usePress = false;
    bool usePressUp = false;  // went up this frame
    bool toggleCameraHold = false;
    bool toggleCameraDown = false;
    bool grenadeHold = false;
    bool deadzonePress = false;
    bool meleePress = false;
    bool flashlightPress = false;
    bool holsterPress = false;
    bool dropPress = false;
    bool bulletTimePress = false;
    bool helpPress = false;
    // Player settings: a press latches crouch or aiming until the next press.
    bool crouchToggle = false;
    bool zoomToggle = false;
    bool menuPress = false;
    bool pausePress = false;
    bool selectNextPress = false;
    bool selectPrevPress = false;
    bool selectGrenPress = false;
    bool selectWeap1Press = false;
    bool selectWeap2Press = false;
    bool selectWeap3Press = false;
    bool selectWeap4Press = false;
    bool selectWeap5Press = false;
    bool selectWeap6Press = false;
    bool selectWeap7Press = false;
    bool selectWeap8Press = false;
    bool selectWeap9Press = false;
    bool selectWeap0Press = false;

    float mouseWheel = 0;  // scroll-wheel axis of this frame

    // The digital move buttons, alone and as an axis pair (-1, 0 or +1).
    bool leftHold = false;
    bool rightHold = false;
    bool forwardHold = false;
    bool backHold = false;
    float moveXButton = 0;
    float moveYButton = 0;

    float deadzone = 0.2f;  // radial stick dead-zone and "counts as input" threshold, 0..1 (< 1)
    Vector2 moveInput{0, 0};  // move stick after the dead-zone
    Vector2 lookInput{0, 0};  // look stick after the response curve and the dead-zone
    float moveX = 0;  // strafe, -1..+1, + is right
    float moveY = 0;  // forward, -1..+1, + is forward
    float lookX = 0;  // look, degrees per frame before sensitivity, + turns right
    float lookY = 0;  // + looks up

    // The game pad's D-pad as buttons; the latches make each press last one frame.
    bool padDpadLeftHold = false;
    bool padDpadRightHold = false;
    bool padDpadUpHold = false;
    bool padDpadDownHold = false;
    bool padDpadLeftPress = false;
    bool padDpadRightPress = false;
    bool padDpadUpPress = false;
    bool padDpadDownPress = false;
    bool padDpLstate = false;
    bool padDpRstate = false;
    bool padDpUstate = false;
    bool padDpDstate = false;

    static void Describe(Fields<QuillomarInputControl>& f);

    void Start() override;
    void Update() override;

    // Signed square response of a look-stick value, normalised to 60 frames per second.
    static float AccelerateInput(float input);
    // Radial dead-zone: below deadzone gives zero, above it rescales the length to 0..1.
    static Vector2 ApplyDeadzone(const Vector2& stick, float deadzone);

private:
    bool zoomWasHeld_ = false;  // the trigger or button held last frame, for the toggle
    // The controls this component reads, looked up by name once at start.
    struct Controls {
        InputButton left, right, forward, back, fire, zoom, reload, fireMode, jump, crouch, prone, sprint, leanLeft,
            leanRight, use, toggleCamera, grenade, melee, flashlight, holster, drop, bulletTime, deadzone, help, menu,
            pause, selectNext, selectPrev, selectGrenade, selectWeapon[10];
        InputAxis moveX, moveY, lookX, lookY, mouseX, mouseY, rightTrigger, leftTrigger, dpadX, dpadY, wheel, gyroX, gyroY;
    };
    void Resolve(Input& input);
    Input* input_ = nullptr;
    InputDevices* devices_ = nullptr;
    Controls controls_;
};

}  // namespace quill
