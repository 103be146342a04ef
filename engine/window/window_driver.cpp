// The SDL2 window, GL context and frame loop driver.
#include "engine/window/window_driver.h"

#include <epoxy/gl.h>
#include <imgui.h>
#include <stb_image_write.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

#include "engine/core/log.h"
#include "engine/core/quit.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/render/overlay.h"

namespace quill {
namespace {

// The controls of the running window, drawn by one overlay drawer registered once.
std::weak_ptr<TouchControls>& ShownTouch() {
    // Holds the controls weakly, so the window decides how long they live. Once it is destroyed,
    // lock() gives null and the drawer draws nothing. The reference returned lets Create point
    // this at the newest window's controls.
    static std::weak_ptr<TouchControls> touch;
    return touch;
}

// The drawer looks up ShownTouch() each time it runs instead of capturing one window's controls,
// so a single registration also serves a window opened later.
void RegisterTouchDrawer() {
    static std::once_flag once;
    std::call_once(once, [] {
        AddOverlayDrawer(1000, [](World&, const OverlayContext&) {
            if (auto touch = ShownTouch().lock()) touch->Draw(*ImGui::GetForegroundDrawList());
        });
    });
}

// Only the exact lower-case value "es" selects OpenGL ES; an unset variable or other text gives
// the desktop core profile.
bool WantsGles() {
    const char* v = std::getenv("QUILL_GL");
    return v && std::strcmp(v, "es") == 0;
}

// The device bindings and touch layout of input.json; false with error when one is broken.
bool ReadControls(World& world, const WindowOptions& options, DeviceBindings& bindings, TouchLayout& layout,
                  std::string& error) {
    const Json& config = Input::Of(world).config();
    const std::string label = options.contentDir.empty() ? "input.json" : options.contentDir + "/input.json";
    // The layout is parsed only after the bindings pass, so the first failure is the one reported.
    return bindings.Parse(config, label, error) && layout.Parse(config, label, error);
}

}  // namespace

// Parses into throwaway objects through the same ReadControls that Create uses, so the controls
// can be checked without SDL or a window.
bool CheckControls(World& world, const WindowOptions& options, std::string& error) {
    DeviceBindings bindings;
    TouchLayout layout;
    return ReadControls(world, options, bindings, layout, error);
}

std::unique_ptr<FrameDriver> OpenWindow(World& world, const WindowOptions& options, std::string& error) {
    return GameWindow::Create(world, options, error);
}

// Each early return destroys the half-built window, and the destructor uses the handles and
// started flags to undo the steps that were reached. A new step that needs undoing must record its
// success in the same way.
std::unique_ptr<GameWindow> GameWindow::Create(World& world, const WindowOptions& options, std::string& error) {
    Input& input = Input::Of(world);
    DeviceBindings bindings;
    TouchLayout layout;
    // Comes before any SDL call, so a broken input.json is reported without a window flashing up.
    if (!ReadControls(world, options, bindings, layout, error)) return nullptr;

    std::unique_ptr<GameWindow> d(new GameWindow());
    d->options_ = options;
    d->fixedStep_ = !options.screenshotPath.empty();
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");  // keep-awake is ours to switch
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS) != 0) {
        error = std::string("SDL video: ") + SDL_GetError();
        return nullptr;
    }
    d->sdlStarted_ = true;
    // Motion sensors and vibration are extras: a machine without them still plays.
    d->sensorsStarted_ = SDL_InitSubSystem(SDL_INIT_SENSOR) == 0;
    d->hapticStarted_ = SDL_InitSubSystem(SDL_INIT_HAPTIC) == 0;
    const bool gles = WantsGles();
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before SDL_CreateWindow.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    d->window_ = SDL_CreateWindow("Quillomar", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, options.width,
                                  options.height, flags);
    if (!d->window_) {
        error = std::string("SDL window: ") + SDL_GetError();
        return nullptr;
    }
    d->gl_ = SDL_GL_CreateContext(d->window_);
    if (!d->gl_) {
        error = std::string("OpenGL ") + (gles ? "ES 3.0" : "3.3 core") + " context: " + SDL_GetError();
        return nullptr;
    }
    SDL_GL_MakeCurrent(d->window_, d->gl_);
    // Screenshot runs do not wait for the display; others wait for vsync or sleep.
    d->vsync_ = !d->fixedStep_ && SDL_GL_SetSwapInterval(1) == 0;
    // The vsync_ expression above stops at fixedStep_ and never sets an interval on screenshot
    // runs, so waiting is switched off explicitly here.
    if (d->fixedStep_) SDL_GL_SetSwapInterval(0);
    // The renderer and overlay start only now because the context has to be current first.
    if (!d->renderer_.Init(gles, error)) return nullptr;
    if (!d->overlay_.Init(error)) return nullptr;

    d->devices_ = std::make_shared<DeviceInput>(std::move(bindings));
    d->touch_ = std::make_shared<TouchControls>(std::move(layout));
    input.AddSource(d->devices_);
    input.AddSource(d->touch_);
    // Only the starting value: a later finger press also turns this on, and nothing in this class
    // turns it off again.
    d->touchShown_ = options.touch || SDL_GetNumTouchDevices() > 0;
    ShownTouch() = d->touch_;
    RegisterTouchDrawer();

    // Uses devices_ and touch_, so it must follow their creation.
    d->ApplyScreenState();
    // Starts the clock after the slow setup, so the first frame's time does not include loading.
    d->lastCounter_ = SDL_GetPerformanceCounter();
    d->frameStart_ = d->lastCounter_;
    Log::Info(std::string("Window: ") + reinterpret_cast<const char*>(glGetString(GL_VERSION)) + ", " +
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return d;
}

