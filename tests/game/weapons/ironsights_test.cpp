// Placing the weapon: poses and field of view per stance and while aiming, what keeps the
// weapon at the hip, the kick, teleports, the comfort settings, the gun sway's trailing and
// free aiming inside its window.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/render/camera.h"
#include "game/player_state/saved_progress.h"
#include "game/weapons/gun_sway.h"
#include "game/weapons/weapon_pivot.h"
#include "tests/game/weapons/weapon_rig_fixture.h"

namespace quill {
namespace {

// Starts the player rig with the weapon numbered first in hand and gives short access to the parts
// that place it. The accessors follow pointers without checking them, so a test must assert that
// error is empty before it uses them.
class AimRig : public WeaponRigFixture {
public:
    explicit AimRig(int first = 1) : WeaponRigFixture("", first) {
        if (!error.empty()) return;
        // Stance bob sets told apart by their size.
        QuillomarIronsights& s = sights();
        // Aiming lasts as long as the button is held, so Hold and Release on "Zoom" are enough to
        // start and end it.
        s.zoomMode = kZoomHold;
        s.walkPositionBob = {1, 1};
        s.sprintPositionBob = {2, 2};
        s.crouchPositionBob = {0.5f, 0.5f};
        s.pronePositionBob = {0.25f, 0.25f};
        s.zoomPositionBob = {0.1f, 0.1f};
    }
    float fov() { return Camera::MainOf(t.world)->fieldOfView; }
    // Local to the weapon's parent, the space in which the weapon's own hip and aim positions are
    // given, so the two compare directly wherever the player stands.
    Vector3 gunPos() const { return weapon().transform().localPosition(); }
    QuillomarWeaponPivot& pivot() const { return *hub().WeaponPivotComponent; }
    QuillomarGunSway& sway() const { return *t.Get<QuillomarGunSway>("Weapons"); }
};

TEST(Ironsights, StancesChooseTheirPoseBobAndFieldOfView) {
    struct Case {
        const char* name;
        std::function<void(AimRig&)> act;  // buttons held (and taps) before settling
        float camBob;                      // the stance's camera bob set
        float fov;
        // Reads the expected value from the weapon's own fields, so retuning a weapon does not
        // break the table.
        std::function<float(const QuillomarWeaponBehavior&)> bobMove;
    };
    // The camera bob tells which stance's set is in use: 2 can only be the sprint set and 0.25 the
    // prone one. Prone has no bobMove field of its own here and shares crouchYPosition, and aiming
    // brings bobMove to 0 even while walking.
    const Case cases[] = {
        {"standing still", [](AimRig&) {}, 1, 65, [](auto&) { return 0.0f; }},
        {"walking", [](AimRig& r) { r.t.Hold("Forward"); }, 1, 65, [](auto& w) { return w.walkYPosition; }},
        {"sprinting", [](AimRig& r) { r.t.Hold("Forward"); r.t.Hold("Sprint"); }, 2, 72,
         [](auto& w) { return 0.015f + w.sprintYPosition; }},
        {"crouched", [](AimRig& r) { r.Tap("Crouch"); }, 0.5f, 65, [](auto& w) { return w.crouchYPosition; }},
        {"crouched walking", [](AimRig& r) { r.Tap("Crouch"); r.t.Hold("Forward"); }, 0.5f, 65,
         [](auto& w) { return w.crouchWalkYPosition; }},
        {"prone", [](AimRig& r) { r.Tap("Prone"); }, 0.25f, 65, [](auto& w) { return w.crouchYPosition; }},
        {"aiming", [](AimRig& r) { r.t.Hold("Zoom"); }, 0.1f, 55, [](auto&) { return 0.0f; }},
        {"aiming while walking", [](AimRig& r) { r.t.Hold("Zoom"); r.t.Hold("Forward"); }, 0.1f, 55,
         [](auto&) { return 0.0f; }},
    };
    // Crouch and prone are tapped, not held, so they would last into the next row. A new rig for
    // each row keeps the stances apart.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AimRig r;
        ASSERT_EQ(r.error, "");
        c.act(r);
        // Field of view and bob are eased towards their stance, so they are read after 1.5 s and
        // compared with a tolerance. bobMove is compared as an exact choice.
        r.t.StepSeconds(1.5f);
        EXPECT_NEAR(r.sights().camPositionBobAmt.x, c.camBob, 1e-4f);
        EXPECT_NEAR(r.fov(), c.fov, 0.3f);
        EXPECT_FLOAT_EQ(r.sights().bobMove, c.bobMove(r.weapon()));
    }
}

// The pistol's sights come to the middle of the view and leave it again.
TEST(Ironsights, AimingBlendsBetweenTheHipAndTheSights) {
    AimRig r;
    ASSERT_EQ(r.error, "");
    const QuillomarWeaponBehavior& w = r.weapon();
    const Vector3 hip(w.unzoomXPosition, w.unzoomYPosition, w.unzoomZPosition);
    const Vector3 aimed(w.zoomXPosition, w.zoomYPosition, w.zoomZPosition);
    EXPECT_LT(Distance(r.gunPos(), hip), 0.004f);

    r.t.Hold("Zoom");
    // Long enough for the raise to begin and too short for it to finish, so a weapon that jumped
    // straight to its aim pose would fail the check below.
    r.t.StepSeconds(0.05f);
    const float early = Distance(r.gunPos(), aimed);
    EXPECT_GT(early, 0.02f) << "the weapon is raised, not snapped";
    r.t.StepSeconds(1.0f);
    EXPECT_LT(Distance(r.gunPos(), aimed), 0.003f);
    // Aiming scales the player's own sensitivity by the weapon's factor. The base value stays
    // untouched, which lets the release below bring back exactly the old amount.
    EXPECT_NEAR(r.look().sensitivityAmt, r.look().sensitivity * w.zoomSensitivity, 1e-5f);
    EXPECT_TRUE(r.walker().zoomSpeed);

    r.t.Release("Zoom");
    r.t.StepSeconds(1.0f);
    EXPECT_LT(Distance(r.gunPos(), hip), 0.004f);
    EXPECT_NEAR(r.fov(), 65, 0.3f);
    EXPECT_FLOAT_EQ(r.look().sensitivityAmt, r.look().sensitivity);
}

// What holds the weapon at the hip although the player aims.
TEST(Ironsights, ReloadsAndBlockingSwingsKeepTheHipPose) {
    {
        SCOPED_TRACE("a reload and its closing animation");
        AimRig r;
        ASSERT_EQ(r.error, "");
        // Rounds are spent first so that the tap on Reload has something to refill.
        r.HoldFire(0.5f);
        r.t.Hold("Zoom");
        r.t.StepSeconds(0.3f);
        // Shows that the aim pose was allowed before the reload, so the refusal further down can
        // be put down to the reload alone.
        ASSERT_TRUE(r.sights().AimPoseAllowed());
        r.Tap("Reload");
        r.t.Step();
        ASSERT_TRUE(r.sights().reloading);
        EXPECT_FALSE(r.sights().AimPoseAllowed());
        EXPECT_FALSE(r.hub().zoomed) << "a reload ends the aim";
        r.t.StepSeconds(0.6f);
        // Zoom is still held here. nextFov is the value the view is heading for, so it can be
        // checked far more tightly than the camera's eased field of view.
        EXPECT_NEAR(r.sights().nextFov, 65, 1e-4f) << "mid-reload the view stays wide";
        // The wait covers the full reload time plus half a second, on top of the 0.6 s already
        // gone, so the closing animation is over as well.
        r.t.StepSeconds(r.weapon().reloadTime + 0.5f);
        EXPECT_FALSE(r.sights().reloading);
        EXPECT_TRUE(r.hub().zoomed) << "the held button aims again";
        EXPECT_TRUE(r.sights().AimPoseAllowed());
    }
    {
        SCOPED_TRACE("a blocking knife lowers its block for a swing");
        AimRig r(2);
        ASSERT_EQ(r.error, "");
        ASSERT_TRUE(r.weapon().zoomIsBlock);
        r.t.Hold("Zoom");
        r.t.StepSeconds(0.3f);
        ASSERT_TRUE(r.hub().zoomed) << "the right button raises the knife's block";
        EXPECT_TRUE(r.sights().AimPoseAllowed());
        r.Tap("Fire");
        r.t.Step();
        const float swing = r.weapon().shootStartTime;
        // Makes sure the tap really began a swing just now. An old start time would turn the wait
        // below into nonsense.
        ASSERT_GT(swing, r.now() - 0.1f);
        EXPECT_FALSE(r.sights().AimPoseAllowed());
        // Stops 0.05 s before the swing ends, whatever part of it has already run. If fireRate
        // were 0.5 and 0.02 s had passed, this would step 0.43 s to reach 0.45, and the next 0.1 s
        // would end at 0.55, past the swing.
        r.t.StepSeconds(r.weapon().fireRate - (r.now() - swing) - 0.05f);
        EXPECT_FALSE(r.sights().AimPoseAllowed()) << "still within the swing";
        r.t.StepSeconds(0.1f);
        EXPECT_TRUE(r.sights().AimPoseAllowed()) << "the block comes back after fireRate";
    }
}

// Raising a blade's block is no aim through sights: the walk keeps its bob and standing keeps
// the hip's breathing, where a gun held aimed steadies both.
TEST(Ironsights, AKnifeBlockKeepsTheHipBobAndBreathing) {
    struct Case {
        const char* name;
        int weapon;
        bool walk;
        // Holds one of two things: the bobMove for a walking row, or the size of the breathing for
        // a row that stands still. The walk flag decides which check uses it.
        std::function<float(const QuillomarWeaponBehavior&)> expected;  // bobMove walking, breath still
    };
    const Case cases[] = {
        {"knife block, walking", 2, true, [](auto& w) { return w.walkYPosition; }},
        {"pistol aimed, walking", 1, true, [](auto&) { return 0.0f; }},
        {"knife block, still", 2, false, [](auto& w) { return 0.0012f * w.idleSwayAmt; }},
        {"pistol aimed, still", 1, false, [](auto& w) { return 0.0005f * w.zoomIdleSwayAmt; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AimRig r(c.weapon);
        ASSERT_EQ(r.error, "");
        r.t.Hold("Zoom");
        if (c.walk) r.t.Hold("Forward");
        r.t.StepSeconds(1.0f);
        ASSERT_TRUE(r.hub().zoomed);
        ASSERT_TRUE(r.sights().AimPoseAllowed());
        if (c.walk) {
            EXPECT_FLOAT_EQ(r.sights().bobMove, c.expected(r.weapon()));
        } else {
            // Breathing is a sine of the world's clock, 1.25 for the sideways part and 1.5 for the
            // upright one, so the expected offset can be worked out for the very moment of the
            // last frame.
            const float t = r.now();
            EXPECT_NEAR(r.sights().idleX, std::sin(1.25f * t) * c.expected(r.weapon()), 1e-7f);
            EXPECT_NEAR(r.sights().idleY, std::sin(1.5f * t) * c.expected(r.weapon()), 1e-7f);
            // Near a zero of both sines either size would pass. With both sway amounts at 1, a
            // sine of 0.2 already separates 0.0012 from 0.0005 by 0.00014, far above the tolerance
            // of 1e-7.
            EXPECT_GT(std::max(std::fabs(std::sin(1.25f * t)), std::fabs(std::sin(1.5f * t))), 0.2f)
                << "a moment where the amounts tell apart";
        }
    }
}

TEST(Ironsights, AShotKicksTheWeaponBackAndItSettles) {
    AimRig r;
    ASSERT_EQ(r.error, "");
    const float rest = r.gunPos().z;
    r.t.Hold("Fire");
    // The button is down for a single frame, so one shot is fired and the kick can be followed
    // without another on top of it.
    r.t.Step();
    r.t.Release("Fire");
    ASSERT_GT(r.weapon().shootStartTime, r.now() - 0.05f);
    EXPECT_FLOAT_EQ(r.sights().zPosRecNext, r.weapon().kickBackAmtUnzoom);
    // The kick runs towards smaller z, so the deepest point is the minimum over the frames that
    // follow.
    float deepest = rest;
    for (int i = 0; i < 30; ++i) {
        r.t.Step();
        deepest = std::min(deepest, r.gunPos().z);
    }
    EXPECT_EQ(r.sights().zPosRecNext, 0) << "the kick lasts 0.1 s";
    EXPECT_LT(deepest, rest - 0.004f);
    // The weapon moves visibly but not beyond the kick itself. With a rest of 0.2 and a kick of
    // -0.03, the deepest point would have to lie between 0.169 and 0.196.
    EXPECT_GT(deepest, rest + r.weapon().kickBackAmtUnzoom - 0.001f);
    r.t.StepSeconds(1.5f);
    EXPECT_NEAR(r.gunPos().z, rest, 0.001f);
}

TEST(Ironsights, AfterATeleportTheWeaponDoesNotGlide) {
    AimRig r;
    ASSERT_EQ(r.error, "");
    r.t.Step();
    const Vector3 target = r.sights().nextPos;
    // nextPos is the goal and newPos the smoothed position that follows it. Pushing newPos about
    // 0.47 away imitates a weapon left behind by the move.
    r.sights().newPos = target + Vector3(0.3f, -0.3f, 0.2f);  // where the old place left it
    r.look().playerMovedTime = r.now();
    r.t.Step();
    EXPECT_LT(Distance(r.sights().newPos, target), 0.002f);

    r.sights().newPos = target + Vector3(0.3f, -0.3f, 0.2f);
    // The same push with a move one second old. After one frame the weapon must still be more than
    // 0.1 from its goal, which shows that the snap above came from the recent time stamp.
    r.look().playerMovedTime = r.now() - 1;
    r.t.Step();
    EXPECT_GT(Distance(r.sights().newPos, target), 0.1f) << "without a teleport it is smoothed";
}

// The saved comfort settings, read when the rig starts.
TEST(Ironsights, HeadBobAndFieldOfViewSettings) {
    struct Case {
        int headBob, fov;  // stored; -1 leaves the key absent
        // Sprinting widens the view by 7, scaled by the head bob setting. At 50 that is 80 + 7 *
        // 0.5 = 83.5, with the camera bob and the roll halved too; at 0 the sprint keeps the plain
        // 65. A stored 20 is raised to 50, and 50 + 7 gives 57.
        float hipFov, sprintFov, camBob, roll;
    } cases[] = {
        {-1, -1, 65, 72, 1, 2},
        {0, -1, 65, 65, 0, 0},
        {50, 80, 80, 83.5f, 0.5f, 1},
        {100, 20, 50, 57, 1, 2},  // out of range: read at the nearest end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "HeadBob " << c.headBob << ", FieldOfView " << c.fov);
        // Built by hand instead of with AimRig, whose constructor loads the rig before a key could
        // be stored and then replaces the bob sets under test.
        TestWorld t;
        if (c.headBob >= 0) keys::HeadBob.Set(c.headBob);
        if (c.fov >= 0) keys::FieldOfView.Set(c.fov);
        ASSERT_EQ(t.Load(R"([ { "name": "Floor", "transform": { "position": [0, -0.5, 0] },
                                "components": [ { "type": "BoxCollider", "size": [60, 1, 60] } ] },
                              { "template": "PlayerRig" } ])"),
                  "");
        // Walking keeps the normal field of view on the camera, so the sprint value is read from
        // the component's field.
        t.Hold("Forward");
        t.StepSeconds(2.0f);
        const QuillomarIronsights& s = *t.Get<QuillomarIronsights>("Player");
        EXPECT_NEAR(Camera::MainOf(t.world)->fieldOfView, c.hipFov, 0.3f);
        EXPECT_NEAR(s.sprintFov, c.sprintFov, 1e-4f);
        EXPECT_NEAR(s.camPositionBobAmt.x, c.camBob, 1e-4f);
        EXPECT_NEAR(s.sprintStrafeRoll, c.roll, 1e-4f);
    }
}

TEST(GunSway, TheWeaponTrailsATurnWithinItsSwing) {
    AimRig r;
    ASSERT_EQ(r.error, "");
    r.t.SetAxis("Mouse X", 0.3f);  // a slow turn right
    r.t.Step(5);
    const float slow = r.sights().side;
    EXPECT_LT(slow, 0) << "turning right, the weapon lags to the left";
    EXPECT_GT(slow, -r.sway().swingAmt);
    r.t.SetAxis("Mouse X", 8);  // a fast one is held at the swing's limit
    r.t.Step(3);
    // Exact equality shows a clamp: however fast the turn, the lag ends on the limit and not
    // merely near it.
    EXPECT_FLOAT_EQ(r.sights().side, -r.sway().swingAmt);
    r.t.SetAxis("Mouse X", 0);
    r.t.SetAxis("Mouse Y", 1);  // looking up, the weapon dips
    r.t.Step(3);
    EXPECT_LT(r.sights().raise_, 0);
    r.t.SetAxis("Mouse Y", 0);
    r.t.Step(40);  // the look's own smoothing settles first
    EXPECT_NEAR(r.sights().side, 0, 1e-4f);
    EXPECT_NEAR(r.sights().raise_, 0, 1e-4f);
    // The weapon object keeps the rig's aim.
    const Vector3 rig = r.rig->transform().eulerAngles();
    const Vector3 weapons = r.t.Find("Weapons")->transform().eulerAngles();
    // The swing goes into side and raise_ and must not turn this object. DeltaAngle measures the
    // short way round, so 359.998 and 0.003 count as 0.005 apart.
    EXPECT_NEAR(DeltaAngle(rig.y, weapons.y), 0, 0.01f);
    EXPECT_NEAR(DeltaAngle(rig.x, weapons.x), 0, 0.01f);
}

TEST(WeaponPivot, FreeAimTurnsTheWeaponInsideItsWindowBeforeTheView) {
    AimRig r;
    ASSERT_EQ(r.error, "");
    r.Tap("Toggle Deadzone Aiming");
    r.t.Step();
    ASSERT_TRUE(r.pivot().deadzoneLooking);
    ASSERT_TRUE(r.look().dzAiming);
    const float yaw0 = r.look().rotationX;
    r.t.SetAxis("Mouse X", 0.5f);
    float lastSum = 0;
    int frames = 0;
    // The frame limit ends the loop if the weapon stops turning, so the test fails on the checks
    // below instead of hanging.
    while (r.pivot().sumX < r.weapon().horizontalDZ && frames < 400) {
        r.t.Step();
        ++frames;
        EXPECT_EQ(r.look().rotationX, yaw0) << "the view holds while the weapon turns, frame " << frames;
        EXPECT_GT(r.pivot().sumX, lastSum);
        lastSum = r.pivot().sumX;
        // Leaves at the first frame in which the view moved, to report that fault once and not for
        // every frame that follows.
        if (r.look().rotationX != yaw0) break;
    }
    // The loop may end on any value at or above the window's edge, so an exact 48 shows that the
    // sum is held at the edge without overshooting.
    EXPECT_FLOAT_EQ(r.pivot().sumX, 48);
    EXPECT_NEAR(DeltaAngle(0, r.pivot().transform().localEulerAngles().y), 48, 0.5f);
    r.t.Step(5);
    EXPECT_GT(r.look().rotationX, yaw0) << "at the window's edge the view turns";
    EXPECT_FLOAT_EQ(r.pivot().sumX, 48);
    // 0.5 is the middle of the view across its width, where the crosshair would stay if it did not
    // follow the turned weapon.
    EXPECT_NE(r.hub().camCrosshairPos.x, 0.5f) << "the crosshair follows the weapon";

    // A sprint centres the weapon; free aiming resumes after the sprint's recovery.
    r.t.SetAxis("Mouse X", 0);
    r.t.Hold("Forward");
    r.t.Hold("Sprint");
    r.t.StepSeconds(1.5f);
    EXPECT_FALSE(r.pivot().deadzoneLooking);
    EXPECT_TRUE(r.pivot().dzSprintState);
    // Back in the middle, give or take the sprint bob's swing.
    EXPECT_NEAR(r.pivot().sumX, 0, 4);
    EXPECT_NEAR(DeltaAngle(0, r.pivot().transform().localEulerAngles().y), 0, 4);
    r.t.Release("Sprint");
    r.t.Release("Forward");
    r.t.StepSeconds(2.0f);
    EXPECT_TRUE(r.pivot().deadzoneLooking);
    EXPECT_FALSE(r.pivot().dzSprintState);
}

// With free-aim zooming only aiming down the sights aims freely, and never through a scope.
TEST(WeaponPivot, FreeAimZoomingSkipsNarrowScopes) {
    for (const float zoomFov : {45.0f, 15.0f}) {
        SCOPED_TRACE(zoomFov);
        AimRig r(5);
        ASSERT_EQ(r.error, "");
        // Both passes use the same weapon and change just its zoom width, so any difference
        // between them comes from the comparison with maxFreeAimFOV.
        r.weapon().zoomFOV = zoomFov;
        r.pivot().ToggleDeadzoneZooming();
        r.t.Step();
        EXPECT_FALSE(r.pivot().deadzoneLooking) << "not at the hip";
        r.t.Hold("Zoom");
        r.t.StepSeconds(0.5f);
        ASSERT_TRUE(r.hub().zoomed);
        const bool expected = zoomFov > r.pivot().maxFreeAimFOV;
        EXPECT_EQ(r.pivot().deadzoneLooking, expected);
        // The hub and the sights keep their own copies of the state, and all three have to agree
        // or the parts would aim by different rules.
        EXPECT_EQ(r.hub().dzAiming, expected);
        EXPECT_EQ(r.sights().dzAiming, expected);
        // Free aiming down the sights uses the weapon's separate width, zoomFOVDz. A scope too
        // narrow for it keeps the normal zoomFOV, here 15.
        if (expected) EXPECT_NEAR(r.sights().nextFov, r.weapon().zoomFOVDz, 1e-4f);
        else EXPECT_NEAR(r.sights().nextFov, zoomFov, 1e-4f);
    }
}

}  // namespace
}  // namespace quill
