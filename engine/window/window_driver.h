// The windowed frame driver: an SDL2 window with an OpenGL 3.3 core context (OpenGL ES
// 3.0 with QUILL_GL=es, as on phones), the device inputs, the Dear ImGui overlay and
// screenshots. The main loop opens it through OpenWindow (frame_driver.h).
//
// Per frame: BeginFrame pumps SDL events into the device sources, follows the window's
// size (Screen::SetSize from the drawable), focus (pause), full-screen toggle (F11 or
// Alt+Enter), the cursor lock (relative mouse look), keep-awake and the game's requests to the
// devices (InputDevices: touch style, gyroscope, vibration); EndFrame draws every
// enabled camera, then the overlay drawers inside an ImGui frame, writes the screenshot
// of frame --at-frame and presents. Screenshot runs step a fixed --dt per frame so frame
// N shows the same moment on every machine.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "engine/window/frame_driver.h"
#include "engine/render/gl_renderer.h"
#include "engine/window/device_input.h"
#include "engine/window/overlay_frame.h"
#include "engine/window/touch_controls.h"

namespace quill {

class GameWindow : public FrameDriver {
public:
    static std::unique_ptr<GameWindow> Create(World& world, const WindowOptions& options, std::string& error);
    ~GameWindow() override;

    bool BeginFrame(World& world) override;
    float FrameTime() override { return frameTime_; }
    void EndFrame(World& world) override;
    bool Paused() const override { return paused_; }

    SDL_Window* window() const { return window_; }
    GlRenderer& renderer() { return renderer_; }
    DeviceInput& devices() { return *devices_; }
    TouchControls& touch() { return *touch_; }
    int drawableWidth() const { return width_; }
    int drawableHeight() const { return height_; }
    bool screenshotWritten() const { return shotWritten_; }

    // Writes the current back buffer as a PNG; false with a reason.
    bool WriteScreenshot(const std::string& path, std::string& error);

private:
    GameWindow() = default;
    void ApplyScreenState();
    void ToggleFullscreen();

    WindowOptions options_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext gl_ = nullptr;
    GlRenderer renderer_;
    OverlayFrame overlay_;
    std::shared_ptr<DeviceInput> devices_;
    std::shared_ptr<TouchControls> touch_;
    int width_ = 1, height_ = 1;
    uint64_t lastCounter_ = 0;
    uint64_t frameStart_ = 0;
    float frameTime_ = 0;
    bool vsync_ = false;
    bool fixedStep_ = false;         // screenshot runs: --dt per frame, no throttle, no pause
    bool focusLost_ = false, minimized_ = false, paused_ = false;
    bool relative_ = false, keepAwake_ = false;
    bool touchShown_ = false;
    bool shotWritten_ = false;
    bool sdlStarted_ = false;
    bool sensorsStarted_ = false, hapticStarted_ = false;
};

}  // namespace quill
