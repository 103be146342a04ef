// Per-world set-up shared by the game, the tests and the benchmarks.
#include "engine/app/startup.h"

#include <vector>

#include "engine/assets/scene_loader.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace quill {
namespace {
std::vector<StartupStep>& Steps() {
    static std::vector<StartupStep> steps;
    return steps;
}
std::vector<ShutdownStep>& Shutdowns() {
    static std::vector<ShutdownStep> steps;
    return steps;
}

class QuitFlag : public WorldSystem {
public:
    explicit QuitFlag(World&) {}
    bool requested = false;
};

class ForegroundFlag : public WorldSystem {
public:
    explicit ForegroundFlag(World&) {}
    bool foreground = true;
};
}  // namespace

void AddStartupStep(StartupStep step) { Steps().push_back(std::move(step)); }
void AddShutdownStep(ShutdownStep step) { Shutdowns().push_back(std::move(step)); }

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
    for (const StartupStep& step : Steps())
        if (!step(world, options, error)) return false;
    return true;
}

void StopWorld(World& world) {
    for (const ShutdownStep& step : Shutdowns()) step(world);
}

void RequestQuit(World& world) { world.GetSystem<QuitFlag>().requested = true; }
void SetInForeground(World& world, bool foreground) { world.GetSystem<ForegroundFlag>().foreground = foreground; }
bool InForeground(const World& world) {
    const ForegroundFlag* f = world.FindSystem<ForegroundFlag>();
    return !f || f->foreground;
}

bool QuitRequested(World& world) {
    const QuitFlag* q = world.FindSystem<QuitFlag>();
    return q && q->requested;
}

}  // namespace quill
