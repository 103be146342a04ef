// The grey box's shooting range played with the pistol: the player walks to the firing
// line, shoots the stone, metal, wood and glass targets, and each keeps its own mark.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/input/input.h"
#include "engine/render/renderers.h"
#include "game/weapons/object_pool.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

TEST(ShootingRange, EachTargetKeepsTheMarkOfItsSurface) {
    TestWorld t;
    ASSERT_EQ(t.LoadScene("TestGrounds"), "");
    std::ifstream file(TestWorld::ContentDir() + "/scripts/shooting_range.json");
    ASSERT_TRUE(file.good());
    std::vector<ScriptedInput::Step> steps;
    std::string error;
    ASSERT_TRUE(ScriptedInput::Parse(Json::parse(file), "shooting_range.json", steps, error)) << error;
    t.input().script().SetSteps(steps);
    t.Step();  // the rig leaves its template root
    const size_t objectsAtStart = t.world.objects().size();
    t.Step(899);

    QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
    ASSERT_NE(pool, nullptr);
    // Which mark templates sit on which target.
    auto marksOn = [&](const std::string& path) {
        std::vector<std::string> found;
        const GameObject* target = t.Find(path);
        if (!target) return found;
        for (const Transform* child : target->transform().children())
            for (const MultiDimensionalPool& entry : pool->objRegistry)
                for (const Ref<GameObject>& copy : entry.pooledObjs)
                    if (copy.get() == &child->gameObject() && copy->activeSelf()) found.push_back(entry.templateObj->name);
        return found;
    };
    const std::pair<const char*, const char*> targets[] = {{"Shooting Range/Lane Stone/Slab", "MarkStone"},
                                                           {"Shooting Range/Lane Metal/Plate", "MarkMetal"},
                                                           {"Shooting Range/Lane Wood/Board", "MarkWood"},
                                                           {"Shooting Range/Lane Glass/Pane", "MarkGlass"}};
    for (const auto& [path, mark] : targets) {
        SCOPED_TRACE(path);
        const std::vector<std::string> marks = marksOn(path);
        EXPECT_GE(marks.size(), 2u) << "two shots at each target";
        for (const std::string& m : marks) EXPECT_EQ(m, mark);
    }
    EXPECT_EQ(t.world.objects().size(), objectsAtStart) << "the shots made no objects";
}

}  // namespace
}  // namespace quill