// Teardown runs against the order of creation: GL users first, then the context, the window, the
// devices and finally the SDL subsystems.
GameWindow::~GameWindow() {
    if (gl_) {
        // GL calls act on the current context, so this window's context is made current before the
        // renderer shuts down.
        SDL_GL_MakeCurrent(window_, gl_);
        renderer_.Shutdown();
    }
    overlay_.Shutdown();
    if (Screen::keepAwake()) SDL_EnableScreenSaver();
    if (relative_) SDL_SetRelativeMouseMode(SDL_FALSE);
    if (gl_) SDL_GL_DeleteContext(gl_);
    if (window_) SDL_DestroyWindow(window_);
    if (devices_) devices_->CloseDevices();  // before their subsystems go
    if (hapticStarted_) SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (sensorsStarted_) SDL_QuitSubSystem(SDL_INIT_SENSOR);
    if (sdlStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER | SDL_INIT_EVENTS);
}

void GameWindow::ToggleFullscreen() {
    // The desktop flag includes the plain fullscreen bit, so the mask test matches either kind of
    // full screen.
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

// Runs once in Create and then in every BeginFrame, so changes of size, display, cursor lock or
// keep-awake are picked up by polling.
void GameWindow::ApplyScreenState() {
    int w = 1, h = 1, ww = 1, wh = 1;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    SDL_GetWindowSize(window_, &ww, &wh);
    width_ = std::max(1, w);
    height_ = std::max(1, h);
    Screen::SetSize(width_, height_);
    // Passes the drawable pixels per window unit, which differ on high-density displays: a
    // 2560-pixel drawable in a 1280-unit window gives 2.0. The max calls prevent division by zero.
    devices_->SetScreen(float(width_) / float(std::max(1, ww)), float(height_) / float(std::max(1, wh)), width_, height_);
    // Mouse look grabs the mouse; the on-screen controls and a window out of focus do not.
    const bool wantRelative = Screen::cursorLocked() && !focusLost_ && !touchShown_;
    if (wantRelative != relative_) {
        SDL_SetRelativeMouseMode(wantRelative ? SDL_TRUE : SDL_FALSE);
        relative_ = wantRelative;
    }
    devices_->SetMouseCaptured(relative_);
    // Fingers meet the glass: on a touch screen the controls keep their size in millimetres.
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    float dpi = 0;
    // Without a touch device, or when the query fails, the density stays 0, which the touch
    // controls take as unknown.
    if (SDL_GetNumTouchDevices() == 0 || SDL_GetDisplayDPI(display, &dpi, nullptr, nullptr) != 0) dpi = 0;
    touch_->SetDisplayDpi(dpi);
    devices_->SetDisplayOrientation(SDL_GetDisplayOrientation(display));
    if (Screen::keepAwake() != keepAwake_) {
        keepAwake_ = Screen::keepAwake();
        if (keepAwake_) SDL_DisableScreenSaver();
        else SDL_EnableScreenSaver();
    }
}

// Returns false once a quit event arrives, but still drains the queue and finishes the frame's
// updates first.
bool GameWindow::BeginFrame(World& world) {
    frameStart_ = SDL_GetPerformanceCounter();
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_WINDOWEVENT:
                switch (e.window.event) {
                    case SDL_WINDOWEVENT_FOCUS_LOST:
                        focusLost_ = true;
                        devices_->ReleaseAll();  // no key stays held while we cannot see it lift
                        break;
                    case SDL_WINDOWEVENT_FOCUS_GAINED: focusLost_ = false; break;
                    case SDL_WINDOWEVENT_MINIMIZED: minimized_ = true; break;
                    case SDL_WINDOWEVENT_RESTORED:
                    case SDL_WINDOWEVENT_SHOWN:
                    case SDL_WINDOWEVENT_MAXIMIZED: minimized_ = false; break;
                    default: break;
                }
                break;
            case SDL_KEYDOWN:
                // Key repeats are ignored, otherwise holding F11 would flip the mode over and
                // over.
                if (!e.key.repeat && (e.key.keysym.scancode == SDL_SCANCODE_F11 ||
                                      (e.key.keysym.scancode == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT))))
                    ToggleFullscreen();
                break;
            case SDL_FINGERDOWN: touchShown_ = true; break;  // a touch screen: show the controls
            default: break;
        }
        // Every event reaches the devices too, including those handled above; on focus loss
        // ReleaseAll has already run by then.
        devices_->HandleEvent(e);
    }
    paused_ = !fixedStep_ && (focusLost_ || minimized_);
    // Follows the event loop so it sees the new focus and touch state, and precedes
    // CollectPointers so the devices already have this frame's screen scale.
    ApplyScreenState();
    devices_->CollectPointers();
    InputDevices& asked = InputDevices::Of(world);
    devices_->SetGyroEnabled(asked.gyroAim);
    if (RumbleRequest r; asked.TakeRumble(r)) devices_->Rumble(r.strength, r.seconds);
    touch_->SetStyle(asked.touch);
    // With the cursor unlocked, as in a menu, the controls hide and leave the fingers to the UI.
    touch_->SetShown(touchShown_ && Screen::cursorLocked());
    touch_->Update(devices_->pointers(), width_, height_);

    const uint64_t now = SDL_GetPerformanceCounter();
    const double seconds = double(now - lastCounter_) / double(SDL_GetPerformanceFrequency());
    lastCounter_ = now;
    // Caps a long stall, so a 3 second hitch advances the game by only 0.25 seconds. Screenshot
    // runs ignore the clock.
    frameTime_ = fixedStep_ ? float(options_.dt) : float(std::min(std::max(seconds, 0.0), 0.25));
    return !quit;
}

