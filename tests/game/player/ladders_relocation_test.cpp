// Ladders and ledges that switch the walker into climbing, moving the player with camera and
// body, shifting the world back to the origin, the lean collider's hits, and the weapon
// drawn with one or two cameras.
#include <gtest/gtest.h>

#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "game/player/edge_climb.h"
#include "game/player/ladder.h"
#include "game/player/lean_collider_damage.h"
#include "game/player/move_player_and_camera.h"
#include "game/player/player_character.h"
#include "game/player/reconfigure_template.h"
#include "game/player/world_recenter.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/weapon_behavior.h"
#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::Box;
using testing_player::WalkerTest;

// A trigger box "name" from min with size, carrying the component JSON.
std::string Trigger(const std::string& name, const Vector3& min, const Vector3& size, const std::string& component) {
    // Callers give the low corner, but the box is centred on its object. The ladder's corner
    // (-0.6, 0, 2.4) and size (1.2, 3.4, 0.6) give a centre of (0, 1.7, 2.7).
    const Vector3 c = min + size * 0.5f;
    // The component text is pasted in unchanged, so it must be a complete JSON object. The result
    // has no trailing comma; callers add one.
    return R"({ "name": ")" + name + R"(", "transform": { "position": [)" + FormatNumber(c.x) + ", " + FormatNumber(c.y) +
           ", " + FormatNumber(c.z) + R"(] }, "components": [ { "type": "BoxCollider", "isTrigger": true, "size": [)" +
           FormatNumber(size.x) + ", " + FormatNumber(size.y) + ", " + FormatNumber(size.z) + "] }, " + component + "] }";
}

// A 3 m wall face at z = 3 with a platform behind it, and a ladder volume on the face.
std::string LadderLevel(const std::string& ladderFields = "") {
    // Extra ladder fields follow the type directly, so they must begin with a comma. The volume
    // reaches from z = 2.4 to the wall at 3 and ends 0.4 m above the platform, so the player is
    // still in it when the feet reach the top. The text ends in a comma because more objects
    // follow it in the scene.
    return Box("Platform", {-3, 0, 3}, {6, 3, 6}) + ", " +
           Trigger("Ladder", {-0.6f, 0, 2.4f}, {1.2f, 3.4f, 0.6f}, R"({ "type": "QuillomarLadder")" + ladderFields + " }") +
           ", ";
}

// Each test walks the player into the ladder or ledge volume with real input and measures the
// result by the height of the feet.
class Climbing : public WalkerTest {
protected:
    void BuildLadder(const std::string& ladderFields = "") {
        Build(LadderLevel(ladderFields));
        t.StepSeconds(0.5f);
    }
    // Taken from the bottom of the capsule's bounds, so it gives the height above the floor
    // directly.
    float Feet() const { return capsule->bounds().min().y; }
    // Walks forward until the walker climbs; false when it never does.
    bool WalkOntoTheLadder() {
        // Forward is still held on return. Tests that want another input alone must release it
        // first.
        t.Hold("Forward");
        StepWhile([&] { return !walker->climbing; }, 3);
        return walker->climbing;
    }
};

