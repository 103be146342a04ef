// The hub's aiming state: the zoom modes, the crosshair's visibility, alpha and place, the hit
// marker, and bullet time's easing, sounds and routine.
#include <gtest/gtest.h>

#include <vector>

#include "engine/audio/audio_system.h"
#include "engine/core/time.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_rect.h"
#include "game/weapons/weapon_pivot.h"
#include "tests/game/weapons/weapon_rig_fixture.h"

namespace quill {
namespace {

// Sets up the weapon rig with one weapon in hand and gives each test short access to the
// crosshair, the hit marker and the started sounds. A test presses simulated buttons, steps the
// world so that the press takes effect, then reads the hub's fields. Played keeps a position in
// the audio system's list of started clips, so the order in which a test asks about sounds
// matters.
class AimingRig : public WeaponRigFixture {
public:
    explicit AimingRig(int first = 1, const std::string& extraObjects = "") : WeaponRigFixture(extraObjects, first) {
        // A constructor cannot use ASSERT, so a failed setup is only skipped here and each test
        // checks error before it goes on. Hold mode is what lets the later tests end an aim by
        // releasing the button.
        if (error.empty()) sights().zoomMode = kZoomHold;
    }

    UIImage& crosshair() const { return *hub().crosshairUiImage; }
    UIImage& marker() const { return *hub().hitmarkerUiImage; }
    // Whether clip was started since the last call.
    bool Played(const std::string& clip) {
        // One call consumes every pending sound, not just the clip asked for. A second call for
        // another clip sees only what started in between, and a call whose result is ignored drops
        // the sounds of the setup.
        const auto& started = t.world.GetSystem<AudioSystem>().started();
        bool found = false;
        for (size_t i = seen; i < started.size(); ++i) found = found || started[i].clip == clip;
        seen = started.size();
        return found;
    }
    void HoldZoom(float seconds) {
        t.Hold("Zoom");
        t.StepSeconds(seconds);
        t.Release("Zoom");
        t.Step();
    }
    size_t seen = 0;
};

// Each press is held for its time, then released.
TEST(AimingState, ZoomModes) {
    struct Press {
        float seconds;
        bool aimingHeld;   // at the end of the hold
        bool aimingAfter;  // after the release
    };
    struct Case {
        const char* name;
        int mode;
        std::vector<Press> presses;
    };
    // In the last case the presses build on each other: 1.0 s aims and its release stops, the 0.1
    // s tap then leaves the aim on, and the next 1.0 s press ends that aim already while held.
    const Case cases[] = {
        {"hold: aims while held, any release ends it", kZoomHold, {{0.1f, true, false}, {1.0f, true, false}}},
        {"toggle: each press flips it", kZoomToggle,
         {{0.1f, true, true}, {0.1f, false, false}, {1.0f, true, true}, {1.0f, false, false}}},
        {"both: a tap toggles", kZoomBoth, {{0.1f, true, true}, {0.1f, false, false}}},
        {"both: a hold aims only while held", kZoomBoth, {{1.0f, true, false}, {0.1f, true, true}, {1.0f, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AimingRig r;
        ASSERT_EQ(r.error, "");
        r.sights().zoomMode = c.mode;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            SCOPED_TRACE(i);
            r.t.Hold("Zoom");
            r.t.StepSeconds(c.presses[i].seconds);
            // Read before the release, because the modes differ in what the release does: after
            // the same 0.1 s press, hold mode ends the aim and toggle mode keeps it.
            EXPECT_EQ(r.hub().zoomed, c.presses[i].aimingHeld);
            r.t.Release("Zoom");
            r.t.Step();
            EXPECT_EQ(r.hub().zoomed, c.presses[i].aimingAfter);
            // A pause with the button up separates the presses. The rig stays the same, so the aim
            // left by one press is the starting state of the next.
            r.t.StepSeconds(0.2f);
        }
    }
}

TEST(AimingState, ProneMovementAndWeaponsThatCannotAimEndTheAim) {
    {
        SCOPED_TRACE("moving prone");
        AimingRig r;
        ASSERT_EQ(r.error, "");
        r.Tap("Prone");
        r.t.StepSeconds(1.5f);
        r.t.Hold("Zoom");
        r.t.StepSeconds(0.3f);
        // Fatal on purpose: without an aim to lose, the check after moving would pass for the
        // wrong reason.
        ASSERT_TRUE(r.hub().zoomed) << "lying still the player aims";
        r.t.Hold("Forward");
        r.t.StepSeconds(0.5f);
        EXPECT_TRUE(r.walker().proneMove);
        EXPECT_FALSE(r.hub().zoomed);
    }
    {
        SCOPED_TRACE("the grenade");
        AimingRig r(6);
        ASSERT_EQ(r.error, "");
        r.t.Hold("Zoom");
        r.t.StepSeconds(0.3f);
        // The hold lasts 0.3 s, just as long as the one that does bring up the aim in the prone
        // block, so the false comes from the weapon and not from too short a press.
        EXPECT_FALSE(r.hub().zoomed);
    }
}

TEST(AimingState, TheCrosshairHidesWhileAimingDownTheSightsAndFollowsTheFreeAim) {
    AimingRig r;
    ASSERT_EQ(r.error, "");
    ASSERT_TRUE(r.crosshair().enabled());
    const float authored = r.hub().initialReticleColor.a;
    EXPECT_FLOAT_EQ(r.crosshair().color.a, authored);
    EXPECT_FLOAT_EQ(r.hub().camCrosshairPos.x, 0.5f) << "with no free aim it sits in the middle";
    EXPECT_FLOAT_EQ(r.hub().crosshairUiRect->anchorMin.y, 0.5f);

    r.t.Hold("Zoom");
    r.t.StepSeconds(0.3f);
    EXPECT_FALSE(r.crosshair().enabled()) << "the sights take its place";
    r.t.Release("Zoom");
    // Three frames pass the release on to the hub but stay well short of the 0.2 s delay; the 0.3
    // s that follow then carry it past.
    r.t.Step(3);
    EXPECT_FALSE(r.crosshair().enabled()) << "back 0.2 s after the aim ends";
    r.t.StepSeconds(0.3f);
    EXPECT_TRUE(r.crosshair().enabled());

    r.Tap("Toggle Deadzone Aiming");
    r.t.Step();
    EXPECT_FLOAT_EQ(r.crosshair().color.a, 1) << "free aiming shows it fully";
    r.t.SetAxis("Mouse X", 1);
    r.t.Step(10);
    EXPECT_GT(r.hub().camCrosshairPos.x, 0.52f) << "the weapon turned right and the crosshair with it";
    // Crosshair and hit marker both have to take their anchors from camCrosshairPos, or a hit
    // would be marked away from where the weapon points.
    EXPECT_FLOAT_EQ(r.hub().crosshairUiRect->anchorMin.x, r.hub().camCrosshairPos.x);
    EXPECT_FLOAT_EQ(r.hub().hitmarkerUiRect->anchorMax.x, r.hub().camCrosshairPos.x);

    r.hub().WeaponPivotComponent->ToggleDeadzoneZooming();
    r.t.Step();
    EXPECT_FLOAT_EQ(r.crosshair().color.a, 0) << "free-aim zooming keeps the hip without a crosshair";
}

TEST(AimingState, TheHitMarkerShowsForGunsOnly) {
    for (const int weapon : {1, 2}) {
        SCOPED_TRACE(weapon == 1 ? "pistol" : "knife");
        AimingRig r(weapon);
        ASSERT_EQ(r.error, "");
        r.Played("");
        EXPECT_FALSE(r.marker().enabled());
        // The hit is reported straight to the hub without a shot, so pistol and knife get the same
        // call and only the weapon in hand can make the difference.
        r.hub().UpdateHitTime();
        r.t.Step();
        const bool gun = weapon == 1;
        EXPECT_EQ(r.marker().enabled(), gun);
        EXPECT_EQ(r.Played("hit_marker"), gun);
        r.t.StepSeconds(0.2f);
        EXPECT_EQ(r.marker().enabled(), gun);
        EXPECT_FALSE(r.Played("hit_marker")) << "once per hit";
        // Together with the 0.2 s above this makes 0.35 s since the hit was first drawn, just past
        // the time the marker stays up.
        r.t.StepSeconds(0.15f);
        EXPECT_FALSE(r.marker().enabled()) << "0.3 s";
    }
}

// A shot that damages something marks the hit; one into a wall does not.
TEST(AimingState, AShotThatDamagesSomethingMarksTheHit) {
    for (const bool breakable : {true, false}) {
        SCOPED_TRACE(breakable ? "a breakable crate" : "a plain wall");
        // Both variants have the same collider, with its near face at z = 4 - 0.5 = 3.5, so the
        // shot has the same thing to hit. Only the breakable component differs.
        AimingRig r(1, std::string(R"({ "name": "Crate", "layer": 1, "transform": { "position": [0, 1.9, 4] },
            "components": [ { "type": "BoxCollider", "size": [1, 1, 1] })") +
                           (breakable ? R"(, { "type": "QuillomarBreakableObject", "hitPoints": 1000 })" : "") +
                           " ] },");
        ASSERT_EQ(r.error, "");
        const float before = r.hub().hitTime;
        r.HoldFire(0.05f);
        // Proves that a round left the clip. Otherwise the wall case would also pass if nothing
        // had been fired.
        ASSERT_LT(r.weapon().bulletsLeft, r.weapon().bulletsPerClip);
        if (breakable) {
            EXPECT_GT(r.hub().hitTime, before);
            EXPECT_TRUE(r.marker().enabled());
        } else {
            EXPECT_EQ(r.hub().hitTime, before);
        }
    }
}

TEST(BulletTime, EasesDownAndBackWithItsSounds) {
    AimingRig r;
    ASSERT_EQ(r.error, "");
    r.Played("");
    const float fixed = r.hub().initialFixedTime;
    r.Tap("Bullet Time");
    EXPECT_TRUE(r.hub().bulletTimeActive);
    EXPECT_FLOAT_EQ(r.walker().moveSpeedMult, 2);
    EXPECT_TRUE(r.Played("bullet_time_enter"));
    float last = Time::timeScale();
    for (int i = 0; i < 60; ++i) {
        r.t.Step();
        const float now = Time::timeScale();
        // The limit shrinks with the scale itself. At 1/60 s a frame it lets 1 fall to 0.95 at
        // most, and 0.35 is within reach after about 21 frames, so the 60 frames of the loop are
        // enough.
        EXPECT_LE(last - now, 3 * r.t.dt * last + 1e-5f) << "at most 3 x frame time per frame";
        EXPECT_GE(now, 0.35f - 1e-5f);
        last = now;
    }
    EXPECT_NEAR(Time::timeScale(), 0.35f, 1e-4f);
    // The fixed step shrinks with the time scale, so physics takes as many steps per real second
    // as at full speed.
    EXPECT_NEAR(Time::fixedDeltaTime(), fixed * 0.35f, 1e-5f);

    r.Tap("Bullet Time");
    EXPECT_FALSE(r.hub().bulletTimeActive);
    EXPECT_TRUE(r.Played("bullet_time_exit"));
    EXPECT_FLOAT_EQ(r.walker().moveSpeedMult, 1);
    // Short frames, so that the last twentieth would take several of them without the snap.
    r.t.dt = 1.0f / 240;
    float before = Time::timeScale();
    // The loop leaves in before the scale one frame ahead of reaching 1, which the snap checks
    // below need. The limit on now() ends the loop if the scale never gets there.
    while (Time::timeScale() < 1 && r.now() < 10) {
        before = Time::timeScale();
        r.t.Step();
        EXPECT_GE(Time::timeScale(), before);
    }
    EXPECT_EQ(Time::timeScale(), 1);
    // At 1/240 s an ordinary step from 0.95 is at most 3 / 240 x 0.95, about 0.012, while the snap
    // covers the whole remaining 0.05.
    EXPECT_GT(1 - before, 3 * r.t.dt * before + 1e-4f) << "the last twentieth is a snap, not a crawl";
    EXPECT_LE(1 - before, 0.05f + 1e-5f);
    EXPECT_FALSE(r.Played("bullet_time_exit")) << "the exit sound plays once";
}

TEST(BulletTime, TheRoutineDoesNotExtendARunningBulletTime) {
    AimingRig r;
    ASSERT_EQ(r.error, "");
    const float start = r.now();
    r.hub().StartRoutine("ActivateBulletTime", r.hub().ActivateBulletTime(1.0f));
    r.t.Step();
    ASSERT_TRUE(r.hub().bulletTimeActive);
    r.t.StepSeconds(0.3f);  // scaled time runs slower now
    const RoutineHandle second = r.hub().StartRoutine("ActivateBulletTime", r.hub().ActivateBulletTime(5.0f));
    r.t.Step();
    EXPECT_FALSE(second.running()) << "a second start ends at once";
    while (r.hub().bulletTimeActive && r.now() < start + 10) r.t.Step();
    EXPECT_FALSE(r.hub().bulletTimeActive);
    EXPECT_GT(r.now(), start + 1.0f);
    // Had the second call replaced or extended the first, bullet time would have lasted beyond
    // start + 5, far outside this window.
    EXPECT_LT(r.now(), start + 1.25f) << "ended by the first routine";
}

TEST(BulletTime, FrozenTimeIsLeftAlone) {
    AimingRig r;
    ASSERT_EQ(r.error, "");
    r.Tap("Bullet Time");
    r.t.Step(5);
    const float fixed = Time::fixedDeltaTime();
    Time::setTimeScale(0);  // a menu froze the game
    r.t.Step(30);
    // Bullet time is still on, so easing that ignored the freeze would lift the scale from 0
    // toward 0.35 and set the game moving behind the menu. The fixed step must not follow the
    // scale to 0 either.
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_EQ(Time::fixedDeltaTime(), fixed);
}

}  // namespace
}  // namespace quill
