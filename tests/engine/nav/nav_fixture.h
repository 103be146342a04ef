// Navigation test fixture: a world with its own cache directory and small levels built
// from boxes (floors with their top at y = 0, walls 2 m high).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_obstacle.h"
#include "engine/nav/nav_system.h"
#include "tests/support/test_world.h"

namespace quill {

// A cache directory of its own, removed afterwards.
class TempCacheDir {
public:
    TempCacheDir() {
        static int counter = 0;
        path = (std::filesystem::temp_directory_path() /
                ("quill-nav-" + std::to_string(::getpid()) + "-" + std::to_string(counter++)))
                   .string();
        std::filesystem::remove_all(path);
        NavCache::SetDirectory(path);
    }
    ~TempCacheDir() {
        NavCache::SetDirectory("");
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

struct Level {
    NavGeometry g;
    // A floor slab from (x0, z0) to (x1, z1), top at y.
    Level& Floor(float x0, float z0, float x1, float z1, float y = 0) {
        g.AddBox(Matrix4(1), Vector3((x0 + x1) / 2, y - 0.1f, (z0 + z1) / 2), Vector3(x1 - x0, 0.2f, z1 - z0));
        return *this;
    }
    // A wall block standing on y = 0, centred at (x, z).
    Level& Wall(float x, float z, float sx, float sz, float height = 2) {
        g.AddBox(Matrix4(1), Vector3(x, height / 2, z), Vector3(sx, height, sz));
        return *this;
    }
};

// 20 x 20 m floor around the origin.
inline Level OpenFloor() { return std::move(Level().Floor(-10, -10, 10, 10)); }
// The open floor with a wall along x = 0 from z = -5 to z = 5.
inline Level WallLevel() { return std::move(OpenFloor().Wall(0, 0, 0.4f, 10)); }
// A wall across the floor along x = 0 with a 2 m doorway at z in [-1, 1].
inline Level DoorwayLevel() {
    return std::move(OpenFloor().Wall(0, -5.5f, 0.4f, 9).Wall(0, 5.5f, 0.4f, 9));
}

class NavTest : public ::testing::Test {
protected:
    NavTest() : nav(t.world.GetSystem<NavSystem>()) {
        t.world.MakeCurrent();
        nav.settings.bake = false;  // the tests bake what they build
    }

    bool Bake(const Level& level, const std::vector<Ref<NavMeshObstacle>>& owners = {}) {
        const bool ok = nav.Bake(level.g, owners);
        EXPECT_TRUE(ok) << nav.lastBake().error;
        return ok;
    }

    NavMeshAgent* Agent(const std::string& name, const Vector3& at) {
        GameObject* o = t.world.CreateObject(name);
        o->transform().setPosition(at);
        return o->AddComponent<NavMeshAgent>();
    }

    // Steps until done() or seconds have passed; true when done() held.
    template <class F> bool StepUntil(float seconds, F done) {
        for (float s = 0; s < seconds; s += t.dt) {
            t.Step();
            if (done()) return true;
        }
        return false;
    }

    static float Flat(const Vector3& a, const Vector3& b) { return glm::length(Vector2(a.x - b.x, a.z - b.z)); }

    TempCacheDir cache;
    TestWorld t;
    NavSystem& nav;
};

}  // namespace quill
