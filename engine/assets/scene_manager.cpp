// Switching scenes: the new one is read completely before the old one goes.
#include "engine/assets/scene_manager.h"

#include "engine/assets/field_codecs.h"
#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"

namespace quill {

// Switches scenes in two steps: RequestLoad only stores a name, and EndOfFrame passes it to
// LoadNow, which stages the new scene before unloading the old one. A later request in the same
// frame replaces an earlier one.
void SceneManager::LoadScene(const std::string& name) { World::current().GetSystem<SceneManager>().RequestLoad(name); }

std::string SceneManager::ActiveSceneName() { return World::current().GetSystem<SceneManager>().activeScene(); }

bool SceneManager::LoadNow(const std::string& name, std::string& error) {
    SceneLoader::Staged staged;
    if (!SceneLoader::StageScene(world_, name, staged, error)) return false;
    world_.UnloadScene(true);
    active_ = name;
    SceneLoader::Commit(world_, staged);
    return true;
}

void SceneManager::EndOfFrame() {
    if (pending_.empty()) return;
    const std::string name = pending_;
    // Cleared before loading, so a request made while LoadNow runs is kept for the next EndOfFrame
    // and a failed scene is not retried.
    pending_.clear();
    if (!LoadNow(name, lastError_)) Log::Error("Scene '" + name + "' was not loaded: " + lastError_);
}

void SceneLink::Describe(Fields<SceneLink>& f) {
    f("scene", &SceneLink::scene);
    f.operation("Load", &SceneLink::Load);
}

void SceneLink::Load() { world().GetSystem<SceneManager>().RequestLoad(scene); }


}  // namespace quill
