// Reads every named control once per frame into the action fields the player components use.
#include "game/player/input_control.h"

#include "engine/assets/registry.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/devices.h"
#include "engine/input/input.h"
#include "game/player/device_settings.h"
#include "game/player_state/fps_player.h"

namespace quill {

void QuillomarInputControl::Describe(Fields<QuillomarInputControl>& f) {
    f("FPSPlayerComponent", &QuillomarInputControl::FPSPlayerComponent)
     ("fireHold", &QuillomarInputControl::fireHold)("firePress", &QuillomarInputControl::firePress)
     ("reloadPress", &QuillomarInputControl::reloadPress)("fireModePress", &QuillomarInputControl::fireModePress)
     ("jumpHold", &QuillomarInputControl::jumpHold)("jumpPress", &QuillomarInputControl::jumpPress)
     ("crouchHold", &QuillomarInputControl::crouchHold)("proneHold", &QuillomarInputControl::proneHold)
     ("sprintHold", &QuillomarInputControl::sprintHold)("zoomHold", &QuillomarInputControl::zoomHold)
     ("zoomPress", &QuillomarInputControl::zoomPress)("leanLeftHold", &QuillomarInputControl::leanLeftHold)
     ("leanRightHold", &QuillomarInputControl::leanRightHold)("useHold", &QuillomarInputControl::useHold)
     ("usePress", &QuillomarInputControl::usePress)("usePressUp", &QuillomarInputControl::usePressUp)
     ("toggleCameraHold", &QuillomarInputControl::toggleCameraHold)
     ("toggleCameraDown", &QuillomarInputControl::toggleCameraDown)
     ("grenadeHold", &QuillomarInputControl::grenadeHold)("deadzonePress", &QuillomarInputControl::deadzonePress)
     ("meleePress", &QuillomarInputControl::meleePress)("flashlightPress", &QuillomarInputControl::flashlightPress)
     ("holsterPress", &QuillomarInputControl::holsterPress)("dropPress", &QuillomarInputControl::dropPress)
     ("bulletTimePress", &QuillomarInputControl::bulletTimePress)("helpPress", &QuillomarInputControl::helpPress)
     ("menuPress", &QuillomarInputControl::menuPress)("pausePress", &QuillomarInputControl::pausePress)
     ("selectNextPress", &QuillomarInputControl::selectNextPress)
     ("selectPrevPress", &QuillomarInputControl::selectPrevPress)
     ("selectGrenPress", &QuillomarInputControl::selectGrenPress)
     ("selectWeap1Press", &QuillomarInputControl::selectWeap1Press)
     ("selectWeap2Press", &QuillomarInputControl::selectWeap2Press)
     ("selectWeap3Press", &QuillomarInputControl::selectWeap3Press)
     ("selectWeap4Press", &QuillomarInputControl::selectWeap4Press)
     ("selectWeap5Press", &QuillomarInputControl::selectWeap5Press)
     ("selectWeap6Press", &QuillomarInputControl::selectWeap6Press)
     ("selectWeap7Press", &QuillomarInputControl::selectWeap7Press)
     ("selectWeap8Press", &QuillomarInputControl::selectWeap8Press)
     ("selectWeap9Press", &QuillomarInputControl::selectWeap9Press)
     ("selectWeap0Press", &QuillomarInputControl::selectWeap0Press)
     ("mouseWheel", &QuillomarInputControl::mouseWheel)
     ("leftHold", &QuillomarInputControl::leftHold)("rightHold", &QuillomarInputControl::rightHold)
     ("forwardHold", &QuillomarInputControl::forwardHold)("backHold", &QuillomarInputControl::backHold)
     ("moveXButton", &QuillomarInputControl::moveXButton)("moveYButton", &QuillomarInputControl::moveYButton)
     ("deadzone", &QuillomarInputControl::deadzone)
     ("moveInput", &QuillomarInputControl::moveInput)("lookInput", &QuillomarInputControl::lookInput)
     ("moveX", &QuillomarInputControl::moveX)("moveY", &QuillomarInputControl::moveY)
     ("lookX", &QuillomarInputControl::lookX)("lookY", &QuillomarInputControl::lookY)
     ("padDpadLeftHold", &QuillomarInputControl::padDpadLeftHold)
     ("padDpadRightHold", &QuillomarInputControl::padDpadRightHold)
     ("padDpadUpHold", &QuillomarInputControl::padDpadUpHold)
     ("padDpadDownHold", &QuillomarInputControl::padDpadDownHold)
     ("padDpadLeftPress", &QuillomarInputControl::padDpadLeftPress)
     ("padDpadRightPress", &QuillomarInputControl::padDpadRightPress)
     ("padDpadUpPress", &QuillomarInputControl::padDpadUpPress)
     ("padDpadDownPress", &QuillomarInputControl::padDpadDownPress)
     ("padDpLstate", &QuillomarInputControl::padDpLstate)("padDpRstate", &QuillomarInputControl::padDpRstate)
     ("padDpUstate", &QuillomarInputControl::padDpUstate)("padDpDstate", &QuillomarInputControl::padDpDstate);
}

float QuillomarInputControl::AccelerateInput(float input) {
    return input * 0.125f * (std::fabs(input) * 8.0f) * Time::smoothDeltaTime() * 60.0f;
}

Vector2 QuillomarInputControl::ApplyDeadzone(const Vector2& stick, float deadzone) {
    const float m = glm::length(stick);
    if (m < deadzone || m <= 0.00001f) return {0, 0};
    return stick / m * ((m - deadzone) / (1.0f - deadzone));
}

namespace {

// One D-pad axis as two buttons whose press lasts a single frame.
void DpadAxis(float value, bool& negHold, bool& posHold, bool& negPress, bool& posPress, bool& negLatch,
              bool& posLatch) {
    if (value > 0) {
        negHold = false;
        posHold = true;
        negLatch = false;
        posPress = !posLatch;
        posLatch = true;
    } else if (value < 0) {
        posHold = false;
        negHold = true;
        posLatch = false;
        negPress = !negLatch;
        negLatch = true;
    } else {
        negHold = posHold = false;
        negPress = posPress = false;
        negLatch = posLatch = false;
    }
}

float ButtonAxis(bool negative, bool positive) {
    if (positive == negative) return 0;
    return positive ? 1.0f : -1.0f;
}

}  // namespace

void QuillomarInputControl::Start() {
    FPSPlayerComponent = GetComponent<QuillomarFPSPlayer>();
    ApplyDeviceSettings(world());
}

void QuillomarInputControl::Update() {
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    if (!hub || hub->restarting) {
        fireHold = false;
        return;
    }

    leftHold = Input::GetButton("Left");
    rightHold = Input::GetButton("Right");
    forwardHold = Input::GetButton("Forward");
    backHold = Input::GetButton("Back");
    moveXButton = ButtonAxis(leftHold, rightHold);
    moveYButton = ButtonAxis(backHold, forwardHold);

    moveInput = ApplyDeadzone({Input::GetAxis("Joystick Move X"), Input::GetAxis("Joystick Move Y")}, deadzone);
    lookInput = {AccelerateInput(Input::GetAxis("Joystick Look X")), AccelerateInput(Input::GetAxis("Joystick Look Y"))};
    lookInput = ApplyDeadzone(lookInput, deadzone);

    moveX = Clamp(moveXButton + moveInput.x, -1.0f, 1.0f);
    moveY = Clamp(moveYButton + moveInput.y, -1.0f, 1.0f);
    lookX = Input::GetAxisRaw("Mouse X") + lookInput.x;
    lookY = Input::GetAxisRaw("Mouse Y") + lookInput.y;
    if (InputDevices::Of(world()).gyroAim) {
        lookX += Input::GetAxisRaw("Gyro Look X");
        lookY += Input::GetAxisRaw("Gyro Look Y");
    }

    fireHold = Input::GetAxisRaw("Gamepad R Trigger") > 0.1f || Input::GetButton("Fire");
    zoomHold = Input::GetAxisRaw("Gamepad L Trigger") > 0.1f || Input::GetButton("Zoom");

    DpadAxis(Input::GetAxis("Gamepad Dpad X"), padDpadLeftHold, padDpadRightHold, padDpadLeftPress,
             padDpadRightPress, padDpLstate, padDpRstate);
    DpadAxis(Input::GetAxis("Gamepad Dpad Y"), padDpadDownHold, padDpadUpHold, padDpadDownPress, padDpadUpPress,
             padDpDstate, padDpUstate);

    mouseWheel = Input::GetAxis("Mouse Scroll Wheel");

    firePress = Input::GetButtonDown("Fire");
    zoomPress = Input::GetButtonDown("Zoom");
    reloadPress = Input::GetButtonDown("Reload");
    fireModePress = Input::GetButtonDown("Fire Mode");
    jumpHold = Input::GetButton("Jump");
    jumpPress = Input::GetButtonDown("Jump");
    crouchHold = Input::GetButton("Crouch");
    proneHold = Input::GetButton("Prone");
    sprintHold = Input::GetButton("Sprint");
    leanLeftHold = Input::GetButton("Lean Left");
    leanRightHold = Input::GetButton("Lean Right");
    useHold = Input::GetButton("Use");
    usePress = Input::GetButtonDown("Use");
    usePressUp = Input::GetButtonUp("Use");
    toggleCameraHold = Input::GetButton("Toggle Camera");
    toggleCameraDown = Input::GetButtonDown("Toggle Camera");
    grenadeHold = Input::GetButton("Throw Grenade");
    meleePress = Input::GetButtonDown("Melee Attack");
    flashlightPress = Input::GetButtonDown("Toggle Flashlight");
    holsterPress = Input::GetButtonDown("Holster Weapon");
    dropPress = Input::GetButtonDown("Drop Weapon");
    bulletTimePress = Input::GetButtonDown("Bullet Time");
    deadzonePress = Input::GetButtonDown("Toggle Deadzone Aiming");
    helpPress = Input::GetButtonDown("Help");
    menuPress = Input::GetButtonDown("Main Menu");
    pausePress = Input::GetButtonDown("Pause");
    selectNextPress = Input::GetButtonDown("Select Next Weapon");
    selectPrevPress = Input::GetButtonDown("Select Previous Weapon");
    selectGrenPress = Input::GetButtonDown("Select Next Grenade");
    bool* const weaponPresses[] = {&selectWeap1Press, &selectWeap2Press, &selectWeap3Press, &selectWeap4Press,
                                   &selectWeap5Press, &selectWeap6Press, &selectWeap7Press, &selectWeap8Press,
                                   &selectWeap9Press};
    for (int i = 0; i < 9; ++i) *weaponPresses[i] = Input::GetButtonDown("Select Weapon " + std::to_string(i + 1));
    selectWeap0Press = Input::GetButtonDown("Select Weapon 0");
}

QUILL_COMPONENT(QuillomarInputControl);

}  // namespace quill
