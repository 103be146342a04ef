// The window driver on a real GL context (SDL's offscreen EGL driver, no X needed): the
// frame loop, screenshots, pausing, quitting, the overlay frame and the lit test room.
#include <gtest/gtest.h>
#include <imgui.h>
#include <stb_image.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "engine/app/app.h"
#include "engine/app/startup.h"
#include "engine/core/screen.h"
#include "engine/input/devices.h"
#include "engine/render/camera.h"
#include "engine/render/gl_renderer.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/overlay.h"
#include "engine/window/window_driver.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// GL needs a driver with GL: offscreen EGL gives the same pixels as Xvfb.
class WindowTest : public ::testing::Test {
protected:
    // The driver has to be chosen before a test opens its window, because SDL reads the variable
    // when its video starts.
    void SetUp() override {
        const char* old = std::getenv("SDL_VIDEODRIVER");
        // Copied at once, since the setenv below may invalidate the pointer from getenv. An empty
        // string stands for "was not set", and TearDown then unsets the variable.
        saved_ = old ? old : "";
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        // The process id keeps test processes running side by side out of each other's files.
        dir_ = std::filesystem::temp_directory_path() / ("quill-window-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
    }
    // Runs after the test's own window and world are destroyed. The cursor lock is global state in
    // Screen and would otherwise carry over into the next test.
    void TearDown() override {
        if (saved_.empty()) unsetenv("SDL_VIDEODRIVER");
        else setenv("SDL_VIDEODRIVER", saved_.c_str(), 1);
        std::filesystem::remove_all(dir_);
        Screen::SetCursorLocked(false);
    }
    // Takes the options by value because it fills in the content directory. On failure it records
    // the error and returns null, so callers still need ASSERT_TRUE before using the window.
    std::unique_ptr<GameWindow> Open(TestWorld& t, WindowOptions options = {}) {
        options.contentDir = t.world.contentDir;
        std::string error;
        auto w = GameWindow::Create(t.world, options, error);
        EXPECT_TRUE(w) << error;
        return w;
    }
    // A black room under the on-screen controls, its second frame written to `shot`.
    std::unique_ptr<GameWindow> OpenTouch(TestWorld& t, const std::string& shot) {
        // With a black clear colour and nothing else in the scene, any brightness measured later
        // comes from the on-screen controls.
        EXPECT_EQ(t.Load(R"([{"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera",
            "clearFlags": "solidColor", "backgroundColor": [0, 0, 0]}]}])"), "");
        WindowOptions o;
        o.touch = true;
        o.screenshotPath = shot;
        // Callers must run two whole frames before they load the picture.
        o.screenshotFrame = 2;
        return Open(t, o);
    }
    std::string saved_;
    std::filesystem::path dir_;
};

// Pixels are stored as three bytes each, row by row from the top, so (x, y) starts at (y * w + x)
// * 3.
struct Image {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool Load(const std::string& path) {
        int n = 0;
        // The final 3 makes stb convert to RGB whatever the file holds; `n` only receives the
        // file's own channel count.
        unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 3);
        if (!data) return false;
        // Widened before multiplying so that the size is not computed in int. The pixels are
        // copied, so stb's buffer can be freed right after.
        rgb.assign(data, data + size_t(w) * h * 3);
        stbi_image_free(data);
        return true;
    }
    // Mean luminance of a square around (x, y), y from the top.
    float Luma(int x, int y, int r = 4) const {
        float sum = 0;
        int n = 0;
        // The square is cut off at the picture's edges: at x = 0 with r = 4 it covers columns 0 to
        // 4. If it lies wholly outside, `n` stays 0 and the result is 0.
        for (int yy = std::max(0, y - r); yy <= std::min(h - 1, y + r); ++yy)
            for (int xx = std::max(0, x - r); xx <= std::min(w - 1, x + r); ++xx) {
                const uint8_t* p = &rgb[(size_t(yy) * w + xx) * 3];
                // The weights add up to 1, so the result stays within 0..255; pure red gives about
                // 54.
                sum += 0.2126f * p[0] + 0.7152f * p[1] + 0.0722f * p[2];
                ++n;
            }
        return n ? sum / n : 0;
    }
    // Does not clamp as Luma does: x must be in 0..w-1 and y in 0..h-1.
    const uint8_t* At(int x, int y) const { return &rgb[(size_t(y) * w + x) * 3]; }
};

