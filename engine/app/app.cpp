// The main loop and the command line of the game.
#include "engine/app/app.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>
#include <string>

#include "engine/app/driver.h"
#include "engine/app/register_engine.h"
#include "engine/app/startup.h"
#include "engine/app/summary.h"
#include "engine/assets/scene_loader.h"
#include "engine/assets/scene_manager.h"
#include "engine/core/foreground.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace quill {
namespace {

// Turns the command line into options and runs the game from start-up to exit status. ParseOptions
// fills an AppOptions, using ParseCount for whole numbers, and stops at the first problem with a
// message in error. RunApp then prepares the world, opens a window unless the run is headless,
// loads the scene and steps the world until the frame limit, the driver or a quit request ends the
// loop. Windowed and headless runs share that loop and differ in whether a driver exists.
const char* kUsage =
    "usage: quillomar [options]\n"
    "  --scene NAME        scene to start in (default QuillomarMain)\n"
    "  --content DIR       content directory (scenes/, templates/, input.json)\n"
    "  --prefs FILE        the saved-progress store (default: the user's data directory)\n"
    "  --headless          no window, no GL, null audio; a fixed frame time\n"
    "  --frames N          stop after N frames\n"
    "  --dt SECONDS        frame time of headless runs (default 1/60)\n"
    "  --seed N            seed of the random generator\n"
    "  --threads N         threads that share the characters' navigation, 1 to 16 (default: the\n"
    "                      cores less one, at most 3; headless runs 1)\n"
    "  --input FILE        an input script of named axes and buttons\n"
    "  --summary           print one JSON line about the run at exit\n"
    "  --screenshot FILE   write a PNG of frame --at-frame N (windowed)\n"
    "  --at-frame N        the frame of the screenshot (default 1)\n"
    "  --touch             show the on-screen controls\n"
    "  --fullscreen        start in full screen\n"
    "  --size WxH          the window's size in pixels (default 1280x720)\n"
    "  --ads MODE          the stand-in advertising: fill (default), nofill, fail or off\n"
    "  options take their value as the next word or after '=' (--frames=60)\n"
    "exit status: 0 success, 1 bad command line or no window, 2 content error\n";

// A whole number >= 0 that fits T: digits only, no sign, no overflow.
template <class T> bool ParseCount(const std::string& option, const std::string& s, T& out, std::string& error) {
    const char* end = s.data() + s.size();
    const auto [ptr, ec] = std::from_chars(s.data(), end, out);
    // from_chars leaves out untouched on overflow, so the option keeps its earlier value. This
    // case has its own message, which names the largest value of T.
    if (ec == std::errc::result_out_of_range) {
        error = option + " is out of range (at most " + std::to_string(std::numeric_limits<T>::max()) + "), got '" + s + "'";
        return false;
    }
    // ptr must reach the end, or 60x would pass as 60. The minus test matters for a signed T,
    // where from_chars accepts -5.
    if (ec != std::errc() || ptr != end || s.empty() || s[0] == '-' || s[0] == '+') {
        error = option + " needs a whole number >= 0, got '" + s + "'";
        return false;
    }
    return true;
}

// Goes through the words once, so a repeated option overwrites the earlier one. When it returns
// false, o may already hold the options read before the error.
bool ParseOptions(int argc, char** argv, AppOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // "--frames=60" is "--frames 60".
        std::optional<std::string> inlineValue;
        // Only the first = splits: --scene=a=b becomes the option --scene with the value a=b.
        if (const size_t eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
            inlineValue = a.substr(eq + 1);
            a.resize(eq);
        }
        // Owns the inline value until the end of this pass, because v points into it after the
        // lambda returns.
        std::string held;
        auto value = [&](const char*& out) {
            if (inlineValue) {
                held = *inlineValue;
                // Clearing it marks the value as used, which the check after the option chain
                // relies on.
                inlineValue.reset();
                out = held.c_str();
                return true;
            }
            if (i + 1 >= argc) {
                error = a + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        const char* v = nullptr;
        if (a == "--scene") { if (!value(v)) return false; o.scene = v; }
        else if (a == "--content") { if (!value(v)) return false; o.contentDir = v; }
        else if (a == "--prefs") { if (!value(v)) return false; o.prefsPath = v; }
        else if (a == "--input") { if (!value(v)) return false; o.inputScript = v; }
        else if (a == "--screenshot") { if (!value(v)) return false; o.screenshotPath = v; }
        else if (a == "--ads") {
            if (!value(v)) return false;
            o.ads = v;
            if (o.ads != "fill" && o.ads != "nofill" && o.ads != "fail" && o.ads != "off") {
                error = "--ads needs fill, nofill, fail or off, got '" + o.ads + "'";
                return false;
            }
        }
        else if (a == "--headless") o.headless = true;
        else if (a == "--summary") o.summary = true;
        else if (a == "--touch") o.touch = true;
        else if (a == "--fullscreen") o.fullscreen = true;
        else if (a == "--frames") { if (!value(v) || !ParseCount(a, v, o.frames, error)) return false; }
        else if (a == "--at-frame") { if (!value(v) || !ParseCount(a, v, o.screenshotFrame, error)) return false; }
        else if (a == "--seed") { if (!value(v) || !ParseCount(a, v, o.seed, error)) return false; }
        else if (a == "--threads") {
            if (!value(v) || !ParseCount(a, v, o.navThreads, error)) return false;
            // 0 is refused because navThreads uses it to mean that NavThreadsFor chooses.
            if (o.navThreads < 1 || o.navThreads > 16) {
                error = "--threads needs 1 to 16, got '" + std::string(v) + "'";
                return false;
            }
        }
        else if (a == "--size") {
            if (!value(v)) return false;
            int w = 0, h = 0;
            char tail = 0;
            // The trailing %c catches leftovers: 1280x720 converts two items and passes, 1280x720p
            // converts three and is refused.
            if (std::sscanf(v, "%dx%d%c", &w, &h, &tail) != 2 || w < 320 || h < 240 || w > 8192 || h > 8192) {
                error = "--size needs WIDTHxHEIGHT pixels, 320x240 to 8192x8192, got '" + std::string(v) + "'";
                return false;
            }
            o.width = w;
            o.height = h;
        } else if (a == "--dt") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.dt = std::strtod(v, &end);
            // The range is written as a negated test so that NaN, which fails every comparison, is
            // refused too. An empty value reads as 0 and falls outside the range; 0.5s leaves end
            // at the s.
            if (!end || *end || !(o.dt > 0 && o.dt <= 1)) { error = "--dt needs seconds in (0, 1], got '" + std::string(v) + "'"; return false; }
        } else if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            std::exit(0);
        } else {
            error = "unknown option '" + a + "'";
            return false;
        }
        // A value still here was never taken by the option's branch, as with --headless=1.
        if (inlineValue) {
            error = a + " takes no value, got '" + a + "=" + *inlineValue + "'";
            return false;
        }
    }
    // Checked after the loop, so the two options conflict in either order.
    if (!o.screenshotPath.empty() && o.headless) {
        error = "--screenshot needs a window (run it under xvfb-run instead of --headless)";
        return false;
    }
    // ParseCount lets no negative number through, so a negative frame means that --at-frame was
    // not given.
    if (!o.screenshotPath.empty() && o.screenshotFrame < 0) o.screenshotFrame = 1;
    return true;
}

}  // namespace

