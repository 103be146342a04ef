// Mouse look limits, recoil and smoothing, and the camera's heights, views and landing dip.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "engine/anim/animator.h"
#include "engine/math/math.h"
#include "game/weapons/weapon_pivot.h"
#include "tests/game/player_state/player_rig_fixture.h"

namespace quill {
namespace {

// "Mouse X"/"Mouse Y" reach the look as lookX/lookY = axis value (raw, no curve).
struct LookCase {
    // Shown through SCOPED_TRACE, so a failing row can be told from the others, which share the
    // same expectations.
    const char* name;
    // Runs on the settled look component before the axes are set and the frames are stepped. Null
    // leaves the rig as it loaded.
    std::function<void(QuillomarSmoothMouseLook&, TestWorld&)> setup;
    // Axis values held unchanged for the whole run. One unit turns the view 4 degrees per frame at
    // normal time scale, so 92.5 gives 370 degrees in one frame, which wraps to 10.
    float mouseX, mouseY;
    // Frames stepped with the axes held. The pitch rows depend on the exact count: 21 frames give
    // 21 * 4 = 84, while the 22nd would give 88 and is cut to 85.
    int frames;
    // Expected angles in degrees. inputY is the pitch with recoil added, which is why it can
    // differ from rotationY: with a recoil of 10 the pitch stops at 75 and inputY at 75 + 10 = 85.
    float rotationX, rotationY, inputY;
};

// Runs a table of axis inputs through a fresh rig and compares the raw target angles. The smoothed
// transform is not looked at here, so no settling time is needed after the last frame.
TEST(SmoothMouseLook, LimitsRecoilAndInputScaling) {
    const LookCase cases[] = {
        {"pitch climbs 4 degrees a frame", nullptr, 0, 1, 21, 0, 84, 84},
        {"pitch reaches the upper limit on frame 22", nullptr, 0, 1, 22, 0, 85, 85},
        {"pitch stays at the upper limit", nullptr, 0, 1, 60, 0, 85, 85},
        {"pitch stops at the lower limit", nullptr, 0, -1, 60, 0, -85, -85},
        {"inverted look turns pitch the other way",
         [](QuillomarSmoothMouseLook& l, TestWorld&) { l.invertVerticalLook = true; }, 0, 1, 60, 0, -85, -85},
        {"upward recoil leaves room so the shown pitch stays at 85",
         [](QuillomarSmoothMouseLook& l, TestWorld&) { l.recoilY = 10; }, 0, 1, 60, 0, 75, 85},
        {"recoil past the limit is folded into the pitch and clamped",
         [](QuillomarSmoothMouseLook& l, TestWorld&) { l.recoilY = 90; }, 0, 0, 1, 0, 85, 85},
        {"yaw beyond 360 wraps by remainder", nullptr, 92.5f, 0, 1, 10, 0, 0},
        {"yaw below -360 wraps keeping its sign", nullptr, -92.5f, 0, 1, -10, 0, 0},
        {"half time scale turns half as far",
         [](QuillomarSmoothMouseLook&, TestWorld& t) {
             t.Get<QuillomarFPSPlayer>("Player")->allowBulletTime = false;  // or the hub eases it back to 1
             // Half time scale halves the turn: 10 frames * 4 degrees * 0.5 = 20, where full speed
             // would give 40.
             t.world.time.timeScale = 0.5f;
         }, 1, 0, 10, 20, 0, 0},
        {"dead-zone aiming leaves the angles to the weapon pivot",
         [](QuillomarSmoothMouseLook& l, TestWorld&) { l.dzAiming = true; }, 1, 1, 10, 0, 0, 0},
    };
    for (const LookCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each row, because the angles accumulate and a setup changes fields that
        // would otherwise leak into the next row.
        PlayerRigFixture rig;
        ASSERT_EQ(rig.error, "");
        QuillomarSmoothMouseLook& look = rig.look();
        // The expected yaws are absolute, so they hold only if the rig starts facing yaw 0.
        ASSERT_EQ(look.rotationX, 0);
        if (c.setup) c.setup(look, rig.t);
        rig.t.SetAxis("Mouse X", c.mouseX);
        rig.t.SetAxis("Mouse Y", c.mouseY);
        rig.t.Step(c.frames);
        EXPECT_NEAR(look.rotationX, c.rotationX, 1e-3f);
        EXPECT_NEAR(look.rotationY, c.rotationY, 1e-3f);
        EXPECT_NEAR(look.inputY, c.inputY, 1e-3f);
    }
}

// Turns the rig with two single-frame inputs and then reads the result from the transform's axes,
// so sign errors in yaw or pitch and any unwanted roll show up separately.
TEST(SmoothMouseLook, RigTurnsRightAndLooksUpWithoutRoll) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.t.SetAxis("Mouse X", 10);  // 40 degrees right per frame
    rig.t.Step();
    // Read right after the one frame that turned, because it holds a per-frame change and later
    // frames run with the axis back at 0.
    const float delta = rig.look().horizontalDelta;
    rig.t.SetAxis("Mouse X", 0);
    rig.t.Step();  // yaw 40
    // 7.5 * 4 = 30 degrees of pitch, applied for one frame like the yaw before it.
    rig.t.SetAxis("Mouse Y", 7.5f);
    rig.t.Step(1);  // pitch 30
    rig.t.SetAxis("Mouse Y", 0);
    rig.t.Step(120);  // let the smoothing settle

