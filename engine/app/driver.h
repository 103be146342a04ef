// The command line's options. The window part is what the frame driver takes.
#pragma once

#include <string>

#include "engine/window/frame_driver.h"

namespace quill {

struct AppOptions : WindowOptions {
    std::string scene = "QuillomarMain";
    std::string prefsPath;
    std::string inputScript;
    std::string ads = "fill";    // the stand-in advertising: fill, nofill, fail or off
    bool headless = false;
    bool summary = false;
    unsigned long long seed = 1;
    int navThreads = 0;          // 0: the default of NavThreadsFor
};

}  // namespace quill
