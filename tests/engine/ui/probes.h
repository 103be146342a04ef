// Components the UI tests bind buttons and GUI calls to.
#pragma once

#include <string>

#include "engine/assets/registry.h"
#include "engine/core/component.h"
#include "engine/input/input.h"
#include "engine/ui/gui.h"
#include "tests/support/test_world.h"

namespace quill {

// Counts the operations buttons, sliders and toggles call on it.
class ClickProbe : public Component {
public:
    int calls = 0;
    int level = 0;
    float volume = -1;
    bool sound = false;
    std::string said;

    static void Describe(Fields<ClickProbe>& f) {
        f.operation("Count", &ClickProbe::Count);
        f.operation("LoadLevel", &ClickProbe::LoadLevel);
        f.operation("Volume", &ClickProbe::Volume);
        f.operation("Sound", &ClickProbe::Sound);
        f.operation("Say", &ClickProbe::Say);
    }
    void Count() { ++calls; }
    void LoadLevel(int n) { ++calls, level = n; }
    void Volume(float v) { ++calls, volume = v; }
    void Sound(bool on) { ++calls, sound = on; }
    void Say(std::string s) { ++calls, said = std::move(s); }
};

// A small immediate-mode menu drawn from Update, as the in-game menu does.
class GuiMenuProbe : public Component {
public:
    int resumes = 0;
    void Update() override {
        Gui::Box(ScreenRect(100, 100, 300, 300), "Main Menu");
        if (Gui::Button(ScreenRect(120, 150, 260, 50), "Resume Game")) ++resumes;
        Gui::SetColor(Color(1, 0, 0, 1));
        Gui::Label(ScreenRect(120, 220, 260, 30), "tinted");
    }
};

// Presses pointer id at down, moves it to up while held, and lets go there. Fingers lift by
// disappearing; the mouse stays, with its button up.
inline void ClickAt(TestWorld& t, Vector2 down, Vector2 up, int id = 0) {
    ScriptedInput& s = t.input().script();
    s.SetPointer({id, down, true});
    t.Step();
    s.SetPointer({id, up, true});
    t.Step();
    if (id == 0) s.SetPointer({id, up, false});
    else s.ClearPointers();
    t.Step();
}

}  // namespace quill