    EXPECT_NEAR(delta, 40, 1e-3f);
    const Transform& t = rig.rig->transform();
    // The forward vector combines yaw and pitch. At a pitch of 30 its y is sin 30 = 0.5, and the x
    // to z ratio still gives the yaw alone.
    const Vector3 f = t.forward();
    EXPECT_NEAR(f.y, std::sin(30 * kDeg2Rad), 1e-3f);                       // up is positive pitch
    // x comes first in atan2 because yaw 0 faces +z, so the angle is measured from z towards x.
    EXPECT_NEAR(std::atan2(f.x, f.z) * kRad2Deg, 40, 0.05f);                // right is positive yaw
    // The right vector stays horizontal under yaw and pitch, so only roll can give it a y
    // component.
    EXPECT_NEAR(t.right().y, 0, 1e-4f);                                     // no roll
    // The player body follows the rig's yaw.
    EXPECT_NEAR(DeltaAngle(rig.player->transform().eulerAngles().y, 40), 0, 0.5f);
}

TEST(SmoothMouseLook, HorizontalDeltaTakesTheShortWayRound) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    QuillomarSmoothMouseLook& look = rig.look();
    look.rotationX = 359;  // one more degree wraps to 0: a change of +1, not -359
    // 0.25 * 4 is the one degree that takes 359 to 360, where the yaw wraps to 0.
    rig.t.SetAxis("Mouse X", 0.25f);
    rig.t.Step();
    EXPECT_NEAR(look.rotationX, 0, 1e-3f);
    EXPECT_NEAR(look.horizontalDelta, 1, 1e-3f);
}

// Gives the same 60 degree turn to a rig stamped as just moved and to an ordinary one, and
// compares how much of it the transform shows after a single frame.
TEST(SmoothMouseLook, SnapsToTheTargetForATenthOfASecondAfterATeleport) {
    for (const bool teleported : {true, false}) {
        SCOPED_TRACE(teleported ? "just teleported" : "smoothing");
        PlayerRigFixture rig;
        ASSERT_EQ(rig.error, "");
        QuillomarSmoothMouseLook& look = rig.look();
        rig.t.Step(30);
        // Stamping the current time is what starts the snap period. Nothing is actually moved, so
        // the turn is the only change the transform has to follow.
        if (teleported) look.playerMovedTime = rig.now();
        rig.t.SetAxis("Mouse X", 15);  // 60 degrees in one frame
        rig.t.Step();
        const float yaw = rig.rig->transform().eulerAngles().y;
        if (teleported) {
            // DeltaAngle compares around the circle, so a yaw reported as 359.99 or 0.01 counts as
            // equally near to 0.
            EXPECT_NEAR(DeltaAngle(yaw, 60), 0, 0.01f);
        } else {
            EXPECT_NEAR(DeltaAngle(yaw, 0.35f * 60), 0, 1.0f);  // slerp factor 0.35 at 60 fps
        }
    }
}

// --- camera ---------------------------------------------------------------------------------

float CameraHeightAboveBody(const PlayerRigFixture& rig) {
    // Relative to the body, so the result does not depend on how high the floor is. It turns
    // negative when the camera is below the body's origin, as in the prone row with -0.2.
    return rig.camera->transform().position().y - rig.player->transform().position().y;
}

