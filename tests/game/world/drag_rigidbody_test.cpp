// Carrying loose things: holding use grabs a free body within reach, it hangs on the spring
// with its drag raised, and letting go, aiming, dying or a snag drops it with its own drag
// back; fire throws it with a force for its mass.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include "engine/audio/audio_system.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/physics/rigidbody.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/ui/cutscene.h"
#include "game/world/drag_rigidbody.h"
#include "tests/game/weapons/weapon_rig_fixture.h"

namespace quill {
namespace {

// A shelf at chest height 1.2 m ahead, with a box on it in the middle of the view.
std::string Shelf(const std::string& box) {
    return R"({ "name": "Shelf", "transform": { "position": [0, 1.55, 1.2] },
                "components": [ { "type": "BoxCollider", "size": [1.2, 0.1, 1.2] } ] },
              { "name": "Box", "transform": { "position": [0, 1.8, 1.2] },
                "components": [ { "type": "BoxCollider", "size": [0.4, 0.4, 0.4] }, )" + box + " ] },";
}
const std::string kFreeBox = R"({ "type": "Rigidbody", "mass": 4, "drag": 0.3, "angularDrag": 0.2 })";

class DragTest : public ::testing::Test {
protected:
    std::unique_ptr<WeaponRigFixture> rig;

    void Build(const std::string& objects) {
        rig = std::make_unique<WeaponRigFixture>(objects);
        ASSERT_EQ(rig->error, "");
    }
    QuillomarDragRigidbody& drag() const { return *rig->player->GetComponent<QuillomarDragRigidbody>(); }
    Rigidbody& box() const { return *rig->t.Get<Rigidbody>("Box"); }
    bool Holding() const { return drag().dragState && rig->walker().holdingObject; }
    void HoldUse(float seconds) {
        rig->t.Hold("Use");
        rig->t.StepSeconds(seconds);
    }
};

