// Reads every named control once per frame into the action fields the player components use.
#include "game/player/input_control.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/input/devices.h"
#include "engine/input/input.h"
#include "game/player/device_settings.h"
#include "game/player_state/fps_player.h"

namespace quill {

// Turns named buttons and axes into plain fields, so that other components read results and need
// not know the devices. Start has to come before Update: it finds the player hub and has Resolve
// store the input pointers and control handles, which Update uses without a null check. Update
// then shapes and sums move buttons and sticks, joins triggers with buttons and turns the D-pad
// into presses. The D-pad latches, zoomWasHeld_ and the toggled zoomHold and crouchHold carry over
// between frames, so a second Update in one frame would end a D-pad press early.
void QuillomarInputControl::Describe(Fields<QuillomarInputControl>& f) {
    // The deadzone entry further down carries a minimum of 0 and a limit below 1, because
    // ApplyDeadzone divides by 1 - deadzone.
    f("FPSPlayerComponent", &QuillomarInputControl::FPSPlayerComponent)
     ("fireHold", &QuillomarInputControl::fireHold)("firePress", &QuillomarInputControl::firePress)
     ("reloadPress", &QuillomarInputControl::reloadPress)("fireModePress", &QuillomarInputControl::fireModePress)
     ("jumpHold", &QuillomarInputControl::jumpHold)("jumpPress", &QuillomarInputControl::jumpPress)
     ("crouchHold", &QuillomarInputControl::crouchHold)("proneHold", &QuillomarInputControl::proneHold)
     ("sprintHold", &QuillomarInputControl::sprintHold)("zoomHold", &QuillomarInputControl::zoomHold)
     ("crouchToggle", &QuillomarInputControl::crouchToggle)("zoomToggle", &QuillomarInputControl::zoomToggle)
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
     ("deadzone", &QuillomarInputControl::deadzone).min(0).below(1)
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
    // The factors 0.125 and 8 cancel out, leaving input * |input| * frame time * 60; the absolute
    // value keeps the sign. At 1/60 s a value of 0.5 gives 0.25 and -0.5 gives -0.25, so small
    // deflections turn slowly and full ones keep their strength.
    return input * 0.125f * (std::fabs(input) * 8.0f) * Time::smoothDeltaTime() * 60.0f;
}

Vector2 QuillomarInputControl::ApplyDeadzone(const Vector2& stick, float deadzone) {
    const float m = glm::length(stick);
    // The second test matters when deadzone is 0: a centred stick would pass the first one and
    // then be divided by its own zero length.
    if (m < deadzone || m <= 0.00001f) return {0, 0};
    // Direction and length are handled apart, so the angle of the stick is kept and the output
    // starts from 0 at the edge instead of jumping. With a dead-zone of 0.2, a stick at (0.6, 0)
    // gives 0.4 / 0.8 = 0.5. A length above 1 stays above 1, which is why Update clamps the move
    // axes afterwards.
    return stick / m * ((m - deadzone) / (1.0f - deadzone));
}

namespace {

// One D-pad axis as two buttons whose press lasts a single frame.
void DpadAxis(float value, bool& negHold, bool& posHold, bool& negPress, bool& posPress, bool& negLatch,
              bool& posLatch) {
    // The latch remembers that this direction was already down. On the first positive frame
    // posLatch is false, so posPress becomes true; on the next one the latch is set and posPress
    // drops to false while posHold stays true. Clearing the other side's latch lets a swing
    // straight to the opposite direction count as a new press.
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
        // A centred axis clears both latches, which arms the next push in either direction.
        negHold = posHold = false;
        negPress = posPress = false;
        negLatch = posLatch = false;
    }
}

float ButtonAxis(bool negative, bool positive) {
    // Neither button and both buttons give the same answer, so opposite keys cancel out instead of
    // one winning.
    if (positive == negative) return 0;
    return positive ? 1.0f : -1.0f;
}

}  // namespace