// Each set-up step that fails prints its reason to stderr and returns at once: 1 for the options
// or the window, 2 for a missing content directory, StartWorld or the scene.
int RunApp(int argc, char** argv) {
    RegisterEngine();
    AppOptions options;
    std::string error;
    if (!ParseOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "quillomar: %s\n%s", error.c_str(), kUsage);
        return 1;
    }
    if (options.contentDir.empty()) options.contentDir = FindGameContent();
    if (options.contentDir.empty()) {
        std::fprintf(stderr, "quillomar: cannot find the game's content (share/quillomar/content beside the "
                             "program); pass --content DIR\n");
        return 2;
    }

    World world(options.seed);
    world.contentDir = options.contentDir;
    if (!StartWorld(world, options, error)) {
        std::fprintf(stderr, "quillomar: %s\n", error.c_str());
        return 2;
    }

    // Stays null in a headless run; the loop tests it before each window call.
    std::unique_ptr<FrameDriver> driver;
    if (!options.headless) {
        driver = OpenWindow(world, options, error);
        if (!driver) {
            std::fprintf(stderr, "quillomar: cannot open a window: %s\n", error.c_str());
            return 1;
        }
    }

    SceneManager& scenes = world.GetSystem<SceneManager>();
    if (!scenes.LoadNow(options.scene, error)) {
        std::fprintf(stderr, "quillomar: %s\n", error.c_str());
        return 2;
    }

    long frame = 0;
    // A negative limit means no limit, while --frames 0 loads the scene and steps nothing.
    while (options.frames < 0 || frame < options.frames) {
        // The fixed step of a headless run; with a window the driver's time replaces it.
        float dt = float(options.dt);
        if (driver) {
            // A false return leaves before the step, so this pass is not counted as a frame.
            if (!driver->BeginFrame(world)) break;
            dt = driver->FrameTime();
            // A paused window still steps the world, but with no time passing.
            if (driver->Paused()) dt = 0;
            SetInForeground(world, !driver->Paused());
        }
        world.Step(dt);
        // Counted before the quit test, so the frame that asks to quit is part of the total in the
        // summary.
        ++frame;
        if (driver) driver->EndFrame(world);
        if (QuitRequested(world)) break;
    }

    // StopWorld flushes the store but does not destroy the world, so the summary below can still
    // read it and its active scene.
    StopWorld(world);
    if (options.summary) {
        const std::string line = BuildSummary(world, scenes.activeScene(), frame).dump();
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }
    return 0;
}

}  // namespace quill
