// The control hints: "Press F1 for controls" fades once the player moves; the help button
// then shows and hides the list of controls.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class UIText;

class QuillomarHelpText : public Component {
public:
    Color textColor{1, 1, 1, 1};
    bool helpTextState = true;    // armed: the next press toggles the list
    bool helpTextEnabled = false;  // the list replaced the hint
    float startTime = 0;
    bool initialHide = true;
    bool moveState = true;        // the player has not moved yet
    bool F1pressed = false;
    bool fadeState = false;       // the hint has faded out
    float moveTime = 0;
    float fadeTime = 5;           // seconds the hint stays before it may fade
    Ref<GameObject> playerObj;
    Ref<UIText> uiTextComponent;

    static void Describe(Fields<QuillomarHelpText>& f);
    static const char* const kControls;

    void Start() override;
    void Update() override;
};

}  // namespace quill