// Checks two stages for each stance: the walker picks its target height in midPos, and the camera
// then eases towards it.
TEST(CameraControl, CameraHeightFollowsTheStance) {
    struct Case {
        const char* name;
        const char* button;  // tapped once after settling; null stays standing
        float height;        // the walker's camera height for that stance, m
    };
    const Case cases[] = {
        {"standing", nullptr, 0.89f},
        {"crouched", "Crouch", 0.45f},
        {"prone", "Prone", -0.2f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRigFixture rig;
        ASSERT_EQ(rig.error, "");
        // Lets the rig land and settle before the button is tapped, so the stance change starts
        // from a standing player on the ground.
        rig.t.StepSeconds(1.5f);
        if (c.button) rig.Tap(c.button);
        rig.t.StepSeconds(2);
        // midPos is the exact target and gets a tight tolerance. The camera only approaches it,
        // hence the wider 0.02 on the next check.
        EXPECT_NEAR(rig.walker().midPos, c.height, 1e-4f);
        EXPECT_NEAR(CameraHeightAboveBody(rig), c.height, 0.02f);
        // First person: the rig and the camera sit at the same point.
        EXPECT_NEAR(Distance(rig.camera->transform().position(), rig.rig->transform().position()), 0, 1e-4f);
    }
}

TEST(CameraControl, CameraLowersToProneHeightWhenThePlayerDies) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.t.StepSeconds(1.5f);
    // More than the 100 hit points of a full player, so one hit kills. No stance button is
    // pressed, so the lowering can only come from the death.
    rig.hub().ApplyDamage(150);
    rig.t.StepSeconds(2);
    EXPECT_NEAR(CameraHeightAboveBody(rig), rig.walker().proneCamHeight, 0.02f);
}

// Jumps the body 5 m sideways in one frame, with and without a fresh movingTime stamp, and
// measures how far the camera's smoothed position is left behind.
TEST(CameraControl, FollowsWithoutLagForThreeQuartersOfASecondAfterATeleport) {
    for (const bool teleported : {true, false}) {
        SCOPED_TRACE(teleported ? "teleported" : "walked");
        PlayerRigFixture rig;
        ASSERT_EQ(rig.error, "");
        rig.t.StepSeconds(1.5f);
        QuillomarCameraControl& cam = rig.cameraControl();
        // The stamp alone turns the lag off. Without it the same displacement is smoothed, and the
        // camera is still more than 1 m short after one frame.
        if (teleported) cam.movingTime = rig.now();
        const Vector3 to = rig.player->transform().position() + Vector3(5, 0, 0);
        rig.player->transform().setPosition(to);
        rig.t.Step();
        // Only x is compared, since the displacement is along x and the height is smoothed
        // separately.
        const float lag = std::fabs(cam.tempLerpPos.x - rig.player->transform().position().x);
        if (teleported) {
            EXPECT_LT(lag, 0.01f);
        } else {
            EXPECT_GT(lag, 1.0f);
        }
    }
}

TEST(CameraControl, RollReturnsFastDuringTheFirstSecondAfterLoading) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.t.StepSeconds(0.5f);
    EXPECT_EQ(rig.cameraControl().returnSpeedAmt, 32);
    rig.t.StepSeconds(1);
    EXPECT_EQ(rig.cameraControl().returnSpeedAmt, 4);  // the iron sights' default return rate
}

TEST(CameraControl, StrafingRollsTheCameraAndItLevelsAgain) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.t.StepSeconds(1.5f);
    rig.t.Hold("Right");
    rig.t.StepSeconds(0.5f);
    // Taken while the button is still held, because the roll starts to level once the strafe ends.
    const float rolled = rig.cameraControl().tempCamAngles.z;
    rig.t.Release("Right");
    rig.t.StepSeconds(2);
    // Strafing right rolls the view clockwise (negative roll) a little, then levels out.
    EXPECT_LT(DeltaAngle(0, rolled), -0.2f);
    // Euler angles may come back as 0 to 360, and DeltaAngle makes them signed: 358 reads as -2,
    // which lies within the accepted band of -10 to -0.2.
    EXPECT_GT(DeltaAngle(0, rolled), -10);
    EXPECT_NEAR(DeltaAngle(0, rig.camera->transform().localEulerAngles().z), 0, 0.05f);
}

// --- third person ---------------------------------------------------------------------------

TEST(CameraControl, TapInFirstPersonSwitchesOnThePressAndTheReleaseDoesNotSwitchBack) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.t.StepSeconds(1);
    QuillomarCameraControl& cam = rig.cameraControl();
    rig.t.Hold("Toggle Camera");
    // One frame is enough: the switch to third person happens on the press and does not wait for
    // the release.
    rig.t.Step();
    EXPECT_TRUE(cam.thirdPersonActive);
    rig.t.Step(3);
    // Let go after only a few frames, so this is a tap. The release must not be taken as the tap
    // that leads back to first person.
    rig.t.Release("Toggle Camera");
    rig.t.StepSeconds(1);
    EXPECT_TRUE(cam.thirdPersonActive);
    EXPECT_FALSE(cam.tpSwitching);
    EXPECT_TRUE(rig.look().thirdPerson);
    // The camera now sits behind and above the rig's pivot.
    const Vector3 back = rig.camera->transform().position() - rig.player->transform().position();
    // A negative projection on the player's forward means behind, so the camera has to be more
    // than 1 m back.
    EXPECT_LT(Dot(back, rig.player->transform().forward()), -1.0f);
}