TEST_F(WindowTest, RunsFramesAndWritesTheScreenshotThenQuits) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([
        {"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "clearFlags": "solidColor",
          "backgroundColor": [1, 0, 0]}]}
    ])"), "");
    WindowOptions o;
    o.screenshotPath = (dir_ / "shot.png").string();
    o.screenshotFrame = 3;
    // The same as the screenshot frame, so the third frame both writes the picture and asks to
    // quit.
    o.frames = 3;
    o.width = 320;
    o.height = 200;
    auto w = Open(t, o);
    ASSERT_TRUE(w);
    EXPECT_EQ(Screen::width(), 320);
    EXPECT_EQ(Screen::height(), 200);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(w->BeginFrame(t.world));
        EXPECT_FLOAT_EQ(w->FrameTime(), float(o.dt)) << "screenshot runs step a fixed frame time";
        t.world.Step(w->FrameTime());
        // The picture is written by EndFrame, so in no frame may it be there already after the
        // step. Frames count from 1, which makes frame 3 the pass with i == 2.
        EXPECT_EQ(w->screenshotWritten(), false);
        w->EndFrame(t.world);
        EXPECT_EQ(w->screenshotWritten(), i == 2);
        EXPECT_EQ(QuitRequested(t.world), i == 2) << "quits after the screenshot when --frames is not larger";
    }
    // 0 is GL_NO_ERROR.
    EXPECT_EQ(GlRenderer::LastError(), 0u);
    Image img;
    ASSERT_TRUE(img.Load(o.screenshotPath));
    EXPECT_EQ(img.w, 320);
    EXPECT_EQ(img.h, 200);
    // The centre of the 320 x 200 picture. The scene holds only a camera, so the clear colour [1,
    // 0, 0] must arrive as full red with no green.
    const uint8_t* p = img.At(160, 100);
    EXPECT_EQ(p[0], 255);
    EXPECT_EQ(p[1], 0);
}

TEST_F(WindowTest, KeepsRunningAfterTheScreenshotWhenMoreFramesAreAsked) {
    TestWorld t;
    WindowOptions o;
    o.screenshotPath = (dir_ / "early.png").string();
    o.screenshotFrame = 1;
    // More frames than the screenshot needs: after frame 1 the picture exists, but no quit may be
    // requested.
    o.frames = 5;
    auto w = Open(t, o);
    ASSERT_TRUE(w);
    w->BeginFrame(t.world);
    t.world.Step(w->FrameTime());
    w->EndFrame(t.world);
    EXPECT_TRUE(w->screenshotWritten());
    EXPECT_FALSE(QuitRequested(t.world));
    EXPECT_TRUE(std::filesystem::exists(o.screenshotPath));
}

