// A component that records the physics reports its object receives, for the physics tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/physics.h"
#include <gtest/gtest.h>

#include "tests/support/test_world.h"

namespace quill {

class PhysicsProbe : public Component {
public:
    std::vector<std::string> log;  // "TriggerEnter Other", "CollisionStay Other", ...
    std::vector<Collision> collisions;  // copies of every contact report, in order
    std::function<void(const std::string& what, Collider& other)> onEvent;  // runs after logging

    int Count(const std::string& what) const;
    void OnTriggerEnter(Collider& o) override { Note("TriggerEnter", o); }
    void OnTriggerStay(Collider& o) override { Note("TriggerStay", o); }
    void OnTriggerExit(Collider& o) override { Note("TriggerExit", o); }
    void OnCollisionEnter(const Collision& c) override { collisions.push_back(c); Note("CollisionEnter", *c.collider); }
    void OnCollisionStay(const Collision& c) override { collisions.push_back(c); Note("CollisionStay", *c.collider); }
    void OnCollisionExit(const Collision& c) override { collisions.push_back(c); Note("CollisionExit", *c.collider); }

private:
    void Note(const std::string& what, Collider& other);
};

// A world stepped at exactly one 0.02 s physics step per frame.
class PhysicsTest : public ::testing::Test {
protected:
    TestWorld t{0.02f};
    PhysicsWorld& physics() { return PhysicsWorld::Of(t.world); }
    void Load(const std::string& json) { ASSERT_EQ(t.Load(json), ""); }
    template <class T> T* Get(const std::string& path) {
        T* c = t.Get<T>(path);
        EXPECT_NE(c, nullptr) << path;
        return c;
    }
};

}  // namespace quill
