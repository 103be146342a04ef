// Canvases and GUI calls drawn in a real window (Xvfb or offscreen GL): the test canvas's
// text, half-filled bar, panel and button land where the layout puts them, a click flips what
// the button is bound to, and sprites fill by texture. The frames are written as PNGs.
#include <gtest/gtest.h>
#include <stb_image_write.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/ui/gl_harness.h"
#include "tests/engine/ui/probes.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

std::string ShotPath(const std::string& name) {
    const char* dir = std::getenv("QUILL_SCREENSHOT_DIR");
    return (fs::path(dir ? dir : fs::current_path().string()) / name).string();
}

bool Near(GlHarness::Rgb a, GlHarness::Rgb b, int tolerance = 6) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string Str(GlHarness::Rgb c) {
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

// Pixels of rect matching a test.
template <class F> int Count(const GlHarness& gl, const ScreenRect& r, F test) {
    int n = 0;
    for (int y = int(r.y); y < int(r.yMax()); ++y)
        for (int x = int(r.x); x < int(r.xMax()); ++x) n += test(gl.At(x, y));
    return n;
}

ScreenRect RectOf(TestWorld& t, const std::string& path) {
    ScreenRect r;
    EXPECT_TRUE(ResolveRect(*t.Find(path), 1280, 720, r)) << path;
    return r;
}

TEST(UIScreenshot, TestCanvasShowsTextBarPanelAndButton) {
    std::string error;
    GlHarness* window = GlHarness::Shared(1280, 720, error);
    ASSERT_TRUE(window) << error;
    GlHarness& gl = *window;
    TestWorld t;
    ASSERT_EQ(t.LoadScene("UITestCanvas"), "");
    t.Step();
    gl.Draw(t.world);
    const std::string path = ShotPath("ui_test_canvas.png");
    ASSERT_TRUE(gl.WritePng(path));
    std::printf("screenshot: %s\n", path.c_str());

    const GlHarness::Rgb background{0x1a, 0x1e, 0x28}, fill{0xd8, 0x1a, 0x1a}, empty{0x40, 0x10, 0x10},
        button{0x33, 0x73, 0xcc};
    EXPECT_TRUE(Near(gl.At(5, 5), background)) << Str(gl.At(5, 5));

    // The bar: filled on its left half only (sampled clear of its centred label).
    const ScreenRect bar = RectOf(t, "Canvas/HealthBar");
    const int midY = int(bar.center().y);
    for (float f : {0.05f, 0.2f, 0.35f})
        EXPECT_TRUE(Near(gl.At(int(bar.x + bar.width * f), midY), fill)) << f << " " << Str(gl.At(int(bar.x + bar.width * f), midY));
    for (float f : {0.65f, 0.8f, 0.95f})
        EXPECT_TRUE(Near(gl.At(int(bar.x + bar.width * f), midY), empty)) << f << " " << Str(gl.At(int(bar.x + bar.width * f), midY));
    EXPECT_TRUE(Near(gl.At(int(bar.x) - 3, midY), background)) << "the bar spills out";

    // The panel darkens what is under it; the button inside is its own colour.
    const ScreenRect panel = RectOf(t, "Canvas/Panel");
    const GlHarness::Rgb underPanel = gl.At(int(panel.x) + 6, int(panel.yMax()) - 6);
    EXPECT_LT(underPanel.r + underPanel.g + underPanel.b, background.r + background.g + background.b);
    EXPECT_TRUE(Near(gl.At(int(panel.x) - 4, int(panel.yMax()) - 6), background));
    const ScreenRect b = RectOf(t, "Canvas/Panel/Button");
    EXPECT_TRUE(Near(gl.At(int(b.x) + 4, int(b.y) + 4), button)) << Str(gl.At(int(b.x) + 4, int(b.y) + 4));

    // Texts: white glyphs in the title, and the rich-text red word among them.
    const ScreenRect title = RectOf(t, "Canvas/Title");
    const int white = Count(gl, title, [](GlHarness::Rgb c) { return c.r > 200 && c.g > 200 && c.b > 200; });
    const int red = Count(gl, title, [](GlHarness::Rgb c) { return c.r > 180 && c.g < 110 && c.b < 110; });
    EXPECT_GT(white, 800);
    EXPECT_GT(red, 150);
    EXPECT_GT(Count(gl, RectOf(t, "Canvas/Panel/Button/Label"), [](GlHarness::Rgb c) { return c.r > 200 && c.b > 200 && c.g > 200; }), 200);
    const ScreenRect ammo = RectOf(t, "Canvas/Ammo");
    const ScreenRect ammoRight(ammo.xMax() - 60, ammo.y, 60, ammo.height), ammoLeft(ammo.x, ammo.y, 60, ammo.height);
    auto lit = [](GlHarness::Rgb c) { return c.r > 150; };
    EXPECT_GT(Count(gl, ammoRight, lit), 40) << "right-aligned text is not at the right";
    EXPECT_EQ(Count(gl, ammoLeft, lit), 0);

    // A click on the button flips the toggle it is bound to; the next frame shows it.
    UIToggle* sound = t.Get<UIToggle>("Canvas/Panel/Sound");
    const ScreenRect box = RectOf(t, "Canvas/Panel/Sound");
    const GlHarness::Rgb checked = gl.At(int(box.center().x), int(box.center().y));
    ClickAt(t, {b.x + 10, b.center().y}, {b.x + 12, b.center().y});
    EXPECT_FALSE(sound->isOn);
    ClickAt(t, {b.xMax() + 10, b.center().y}, {b.xMax() + 10, b.center().y});
    EXPECT_FALSE(sound->isOn) << "a click beside the button reached it";
    gl.Draw(t.world);
    ASSERT_TRUE(gl.WritePng(ShotPath("ui_test_canvas_clicked.png")));
    const GlHarness::Rgb unchecked = gl.At(int(box.center().x), int(box.center().y));
    EXPECT_FALSE(Near(checked, unchecked)) << Str(checked) << " " << Str(unchecked);
    EXPECT_TRUE(Near(unchecked, {255, 255, 255}, 12)) << Str(unchecked);
}

TEST(UIScreenshot, GuiMenuDrawsOverTheGame) {
    std::string error;
    GlHarness* window = GlHarness::Shared(1280, 720, error);
    ASSERT_TRUE(window) << error;
    GlHarness& gl = *window;
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Menu", "components": [ { "type": "GuiMenuProbe" } ] }])"), "");
    t.Step();
    // Hover the button: its hover look is drawn.
    t.input().script().SetPointer({0, {300, 190}, false});
    t.Step();
    gl.Draw(t.world);
    ASSERT_TRUE(gl.WritePng(ShotPath("ui_gui_menu.png")));
    const GuiStyle box = GuiStyle::Box(), button = GuiStyle::Button();
    auto expected = [](const Color& c) {
        // Over black, a colour of alpha a shows as its channels times a.
        return GlHarness::Rgb{int(c.r * c.a * 255 + 0.5f), int(c.g * c.a * 255 + 0.5f), int(c.b * c.a * 255 + 0.5f)};
    };
    EXPECT_TRUE(Near(gl.At(110, 390), expected(box.normal.background), 3)) << Str(gl.At(110, 390));
    EXPECT_TRUE(Near(gl.At(124, 196), expected(button.hover.background), 3)) << Str(gl.At(124, 196));
    EXPECT_TRUE(Near(gl.At(50, 50), {0, 0, 0}, 0));
    const int red = Count(gl, ScreenRect(120, 220, 260, 30), [](GlHarness::Rgb c) { return c.r > 150 && c.g < 40; });
    EXPECT_GT(red, 60) << "the tinted label";
    const int text = Count(gl, ScreenRect(120, 150, 260, 50), [](GlHarness::Rgb c) { return c.r > 200 && c.g > 200; });
    EXPECT_GT(text, 80) << "the button's label";
}

