// What drives frames in a window: events, real frame times and presentation. The main loop
// opens one for windowed runs; headless runs need none.
#pragma once

#include <memory>
#include <string>

namespace quill {

class World;

struct WindowOptions {
    std::string contentDir;      // where input.json is read from
    std::string screenshotPath;  // empty: no screenshot
    bool touch = false;
    bool fullscreen = false;
    long frames = -1;            // < 0: until quit
    long screenshotFrame = -1;
    double dt = 1.0 / 60.0;      // fixed frame time of screenshot runs, seconds
    int width = 1280, height = 720;
};

class FrameDriver {
public:
    virtual ~FrameDriver() = default;
    // Handles window events and feeds the device inputs; false once the player quits.
    virtual bool BeginFrame(World& world) = 0;
    // Seconds since the previous frame (real time; the loop clamps and scales it).
    virtual float FrameTime() = 0;
    // Draws the world and presents it; writes the screenshot when asked.
    virtual void EndFrame(World& world) = 0;
    // True while the window is out of focus and the game should stand still.
    virtual bool Paused() const { return false; }
};

// The SDL window with its GL context; null with error when none can be opened.
std::unique_ptr<FrameDriver> OpenWindow(World& world, const WindowOptions& options, std::string& error);

}  // namespace quill