TEST_F(DragTest, OnlyAHoldOnAFreeBodyOnADraggableLayerGrabsIt) {
    struct Case {
        const char* name;
        std::string box;
        int layer;
        float hold;
        bool grabbed;
    } cases[] = {
        {"a free body held 0.5 s", kFreeBox, 0, 0.5f, true},
        {"a tap", kFreeBox, 0, 0.2f, false},
        {"a kinematic body", R"({ "type": "Rigidbody", "isKinematic": true })", 0, 0.5f, false},
        {"a static box", R"({ "type": "MeshRenderer", "mesh": "primitive:box" })", 0, 0.5f, false},
        {"a body on a layer not dragged", kFreeBox, 13, 0.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(Shelf(c.box));
        rig->t.Find("Box")->setLayer(c.layer);
        HoldUse(c.hold);
        EXPECT_EQ(Holding(), c.grabbed);
        if (c.grabbed) {
            EXPECT_FLOAT_EQ(box().drag, 10);
            EXPECT_FLOAT_EQ(box().angularDrag, 5);
            EXPECT_EQ(drag().springJoint->connectedBody.get(), &box());
            ASSERT_NE(rig->t.Find("Rigidbody dragger"), nullptr);
        }
    }
}

TEST_F(DragTest, ABodyIsDroppedWithItsOwnDragBack) {
    struct Case {
        const char* name;
        std::function<void(WeaponRigFixture&)> drop;
    } cases[] = {
        {"letting go of use", [](WeaponRigFixture& r) { r.t.Release("Use"); }},
        {"aiming", [](WeaponRigFixture& r) { r.hub().zoomed = true; }},
        {"dying", [](WeaponRigFixture& r) { r.hub().hitPoints = 0; }},
        {"snagging out of reach", [](WeaponRigFixture& r) {
             r.t.Get<Rigidbody>("Box")->setPosition({0, 1.8f, 6});
             r.t.Get<Rigidbody>("Box")->isKinematic = true;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Build(Shelf(kFreeBox));
        HoldUse(0.6f);
        ASSERT_TRUE(Holding());
        rig->t.Step(10);
        EXPECT_TRUE(Holding()) << "carried while use is held";
        c.drop(*rig);
        rig->t.Step(2);
        EXPECT_FALSE(drag().dragState);
        EXPECT_FALSE(rig->walker().holdingObject);
        EXPECT_NEAR(rig->walker().dropTime, rig->now(), 0.05f);
        EXPECT_EQ(drag().springJoint->connectedBody.get(), nullptr);
        EXPECT_EQ(box().drag, 0.3f) << "exactly the body's own";
        EXPECT_EQ(box().angularDrag, 0.2f);
        rig->t.Release("Use");
        rig->hub().zoomed = false;
    }
}

TEST_F(DragTest, FireThrowsWithSevenNewtonSecondsPerKilogramAndHalfAKilogramAtLeast) {
    struct Case {
        float mass;
        float speed;  // m/s gained along the view: impulse / mass
    } cases[] = {{4, 7}, {0.25f, 14}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mass);
        // Hanging in the air, so nothing but the throw pushes it.
        Build(R"({ "name": "Box", "transform": { "position": [0, 1.85, 1.2] },
                   "components": [ { "type": "BoxCollider", "size": [0.4, 0.4, 0.4] },
                                   { "type": "Rigidbody", "useGravity": false, "mass": )" + FormatNumber(c.mass) + " } ] },");
        HoldUse(0.6f);
        ASSERT_TRUE(Holding());
        const float before = box().velocity().z;
        const int bullets = rig->weapon().bulletsLeft;
        rig->t.Press("Fire");
        rig->t.Step();
        EXPECT_FALSE(drag().dragState) << "thrown";
        EXPECT_NEAR(rig->weapon().shootStartTime, rig->now(), 0.05f) << "the press does not also fire";
        rig->t.Step();
        EXPECT_NEAR(box().velocity().z - before, c.speed, c.speed * 0.1f);
        EXPECT_EQ(rig->weapon().bulletsLeft, bullets) << "no shot";
    }
}

TEST_F(DragTest, AHangingThingFallsWithItsSoundWhenGrabbed) {
    Build(Shelf(R"({ "type": "Rigidbody", "useGravity": false },
                   { "type": "AudioSource", "clip": "pickup_item", "playOnAwake": false })"));
    HoldUse(0.6f);
    ASSERT_TRUE(Holding());
    EXPECT_TRUE(box().useGravity);
    int played = 0;
    for (const auto& s : AudioSystem::Of(rig->t.world).started()) played += s.clip == "pickup_item";
    EXPECT_EQ(played, 1);
}

// Knocked against the player's own body, a held thing falls only where the rig asks for it.
TEST_F(DragTest, AHeldBodyTouchingThePlayerIsDroppedOnlyWhenSetTo) {
    for (const bool dropOnTouch : {true, false}) {
        SCOPED_TRACE(dropOnTouch);
        Build(Shelf(kFreeBox));
        drag().dropOnPlayerCollision = dropOnTouch;
        HoldUse(0.6f);
        ASSERT_TRUE(Holding());
        box().setPosition(rig->player->transform().position() + Vector3(0, 0.2f, 0.5f));
        rig->t.Step(3);
        EXPECT_EQ(Holding(), !dropOnTouch);
        EXPECT_EQ(box().drag, dropOnTouch ? 0.3f : 10.0f) << "its own drag back once dropped";
        rig->t.Release("Use");
    }
}


// --- the hotel's own things to carry ---------------------------------------------------------

TEST(HotelThingsToCarry, EachIsALooseBodyTheSpringCanHoldAndTheLobbyChairIsCarriedOff) {
    TestWorld t;
    ASSERT_EQ(t.LoadScene("QuillomarGamePlay"), "");
    t.Step();
    // The hotel opens with its intro: Play hands the player over.
    if (auto* intro = t.world.FindObjectOfType<CutSceneController>()) intro->OnPlayButtonClick();
    auto* drag = t.world.FindObjectOfType<QuillomarDragRigidbody>();
    auto* walker = t.world.FindObjectOfType<QuillomarFPSRigidBodyWalker>();
    auto* look = t.world.FindObjectOfType<QuillomarSmoothMouseLook>();
    const GameObject* group = t.Find("Things To Carry");
    ASSERT_TRUE(drag && walker && look && group);

    // A held body hangs its weight over the spring below where the view holds it: more than
    // this and a look up leaves it on the floor.
    const float mostSag = 0.3f;
    const std::set<std::string> expected = {"Lobby Chair",  "Lobby Crate",  "Lobby Carton",
                                            "Doll",         "Corner Chair", "Room 16 Carton",
                                            "Fallen Chair", "Room 26 Crate", "Room 26 Carton"};
    std::set<std::string> found;
    std::map<std::string, Vector3> placed;
    for (const Transform* child : group->transform().children()) {
        const GameObject& prop = child->gameObject();
        SCOPED_TRACE(prop.name);
        found.insert(prop.name);
        placed[prop.name] = prop.transform().position();
        const Rigidbody* body = prop.GetComponent<Rigidbody>();
        ASSERT_NE(body, nullptr) << "dragging pulls on a rigid body";
        EXPECT_FALSE(body->isKinematic);
        EXPECT_TRUE(body->useGravity);
        EXPECT_FALSE(prop.isStatic);
        EXPECT_GT(body->mass, 0);
        EXPECT_LE(body->mass * 9.81f / drag->spring, mostSag) << "too heavy for the spring, kg: " << body->mass;
        const std::vector<Collider*> colliders = prop.GetComponentsInChildren<Collider>();
        EXPECT_FALSE(colliders.empty()) << "the grab ray needs something to hit";
        for (const Collider* c : colliders) {
            SCOPED_TRACE(c->gameObject().name);
            EXPECT_FALSE(c->isTrigger);
            EXPECT_NE(drag->layersToDrag & (1 << c->gameObject().layer()), 0) << "on a layer the grab ray sees";
            EXPECT_EQ(c->attachedRigidbody(), body) << "a hit on it moves the prop";
        }
    }
    EXPECT_EQ(found, expected);

    // Left alone they rest where they stand: nothing falls through a floor or is flung out of
    // a wall it was placed in.
    t.StepSeconds(1.5f);
    for (const Transform* child : group->transform().children())
        EXPECT_LT(Distance(child->position(), placed[child->gameObject().name]), 0.3f) << child->gameObject().name;

    // Standing 1.4 m north of the lobby chair, looking down at its seat: holding use picks it up.
    GameObject* chair = t.Find("Things To Carry/Lobby Chair");
    ASSERT_NE(chair, nullptr);
    const Vector3 seat = t.Find("Things To Carry/Lobby Chair/Seat")->transform().position();
    walker->GetComponent<Rigidbody>()->setPosition(seat + Vector3(0, 0.56f, 1.4f));
    t.Step(20);
    const Vector3 eye = Camera::MainOf(t.world)->transform().position();
    const Vector3 to = seat - eye;
    look->rotationX = std::atan2(to.x, to.z) / kDeg2Rad;
    look->rotationY = std::atan2(to.y, std::hypot(to.x, to.z)) / kDeg2Rad;
    t.Step(40);
    // The grab ray finds it through the gap of the broken spindle in its back, as it does
    // on the drawn slats: the back is one solid thing to take hold of.
    const Vector3 gap = chair->transform().TransformPoint(Vector3(0, 0.87f, -0.19f));
    RaycastHit backHit;
    ASSERT_TRUE(Physics::Raycast(eye, Normalized(gap - eye), &backHit, drag->reachDistanceAmt, uint32_t(drag->layersToDrag)));
    EXPECT_EQ(backHit.rigidbody, chair->GetComponent<Rigidbody>()) << backHit.collider->gameObject().name;
    const Vector3 before = chair->transform().position();
    t.Hold("Use");
    t.StepSeconds(0.6f);
    ASSERT_TRUE(drag->dragState) << "not grabbed";
    EXPECT_EQ(drag->springJoint->connectedBody.get(), chair->GetComponent<Rigidbody>());
    // Looking up to the level lifts it; turning a quarter round over two seconds swings it
    // along to the side.
    look->rotationY = 0;
    t.StepSeconds(1.0f);
    ASSERT_TRUE(drag->dragState) << "dropped while lifted";
    EXPECT_GT(chair->transform().position().y, before.y + 0.3f) << "lifted off the floor";
    // It hangs where the view holds it, and a look up raises it by what the hold point rises.
    const Transform& holdPoint = drag->springJoint->transform();
    const auto grabbedPoint = [&] { return chair->transform().TransformPoint(drag->springJoint->connectedAnchor); };
    EXPECT_LT(Distance(grabbedPoint(), holdPoint.position()), mostSag + 0.05f) << "looking level";
    const float levelY = chair->transform().position().y, levelHoldY = holdPoint.position().y;
    look->rotationY = 20;
    t.StepSeconds(1.0f);
    ASSERT_TRUE(drag->dragState) << "dropped while looking up";
    EXPECT_LT(Distance(grabbedPoint(), holdPoint.position()), mostSag + 0.05f) << "looking up";
    const float holdRise = holdPoint.position().y - levelHoldY;
    EXPECT_GT(holdRise, 0.3f) << "the view pitched up";
    EXPECT_GT(chair->transform().position().y - levelY, 0.8f * holdRise);
    look->rotationY = 0;
    t.StepSeconds(0.5f);
    for (int i = 0; i < 120; ++i) {
        look->rotationX += 0.75f;
        t.Step();
    }
    t.StepSeconds(0.5f);
    EXPECT_TRUE(drag->dragState) << "dropped on the way";
    EXPECT_GT(Distance(chair->transform().position(), before), 1.2f) << "carried off";
    t.Release("Use");
    t.StepSeconds(0.2f);
    EXPECT_FALSE(drag->dragState);
}

}  // namespace
}  // namespace quill