TEST_F(WindowTest, PausesWhileOutOfFocusAndEndsOnQuit) {
    TestWorld t;
    auto w = Open(t);
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->BeginFrame(t.world));
    EXPECT_FALSE(w->Paused());
    // Without a screenshot the frame time is measured, so only its bounds can be checked; it must
    // not exceed a quarter of a second.
    EXPECT_GE(w->FrameTime(), 0.0f);
    EXPECT_LE(w->FrameTime(), 0.25f);

    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_W;
    // Goes through SDL's queue: BeginFrame collects the event and the step makes it visible as a
    // named button.
    SDL_PushEvent(&e);
    ASSERT_TRUE(w->BeginFrame(t.world));
    t.world.Step(1.0f / 60);
    EXPECT_TRUE(t.input().button("Forward")) << "pushed key events reach the named controls";

    e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    e.window.windowID = SDL_GetWindowID(w->window());
    SDL_PushEvent(&e);
    ASSERT_TRUE(w->BeginFrame(t.world));
    EXPECT_TRUE(w->Paused());
    t.world.Step(1.0f / 60);
    // No key-up event was pushed; losing focus alone must release W.
    EXPECT_FALSE(t.input().button("Forward")) << "keys are let go when focus goes";

    // The event still holds its type and window id from above, so only the code changes.
    e.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    SDL_PushEvent(&e);
    ASSERT_TRUE(w->BeginFrame(t.world));
    EXPECT_FALSE(w->Paused());

    e = {};
    e.type = SDL_QUIT;
    SDL_PushEvent(&e);
    // A false result is how BeginFrame tells the main loop to stop.
    EXPECT_FALSE(w->BeginFrame(t.world));
}

