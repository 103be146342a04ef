// Turns the look input into the view direction: yaw and pitch with limits, recoil and smoothing.
#include "game/player/smooth_mouse_look.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/screen.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player_state/fps_player.h"

namespace quill {

// Turns look input and weapon recoil into a rotation written on this object's transform. Start
// finds the player's components and stores the base rotation that yaw and pitch are applied to.
// Each Update then adds input to the accumulated angles, folds in oversized recoil, applies the
// limits, and builds one quaternion for yaw and one for pitch. In first person these are combined
// with the base and eased into the transform; in third person the work stops at the angles. Recoil
// stays separate from the accumulated angles, so it can fade without losing the player's aim.
void QuillomarSmoothMouseLook::Describe(Fields<QuillomarSmoothMouseLook>& f) {
    using L = QuillomarSmoothMouseLook;
    f("InputComponent", &L::InputComponent)("playerObj", &L::playerObj)
     ("FPSPlayerComponent", &L::FPSPlayerComponent)
     ("sensitivity", &L::sensitivity).above(0)("sensitivityAmt", &L::sensitivityAmt)
     ("minimumX", &L::minimumX)("maximumX", &L::maximumX)("minimumY", &L::minimumY)("maximumY", &L::maximumY)
     ("rotationX", &L::rotationX)("rotationY", &L::rotationY)
     ("xQuaternion", &L::xQuaternion)("yQuaternion", &L::yQuaternion)
     ("inputY", &L::inputY)("horizontalDelta", &L::horizontalDelta)("smoothSpeed", &L::smoothSpeed).range(0, 1)
     ("playerMovedTime", &L::playerMovedTime)("originalRotation", &L::originalRotation)
     ("myTransform", &L::myTransform)("recoilX", &L::recoilX)("recoilY", &L::recoilY)
     ("dzAiming", &L::dzAiming)("invertVerticalLook", &L::invertVerticalLook)
     ("settingScaleX", &L::settingScaleX).above(0)("settingScaleY", &L::settingScaleY).above(0)
     ("thirdPerson", &L::thirdPerson)("tpIdleCamRotate", &L::tpIdleCamRotate);
}


float QuillomarSmoothMouseLook::ClampAngle(float angle, float min, float max) {
    // The remainder comes first, so 370 becomes 10 before the limits apply. With limits of -360
    // and 360 the clamp never cuts, and yaw can turn without end.
    return Clamp(Remainder(angle, 360.0f), min, max);
}

void QuillomarSmoothMouseLook::OnEnable() { Screen::SetCursorLocked(true); }
void QuillomarSmoothMouseLook::OnDisable() { Screen::SetCursorLocked(false); }

void QuillomarSmoothMouseLook::Start() {
    if (Camera* cam = Camera::MainOf(world()))
        if (auto* control = cam->GetComponent<QuillomarCameraControl>(); control && control->playerObj)
            playerObj = control->playerObj;
    if (playerObj) {
        InputComponent = playerObj->GetComponent<QuillomarInputControl>();
        FPSPlayerComponent = playerObj->GetComponent<QuillomarFPSPlayer>();
    } else {
        Log::Once(LogLevel::Error,
                  "QuillomarSmoothMouseLook: no player object (set playerObj on the main camera's "
                  "QuillomarCameraControl); the view does not follow the look input.");
    }
    if (auto* body = GetComponent<Rigidbody>()) body->setFreezeRotation(true);
    myTransform = &transform();
    // A rig lifted out of its template root has no parent left: it keeps its own facing.
    const Transform* base = transform().parent() ? transform().parent() : &transform();
    const Vector3 e = base->eulerAngles();
    originalRotation = Euler(e.x, e.y, 0);
    // Replaces any stored value, so play begins at the base sensitivity.
    sensitivityAmt = sensitivity;
}

void QuillomarSmoothMouseLook::Update() {
    const float ts = Time::timeScale();
    const float smoothDt = Time::smoothDeltaTime();
    // Leaves the angles untouched while time is stopped, and keeps the division by ts below from
    // dividing by zero.
    if (!(ts > 0 && smoothDt > 0)) return;

    const QuillomarInputControl* input = InputComponent.get();
    const float lookX = input ? input->lookX : 0.0f;
    const float lookY = input ? input->lookY : 0.0f;
    const float s = sensitivityAmt;

    const float oldRotationX = rotationX;
    // With dzAiming set, input is not added here, but recoil and limits still apply.
    if (!dzAiming) {
        rotationX += lookX * s * settingScaleX * ts;
        rotationY += (invertVerticalLook ? -1.0f : 1.0f) * lookY * s * settingScaleY * ts;
    }

    // A kick that would push the view past the limit is folded into the angle itself.
    if (recoilY > maximumY - lookY * s * ts) {
        rotationY += recoilY;
        recoilY = 0;
    }
    if (recoilX > maximumX - lookX * s * ts) {
        rotationX += recoilX;
        recoilX = 0;
    }

    rotationX = ClampAngle(rotationX, minimumX, maximumX);
    // The limits leave room for the recoil, so the shown pitch stays within them.
    rotationY = ClampAngle(rotationY, minimumY - recoilY, maximumY - recoilY);
    inputY = recoilY + rotationY;

    xQuaternion = AngleAxis(rotationX + recoilX, vec3::up);
    yQuaternion = AngleAxis(rotationY + recoilY, vec3::left);

    // Taken as the shortest turn, so a wrap from 359 to 1 counts as 2 degrees, not -358.
    horizontalDelta = DeltaAngle(oldRotationX, rotationX);

    if (thirdPerson) return;
    const Quaternion target = originalRotation * xQuaternion * yQuaternion;
    Transform& t = transform();
    if (Time::time() > playerMovedTime + 0.1f)
        t.setRotation(Slerp(t.rotation(), target, smoothSpeed * smoothDt * 60.0f / ts));
    else
        t.setRotation(target);  // just teleported or switched views: no smoothing
    // Combining a pitched base with yaw, or the Slerp itself, can introduce roll; rebuilding from
    // pitch and yaw keeps the horizon level.
    const Vector3 e = t.eulerAngles();
    t.setRotation(Euler(e.x, e.y, 0));
}

}  // namespace quill