// Each case builds the level afresh, gets onto the ladder, then measures the climb with only the
// input under test held.
TEST_F(Climbing, TheLadderTakesThePlayerUpAtTheClimbingSpeeds) {
    struct Case { const char* name; float pitch; const char* hold; float minSpeed, maxSpeed; };
    // Forward climbs slowly looking level and fast looking up; "Jump" climbs at 3/4 of
    // climbSpeed (4 m/s), "Crouch" goes down as fast.
    const Case cases[] = {
        {"forward, looking level", 0, "Forward", 0.2f, 0.6f},
        {"forward, looking up", 40, "Forward", 2.0f, 3.5f},
        {"jump held", 0, "Jump", 2.8f, 3.2f},
        {"crouch held", 0, "Crouch", -3.2f, -2.8f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BuildLadder();
        ASSERT_TRUE(WalkOntoTheLadder());
        t.ReleaseAll();
        // Jump climbs at about 3 m/s, so 0.6 s gives some 1.8 m. The 0.5 s of descent below uses
        // about 1.5 m of it, so the feet do not reach the floor and spoil the measured speed.
        if (c.minSpeed < 0) {  // start from halfway up
            t.Hold("Jump");
            t.StepSeconds(0.6f);
            t.ReleaseAll();
        }
        // The pitch is written straight into the mouse look, since only the view angle separates
        // the slow climb from the fast one.
        t.Get<QuillomarSmoothMouseLook>("CameraRig")->rotationY = c.pitch;
        t.Hold(c.hold);
        // The first 0.2 s are left out so that the change of speed at the start does not enter the
        // average.
        t.StepSeconds(0.2f);
        const float from = Feet();
        t.StepSeconds(0.3f);
        const float speed = (Feet() - from) / 0.3f;
        EXPECT_GT(speed, c.minSpeed);
        EXPECT_LT(speed, c.maxSpeed);
        EXPECT_TRUE(walker->climbing);
        EXPECT_FALSE(body->useGravity) << "no gravity on the ladder";
        EXPECT_FALSE(walker->crouched) << "crouch on a ladder climbs down";
        t.ReleaseAll();
        // The next case builds the same objects again, so this scene has to go first.
        t.world.UnloadScene(false);
    }
}

// Covers two things at the top: the player ends up standing on the platform, and the Jump that did
// the climbing does not turn into a hop.
TEST_F(Climbing, LeavingAtTheTopBlocksJumpingForAMoment) {
    BuildLadder();
    ASSERT_TRUE(WalkOntoTheLadder());
    t.Get<QuillomarSmoothMouseLook>("CameraRig")->rotationY = 40;  // looking up climbs fast
    t.Hold("Jump");
    // Forward is still held from getting onto the ladder, so the player moves over the lip as soon
    // as the wall ends.
    StepWhile([&] { return walker->climbing; }, 4);
    ASSERT_FALSE(walker->climbing) << "over the top";
    const float left = t.world.time.time;
    // The landing time is set about 0.25 s ahead of the clock, so waits measured from it end
    // later.
    EXPECT_NEAR(walker->landStartTime, left + 0.25f, 0.05f);
    // Jump is let go but Forward is not, so the next second carries the player away from the edge
    // onto the platform.
    t.Release("Jump");
    t.StepSeconds(1);
    EXPECT_NEAR(Feet(), 3, 0.08f) << "standing on the platform";
    EXPECT_GT(Position().z, 3);
    EXPECT_TRUE(body->useGravity);
    t.world.UnloadScene(false);

    // Straight off the ladder a held jump does nothing until it is let go of.
    BuildLadder();
    ASSERT_TRUE(WalkOntoTheLadder());
    t.Get<QuillomarSmoothMouseLook>("CameraRig")->rotationY = 40;
    t.Hold("Jump");
    StepWhile([&] { return walker->climbing; }, 4);
    t.StepSeconds(0.4f);  // clear of the ladder
    // Only Jump stays down now, so a jump in the next second could come from nothing but the held
    // button.
    t.Release("Forward");
    t.StepSeconds(1);
    EXPECT_FALSE(walker->jumping) << "the held jump that climbed does not jump";
    t.Release("Jump");
    // A step with the button up is needed for the release to be seen before the new press.
    t.Step();
    t.Press("Jump");
    t.Step(3);
    EXPECT_TRUE(walker->jumping) << "a fresh press jumps once the anti-hop time is over";
}

// Uses a quiet ladder, so the silent flag can be checked while climbing and again after leaving.
// It is the flag that mutes ladder steps in the footsteps tests.
TEST_F(Climbing, LeavingAtTheBottomRestoresWalking) {
    BuildLadder(R"(, "playClimbingAudio": false)");
    ASSERT_TRUE(WalkOntoTheLadder());
    EXPECT_TRUE(walker->noClimbingSfx) << "this ladder climbs quietly";
    t.ReleaseAll();
    t.Hold("Jump");
    // Half a second at about 3 m/s is some 1.5 m, enough for the height check below.
    t.StepSeconds(0.5f);
    t.ReleaseAll();
    ASSERT_GT(Feet(), 1);
    t.Hold("Crouch");
    StepWhile([&] { return Feet() > 0.05f; }, 3);
    t.ReleaseAll();
    EXPECT_NEAR(Feet(), 0, 0.06f);
    t.Hold("Back");
    // Reaching the floor does not end the climb; the player has to back out of the volume.
    StepWhile([&] { return walker->climbing; }, 2);
    t.ReleaseAll();
    EXPECT_FALSE(walker->climbing);
    // The flag is cleared on leaving, or steps on the next ladder would stay silent.
    EXPECT_FALSE(walker->noClimbingSfx);
    t.StepSeconds(0.5f);
    EXPECT_TRUE(body->useGravity);
    // 2.4 is the near side of the ladder volume.
    EXPECT_LT(Position().z, 2.4f);
}

// A 1.2 m ledge (too high to step onto) at z = 3, optionally with an edge trigger at its lip
// and an activation volume behind the player.
std::string LedgeLevel(bool edge) {
    // The edge trigger spans the lip both ways, 0.6 to 1.8 m in height and 2.3 to 3.2 in z. The
    // activation volume lies between z = -3 and -2 and finds its trigger by the object name
    // "Edge". Without the edge only the bare ledge is built.
    std::string s = Box("Ledge", {-3, 0, 3}, {6, 1.2f, 6}) + ", ";
    if (edge)
        s += Trigger("Edge", {-1, 0.6f, 2.3f}, {2, 1.2f, 0.9f}, R"({ "type": "QuillomarEdgeClimbTrigger" })") + ", " +
             Trigger("Rearm", {-1, 0, -3}, {2, 2, 1},
                     R"({ "type": "QuillomarEdgeClimbTriggerActivate", "triggerToActivate": "Edge" })") + ", ";
    return s;
}

// The run without a trigger is the control: the same walk stays at floor level, so it is the
// trigger that lifts the player.
TEST_F(Climbing, AnEdgeTriggerPullsThePlayerOntoALedgeOnce) {
    for (bool edge : {true, false}) {
        SCOPED_TRACE(edge ? "with an edge trigger" : "without");
        Build(LedgeLevel(edge));
        t.Hold("Forward");
        // Without the trigger the player never gets to z = 4, and the 3 s limit ends the wait.
        StepWhile([&] { return Position().z < 4; }, 3);
        t.ReleaseAll();
        t.StepSeconds(0.5f);
        if (!edge) {
            EXPECT_NEAR(Feet(), 0, 0.06f) << "too high to step onto";
            continue;
        }
        EXPECT_NEAR(Feet(), 1.2f, 0.08f) << "up and over";
        EXPECT_GT(Position().z, 3.3f);
        EXPECT_FALSE(walker->climbing);
        BoxCollider* lip = t.Get<BoxCollider>("Edge");
        EXPECT_FALSE(lip->enabled()) << "spent once left";
        // Walking through the activation volume arms the edge again.
        walker->transform().setPosition({0, 1, -4});
        // Speed left over from the ledge would otherwise carry on from the new place.
        body->setVelocity(vec3::zero);
        t.Hold("Forward");
        StepWhile([&] { return !lip->enabled(); }, 2);
        t.ReleaseAll();
        EXPECT_TRUE(lip->enabled());
        t.world.UnloadScene(false);
    }
}

// Holds the mover, the visible body and the camera rig, which the tests compare with the walker's
// position after each move.
class Relocation : public WalkerTest {
protected:
    QuillomarMovePlayerAndCamera* mover = nullptr;
    QuillomarPlayerCharacter* bodyModel = nullptr;
    Transform* rig = nullptr;

    // Extra fields follow movePos directly, so they must begin with a comma. The cinema camera's
    // field of view is 40, so taking it over by mistake would show in the swap test.
    void BuildMover(const std::string& fields = "") {
        Build(R"({ "name": "Cinema", "transform": { "position": [5, 4, -5], "rotation": [30, 45, 0] },
                   "components": [ { "type": "Camera", "fieldOfView": 40 } ] },
                 { "name": "Target", "transform": { "position": [12, 0, 6] } },
                 { "name": "Mover", "components": [ { "type": "QuillomarMovePlayerAndCamera",
                   "CinemaCameraObj": "Cinema", "movePos": "Target")" + fields + " } ] },");
        mover = t.Get<QuillomarMovePlayerAndCamera>("Mover");
        bodyModel = t.Get<QuillomarPlayerCharacter>("BodyModel");
        rig = &t.Find("CameraRig")->transform();
        ASSERT_TRUE(mover && bodyModel);
        t.StepSeconds(0.5f);
    }
    // The camera, weapons and body all stand with the player.
    void ExpectTogether(const Vector3& centre) {
        EXPECT_NEAR(Distance(Position(), centre), 0, 0.05f);
        EXPECT_NEAR(Distance(rig->position(), centre + vec3::up * walker->standingCamHeight), 0, 0.08f);
        EXPECT_NEAR(Distance(t.Find("Weapons")->transform().position(), rig->position()), 0, 0.08f);
        const Vector3 feet = bodyModel->transform().position();
        EXPECT_NEAR(feet.y, centre.y - 1, 0.05f);
        EXPECT_NEAR(Distance(Vector3(feet.x, 0, feet.z), Vector3(centre.x, 0, centre.z)), 0, 0.3f);
    }
};

