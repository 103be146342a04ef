// Every scene and template under content/ loads and plays without an error line: a field
// renamed in code but not in a scene, a clip track naming a gone field or a broken
// reference shows here even when no other test opens that file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "engine/assets/scene_loader.h"
#include "engine/core/log.h"
#include "engine/nav/nav_system.h"
#include "engine/render/renderers.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> NamesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(TestWorld::ContentDir() + "/" + folder))
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ErrorLines() {
    std::string out;
    for (const LogLine& line : Log::Captured())
        if (line.level == LogLevel::Error) out += "\n  " + line.text;
    return out;
}

// A model part pinned to a child the drawing object lacks is drawn at the object's own origin
// (a dropped gun's magazine floating in its middle): every attach point must be there.
std::string MissingAttachPoints(const World& world) {
    std::string out;
    for (ModelRenderer* r : world.FindObjectsOfType<ModelRenderer>(true)) {
        const ModelData* m = r->model.get();
        if (!m) continue;
        for (const ModelPart& part : m->parts)
            if (!part.attach.empty() && !r->transform().Find(part.attach))
                out.append("\n  ").append(r->gameObject().path()).append(" (").append(m->name).append("): part '")
                    .append(part.name).append("' wants '").append(part.attach).append("'");
    }
    return out;
}

TEST(Content, EverySceneLoadsAndPlaysTwoSecondsWithoutAnError) {
    const std::vector<std::string> scenes = NamesIn("scenes");
    ASSERT_FALSE(scenes.empty());
    for (const std::string& name : scenes) {
        Log::ClearCaptured();
        Log::ResetOnce();
        TestWorld t;
        ASSERT_EQ(t.LoadScene(name), "") << name;
        t.StepSeconds(2.0f);
        EXPECT_EQ(ErrorLines(), "") << "scene " << name;
        EXPECT_EQ(MissingAttachPoints(t.world), "") << "scene " << name;
    }
}

TEST(Content, EveryTemplateMakesACopyThatRunsWithoutAnError) {
    const std::vector<std::string> templates = NamesIn("templates");
    ASSERT_FALSE(templates.empty());
    for (const std::string& name : templates) {
        Log::ClearCaptured();
        Log::ResetOnce();
        TestWorld t;
        // The stage a copy meets in a level: walkable static ground (baked as it loads, for
        // the characters) and the characters' registry.
        t.world.GetSystem<NavSystem>().useCache = false;
        ASSERT_EQ(t.Load(R"([{ "name": "Ground", "static": true, "transform": { "position": [0, -0.5, 0] },
                               "components": [{ "type": "BoxCollider", "size": [30, 1, 30] }] },
                             { "name": "NPC Manager", "components": [{ "type": "QuillomarNPCRegistry" }] }])"), "");
        std::string error;
        ASSERT_NE(SceneLoader::InstantiateTemplate(t.world, name, {0, 1, 0}, Quaternion(1, 0, 0, 0), error), nullptr)
            << name << ": " << error;
        t.StepSeconds(1.0f);
        EXPECT_EQ(ErrorLines(), "") << "template " << name;
        EXPECT_EQ(MissingAttachPoints(t.world), "") << "template " << name;
    }
}

}  // namespace
}  // namespace quill
