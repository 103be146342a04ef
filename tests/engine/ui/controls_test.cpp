// Pointers on canvas controls, headless: buttons call their bound operations, sliders drag,
// toggles flip, and bad bindings fail the scene load.
#include <gtest/gtest.h>

#include "engine/ui/ui_system.h"
#include "tests/engine/ui/probes.h"

namespace quill {
namespace {

// A 200 x 60 button in the middle of a 1280 x 720 screen: x 540..740, y 330..390.
constexpr const char* kButtonScene = R"([
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Button", "components": [
        { "type": "UIRect", "sizeDelta": [200, 60] },
        { "type": "UIImage" },
        { "type": "UIButton", "onClick": [ { "target": "Probe", "component": "ClickProbe", "operation": "Count" } ] } ],
      "children": [ { "name": "Label", "components": [
        { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] },
        { "type": "UIText", "text": "Go", "raycastTarget": true } ] } ] },
    { "name": "Cover", "active": false, "components": [
        { "type": "UIRect", "anchoredPosition": [150, 0], "sizeDelta": [200, 200] }, { "type": "UIPanel" } ] } ] },
  { "name": "Probe", "components": [ { "type": "ClickProbe" } ] } ])";

// One press and release on the button scene, with the state to set up first and the number of
// calls it should cause.
struct ClickCase {
    const char* what;
    // Screen pixels counted from the top left, with y growing downwards.
    Vector2 down, up;
    // 0 is the mouse; 1 stands for a finger.
    int pointer = 0;
    bool cover = false, interactable = true, active = true;
    int calls;
};

// The cases pin down who receives a click. Both press and release must land on the button, its
// label counts as part of it, and a panel on top takes the click away. The left and top edges
// belong to the button but the right one does not: x 540 hits, x 740 misses.
TEST(UIButton, PressAndReleaseInsideCallsTheBoundOperation) {
    const ClickCase cases[] = {
        {"inside", {600, 360}, {610, 365}, 0, false, true, true, 1},
        {"a finger", {600, 360}, {600, 360}, 1, false, true, true, 1},
        {"on its label", {640, 360}, {640, 360}, 0, false, true, true, 1},
        {"top-left corner", {540, 330}, {540, 330}, 0, false, true, true, 1},
        {"just past the right edge", {740, 360}, {740, 360}, 0, false, true, true, 0},
        {"outside", {900, 360}, {900, 360}, 0, false, true, true, 0},
        {"released outside", {600, 360}, {900, 360}, 0, false, true, true, 0},
        {"pressed outside", {900, 360}, {600, 360}, 0, false, true, true, 0},
        {"under a panel", {720, 360}, {720, 360}, 0, true, true, true, 0},
        {"beside the panel", {560, 360}, {560, 360}, 0, true, true, true, 1},
        {"not interactable", {600, 360}, {600, 360}, 0, false, false, true, 0},
        {"inactive", {600, 360}, {600, 360}, 0, false, true, false, 0},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case, so the probe's count starts fresh.
        TestWorld t;
        ASSERT_EQ(t.Load(kButtonScene), "");
        // The panel's centre lies 150 right of the screen's, so it covers x 690..890 and y
        // 260..460. That hides the button at x 720 but not at x 560.
        t.Find("Canvas")->transform().Find("Cover")->gameObject().SetActive(c.cover);  // inactive: not found by name
        // Set before the button may go inactive, because an inactive object is not found by name.
        t.Get<UIButton>("Canvas/Button")->interactable = c.interactable;
        t.Find("Canvas/Button")->SetActive(c.active);
        ClickAt(t, c.down, c.up, c.pointer);
        EXPECT_EQ(t.Get<ClickProbe>("Probe")->calls, c.calls);
    }
}

