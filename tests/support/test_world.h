// A world for tests: build a scene from a JSON snippet or file, step frames at a fixed
// frame time, and hold named buttons and axes.
#pragma once

#include <string>

#include "engine/assets/scene_loader.h"
#include "engine/core/world.h"
#include "engine/input/input.h"

namespace quill {

class TestWorld {
public:
    explicit TestWorld(float dt = 1.0f / 60.0f, uint64_t seed = 1);
    ~TestWorld();

    World world;
    float dt;

    // The repository's content directory.
    static std::string ContentDir();

    // Loads a scene snippet: either { "objects": [...] } or a bare list of objects.
    // Returns the error text, empty on success.
    std::string Load(const std::string& json);
    // Loads content/scenes/NAME.json through the scene manager.
    std::string LoadScene(const std::string& name);

    void Step(int frames = 1);
    // Steps whole frames until at least seconds of unscaled time have passed.
    void StepSeconds(float seconds);

    void Hold(const std::string& button) { input().script().Hold(button); }
    void Release(const std::string& button) { input().script().Release(button); }
    void Press(const std::string& button) { input().script().Press(button); }
    void SetAxis(const std::string& axis, float value) { input().script().SetAxis(axis, value); }
    void ReleaseAll() { input().script().Clear(); }
    Input& input() { return world.GetSystem<Input>(); }

    GameObject* Find(const std::string& path) const { return world.Find(path); }
    template <class T> T* Get(const std::string& path) const {
        GameObject* o = world.Find(path);
        return o ? o->GetComponent<T>() : nullptr;
    }
};

}  // namespace quill
