// The use action's on-screen parts: the prompt line that empties itself, and the key that
// presses an on-screen button where no finger can (keyboard, mouse look, game pad).
#pragma once

#include <string>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/input/input.h"

namespace quill {

class UIButton;
class UIText;

// On the prompt line: empties it once a second of game time (not while time stands still).
// Disable it to keep a message on the line.
class QuillomarInfoTextHelp : public Component {
public:
    static void Describe(Fields<QuillomarInfoTextHelp>& f);

    void Start() override;

private:
    Routine ClearEverySecond();
    Ref<UIText> text_;
};

// Clicks the button on its object when the named input button goes down while the button
// is shown: on a desktop the cursor steers the view, so "Use" reaches the open and hide
// buttons.
class QuillomarButtonKey : public Component {
public:
    std::string button = "Use";  // an input button name of content/input.json

    static void Describe(Fields<QuillomarButtonKey>& f);

    void Start() override;
    void Update() override;

private:
    InputButton key_;  // button, looked up at start
};

}  // namespace quill
