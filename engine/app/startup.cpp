// Per-world set-up shared by the game, the tests and the benchmarks.
#include "engine/app/startup.h"

#include <nlohmann/json.hpp>
#include <algorithm>
#include <thread>
#include <vector>

#include "engine/ads/ad_system.h"
#include "engine/audio/audio_device.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_system.h"
#include "engine/prefs/game_prefs.h"
#include "engine/window/frame_driver.h"

namespace quill {

bool StartWorld(World& world, const AppOptions& options, std::string& error) {
    Input& input = world.GetSystem<Input>();
    if (!input.LoadConfig(options.contentDir + "/input.json", error)) return false;
    if (!options.inputScript.empty() && !input.LoadScript(options.inputScript, error)) return false;
    if (!CheckControls(world, options, error)) return false;
    if (!OpenGameStore(world, options.prefsPath, error)) return false;
    if (!AdSystem::Of(world).Configure(options.ads, error)) return false;
    // A window opens the speakers; headless runs stay on the null path.
    if (!options.headless && AudioDevice::output() == AudioOutput::Null) AudioDevice::Open();
    // The navigation service exists from the start, so the first scene is baked on load.
    world.GetSystem<NavSystem>().threads = NavThreadsFor(options);
    return true;
}

int NavThreadsFor(const AppOptions& options) {
    if (options.navThreads > 0) return options.navThreads;
    if (options.headless) return 1;
    const int cores = int(std::thread::hardware_concurrency());  // 0 when unknown
    return std::clamp(cores - 1, 1, 3);
}

void StopWorld(World& world) {
    FlushGameStore(world);
    AudioDevice::Close();
}

}  // namespace quill
