// Hiding in a chest: the hide button puts the player inside the chest it last looked at,
// seen through the chest's own camera, and lets it out again.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace quill {

class UIText;

// On each chest (tagged "Chest", with a legacy Animation holding "ChestClose" and
// "ChestOpen"): the camera placed inside it, inactive until the player hides there.
class QuillomarWeaponPivotChest : public Component {
public:
    Ref<GameObject> ChestCamera;

    static void Describe(Fields<QuillomarWeaponPivotChest>& f);
};

// On the hide button, bound to HideandUnhide. While the player hides, the player object is
// inactive (its own update and body stop, so the characters lose it) and the button, now
// labelled "UnHide", stays on screen.
class QuillomarHideUnhide : public Component {
public:
    bool Hide = true;            // the next press hides the player
    Ref<GameObject> ChestObj;    // the chest last pointed at, written by the reach ray
    Ref<GameObject> FPSCamera;   // the main camera, carrying QuillomarCameraControl
    Ref<GameObject> fpsPlayer;   // the player object
    Ref<UIText> HideUnHideText;  // the button's label

    static void Describe(Fields<QuillomarHideUnhide>& f);

    void HideandUnhide();

private:
    void SetLabel(const char* label);
    void PlayChest(const char* clip);
    GameObject* ChestCameraOf() const;
};

}  // namespace quill