TEST_F(Relocation, MovingThePlayerTakesCameraWeaponsAndBodyAlong) {
    BuildMover();
    // Gives the move a stance to cancel.
    Tap("Crouch");
    t.StepSeconds(0.2f);
    const Vector3 to{-20, 1, 15};
    mover->MovePlayer(to, 90, 10);
    EXPECT_FALSE(walker->crouched) << "stances are cancelled";
    // Checked before any world step, so the move must place everything at once. The check after
    // five steps shows that following and smoothing do not pull anything back.
    ExpectTogether(to);
    EXPECT_NEAR(bodyModel->tempBodyPosition.y, 0, 1e-3f);
    EXPECT_NEAR(bodyModel->verticalPos, 1, 1e-3f);
    t.Step(5);
    ExpectTogether(to);
    QuillomarSmoothMouseLook* look = t.Get<QuillomarSmoothMouseLook>("CameraRig");
    EXPECT_NEAR(look->rotationX, 90, 1e-3f);
    EXPECT_NEAR(look->rotationY, 10, 1e-3f);
    // At yaw 90 the view points along +x, shortened by the pitch of 10 degrees to cos(10) = 0.985.
    EXPECT_NEAR(rig->forward().x, std::cos(10 * kDeg2Rad), 0.02f) << "facing +x";

    // Yaw 0 keeps the way the player looks.
    const Vector3 facing = rig->forward();
    // A yaw of 0 means no turn, not facing yaw 0. The pitch is kept as well: levelling the view
    // from 10 degrees would move the forward vector by about 0.17, well over the tolerance.
    mover->MovePlayer({-10, 1, 15}, 0, 0);
    t.Step(5);
    ExpectTogether({-10, 1, 15});
    EXPECT_NEAR(Distance(rig->forward(), facing), 0, 0.02f);
}

