// Shared pieces of the animation tests: a content folder of clips and controllers
// written by the test, and a component whose fields and operations clips can drive.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/assets/registry.h"
#include "engine/core/time.h"
#include "tests/support/test_world.h"

namespace quill {

// A content directory of its own per test, so that cached assets never leak between tests.
class AnimContent {
public:
    AnimContent() {
        std::string pattern = (std::filesystem::temp_directory_path() / "quill-anim-XXXXXX").string();
        dir = mkdtemp(pattern.data());
        std::filesystem::create_directories(dir + "/anim");
    }
    ~AnimContent() { std::filesystem::remove_all(dir); }
    AnimContent(const AnimContent&) = delete;
    AnimContent& operator=(const AnimContent&) = delete;

    void Write(const std::string& relative, const std::string& text) const {
        const std::filesystem::path path = dir + "/anim/" + relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text;
    }
    void Clip(const std::string& name, const std::string& json) const { Write(name + ".clip.json", json); }
    void Controller(const std::string& name, const std::string& json) const { Write(name + ".controller.json", json); }

    std::string dir;
};

// Fields a clip may animate and operations its events may call.
class AnimProbe : public Component {
public:
    float value = 0;
    Vector3 offset{0, 0, 0};
    bool flag = false;
    int level = 0;
    int steps = 0;
    std::vector<float> stepTimes;
    std::vector<float> hits;

    static void Describe(Fields<AnimProbe>& f) {
        f("value", &AnimProbe::value)("offset", &AnimProbe::offset)("flag", &AnimProbe::flag)("level", &AnimProbe::level);
        f.operation("Step", &AnimProbe::Step);
        f.operation("Hit", &AnimProbe::Hit);
    }
    void Step() {
        ++steps;
        stepTimes.push_back(Time::time());
    }
    void Hit(float amount) { hits.push_back(amount); }
};

// A world whose content directory is the test's own.
struct AnimWorld {
    explicit AnimWorld(float dt = 1.0f / 60.0f) : t(dt) { t.world.contentDir = content.dir; }
    AnimContent content;
    TestWorld t;
};

}  // namespace quill