bool GameWindow::WriteScreenshot(const std::string& path, std::string& error) {
    std::vector<uint8_t> rgba;
    // Reads the frame before it is presented, so EndFrame calls this ahead of the swap. The pixels
    // are four bytes each, giving rows of 5120 bytes at a width of 1280.
    GlRenderer::ReadPixels(width_, height_, rgba);
    if (!stbi_write_png(path.c_str(), width_, height_, 4, rgba.data(), width_ * 4)) {
        error = "'" + path + "': cannot write the screenshot";
        return false;
    }
    return true;
}

void GameWindow::EndFrame(World& world) {
    // Nothing is drawn while minimised; the 16 ms sleep keeps the loop from spinning. Screenshot
    // runs carry on drawing.
    if (minimized_ && !fixedStep_) {
        SDL_Delay(16);
        return;
    }
    SDL_GL_MakeCurrent(window_, gl_);
    renderer_.RenderWorld(world, width_, height_);

    OverlayInput in;
    if (const PointerSample* p = touch_->uiPointer()) {
        in.hasPointer = true;
        in.pointer = p->position;
        in.down[0] = p->down;
        // The right and middle buttons are read from the mouse, so they are added only for pointer
        // 0; other pointers give just the primary press.
        if (p->id == 0) {
            in.down[1] = devices_->mouseHeld(SDL_BUTTON_RIGHT);
            in.down[2] = devices_->mouseHeld(SDL_BUTTON_MIDDLE);
        }
    }
    in.wheel = devices_->wheel();
    overlay_.Begin(width_, height_, frameTime_, in, *devices_);
    OverlayContext ctx;
    ctx.width = width_;
    ctx.height = height_;
    // Overlays scale by height alone: 1440 pixels gives 2.0.
    ctx.scale = float(height_) / 720.0f;
    // Must stay between Begin and End, since drawers such as the touch controls add to ImGui's
    // draw lists.
    DrawOverlays(world, ctx);
    renderer_.RenderOverlay(overlay_.End(), width_, height_);

    // The >= still catches the shot if the exact frame was passed over, and shotWritten_ is set
    // even after a failure, so there is one attempt.
    if (!options_.screenshotPath.empty() && !shotWritten_ && world.time.frameCount >= options_.screenshotFrame) {
        std::string error;
        if (WriteScreenshot(options_.screenshotPath, error)) Log::Info("Screenshot: " + options_.screenshotPath);
        else Log::Error(error);
        shotWritten_ = true;
        // Quits after the shot unless more frames were asked for: a shot at frame 30 ends a run of
        // 10 frames, while a run of 100 continues.
        if (options_.frames < 0 || options_.frames <= world.time.frameCount) RequestQuit(world);
    }
    SDL_GL_SwapWindow(window_);

    // The game's cap holds frames with or without vsync; without either (virtual displays)
    // frames are held to about 60 per second.
    const int cap = Screen::targetFrameRate();
    if (!fixedStep_ && (cap > 0 || !vsync_)) {
        // A cap of 30 gives a period of 33.3 ms, so a frame that took 10 ms sleeps for 23. The
        // time spent includes any vsync wait in the swap, so the two waits do not add up.
        const double period = 1.0 / double(cap > 0 ? cap : 60);
        const double spent = double(SDL_GetPerformanceCounter() - frameStart_) / double(SDL_GetPerformanceFrequency());
        if (spent < period) SDL_Delay(Uint32((period - spent) * 1000.0));
    }
}

}  // namespace quill
