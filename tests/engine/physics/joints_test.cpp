// The spring joint as the dragger uses it, and the fixed joint.
#include <gtest/gtest.h>

#include "engine/physics/joints.h"
#include "tests/engine/physics/physics_probe.h"

namespace quill {
namespace {

using Joints = PhysicsTest;

// A kinematic dragger with a spring, placed on a 1 kg crate's corner the way the game grabs.
constexpr const char* kDrag = R"([
  { "name": "Dragger", "transform": { "position": [0.5, 5, 0] },
    "components": [{ "type": "Rigidbody", "isKinematic": true },
                   { "type": "SpringJoint", "spring": 75, "damper": 1, "maxDistance": 0 }] },
  { "name": "Crate", "transform": { "position": [0, 5, 0] },
    "components": [{ "type": "Rigidbody", "drag": 10, "angularDrag": 5 }, { "type": "BoxCollider" }] } ])";

TEST_F(Joints, SpringFixesTheGrabPointAndPullsItAfterTheDragger) {
    Load(kDrag);
    auto* joint = Get<SpringJoint>("Dragger");
    joint->connectedBody = Get<Rigidbody>("Crate");
    t.Step();
    EXPECT_NEAR(joint->connectedAnchor.x, 0.5f, 1e-4f) << "the grab point, in the crate's space";
    EXPECT_NEAR(joint->connectedAnchor.y, 0, 1e-4f);
    // Carry it 2 m up and 1 m sideways, moving the dragger by its transform.
    Transform& dragger = t.Find("Dragger")->transform();
    for (int i = 0; i < 50; ++i) {
        dragger.setPosition(dragger.position() + Vector3(0.02f, 0.04f, 0));
        t.Step();
    }
    t.Step(300);
    Transform& crate = t.Find("Crate")->transform();
    const Vector3 grab = crate.TransformPoint(joint->connectedAnchor);
    // Hanging at rest: the spring holds the weight, k x = m g.
    EXPECT_NEAR(grab.x, 1.5f, 0.02f);
    EXPECT_NEAR(grab.y, 7 - 9.81f / 75, 0.02f);
    EXPECT_LT(Magnitude(Get<Rigidbody>("Crate")->velocity()), 0.01f);

    // The connected anchor stays where it was fixed, even as the dragger moves on.
    EXPECT_NEAR(joint->connectedAnchor.x, 0.5f, 1e-4f);
    joint->connectedBody = nullptr;
    const float y = crate.position().y;
    t.Step(10);
    EXPECT_LT(crate.position().y, y - 0.1f) << "released, it falls";
}

TEST_F(Joints, MaxDistanceLetsTheBodyRoamWithinIt) {
    Load(R"([{ "name": "Post", "components": [{ "type": "SpringJoint", "spring": 50, "damper": 5, "maxDistance": 2 }] },
             { "name": "Near", "transform": { "position": [1, 0, 0] },
               "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "SphereCollider", "radius": 0.1 }] },
             { "name": "Far", "transform": { "position": [0, 0, 6] },
               "components": [{ "type": "Rigidbody", "useGravity": false, "drag": 2 }, { "type": "SphereCollider", "radius": 0.1 }] }])");
    auto* joint = Get<SpringJoint>("Post");
    joint->autoConfigureConnectedAnchor = false;  // the body's own origin
    joint->connectedBody = Get<Rigidbody>("Near");
    t.Step(50);
    EXPECT_EQ(Get<Rigidbody>("Near")->velocity(), vec3::zero) << "inside the slack: no pull";
    joint->connectedBody = Get<Rigidbody>("Far");
    float nearest = 6;
    for (int i = 0; i < 400; ++i) {
        t.Step();
        nearest = std::min(nearest, Magnitude(t.Find("Far")->transform().position()));
    }
    EXPECT_LT(nearest, 2) << "pulled into the slack";
    EXPECT_LE(Magnitude(t.Find("Far")->transform().position()), 2.02f) << "and kept within it";
    EXPECT_LT(Magnitude(Get<Rigidbody>("Far")->velocity()), 0.05f);
}

TEST_F(Joints, FixedJointHoldsToTheWorldOrToAnotherBody) {
    Load(R"([{ "name": "Lamp", "transform": { "position": [0, 5, 0] },
               "components": [{ "type": "Rigidbody" }, { "type": "BoxCollider" }, { "type": "FixedJoint" }] },
             { "name": "Cart", "transform": { "position": [10, 0, 0] },
               "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "BoxCollider" }] },
             { "name": "Load", "transform": { "position": [10, 2, 0] },
               "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "BoxCollider" }, { "type": "FixedJoint" }] }])");
    Get<FixedJoint>("Load")->connectedBody = Get<Rigidbody>("Cart");
    Get<Rigidbody>("Cart")->setVelocity({0, 0, 2});
    t.Step(50);
    EXPECT_NEAR(t.Find("Lamp")->transform().position().y, 5, 0.01f) << "held against gravity";
    // The pair turns as one rigid piece: the load keeps its place in the cart's frame.
    const Transform& cart = t.Find("Cart")->transform();
    const Transform& load = t.Find("Load")->transform();
    const Vector3 local = cart.InverseTransformPoint(load.position());
    EXPECT_NEAR(local.x, 0, 0.01f);
    EXPECT_NEAR(local.y, 2, 0.01f);
    EXPECT_NEAR(local.z, 0, 0.01f);
    EXPECT_LT(Angle(cart.rotation(), load.rotation()), 0.5f);
    EXPECT_NEAR((load.position().z + cart.position().z) * 0.5f, 1.0f, 0.02f) << "their centre moves at half the cart's speed";
    EXPECT_GT(Angle(cart.rotation(), QuatIdentity()), 5) << "one end pushed: the pair spins";
    Get<FixedJoint>("Lamp")->setEnabled(false);
    t.Step(10);
    EXPECT_LT(t.Find("Lamp")->transform().position().y, 4.9f);
}

}  // namespace
}  // namespace quill
