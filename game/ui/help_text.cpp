// The control hints.
#include "game/ui/help_text.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"

namespace quill {

// One text object serves first as a hint and then as the list of controls. Each frame the
// component finds the player, reads movement and the help button, and moves from waiting, through
// a one-second fade, to the list; a help press before the fade begins skips straight to the list.
// Once the list is in, the button only toggles its visibility.
const char* const QuillomarHelpText::kControls =
    "Mouse 1 : fire weapon\nMouse 2 : raise sights or block\n"
    "Mouse 3 or C : toggle camera mode, hold in third person to zoom and rotate when moving\n"
    "W : forward\nS : backward\nA : strafe left\nD : strafe right\nLeft Shift : sprint\nLeft Ctrl : crouch\n"
    "X : prone\nQ : lean left\nE : lean right\nSpace : jump\nF : use item, move item, move NPC\nR : reload\n"
    "B : fire mode\nH : holster weapon\nBackspace : drop weapon\nG : throw grenade\nBackslash : select grenade\n"
    "V : melee attack\nL : toggle flashlight (if weapon has one)\nT : enter bullet time\nZ : toggle deadzone aiming\n"
    "Esc or F2: Main Menu\nTab : Pause\n";

void QuillomarHelpText::Describe(Fields<QuillomarHelpText>& f) {
    using T = QuillomarHelpText;
    f("textColor", &T::textColor)("helpTextState", &T::helpTextState)("helpTextEnabled", &T::helpTextEnabled)
     ("startTime", &T::startTime)("initialHide", &T::initialHide)("moveState", &T::moveState)
     ("F1pressed", &T::F1pressed)("fadeState", &T::fadeState)("moveTime", &T::moveTime)
     ("fadeTime", &T::fadeTime).min(0)("playerObj", &T::playerObj)("uiTextComponent", &T::uiTextComponent);
}

void QuillomarHelpText::Start() {
    // A text assigned in the scene wins; otherwise the one on this object is used.
    if (!uiTextComponent) uiTextComponent = GetComponent<UIText>();
    if (UIText* t = uiTextComponent.get()) {
        t->text = "Press F1 for controls";
        t->color = textColor;
    }
    // Overwrites any value loaded through Describe, so the hint's time is counted from this
    // component's start.
    startTime = Time::time();
}

void QuillomarHelpText::Update() {
    if (!playerObj)  // the player's camera may only come on after the intro
        if (Camera* cam = Camera::main())
            if (const auto* control = cam->GetComponent<QuillomarCameraControl>()) playerObj = control->playerObj;
    GameObject* player = playerObj.get();
    const auto* walker = player ? player->GetComponent<QuillomarFPSRigidBodyWalker>() : nullptr;
    const auto* input = player ? player->GetComponent<QuillomarInputControl>() : nullptr;
    UIText* text = uiTextComponent.get();
    // Until the player with both components and the text are found, nothing advances; the hint
    // simply stays up.
    if (!walker || !input || !text) return;
    const float now = Time::time();

    if (moveState && (std::fabs(walker->inputX) > 0.75f || std::fabs(walker->inputY) > 0.75f)) {
        moveState = false;
        // The fade starts at the later of the first movement and the end of the hint's minimum
        // time. With startTime 0 and fadeTime 5, moving at 2 s gives 5, and moving at 8 s gives 8.
        moveTime = std::max(now, startTime + fadeTime);
    }
    // Accepted while the hint is still fully shown; once the fade runs, a press has to wait for
    // fadeState.
    if (input->helpPress && (moveState || moveTime > now)) {
        moveState = false;
        F1pressed = true;
        moveTime = now;
    }
    if (fadeState || F1pressed) {
        // Runs once. The list is installed hidden with its alpha restored, since the fade has
        // lowered it; if a help press led here, the toggle below shows the list in the same frame.
        if (!helpTextEnabled) {
            helpTextEnabled = true;
            text->text = kControls;
            text->setEnabled(false);
            text->color.a = 1;
        }
        if (input->helpPress && helpTextState) {
            text->setEnabled(!text->enabled());
            helpTextState = false;
        }
        // Re-arms on release, so holding the button toggles once rather than every frame.
        if (!input->helpPress) helpTextState = true;
    } else if (!moveState && now > startTime + fadeTime) {
        // Alpha drops by the frame time, one unit per second, so an opaque hint is gone about when
        // this one-second window closes and fadeState takes over.
        if (now < moveTime + 1) text->color.a = std::max(0.0f, text->color.a - Time::deltaTime());
        else fadeState = true;
    }
}

}  // namespace quill
