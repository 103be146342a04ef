// Per-world set-up shared by the game, the tests and the benchmarks.
#include "engine/app/startup.h"

#include <nlohmann/json.hpp>
#include <vector>

#include "engine/ads/ad_system.h"
#include "engine/assets/scene_loader.h"
#include "engine/audio/audio_device.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/nav/nav_system.h"
#include "engine/prefs/game_prefs.h"

namespace quill {

bool StartWorld(World& world, const AppOptions& options, std::string& error) {
    Input& input = world.GetSystem<Input>();
    if (!input.LoadConfig(options.contentDir + "/input.json", error)) return false;
    if (!options.inputScript.empty()) {
        std::string text;
        if (!SceneLoader::ReadFile(options.inputScript, text)) {
            error = "'" + options.inputScript + "': cannot read the input script";
            return false;
        }
        Json doc;
        std::vector<ScriptedInput::Step> steps;
        if (!SceneLoader::ParseJson(text, options.inputScript, doc, error) ||
            !ScriptedInput::Parse(doc, options.inputScript, steps, error))
            return false;
        input.script().SetSteps(std::move(steps));
    }
    if (!OpenGameStore(world, options.prefsPath, error)) return false;
    if (!AdSystem::Of(world).Configure(options.ads, error)) return false;
    // A window opens the speakers; headless runs stay on the null path.
    if (!options.headless && AudioDevice::output() == AudioOutput::Null) AudioDevice::Open();
    // The navigation service exists from the start, so the first scene is baked on load.
    world.GetSystem<NavSystem>();
    return true;
}

void StopWorld(World& world) {
    FlushGameStore(world);
    AudioDevice::Close();
}

}  // namespace quill
