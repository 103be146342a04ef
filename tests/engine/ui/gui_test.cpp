// The immediate-mode GUI, headless: recorded calls, buttons that report their click frame, and
// GUI boxes that keep pointers from the canvas below.
#include <gtest/gtest.h>

#include "engine/ui/ui_system.h"
#include "tests/engine/ui/probes.h"

namespace quill {
namespace {

// The menu over a full-screen canvas button bound to the probe.
constexpr const char* kScene = R"([
  { "name": "Menu", "components": [ { "type": "GuiMenuProbe" } ] },
  { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
    { "name": "Pause", "components": [
      { "type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0] }, { "type": "UIImage" },
      { "type": "UIButton", "onClick": [ { "target": "Probe", "component": "ClickProbe", "operation": "Count" } ] } ] } ] },
  { "name": "Probe", "components": [ { "type": "ClickProbe" } ] } ])";

class GuiTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(t.Load(kScene), "");
        t.Step();  // the menu draws once before anything can press it
    }
    int resumes() { return t.Get<GuiMenuProbe>("Menu")->resumes; }
    int canvasClicks() { return t.Get<ClickProbe>("Probe")->calls; }
    TestWorld t;
};

TEST_F(GuiTest, ButtonIsTrueOnTheFrameOfTheClickOnly) {
    ScriptedInput& s = t.input().script();
    s.SetPointer({0, {200, 170}, true});
    t.Step();
    EXPECT_EQ(resumes(), 0) << "pressed is not clicked";
    s.SetPointer({0, {210, 175}, false});
    t.Step();
    EXPECT_EQ(resumes(), 1);
    t.Step(3);
    EXPECT_EQ(resumes(), 1);

    ClickAt(t, {200, 170}, {900, 600});  // released elsewhere
    ClickAt(t, {50, 50}, {200, 170});    // pressed elsewhere
    EXPECT_EQ(resumes(), 1);
    ClickAt(t, {200, 170}, {200, 170}, 2);  // a finger
    EXPECT_EQ(resumes(), 2);
}

TEST_F(GuiTest, CallsAreKeptForDrawingWithTheirTint) {
    const auto& calls = UISystem::Of(t.world).guiCommands();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].kind, GuiKind::Box);
    EXPECT_EQ(calls[0].text, "Main Menu");
    EXPECT_EQ(calls[1].kind, GuiKind::Button);
    EXPECT_EQ(calls[1].rect, ScreenRect(120, 150, 260, 50));
    EXPECT_EQ(calls[1].tint, Color(1, 1, 1, 1));
    EXPECT_EQ(calls[2].tint, Color(1, 0, 0, 1));
    t.Step();
    EXPECT_EQ(calls.size(), 3u) << "a frame's calls replace the last frame's";
    EXPECT_EQ(calls[0].tint, Color(1, 1, 1, 1)) << "the tint starts white each frame";

    t.Get<GuiMenuProbe>("Menu")->setEnabled(false);
    t.Step();
    EXPECT_TRUE(calls.empty());
}

TEST_F(GuiTest, TheMenuKeepsPointersFromTheCanvasBelow) {
    UISystem& ui = UISystem::Of(t.world);
    EXPECT_TRUE(ui.IsPointerOverUI({200, 300}));
    ClickAt(t, {200, 300}, {200, 300});  // inside the box, not on its button
    EXPECT_EQ(canvasClicks(), 0);
    ClickAt(t, {900, 600}, {900, 600});
    EXPECT_EQ(canvasClicks(), 1);

    t.Get<GuiMenuProbe>("Menu")->setEnabled(false);  // the menu closes
    t.Step();
    ClickAt(t, {200, 170}, {200, 170});
    EXPECT_EQ(canvasClicks(), 2);
    EXPECT_EQ(resumes(), 0);
}

}  // namespace
}  // namespace quill
