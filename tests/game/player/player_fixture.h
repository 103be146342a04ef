// A small test level for the walker: a floor, whatever a test adds, and a minimal player rig.
#pragma once

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "engine/audio/audio_system.h"
#include "engine/physics/physics.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "tests/support/test_world.h"

namespace quill::testing_player {

// A static box "name" whose lowest corner is at min and whose size is size.
inline std::string Box(const std::string& name, const Vector3& min, const Vector3& size, const std::string& extra = "") {
    const Vector3 c = min + size * 0.5f;
    return R"({ "name": ")" + name + R"(", "transform": { "position": [)" + FormatNumber(c.x) + ", " +
           FormatNumber(c.y) + ", " + FormatNumber(c.z) + R"(] }, "components": [ { "type": "BoxCollider", "size": [)" +
           FormatNumber(size.x) + ", " + FormatNumber(size.y) + ", " + FormatNumber(size.z) + "] }" + extra + "] }";
}

// The player rig template standing with its feet at feet, facing +z; walker and hub are
// JSON objects of field overrides.
inline std::string PlayerRig(const Vector3& feet, const std::string& walker = "{}", const std::string& hub = "{}") {
    Json rig = {{"template", "PlayerRig"}, {"transform", {{"position", {feet.x, feet.y, feet.z}}}}};
    rig["overrides"]["Player"] = {{"QuillomarFPSRigidBodyWalker", Json::parse(walker)},
                                  {"QuillomarFPSPlayer", Json::parse(hub)}};
    return rig.dump();
}

// A world with a 100 m floor whose top is at y = 0, the extra objects, and the player.
class WalkerTest : public ::testing::Test {
protected:
    TestWorld t;
    QuillomarFPSRigidBodyWalker* walker = nullptr;
    QuillomarInputControl* input = nullptr;
    QuillomarFPSPlayer* hub = nullptr;
    Rigidbody* body = nullptr;
    CapsuleCollider* capsule = nullptr;

    // extraObjects: more JSON objects, each followed by a comma.
    void Build(const std::string& extraObjects = "", const Vector3& feet = {0, 0, 0},
               const std::string& walkerFields = "{}", const std::string& hubFields = "{}") {
        const std::string scene = "[" + Box("Floor", {-50, -1, -50}, {100, 1, 100}) + ", " + extraObjects +
                                  PlayerRig(feet, walkerFields, hubFields) + "]";
        ASSERT_EQ(t.Load(scene), "");
        t.Step();  // the hub lifts the rig out of its template root
        walker = t.Get<QuillomarFPSRigidBodyWalker>("Player");
        input = t.Get<QuillomarInputControl>("Player");
        hub = t.Get<QuillomarFPSPlayer>("Player");
        body = t.Get<Rigidbody>("Player");
        capsule = t.Get<CapsuleCollider>("Player");
        ASSERT_TRUE(walker && input && hub && body && capsule);
    }

    Vector3 Position() const { return walker->transform().position(); }
    float Feet() const { return capsule->bounds().min().y; }
    float HorizontalSpeed() const {
        const Vector3 v = body->velocity();
        return std::sqrt(v.x * v.x + v.z * v.z);
    }
    // How many times a clip has started playing in this world.
    int Played(const std::string& clip) {
        int n = 0;
        for (const auto& s : AudioSystem::Of(t.world).started()) n += s.clip == clip;
        return n;
    }
    // Holds a button for one frame.
    void Tap(const std::string& button) {
        t.Press(button);
        t.Step();
    }
    // Steps while fn() holds, at most seconds; returns the time it took.
    template <class F> float StepWhile(F fn, float seconds) {
        const double start = t.world.time.unscaledTime;
        while (fn() && t.world.time.unscaledTime - start < seconds) t.Step();
        return float(t.world.time.unscaledTime - start);
    }
};

}  // namespace quill::testing_player