// The way back is a transition: tpSwitching is set while the camera moves in, and the flags are
// checked for first person only after it has had time to finish.
TEST(CameraControl, TapInThirdPersonSwitchesBackToFirstPerson) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.t.StepSeconds(1);
    QuillomarCameraControl& cam = rig.cameraControl();
    rig.Tap("Toggle Camera");
    rig.t.StepSeconds(1);
    ASSERT_TRUE(cam.thirdPersonActive);
    rig.Tap("Toggle Camera");
    rig.t.Step();
    // Caught one frame after the tap, while the camera is still on its way. After the two seconds
    // below both flags have cleared.
    EXPECT_TRUE(cam.tpSwitching);
    rig.t.StepSeconds(2);
    EXPECT_FALSE(cam.thirdPersonActive);
    EXPECT_FALSE(cam.tpSwitching);
    EXPECT_FALSE(rig.look().thirdPerson);
    EXPECT_NEAR(CameraHeightAboveBody(rig), rig.walker().standingCamHeight, 0.05f);
}

// A long hold in third person orbits instead of switching, and the wheel changes the distance
// meanwhile. The release ends the orbit but must leave third person on, unlike the release of a
// tap.
TEST(CameraControl, HoldingToggleOrbitsAndTheWheelZoomsWithinLimits) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.t.StepSeconds(1);
    QuillomarCameraControl& cam = rig.cameraControl();
    rig.Tap("Toggle Camera");
    rig.t.StepSeconds(1);
    rig.t.Hold("Toggle Camera");
    rig.t.StepSeconds(1);
    EXPECT_TRUE(cam.rotating);
    // Far more travel than the zoom range needs, so the distance runs into its limit and can be
    // compared exactly.
    rig.t.SetAxis("Mouse Scroll Wheel", -20);  // wheel out: further away
    rig.t.Step(10);
    EXPECT_FLOAT_EQ(cam.zoomDistance, cam.maxZoom);
    rig.t.SetAxis("Mouse Scroll Wheel", 20);
    rig.t.Step(10);
    EXPECT_FLOAT_EQ(cam.zoomDistance, cam.minZoom);
    rig.t.SetAxis("Mouse Scroll Wheel", 0);
    rig.t.Release("Toggle Camera");
    rig.t.StepSeconds(1);
    EXPECT_FALSE(cam.rotating);
    EXPECT_TRUE(cam.thirdPersonActive);
    EXPECT_FALSE(cam.tpSwitching);
}

// Calls the line-of-sight sweep directly with a wall behind the target and checks the offset it
// returns: negative pulls the camera in, 0 leaves it where it is.
TEST(CameraControl, LineOfSightPullsTheCameraInFrontOfWallsButNotUsableOrUnmarkedOnes) {
    struct Case {
        const char* tag;  // of a wall 2 m (sweep distance) behind the target; null: no wall
        float pull;
    };
    // The first row is hit distance minus zoom distance minus a 0.5 m margin: 2 - 6.5 - 0.5 = -5.
    // The other tags give 0, the same as no wall.
    const Case cases[] = {{"Untagged", 2 - 6.5f - 0.5f}, {"Usable", 0}, {"NoHitMark", 0}, {nullptr, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag ? c.tag : "no wall");
        // The sweep is a 0.3 m sphere: its centre stops 0.3 m before the wall's face.
        const std::string wall = c.tag ? std::string(R"({ "name": "Wall", "tag": ")") + c.tag + R"(",
              "transform": { "position": [0, 3, -12.8] },
              "components": [ { "type": "BoxCollider", "size": [10, 4, 1] } ] },)"
                                       : "";
        PlayerRigFixture rig(wall, R"(, "transform": { "position": [0, 0, -10] })");
        ASSERT_EQ(rig.error, "");
        rig.t.Step(5);
        QuillomarCameraControl& cam = rig.cameraControl();
        // Set after the steps and just before the call, because the expected pull is worked out
        // from this distance.
        cam.zoomDistance = 6.5f;
        // The wall is centred at z = -12.8 and 1 m thick, so its near face is at -12.3, 2.3 m from
        // this target. Less the 0.3 m sphere radius, the sweep travels 2 m.
        const Vector3 target(0, 3, -10);
        EXPECT_NEAR(cam.AdjustLineOfSight(target, vec3::back), c.pull, 0.02f);
    }
}