// Names are turned into handles here so that Update does no string lookups. A control needs both a
// handle in this list and a read in Update before its field changes.
void QuillomarInputControl::Resolve(Input& input) {
    input_ = &input;
    devices_ = &InputDevices::Of(world());
    Controls& c = controls_;
    c.left = input.ButtonOf("Left");
    c.right = input.ButtonOf("Right");
    c.forward = input.ButtonOf("Forward");
    c.back = input.ButtonOf("Back");
    c.fire = input.ButtonOf("Fire");
    c.zoom = input.ButtonOf("Zoom");
    c.reload = input.ButtonOf("Reload");
    c.fireMode = input.ButtonOf("Fire Mode");
    c.jump = input.ButtonOf("Jump");
    c.crouch = input.ButtonOf("Crouch");
    c.prone = input.ButtonOf("Prone");
    c.sprint = input.ButtonOf("Sprint");
    c.leanLeft = input.ButtonOf("Lean Left");
    c.leanRight = input.ButtonOf("Lean Right");
    c.use = input.ButtonOf("Use");
    c.toggleCamera = input.ButtonOf("Toggle Camera");
    c.grenade = input.ButtonOf("Throw Grenade");
    c.melee = input.ButtonOf("Melee Attack");
    c.flashlight = input.ButtonOf("Toggle Flashlight");
    c.holster = input.ButtonOf("Holster Weapon");
    c.drop = input.ButtonOf("Drop Weapon");
    c.bulletTime = input.ButtonOf("Bullet Time");
    c.deadzone = input.ButtonOf("Toggle Deadzone Aiming");
    c.help = input.ButtonOf("Help");
    c.menu = input.ButtonOf("Main Menu");
    c.pause = input.ButtonOf("Pause");
    c.selectNext = input.ButtonOf("Select Next Weapon");
    c.selectPrev = input.ButtonOf("Select Previous Weapon");
    c.selectGrenade = input.ButtonOf("Select Next Grenade");
    // The names run from "Select Weapon 0" to "Select Weapon 9", and the index in the name is the
    // array index that Update relies on.
    for (int i = 0; i < 10; ++i) c.selectWeapon[i] = input.ButtonOf("Select Weapon " + std::to_string(i));
    c.moveX = input.AxisOf("Joystick Move X");
    c.moveY = input.AxisOf("Joystick Move Y");
    c.lookX = input.AxisOf("Joystick Look X");
    c.lookY = input.AxisOf("Joystick Look Y");
    c.mouseX = input.AxisOf("Mouse X");
    c.mouseY = input.AxisOf("Mouse Y");
    c.rightTrigger = input.AxisOf("Gamepad R Trigger");
    c.leftTrigger = input.AxisOf("Gamepad L Trigger");
    c.dpadX = input.AxisOf("Gamepad Dpad X");
    c.dpadY = input.AxisOf("Gamepad Dpad Y");
    c.wheel = input.AxisOf("Mouse Scroll Wheel");
    c.gyroX = input.AxisOf("Gyro Look X");
    c.gyroY = input.AxisOf("Gyro Look Y");
}

void QuillomarInputControl::Start() {
    FPSPlayerComponent = GetComponent<QuillomarFPSPlayer>();
    Resolve(Input::Of(world()));
    ApplyDeviceSettings(world());
}

