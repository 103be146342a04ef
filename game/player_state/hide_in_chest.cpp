// Hiding in a chest and coming out again.
#include "game/player_state/hide_in_chest.h"

#include "engine/anim/animation.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/log.h"
#include "engine/ui/ui_graphics.h"
#include "game/player/camera_control.h"

namespace quill {

// Lets a button put the player into a chest and take it out again by switching scene objects on
// and off. Each press runs HideandUnhide, which looks up the camera on the chest currently
// referenced and uses the Hide flag to choose the direction. The chest camera and the player's
// camera control are switched in opposite directions. Describe exposes the fields and the button
// operation by name.
void QuillomarWeaponPivotChest::Describe(Fields<QuillomarWeaponPivotChest>& f) {
    f("ChestCamera", &QuillomarWeaponPivotChest::ChestCamera);
}

void QuillomarHideUnhide::Describe(Fields<QuillomarHideUnhide>& f) {
    using H = QuillomarHideUnhide;
    f("Hide", &H::Hide)("ChestObj", &H::ChestObj)("FPSCamera", &H::FPSCamera)("fpsPlayer", &H::fpsPlayer)
     ("HideUnHideText", &H::HideUnHideText);
    f.operation("HideandUnhide", &H::HideandUnhide);
}

void QuillomarHideUnhide::HideandUnhide() {
    QuillomarCameraControl* view = FPSCamera ? FPSCamera->GetComponent<QuillomarCameraControl>() : nullptr;
    GameObject* chestCamera = ChestCameraOf();
    // Tested before Hide changes, so a refused press leaves the state as it was and the next press
    // tries to hide again. Coming out has no such condition.
    if (Hide && !chestCamera) {
        // Hiding without a view from inside would leave the player nowhere.
        Log::Once(LogLevel::Error, "QuillomarHideUnhide on '" + gameObject().path() +
                                       "': the chest has no QuillomarWeaponPivotChest with a ChestCamera; the player stays out.");
        return;
    }
    // Keeps the old value, because Hide is flipped before the branch: with Hide true this press
    // hides and the next one brings the player out.
    const bool hiding = Hide;
    Hide = !Hide;
    if (hiding) {
        SetLabel("UnHide");
        if (view) view->setEnabled(false);
        chestCamera->SetActive(true);
        PlayChest("ChestClose");
        if (GameObject* player = fpsPlayer.get()) player->SetActive(false);
    } else {
        SetLabel("Hide");
        PlayChest("ChestOpen");
        if (chestCamera) chestCamera->SetActive(false);
        if (view) view->setEnabled(true);
        if (GameObject* player = fpsPlayer.get()) player->SetActive(true);
        // The button switches off its own object, so this comes after the other steps.
        gameObject().SetActive(false);
    }
}

void QuillomarHideUnhide::SetLabel(const char* label) {
    if (UIText* text = HideUnHideText.get()) text->text = label;
}

void QuillomarHideUnhide::PlayChest(const char* clip) {
    if (GameObject* chest = ChestObj.get())
        if (Animation* anim = chest->GetComponent<Animation>()) anim->Play(clip);
}

GameObject* QuillomarHideUnhide::ChestCameraOf() const {
    GameObject* chest = ChestObj.get();
    const auto* pivot = chest ? chest->GetComponent<QuillomarWeaponPivotChest>() : nullptr;
    return pivot ? pivot->ChestCamera.get() : nullptr;
}

}  // namespace quill
