// The TestWorld fixture.
#include "tests/support/test_world.h"

#include <cstdlib>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "engine/core/paths.h"

namespace quill {

// CTest names the source tree (the tests read its files too); run by hand, a test program
// finds the content the way the game does.
std::string TestWorld::ContentDir() {
    if (const char* dir = std::getenv("QUILL_SOURCE_DIR")) return std::string(dir) + "/content";
    return FindGameContent();
}

TestWorld::TestWorld(float frameTime, uint64_t seed) : world(seed), dt(frameTime) {
    world.contentDir = ContentDir();
    Log::ResetOnce();
    std::string error;
    if (!input().LoadConfig(world.contentDir + "/input.json", error)) Log::Error(error);
}

TestWorld::~TestWorld() = default;

std::string TestWorld::Load(const std::string& json) {
    std::string text = json;
    const size_t first = text.find_first_not_of(" \t\r\n");
    if (first != std::string::npos && text[first] == '[') text = "{\"objects\": " + text + "}";
    std::string error;
    world.MakeCurrent();
    if (!SceneLoader::LoadSceneText(world, text, "test scene", error)) return error;
    return {};
}

std::string TestWorld::LoadScene(const std::string& name) {
    std::string error;
    world.MakeCurrent();
    if (!world.GetSystem<SceneManager>().LoadNow(name, error)) return error;
    return {};
}

void TestWorld::Step(int frames) {
    for (int i = 0; i < frames; ++i) world.Step(dt);
}

void TestWorld::StepSeconds(float seconds) {
    const double end = world.time.unscaledTime + seconds - 1e-6;
    while (world.time.unscaledTime < end) world.Step(dt);
}

}  // namespace quill