TEST(UIScreenshot, SpritesFillByTextureAndMissingOnesSayWhichFile) {
    std::string error;
    GlHarness* window = GlHarness::Shared(1280, 720, error);
    ASSERT_TRUE(window) << error;
    GlHarness& gl = *window;
    const fs::path dir = fs::path(::testing::TempDir()) / ("quill-sprites-" + std::to_string(getpid()));
    fs::create_directories(dir / "sprites");
    // Red on the left half, blue on the right.
    const unsigned char pixels[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    ASSERT_TRUE(stbi_write_png((dir / "sprites" / "halves.png").c_str(), 4, 1, 4, pixels, 16));

    TestWorld t;
    t.world.contentDir = dir.string();
    // Two 400 x 100 images at the top-left: the sprite filled halfway from the right, and one
    // whose sprite is missing.
    ASSERT_EQ(t.Load(R"([{ "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Shown", "components": [ { "type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
            "sizeDelta": [400, 100] },
          { "type": "UIImage", "sprite": "halves", "imageType": "filled", "fillOrigin": 1, "fillAmount": 0.5 } ] },
        { "name": "Missing", "components": [ { "type": "UIRect", "anchorMin": [0, 1], "anchorMax": [0, 1], "pivot": [0, 1],
            "anchoredPosition": [0, -200], "sizeDelta": [400, 100] },
          { "type": "UIImage", "sprite": "nothing_here", "color": [0, 1, 0] } ] } ] }])"),
              "");
    t.Step();
    gl.Draw(t.world);
    EXPECT_TRUE(Near(gl.At(100, 50), {0, 0, 0})) << "the unfilled half is drawn";
    EXPECT_TRUE(Near(gl.At(300, 50), {0, 0, 255}, 12)) << Str(gl.At(300, 50));
    EXPECT_TRUE(Near(gl.At(200, 250), {0, 255, 0})) << "a missing sprite falls back to the colour";
    EXPECT_TRUE(Log::Contains("UI sprite 'nothing_here': cannot read '" + (dir / "sprites" / "nothing_here.png").string() + "'"));
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quill