// The keys are tried in order: Insert moves the player to the target, the first Delete gives the
// main camera the cinema view, and the second gives it back at the same place.
TEST_F(Relocation, InsertMovesToTheTargetAndDeleteSwapsToTheCinemaCamera) {
    BuildMover();
    Tap("Insert");
    t.Step();
    ExpectTogether({12, 1, 6});  // the target raised by half the capsule

    Camera* main = t.Get<Camera>("CameraRig/Main Camera");
    Tap("Delete");
    EXPECT_TRUE(mover->toggleState);
    // The player's object is switched off as a whole, so no movement code on it runs during the
    // cinema view.
    EXPECT_FALSE(walker->gameObject().activeInHierarchy());
    EXPECT_FALSE(mover->FPSWeaponsObj->activeSelf());
    EXPECT_NEAR(Distance(main->transform().position(), {5, 4, -5}), 0, 1e-3f);
    EXPECT_FLOAT_EQ(main->fieldOfView, mover->IronsightsComponent->defaultFov) << "the view's own field";
    // Several steps show that nothing in the rig draws the camera back to the player.
    t.Step(10);
    EXPECT_NEAR(Distance(main->transform().position(), {5, 4, -5}), 0, 1e-3f) << "the camera stays put";
    Tap("Delete");
    EXPECT_FALSE(mover->toggleState);
    EXPECT_TRUE(walker->gameObject().activeInHierarchy());
    t.Step(5);
    ExpectTogether({12, 1, 6});
    EXPECT_NEAR(Distance(main->transform().position(), Position()), walker->standingCamHeight, 0.1f);
}

