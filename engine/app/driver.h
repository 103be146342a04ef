// What drives frames in a window: the window module registers a factory, and the main
// loop asks it for events, real frame times and presentation. Headless runs need none.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace quill {

class World;

struct AppOptions {
    std::string scene = "QuillomarMain";
    std::string contentDir;
    std::string prefsPath;
    std::string inputScript;
    std::string screenshotPath;
    std::string ads = "fill";    // the stand-in advertising: fill, nofill, fail or off
    bool headless = false;
    bool summary = false;
    bool touch = false;
    bool fullscreen = false;
    long frames = -1;            // < 0: until quit
    long screenshotFrame = -1;
    double dt = 1.0 / 60.0;      // fixed frame time of headless runs, seconds
    unsigned long long seed = 1;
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

using FrameDriverFactory =
    std::function<std::unique_ptr<FrameDriver>(World& world, const AppOptions& options, std::string& error)>;

// The window module registers itself here from a static initialiser.
void RegisterWindowDriver(FrameDriverFactory factory);
const FrameDriverFactory* WindowDriver();




}  // namespace quill