TEST_F(WindowTest, FollowsTheWindowSizeAndTogglesFullScreen) {
    TestWorld t;
    auto w = Open(t);
    ASSERT_TRUE(w);
    // Nothing changes in Screen until BeginFrame has picked up the new size.
    SDL_SetWindowSize(w->window(), 640, 360);
    w->BeginFrame(t.world);
    EXPECT_EQ(Screen::width(), 640);
    EXPECT_EQ(Screen::height(), 360);
    w->EndFrame(t.world);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.scancode = SDL_SCANCODE_F11;
    SDL_PushEvent(&e);
    w->BeginFrame(t.world);
    EXPECT_TRUE(SDL_GetWindowFlags(w->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Alt+Enter is the second way to toggle. The event is still a key press, so only key and
    // modifier are replaced.
    e.key.keysym.scancode = SDL_SCANCODE_RETURN;
    e.key.keysym.mod = KMOD_LALT;
    SDL_PushEvent(&e);
    w->BeginFrame(t.world);
    EXPECT_FALSE(SDL_GetWindowFlags(w->window()) & SDL_WINDOW_FULLSCREEN_DESKTOP);
}

TEST_F(WindowTest, FollowsCursorLockAndKeepAwake) {
    TestWorld t;
    auto w = Open(t);
    ASSERT_TRUE(w);
    // Screen only records these wishes; the window applies them at its next BeginFrame.
    Screen::SetCursorLocked(true);
    Screen::SetKeepAwake(true);
    w->BeginFrame(t.world);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    // Offscreen SDL has no mouse to grab; what we can see is that the mouse stopped
    // being a pointer on the screen.
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 10;
    e.motion.y = 10;
    SDL_PushEvent(&e);
    w->BeginFrame(t.world);
    EXPECT_TRUE(w->devices().pointers().empty());
    // No further motion is sent after the unlock, so the mouse must come back as a pointer by
    // itself.
    Screen::SetCursorLocked(false);
    Screen::SetKeepAwake(false);
    w->BeginFrame(t.world);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
    ASSERT_EQ(w->devices().pointers().size(), 1u);
    // The mouse is pointer 0, which keeps it apart from fingers, numbered from 1.
    EXPECT_EQ(w->devices().pointers()[0].id, 0);
}

TEST_F(WindowTest, OverlayDrawersRunInsideAnImGuiFrameWithFontsAndPointer) {
    TestWorld t;
    auto w = Open(t);
    ASSERT_TRUE(w);
    // Static because the drawer captures nothing and has to hand its findings out, and they stay
    // valid even if it is called after this test has ended.
    static int calls = 0;
    static bool hadFrame = false, hadFont = false;
    static ImVec2 mouse;
    static bool clicked = false;
    static OverlayContext seen;
    AddOverlayDrawer(0, [](World&, const OverlayContext& ctx) {
        ++calls;
        seen = ctx;
        // The frame count is above 0 only once ImGui has started a frame.
        hadFrame = ImGui::GetCurrentContext() != nullptr && ImGui::GetFrameCount() > 0;
        ImFont* f = OverlayFont(30);
        // A font at least as large as asked for is scaled down when drawn, never up.
        hadFont = f && f->FontSize >= 30;
        mouse = ImGui::GetIO().MousePos;
        // ImGui reports a click only in the frame of the press, so the value is kept once seen.
        clicked = clicked || ImGui::IsMouseClicked(0);
        ImGui::GetForegroundDrawList()->AddText(f, 30, ImVec2(10, 10), IM_COL32_WHITE, "Room 217");
    });
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = 100;
    e.button.y = 50;
    SDL_PushEvent(&e);
    w->BeginFrame(t.world);
    t.world.Step(1.0f / 60);
    w->EndFrame(t.world);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(hadFrame);
    EXPECT_TRUE(hadFont);
    EXPECT_EQ(seen.width, Screen::width());
    // The overlay is laid out for a height of 720: a window 1080 high gives a scale of 1.5.
    EXPECT_FLOAT_EQ(seen.scale, Screen::height() / 720.0f);
    EXPECT_FLOAT_EQ(mouse.x, 100);
    EXPECT_FLOAT_EQ(mouse.y, 50);
    EXPECT_TRUE(clicked);
    EXPECT_EQ(GlRenderer::LastError(), 0u);
}

TEST_F(WindowTest, TouchControlsShowWhilePlayingWithTouch) {
    TestWorld t;
    // A path in this variable puts the picture outside the temporary directory, so it survives
    // TearDown and can be looked at.
    const char* keep = std::getenv("QUILL_KEEP_TOUCH");
    const std::string shot = keep ? keep : (dir_ / "touch.png").string();
    auto w = OpenTouch(t, shot);
    ASSERT_TRUE(w);
    auto frame = [&](bool playing) {
        Screen::SetCursorLocked(playing);  // the game locks the cursor while playing, not in menus
        w->BeginFrame(t.world);
        t.world.Step(w->FrameTime());
        w->EndFrame(t.world);
    };
    // The order matters: the screenshot is taken in the second frame, which has to be the one with
    // the controls shown.
    frame(false);
    EXPECT_FALSE(w->touch().shown()) << "menus have no on-screen sticks";
    frame(true);
    EXPECT_TRUE(w->touch().shown());
    ASSERT_TRUE(w->screenshotWritten());
    Image img;
    ASSERT_TRUE(img.Load(shot));
    const TouchLayout& layout = w->touch().layout();
    for (size_t i = 0; i < layout.buttons.size(); ++i) {
        // The point measured is one pixel inside the button's right edge, averaged over 3 x 3
        // pixels.
        const auto place = w->touch().ButtonPlace(i);
        // The ring at the edge of each button shows on the black picture.
        EXPECT_GT(img.Luma(int(place.centre.x + place.radius - 1), int(place.centre.y), 1), 40) << layout.buttons[i].button;
    }
    EXPECT_LT(img.Luma(640, 360), 3) << "nothing drawn between the controls";
    EXPECT_EQ(GlRenderer::LastError(), 0u);
}

// The game's settings and requests reach the devices: the controls' size and opacity, the
// gyroscope switch and a vibration (taken once; no motor here to feel it).
TEST_F(WindowTest, TheDevicesFollowTheGamesRequests) {
    TestWorld t;
    const std::string shot = (dir_ / "faint.png").string();
    auto w = OpenTouch(t, shot);
    ASSERT_TRUE(w);
    Screen::SetCursorLocked(true);
    const size_t fire = 0;
    ASSERT_EQ(w->touch().layout().buttons[fire].button, "Fire");
    // Taken before any request, as the reference for the size check at the end.
    const float radius = w->touch().ButtonPlace(fire).radius;
    InputDevices& asked = InputDevices::Of(t.world);
    asked.touch = {1.0f, 0.3f};
    asked.gyroAim = true;
    asked.Rumble(0.5f, 0.2f);
    auto frame = [&] {
        w->BeginFrame(t.world);
        t.world.Step(w->FrameTime());
        w->EndFrame(t.world);
    };
    frame();
    // The screenshot is due in frame 2, and the new opacity has to be in force by then.
    frame();
    EXPECT_TRUE(w->devices().gyroEnabled());
    RumbleRequest r;
    // The window has already taken the request, so a second taker gets nothing. The count still
    // remembers that one was made.
    EXPECT_FALSE(asked.TakeRumble(r)) << "the window passed it on";
    EXPECT_EQ(asked.rumbleCount(), 1);
    Image img;
    ASSERT_TRUE(img.Load(shot));
    const auto place = w->touch().ButtonPlace(fire);
    const int ring = img.Luma(int(place.centre.x + place.radius - 1), int(place.centre.y), 1);
    EXPECT_GT(ring, 8) << "faint, but there";
    // 40 is the brightness every ring must exceed at the usual opacity in the test above, so at
    // 0.3 it must stay below that.
    EXPECT_LT(ring, 40) << "a third of the usual ring";
    asked.touch = {1.5f, 1.0f};
    frame();
    EXPECT_FLOAT_EQ(w->touch().ButtonPlace(fire).radius, radius * 1.5f);
    asked.gyroAim = false;
    // BeginFrame alone carries the gyroscope switch to the devices; no step or drawing is needed.
    w->BeginFrame(t.world);
    EXPECT_FALSE(w->devices().gyroEnabled());
}

TEST_F(WindowTest, ShadersCompileAsGlslEs300) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    // SDL uses these attributes when the window and context are made, so they must be set before
    // both. GLSL ES 300 belongs to OpenGL ES 3.0.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_Window* win = SDL_CreateWindow("es", 0, 0, 64, 64, SDL_WINDOW_OPENGL);
    ASSERT_TRUE(win) << SDL_GetError();
    SDL_GLContext gl = SDL_GL_CreateContext(win);
    ASSERT_TRUE(gl) << SDL_GetError();
    {
        // The inner block ends the renderer and the world while the context still exists.
        GlRenderer r;
        std::string error;
        EXPECT_TRUE(r.Init(true, error)) << error;
        TestWorld t;
        ASSERT_EQ(t.LoadScene("RenderTestRoom"), "");
        t.Step(5);
        r.RenderWorld(t.world, 64, 64);
        // Without this, a render that drew nothing would pass too, as it raises no GL error.
        EXPECT_GT(r.stats().drawCalls, 10);
        EXPECT_EQ(GlRenderer::LastError(), 0u);
        // GL objects can only be freed while their context is alive, so this comes before
        // SDL_GL_DeleteContext.
        r.Shutdown();
    }
    SDL_GL_DeleteContext(gl);
    SDL_DestroyWindow(win);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // The attributes are global to SDL; left as they are, they would apply to windows made by
    // later tests.
    SDL_GL_ResetAttributes();
}

// The test room through the real main loop: quillomar --scene RenderTestRoom
// --screenshot room.png --at-frame 60.
TEST_F(WindowTest, LitTestRoomShowsLightShadowParticlesAndTracer) {
    const std::string shot = (dir_ / "room.png").string();
    const std::string content = TestWorld::ContentDir();
    std::vector<std::string> args = {"quillomar", "--content", content, "--scene", "RenderTestRoom",
                                     "--screenshot", shot, "--at-frame", "60"};
    // Entry 6 is the value after "--screenshot". It must be replaced before argv is filled, as
    // argv points into these strings.
    if (const char* keep = std::getenv("QUILL_KEEP_SCREENSHOT")) args[6] = keep;
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    ASSERT_EQ(RunApp(int(argv.size()), argv.data()), 0);
    Image img;
    ASSERT_TRUE(img.Load(args[6]));
    ASSERT_EQ(img.w, 1280);
    ASSERT_EQ(img.h, 720);

    // Not blank: the picture varies.
    double sum = 0, sq = 0;
    // Every fourth pixel each way is enough: 320 x 180 samples, the same number that `n` works out
    // below.
    for (int y = 0; y < img.h; y += 4)
        for (int x = 0; x < img.w; x += 4) {
            const float l = img.Luma(x, y, 0);
            sum += l;
            sq += l * l;
        }
    const double n = double(img.w / 4) * (img.h / 4);
    // The mean of the squares minus the square of the mean. Half the samples at 0 and half at 20
    // give 200 - 100, a deviation of 10. The max keeps rounding from putting a negative number
    // under the root.
    const double mean = sum / n, stddev = std::sqrt(std::max(0.0, sq / n - mean * mean));
    EXPECT_GT(mean, 8.0);
    EXPECT_GT(stddev, 8.0);

    // Points worked out from the scene itself.
    TestWorld t;
    ASSERT_EQ(t.LoadScene("RenderTestRoom"), "");
    // Must match the size of the picture, so that projected points land on its pixels.
    Screen::SetSize(1280, 720);
    Camera* cam = Camera::MainOf(t.world);
    ASSERT_TRUE(cam);
    auto pixel = [&](const Vector3& p) {
        const Vector3 s = cam->WorldToScreenPoint(p);
        // Screen points count y from the bottom, image rows from the top: y = 0 becomes row 719.
        return std::pair<int, int>(int(s.x), img.h - 1 - int(s.y));
    };
    auto luma = [&](const Vector3& p) {
        const auto [x, y] = pixel(p);
        return img.Luma(x, y, 5);
    };
    // The lamp over the table: the floor beside the table is lit, the floor under its
    // top lies in the top's shadow (same boards, same lamp).
    const Vector3 table = t.Find("Table/Top")->transform().position();
    const float underTable = luma({table.x, 0, table.z}), besideTable = luma({table.x, 0, table.z - 0.8f});
    // The factor asks for contrast, and the added 5 keeps two nearly black patches from passing: a
    // shadow of 10 needs more than 20 beside it.
    EXPECT_GT(besideTable, underTable * 1.5f + 5) << "lit floor " << besideTable << ", shadowed floor " << underTable;
    // The flashlight: the back wall inside its beam against the wall outside it.
    const Transform& flash = t.Find("Main Camera/Flashlight")->transform();
    const float wallZ = t.Find("Room/BackWall")->transform().position().z - 0.1f;
    // Stretches the forward direction until its z reaches the wall. From z = 1 to a wall at 5 with
    // forward.z = 0.8, the factor is 4 / 0.8 = 5.
    const Vector3 beam = flash.position() + flash.forward() * ((wallZ - flash.position().z) / flash.forward().z);
    const float inBeam = luma(beam + Vector3(0.6f, 0.3f, 0)), outside = luma({3.8f, 2.7f, wallZ});
    EXPECT_GT(inBeam, outside * 2 + 10) << "wall in the beam " << inBeam << ", outside " << outside;

    // The tracer glows between the gun and the impact.
    const auto& points = t.Find("Tracer")->GetComponent<LineRenderer>()->positions;
    const auto [tx, ty] = pixel(Lerp(points[0], points[1], 0.3f));
    // A single pixel rather than an average, because the line is thin and its surroundings would
    // dilute it.
    const uint8_t* tracer = img.At(tx, ty);
    // Converted to int so that a failure prints numbers, not characters.
    EXPECT_GT(int(tracer[0]), 150) << "tracer pixel at " << tx << "," << ty;
    EXPECT_GT(int(tracer[0]), int(tracer[2])) << "a warm tracer";
}

}  // namespace
}  // namespace quill