// Follows one press that leaves the button and comes back. The pressed state needs the pointer
// both held and over the button, and the whole trip counts as a single click.
TEST(UIButton, PressedWhileHeldOverItAndClickableFromCode) {
    TestWorld t;
    ASSERT_EQ(t.Load(kButtonScene), "");
    UIButton* b = t.Get<UIButton>("Canvas/Button");
    ScriptedInput& s = t.input().script();
    // Id, position and whether it is down. The controls react during the next Step, so each change
    // is followed by one.
    s.SetPointer({0, {600, 360}, true});
    t.Step();
    EXPECT_TRUE(b->pressed());
    EXPECT_EQ(b->tint(), b->pressedColor);
    // Still held: this moves the pointer away without releasing it.
    s.SetPointer({0, {900, 360}, true});
    t.Step();
    EXPECT_FALSE(b->pressed()) << "dragged off";
    s.SetPointer({0, {600, 360}, true});
    t.Step();
    EXPECT_TRUE(b->pressed()) << "dragged back";
    s.SetPointer({0, {600, 360}, false});
    t.Step();
    EXPECT_FALSE(b->pressed());
    EXPECT_TRUE(b->highlighted()) << "the mouse rests over it";
    EXPECT_EQ(t.Get<ClickProbe>("Probe")->calls, 1);

    int heard = 0;
    // Listeners added in code run beside the calls bound in the scene, so the next click raises
    // both counts.
    b->AddListener([&] { ++heard; });
    b->Click();
    EXPECT_EQ(t.Get<ClickProbe>("Probe")->calls, 2);
    EXPECT_EQ(heard, 1);
    b->gameObject().SetActive(false);
    // On an inactive button even a click from code does nothing.
    b->Click();
    EXPECT_EQ(heard, 1);
}

// One click runs the whole list of bindings, each passing a JSON argument of another type:
// integer, string, fraction and boolean.
TEST(UIButton, CallsCarryTheirArgumentsInOrder) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Level3", "components": [ { "type": "UIButton", "onClick": [
          { "target": "Probe", "component": "ClickProbe", "operation": "LoadLevel", "argument": 3 },
          { "target": "Probe", "component": "ClickProbe", "operation": "Say", "argument": "FIND AND KILL" },
          { "target": "Probe", "component": "ClickProbe", "operation": "Volume", "argument": 0.25 },
          { "target": "Probe", "component": "ClickProbe", "operation": "Sound", "argument": true } ] } ] } ] },
        { "name": "Probe", "components": [ { "type": "ClickProbe" } ] }])"),
              "");
    // Clicked from code, so the scene needs no rectangle or pointer position.
    t.Get<UIButton>("Canvas/Level3")->Click();
    const ClickProbe* p = t.Get<ClickProbe>("Probe");
    EXPECT_EQ(p->calls, 4);
    EXPECT_EQ(p->level, 3);
    EXPECT_EQ(p->said, "FIND AND KILL");
    EXPECT_FLOAT_EQ(p->volume, 0.25f);
    EXPECT_TRUE(p->sound);
}

// The binding names its target by a path that leads to the original probe. After copying, the
// copied button must call the probe inside the copy, so the path cannot simply be looked up again.
TEST(UIButton, CopiesCallTheirOwnCopyOfTheTarget) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Menu", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Button", "components": [ { "type": "UIButton", "onClick": [
          { "target": "Menu/Probe", "component": "ClickProbe", "operation": "Count" } ] } ] },
        { "name": "Probe", "components": [ { "type": "ClickProbe" } ] } ] }])"),
              "");
    GameObject* copy = t.world.Instantiate(*t.Find("Menu"));
    // Walks down from the returned object, so the lookup cannot land on the original menu.
    copy->transform().Find("Button")->gameObject().GetComponent<UIButton>()->Click();
    EXPECT_EQ(copy->transform().Find("Probe")->gameObject().GetComponent<ClickProbe>()->calls, 1);
    EXPECT_EQ(t.Get<ClickProbe>("Menu/Probe")->calls, 0);
}

// The pointer's x along the bar becomes a fraction of the range, clamped at the ends. Once a drag
// has begun on the bar, it goes on wherever the pointer moves.
TEST(UISlider, DraggingSetsTheValueAndCallsWithIt) {
    TestWorld t;
    // 400 wide in the middle: x 440..840.
    ASSERT_EQ(t.Load(R"([{ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Volume", "components": [ { "type": "UIRect", "sizeDelta": [400, 20] },
          { "type": "UISlider", "maxValue": 10, "onValueChanged": [
            { "target": "Probe", "component": "ClickProbe", "operation": "Volume" } ] } ] } ] },
        { "name": "Probe", "components": [ { "type": "ClickProbe" } ] }])"),
              "");
    UISlider* s = t.Get<UISlider>("Canvas/Volume");
    ClickProbe* p = t.Get<ClickProbe>("Probe");
    ScriptedInput& in = t.input().script();
    in.SetPointer({0, {540, 360}, true});
    t.Step();
    // (540 - 440) / 400 is 0.25 of a range of 10. The press alone sets the value, without any
    // movement.
    EXPECT_FLOAT_EQ(s->value, 2.5f);
    EXPECT_FLOAT_EQ(p->volume, 2.5f);
    in.SetPointer({0, {740, 500}, true});  // off the bar vertically: the drag goes on
    t.Step();
    // (740 - 440) / 400 gives 0.75; the y of 500 has no influence.
    EXPECT_FLOAT_EQ(s->value, 7.5f);
    in.SetPointer({0, {2000, 360}, true});
    t.Step();
    // (2000 - 440) / 400 is 3.9, cut to 1 and so to the maximum.
    EXPECT_FLOAT_EQ(s->value, 10);
    in.SetPointer({0, {2000, 360}, false});
    t.Step();
    // One call for each of the three positions. The release changes no value and adds none.
    EXPECT_EQ(p->calls, 3);

    s->wholeNumbers = true;
    s->SetValue(2.5f);  // halves to even
    EXPECT_EQ(s->value, 2);
    // Rounds to 2, the value already held, so the count stays at the 4 reached by the call before.
    s->SetValue(2.2f);
    EXPECT_EQ(p->calls, 4) << "an unchanged value calls nothing";
    EXPECT_FLOAT_EQ(s->normalizedValue(), 0.2f);
}

