// Loads scenes by name at the end of the frame; persistent objects survive the switch.
#pragma once

#include <string>

#include "engine/assets/fields.h"
#include "engine/core/world.h"

namespace quill {

class SceneManager : public WorldSystem {
public:
    explicit SceneManager(World& world) : world_(world) {}

    // Asks the current world to switch scenes when this frame ends.
    static void LoadScene(const std::string& name);
    static std::string ActiveSceneName();

    void RequestLoad(const std::string& name) { pending_ = name; }
    // Loads at once (start-up, tests). A broken scene leaves the old one in place.
    bool LoadNow(const std::string& name, std::string& error);
    const std::string& activeScene() const { return active_; }
    const std::string& lastError() const { return lastError_; }

    void EndOfFrame() override;
    int Priority() const override { return 1000; }  // after every other system's end of frame

private:
    World& world_;
    std::string pending_;
    std::string active_;
    std::string lastError_;
};

// A button's way to switch scenes: Load() asks for the scene named in the file.
class SceneLink : public Component {
public:
    std::string scene;  // a scene name under content/scenes/
    static void Describe(Fields<SceneLink>& f);
    void Load();
};

}  // namespace quill
