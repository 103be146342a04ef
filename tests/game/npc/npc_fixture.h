// A baked 60 x 60 m floor with the player rig, "NPC Manager" and whatever characters and
// waypoint groups a test adds.
#pragma once

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>

#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/core/time.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"
#include "game/npc/ai.h"
#include "game/npc/npc_registry.h"
#include "game/npc/waypoint_group.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "tests/support/expect.h"
#include "tests/support/test_world.h"

namespace quill::testing_npc {

inline std::string Vec(const Vector3& v) {
    return "[" + FormatNumber(v.x) + ", " + FormatNumber(v.y) + ", " + FormatNumber(v.z) + "]";
}

// A character standing at feet; ai holds QuillomarAI fields, e.g. R"("factionNum": 2)".
inline std::string Npc(const std::string& name, const Vector3& feet, const std::string& ai = "") {
    return R"({ "name": ")" + name + R"(", "layer": 13, "transform": { "position": )" + Vec(feet) + R"( },
      "components": [
        { "type": "NavMeshAgent", "radius": 0.4, "height": 1.9 },
        { "type": "CapsuleCollider", "center": [0, 1, 0], "radius": 0.4, "height": 2 },
        { "type": "Animator", "controller": "humanoid/Npc" },
        { "type": "QuillomarAI")" + (ai.empty() ? "" : ", " + ai) + R"( } ] })";
}

// A character of a content template standing at feet and turned by yaw degrees; ai and
// damage override its brain's and its damage's fields. Ends with a comma.
inline std::string Character(const std::string& templ, const std::string& name, const Vector3& feet,
                             const Json& ai = Json::object(), const Json& damage = Json::object(), float yaw = 0) {
    Json node = {{"template", templ},
                 {"name", name},
                 {"transform", {{"position", {feet.x, feet.y, feet.z}}, {"rotation", {0, yaw, 0}}}}};
    Json fields = {{"QuillomarAI", ai}};
    if (!damage.empty()) fields["QuillomarCharacterDamage"] = damage;
    node["overrides"] = {{"", fields}};
    return node.dump() + ",";
}

// A waypoint group whose children stand at points, in order.
inline std::string Group(const std::string& name, const std::vector<Vector3>& points) {
    std::string children;
    for (size_t i = 0; i < points.size(); ++i)
        children += std::string(i ? ", " : "") + R"({ "name": "P)" + std::to_string(i + 1) +
                    R"(", "transform": { "position": )" + Vec(points[i]) + " } }";
    return R"({ "name": ")" + name + R"(", "components": [ { "type": "QuillomarWaypointGroup" } ], "children": [ )" +
           children + " ] }";
}

class NpcTest : public ::testing::Test {
protected:
    TestWorld t;
    QuillomarNPCRegistry* registry = nullptr;
    GameObject* player = nullptr;

    // objects: more scene nodes, each followed by a comma; the player's feet stand at playerFeet.
    void Build(const std::string& objects, const Vector3& playerFeet = {0, 0, -20}, bool floor = true) {
        t.world.GetSystem<NavSystem>().useCache = false;
        const std::string floorJson = floor ? R"({ "name": "Floor", "static": true, "transform": { "position": [0, -0.5, 0] },
              "components": [ { "type": "BoxCollider", "size": [60, 1, 60] } ] },)"
                                            : "";
        Json rig = {{"template", "PlayerRig"}, {"transform", {{"position", {playerFeet.x, playerFeet.y, playerFeet.z}}}}};
        const std::string scene = R"({ "settings": { "nav": { "agentRadius": 0.4, "cellSize": 0.2 } }, "objects": [ )" +
                                  floorJson + R"({ "name": "NPC Manager", "components": [ { "type": "QuillomarNPCRegistry" } ] }, )" +
                                  objects + rig.dump() + " ] }";
        ASSERT_EQ(t.Load(scene), "");
        t.Step();
        registry = t.Get<QuillomarNPCRegistry>("NPC Manager");
        player = t.Find("Player");
        ASSERT_TRUE(registry && player);
    }

    QuillomarAI& Ai(const std::string& name) const {
        QuillomarAI* ai = t.Get<QuillomarAI>(name);
        EXPECT_TRUE(ai) << name;
        return *ai;
    }
    int AnimState(const std::string& name) const { return Ai(name).AnimatorComponent->GetInteger("AnimState"); }
    Vector3 Where(const std::string& name) const { return t.Find(name)->transform().position(); }
    float Flat(const Vector3& a, const Vector3& b) const { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }
    float now() const { return float(t.world.time.time); }
    int Played(const std::string& clip) {
        int n = 0;
        for (const auto& s : AudioSystem::Of(t.world).started()) n += s.clip == clip;
        return n;
    }
    // Steps until done() holds or seconds pass; true when it held.
    template <class F> bool StepUntil(F done, float seconds) {
        const double end = t.world.time.unscaledTime + seconds;
        while (!done()) {
            if (t.world.time.unscaledTime >= end) return false;
            t.Step();
        }
        return true;
    }
};

}  // namespace quill::testing_npc