// Far from the origin the whole scene is shifted so that the player is near zero again. The test
// compares an ordinary object, the floor, the camera, live particles and a layer 14 object.
TEST_F(WalkerTest, RecentringMovesEverythingButLayer14) {
    Build(R"({ "name": "Overlay", "layer": 14, "transform": { "position": [3, 2, 1] } },
             { "name": "Post", "transform": { "position": [790, 0, 5] } },
             { "name": "Sparks", "transform": { "position": [10, 0, 0] }, "components": [ { "type": "ParticleEmitter" } ] },)");
    // Added after the scene is built, so the step below lets it start before the player is moved.
    QuillomarWorldRecenter* recenter = walker->gameObject().AddComponent<QuillomarWorldRecenter>();
    ParticleEmitter* sparks = t.Get<ParticleEmitter>("Sparks");
    // Particles in world space do not follow their emitter, so they have to be shifted themselves.
    ASSERT_TRUE(sparks->worldSpace);
    t.Step();

    // Within the threshold nothing moves.
    walker->transform().setPosition({650, 1, 0});
    t.Step();
    EXPECT_NEAR(Position().x, 650, 0.1f);

    // 650 was left alone and 800 is not, so the threshold lies between them. The shift is 800
    // along x: the post goes from 790 to -10, the particle from 795 to -5.
    walker->transform().setPosition({800, 1, 0});
    Particle spark;
    spark.position = {795, 1, 0};
    // Long enough that the particle is still alive when its position is read.
    spark.lifetime = 10;
    sparks->particles().push_back(spark);
    // Read before the step, as the shift changes it.
    const float floorX = t.Find("Floor")->transform().position().x;
    t.Step();
    EXPECT_NEAR(recenter->worldRecenterTime, t.world.time.time, 1e-4f);
    EXPECT_NEAR(Position().x, 0, 0.2f);
    EXPECT_NEAR(t.Find("Post")->transform().position().x, -10, 1e-3f);
    EXPECT_NEAR(t.Find("Floor")->transform().position().x, floorX - 800, 1e-3f);
    EXPECT_NEAR(t.Find("CameraRig")->transform().position().x, 0, 0.5f) << "the camera comes along";
    EXPECT_EQ(t.Find("Overlay")->transform().position(), Vector3(3, 2, 1)) << "layer 14 stays";
    ASSERT_FALSE(sparks->particles().empty());
    EXPECT_NEAR(sparks->particles().back().position.x, -5, 0.5f) << "live particles move with the world";
    EXPECT_NEAR(Position().x - t.Find("Floor")->transform().position().x, 800 - floorX, 0.2f)
        << "the player keeps its place in the moved world";
}

// The lean collider finds the player hub by itself and passes damage on in full: 100 - 15 leaves
// 85.
TEST_F(WalkerTest, HitsOnTheLeanColliderHurtThePlayer) {
    Build();
    auto* lean = t.Get<QuillomarLeanColliderDamage>("Player/Lean");
    ASSERT_NE(lean, nullptr);
    EXPECT_EQ(lean->FPSPlayerComponent.get(), hub);
    lean->ApplyDamage(15);
    EXPECT_FLOAT_EQ(hub->hitPoints, 85);
}

// Switches the setup while the game runs and checks that camera, weapon scale, collider and weapon
// shading change together.
TEST_F(WalkerTest, TheWeaponIsDrawnWithOneOrTwoCameras) {
    Build(R"({ "name": "WeaponCam", "components": [ { "type": "Camera", "depth": 1 } ] },
             { "name": "Setup", "components": [ { "type": "QuillomarReconfigureTemplate", "WeaponCamera": "WeaponCam",
               "mainTwoCamMask": -2049, "mainOneCamMask": -1 } ] },)");
    auto* setup = t.Get<QuillomarReconfigureTemplate>("Setup");
    Camera* main = t.Get<Camera>("CameraRig/Main Camera");
    Transform& weapons = t.Find("Weapons")->transform();
    // Expected state for each setup: near plane, scale of the weapons object, culling mask, and
    // whether the walker's sphere collider is on.
    struct Case { bool two; float near; float scale; int mask; bool sphere; };
    // Goes back to two cameras at the end, so values changed for one camera must be restored and
    // not just set once. As a bit mask, -2049 leaves out bit 11 alone, while -1 has every bit set.
    for (Case c : {Case{true, 0.22f, 20, -2049, false}, Case{false, 0.02f, 1, -1, true}, Case{true, 0.22f, 20, -2049, false}}) {
        SCOPED_TRACE(c.two ? "two cameras" : "one camera");
        // The field is only set here; the next world step applies it.
        setup->TwoCameraSetup = c.two;
        t.Step();
        EXPECT_FLOAT_EQ(main->nearClipPlane, c.near);
        EXPECT_EQ(main->cullingMask, c.mask);
        EXPECT_FLOAT_EQ(weapons.localScale().x, c.scale);
        EXPECT_EQ(walker->sphereCol->enabled(), c.sphere);
        EXPECT_EQ(t.world.Find("WeaponCam") != nullptr, c.two) << "the weapon camera runs only with two";
        ASSERT_FALSE(setup->WeaponBehaviorComponents.empty());
        EXPECT_EQ(setup->WeaponBehaviorComponents[1]->shadeWeapon, c.two);
    }
}

}  // namespace
}  // namespace quill