// A click, Toggle and SetIsOn all change the same state, and the bound operation receives the new
// state as its argument.
TEST(UIToggle, ClickFlipsItAndCallsWithTheState) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Sound", "components": [ { "type": "UIRect", "sizeDelta": [40, 40] },
          { "type": "UIToggle", "onValueChanged": [ { "target": "Probe", "component": "ClickProbe", "operation": "Sound" } ] } ] } ] },
        { "name": "Probe", "components": [ { "type": "ClickProbe" } ] }])"),
              "");
    UIToggle* toggle = t.Get<UIToggle>("Canvas/Sound");
    ClickProbe* p = t.Get<ClickProbe>("Probe");
    // Starts at true so that the false seen after the click must have come from the call.
    p->sound = true;
    ClickAt(t, {640, 360}, {640, 360});
    EXPECT_FALSE(toggle->isOn);
    EXPECT_FALSE(p->sound);
    toggle->Toggle();
    EXPECT_TRUE(p->sound);
    // Already on after Toggle, so this changes nothing and the total stays at 2.
    toggle->SetIsOn(true);
    EXPECT_EQ(p->calls, 2);
}

// The call is the JSON of a single onClick entry, and the error is a fragment the load message
// must contain.
struct BadCall {
    const char* what;
    const char* call;
    const char* error;
};

// Bindings are checked when the scene loads, so a misspelt name shows up then and not at the first
// click. The unknown-operation message also lists the names that exist.
TEST(UIButton, BadBindingsFailTheLoadAndSayWhere) {
    const BadCall cases[] = {
        {"unknown type", R"({ "target": "Probe", "component": "ClickProbee", "operation": "Count" })",
         "unknown component type 'ClickProbee'"},
        {"unknown operation", R"({ "target": "Probe", "component": "ClickProbe", "operation": "Cont" })",
         "'ClickProbe' has no operation 'Cont' (it has: Count, LoadLevel, Volume, Sound, Say)"},
        {"target without it", R"({ "target": "Canvas", "component": "ClickProbe", "operation": "Count" })",
         "has no ClickProbe component"},
        {"no such target", R"({ "target": "Nowhere", "component": "ClickProbe", "operation": "Count" })", "Nowhere"},
        {"argument for none", R"({ "target": "Probe", "component": "ClickProbe", "operation": "Count", "argument": 1 })",
         "'ClickProbe.Count' takes no argument"},
        {"misspelt key", R"({ "target": "Probe", "component": "ClickProbe", "operaton": "Count" })",
         "unknown key 'operaton'"},
        {"no operation", R"({ "target": "Probe", "component": "ClickProbe" })", "a call needs \"operation\""},
    };
    for (const BadCall& c : cases) {
        SCOPED_TRACE(c.what);
        TestWorld t;
        // The probe follows the button in the scene, so a target can be resolved only after the
        // later objects have been read too.
        const std::string error = t.Load(std::string(R"([{ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
            { "name": "Button", "components": [ { "type": "UIButton", "onClick": [ )") + c.call + R"( ] } ] } ] },
            { "name": "Probe", "components": [ { "type": "ClickProbe" } ] }])");
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The message must also give the path of the object that holds the binding.
        EXPECT_NE(error.find("'Canvas/Button'"), std::string::npos) << error;
        // The probe's own JSON is correct, yet it must not remain after a failed load: the scene
        // loads whole or not at all.
        EXPECT_EQ(t.Find("Probe"), nullptr) << "half-loaded scene";
    }
}

}  // namespace
}  // namespace quill
