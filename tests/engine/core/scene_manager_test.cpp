// Switching scenes at the end of the frame: persistent objects, routines and broken scenes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/scene_manager.h"
#include "engine/core/log.h"
#include "tests/support/test_world.h"
#include "tests/support/test_component.h"

namespace quill {
namespace {

// Writes three small scene files into a temporary folder and switches between them in a running
// world. The component here marks its object as persistent when it wakes and runs an endless
// counting routine, so a test can see which objects and routines survive a switch. A switch is
// only requested during a frame and takes effect when the frame is stepped to its end. A scene
// that fails to load must leave the current one active.
class Keeper : public Component {
public:
    bool persistent = false;
    int ticks = 0;
    static void Describe(Fields<Keeper>& f) { f("persistent", &Keeper::persistent); }
    // Relies on the field having been filled from the scene file before Awake runs.
    void Awake() override { gameObject().setPersistent(persistent); }
    Routine Tick() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
};
QUILL_TEST_COMPONENT(Keeper);

class SceneSwitch : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The process id keeps test runs that go on side by side out of each other's folder.
        dir = std::filesystem::temp_directory_path() / ("quill-scenes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "scenes");
        std::ofstream(dir / "scenes" / "First.json") << R"({ "objects": [
            { "name": "Manager", "components": [{ "type": "Keeper", "persistent": true }] },
            { "name": "Lobby", "components": [{ "type": "Keeper" }, { "type": "SceneLink", "scene": "Second" }] } ] })";
        std::ofstream(dir / "scenes" / "Second.json") << R"({ "objects": [ { "name": "Cellar" } ] })";
        // Valid JSON, but with a number where a bool field is expected, so the load fails on a
        // field and not on the syntax.
        std::ofstream(dir / "scenes" / "Broken.json") << R"({ "objects": [ { "name": "X", "components": [{ "type": "Keeper", "persistent": 3 }] } ] })";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(SceneSwitch, LoadsAtTheEndOfTheFrameKeepingPersistentObjects) {
    TestWorld t;
    t.world.contentDir = dir.string();
    ASSERT_EQ(t.LoadScene("First"), "");
    t.Step(30);
    // Handles rather than plain pointers, since the lobby is destroyed by the switch and its
    // handle has to be tested afterwards.
    Ref<Keeper> manager = t.Get<Keeper>("Manager");
    Ref<Keeper> lobby = t.Get<Keeper>("Lobby");
    lobby->StartRoutine("Tick", lobby->Tick());
    manager->StartRoutine("Tick", manager->Tick());
    // Shows that the level clock has run, so that the zero after the switch means something.
    EXPECT_GT(Time::timeSinceLevelLoad(), 0.4f);

    // A button bound to the lobby's link asks for the next scene.
    ASSERT_TRUE(t.Find("Lobby")->SendMessage("Load"));
    EXPECT_NE(t.Find("Lobby"), nullptr) << "nothing changes before the frame ends";
    t.Step();
    EXPECT_EQ(t.world.GetSystem<SceneManager>().activeScene(), "Second");
    EXPECT_FALSE(lobby);
    ASSERT_TRUE(manager);
    EXPECT_NE(t.Find("Cellar"), nullptr);
    EXPECT_NEAR(Time::timeSinceLevelLoad(), 0.0f, 1e-6);
    // Read after the switch, so the three further ticks come from the routine living on in the new
    // scene.
    const int ticks = manager->ticks;
    t.Step(3);
    EXPECT_EQ(manager->ticks, ticks + 3) << "a persistent object's routines go on";
}

TEST_F(SceneSwitch, ABrokenSceneLeavesTheOldOneInPlace) {
    TestWorld t;
    t.world.contentDir = dir.string();
    ASSERT_EQ(t.LoadScene("First"), "");
    // Empties the captured log, so the message found below can only come from this load.
    Log::ClearCaptured();
    SceneManager::LoadScene("Broken");
    t.Step();
    EXPECT_NE(t.Find("Lobby"), nullptr);
    EXPECT_EQ(t.world.GetSystem<SceneManager>().activeScene(), "First");
    // The message leads from the file through the object and component down to the field.
    EXPECT_TRUE(Log::Contains("Broken.json', object 'X', component 'Keeper', field 'persistent'"));
}

}  // namespace
}  // namespace quill