// Drops the player from a height and follows the camera's dip frame by frame, recording its start,
// its end, its deepest value and how far the gun goes down with it.
TEST(CameraControl, LandingDipFollowsAJumpOrLongFallButNotAShortDrop) {
    struct Case {
        const char* name;
        float dropHeight;  // m above the floor the feet start at
        bool zoomed;
        bool dips;
    };
    const Case cases[] = {
        {"short drop", 1.0f, false, false},
        {"long fall", 4.0f, false, true},
        {"long fall while aiming", 4.0f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerRigFixture rig("", R"(, "transform": { "position": [0, )" + std::to_string(c.dropHeight) + ", 0] }");
        ASSERT_EQ(rig.error, "");
        QuillomarCameraControl& cam = rig.cameraControl();
        rig.hub().zoomed = c.zoomed;
        float lowest = 0, ratio = 0;
        // -1 means not seen yet. Each is written once, so a later dip cannot move the times.
        float dipStart = -1, dipEnd = -1;
        for (int i = 0; i < 240; ++i) {
            rig.t.Step();
            // landTime is the length of a dip, so waiting slightly longer than that skips the one
            // from the level start.
            if (rig.now() < cam.landTime + 0.05f) continue;  // the level start makes a dip of its own
            if (cam.landValue < 0 && dipStart < 0) dipStart = rig.now();
            if (cam.landValue < lowest) {
                lowest = cam.landValue;
                // Taken at the deepest point, where landValue is well away from 0 and the division
                // is stable.
                ratio = cam.gunDown / cam.landValue;
            }
            if (dipStart >= 0 && dipEnd < 0 && cam.landValue == 0) dipEnd = rig.now();
        }
        // A short drop has no dip, so its start and end times are still -1 and the timing checks
        // below do not apply.
        if (!c.dips) {
            EXPECT_EQ(lowest, 0);
            continue;
        }
        EXPECT_LT(lowest, -0.1f);
        // Start and end are seen only at whole frames, so the measured length may be off by a
        // frame or two at 60 fps.
        EXPECT_NEAR(dipEnd - dipStart, cam.landTime, 2.5f / 60);
        // The gun follows 0.3 of the camera's dip, but only 0.1 while aiming.
        EXPECT_NEAR(ratio, c.zoomed ? 0.1f : 0.3f, 1e-4f);
    }
}

// A jump and its landing reach the camera's and the weapon pivot's animators.
TEST(CameraControl, JumpAndLandingPlayOnTheCameraAndTheWeaponPivot) {
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    Animator* camera = rig.camera->GetComponent<Animator>();
    QuillomarWeaponPivot* pivot = rig.hub().WeaponPivotComponent.get();
    ASSERT_NE(camera, nullptr);
    ASSERT_NE(pivot, nullptr);
    Animator* weapon = pivot->GetComponent<Animator>();
    ASSERT_NE(weapon, nullptr);
    rig.t.Step(60);
    ASSERT_TRUE(rig.walker().grounded);

    // Which states the two animators reach (or blend into) until the condition ends.
    const auto play = [&](const std::function<bool()>& until, int maxFrames) {
        std::set<std::string> states;
        // The condition is tested before each step, so nothing is recorded if it already holds,
        // and maxFrames ends the wait if it never does.
        for (int i = 0; i < maxFrames && !until(); ++i) {
            rig.t.Step();
            for (const Animator* a : {camera, weapon}) {
                // During a blend the state being entered is the next one, so both are recorded.
                // Otherwise a state could be missed while it is still blending in.
                states.insert(a->GetCurrentStateInfo(0).name);
                states.insert(a->GetNextStateInfo(0).name);
            }
        }
        return states;
    };
    rig.Tap("Jump");
    ASSERT_TRUE(rig.walker().jumping);
    const auto rising = play([] { return false; }, 10);  // the apex is about 25 frames away
    EXPECT_TRUE(rising.count("CamJump"));
    EXPECT_TRUE(rising.count("WeaponJump"));
    EXPECT_FALSE(rising.count("WeaponLand"));
    const auto landing = play([&] { return !rig.walker().jumping; }, 240);
    // The landing animation may start only after jumping has cleared, so a few more frames are
    // collected and either set may contain it.
    const auto after = play([] { return false; }, 10);
    EXPECT_FALSE(rig.walker().jumping) << "landed";
    EXPECT_TRUE(landing.count("CamLand") || after.count("CamLand"));
    EXPECT_TRUE(landing.count("WeaponLand") || after.count("WeaponLand"));
}

}  // namespace
}  // namespace quill