void QuillomarInputControl::Update() {
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    // Without a hub, or while it is restarting, no control is read. Only fireHold is cleared, so a
    // held trigger does not go on firing; the other fields keep the values of the last full
    // update.
    if (!hub || hub->restarting) {
        fireHold = false;
        return;
    }
    const Input& in = *input_;
    const Controls& c = controls_;

    leftHold = in.button(c.left);
    rightHold = in.button(c.right);
    forwardHold = in.button(c.forward);
    backHold = in.button(c.back);
    // The negative side goes first: left and back give -1, right and forward give +1.
    moveXButton = ButtonAxis(leftHold, rightHold);
    moveYButton = ButtonAxis(backHold, forwardHold);

    moveInput = ApplyDeadzone({in.axis(c.moveX), in.axis(c.moveY)}, deadzone);
    // The response curve runs before the dead-zone, so the threshold is compared with the curved
    // value. At 1/60 s and a dead-zone of 0.2, a deflection of 0.5 becomes 0.25 and then 0.05 /
    // 0.8 = 0.0625.
    lookInput = {AccelerateInput(in.axis(c.lookX)), AccelerateInput(in.axis(c.lookY))};
    lookInput = ApplyDeadzone(lookInput, deadzone);

    // Keys and stick add up, and the clamp keeps using both from exceeding full speed: a right key
    // with the stick at 0.5 gives 1, and with the stick at -0.5 it gives 0.5.
    moveX = Clamp(moveXButton + moveInput.x, -1.0f, 1.0f);
    moveY = Clamp(moveYButton + moveInput.y, -1.0f, 1.0f);
    // Mouse movement is added after the curve and the dead-zone, so small mouse motions are not
    // swallowed. The gyro below joins in the same way, but only while gyroAim is on.
    lookX = in.axisRaw(c.mouseX) + lookInput.x;
    lookY = in.axisRaw(c.mouseY) + lookInput.y;
    if (devices_->gyroAim) {
        lookX += in.axisRaw(c.gyroX);
        lookY += in.axisRaw(c.gyroY);
    }

    // The trigger is an axis, so a pull counts as held once it passes 0.1.
    fireHold = in.axisRaw(c.rightTrigger) > 0.1f || in.button(c.fire);
    const bool zoomHeld = in.axisRaw(c.leftTrigger) > 0.1f || in.button(c.zoom);
    if (!zoomToggle) zoomHold = zoomHeld;
    else if (zoomHeld && !zoomWasHeld_) zoomHold = !zoomHold;
    // Stored in hold mode too, so that turning zoomToggle on while the control is held does not
    // count as a new press.
    zoomWasHeld_ = zoomHeld;

    DpadAxis(in.axis(c.dpadX), padDpadLeftHold, padDpadRightHold, padDpadLeftPress, padDpadRightPress, padDpLstate,
             padDpRstate);
    // Negative is down on this axis, so the down fields go in the first place of each pair.
    DpadAxis(in.axis(c.dpadY), padDpadDownHold, padDpadUpHold, padDpadDownPress, padDpadUpPress, padDpDstate,
             padDpUstate);

    mouseWheel = in.axis(c.wheel);

    // These presses come from the named buttons alone; the triggers feed only the hold fields
    // above.
    firePress = in.buttonDown(c.fire);
    zoomPress = in.buttonDown(c.zoom);
    reloadPress = in.buttonDown(c.reload);
    fireModePress = in.buttonDown(c.fireMode);
    jumpHold = in.button(c.jump);
    jumpPress = in.buttonDown(c.jump);
    if (!crouchToggle) crouchHold = in.button(c.crouch);
    else if (in.buttonDown(c.crouch)) crouchHold = !crouchHold;
    proneHold = in.button(c.prone);
    sprintHold = in.button(c.sprint);
    leanLeftHold = in.button(c.leanLeft);
    leanRightHold = in.button(c.leanRight);
    useHold = in.button(c.use);
    usePress = in.buttonDown(c.use);
    usePressUp = in.buttonUp(c.use);
    toggleCameraHold = in.button(c.toggleCamera);
    toggleCameraDown = in.buttonDown(c.toggleCamera);
    grenadeHold = in.button(c.grenade);
    meleePress = in.buttonDown(c.melee);
    flashlightPress = in.buttonDown(c.flashlight);
    holsterPress = in.buttonDown(c.holster);
    dropPress = in.buttonDown(c.drop);
    bulletTimePress = in.buttonDown(c.bulletTime);
    deadzonePress = in.buttonDown(c.deadzone);
    helpPress = in.buttonDown(c.help);
    menuPress = in.buttonDown(c.menu);
    pausePress = in.buttonDown(c.pause);
    selectNextPress = in.buttonDown(c.selectNext);
    selectPrevPress = in.buttonDown(c.selectPrev);
    selectGrenPress = in.buttonDown(c.selectGrenade);
    // The fields are separate members, so this table gives them an index. Its order must match
    // selectWeapon, with weapon 0 first.
    bool* const weaponPresses[] = {&selectWeap0Press, &selectWeap1Press, &selectWeap2Press, &selectWeap3Press,
                                   &selectWeap4Press, &selectWeap5Press, &selectWeap6Press, &selectWeap7Press,
                                   &selectWeap8Press, &selectWeap9Press};
    for (int i = 0; i < 10; ++i) *weaponPresses[i] = in.buttonDown(c.selectWeapon[i]);
}


}  // namespace quill
