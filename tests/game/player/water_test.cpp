// Water: how deep the player stands, swimming speeds and buoyancy, diving and surfacing,
// holding breath and drowning, splashes, and the underwater look following the camera.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/render_settings.h"
#include "game/player/water_zone.h"
#include "game/ui/cutscene.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/weapon_behavior.h"
#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::Box;
using testing_player::WalkerTest;

// A water volume over the floor around (0, 0, 10), 8 m square, its surface at top and its
// bottom at bottom; zone holds extra fields of the zone.
std::string Pool(float top, float bottom = -0.5f, const std::string& zone = "{}") {
    // The caller's zone fields become the zone component itself once the type is added, so zone
    // must be a JSON object; the default "{}" gives a zone with its own defaults.
    Json fields = Json::parse(zone);
    fields["type"] = "QuillomarWaterZone";
    // The box is centred between bottom and top. With top 1.07 and bottom -0.5 the centre is at
    // 0.285 and the height 1.57, so the volume ends exactly at 1.07. In z it runs from 6 to 14.
    const Json pool = {{"name", "Pool"},
                       {"layer", 2},
                       {"transform", {{"position", {0, (top + bottom) / 2, 10}}}},
                       {"components",
                        {{{"type", "BoxCollider"}, {"isTrigger", true}, {"size", {8, top - bottom, 8}}}, fields}}};
    // The trailing comma lets the pool be joined with further objects, such as the extra string of
    // BuildPool, which must end in a comma too.
    return pool.dump() + ",";
}

class WaterTest : public WalkerTest {
protected:
    // Null until BuildPool has run, and set again by each call, since a test that unloads its
    // scene gets a new pool.
    QuillomarWaterZone* zone = nullptr;

    void BuildPool(float top, const Vector3& feet, const std::string& walkerFields = "{}",
                   const std::string& hubFields = "{}", const std::string& extra = "") {
        Build(Pool(top) + extra, feet, walkerFields, hubFields);
        zone = t.Get<QuillomarWaterZone>("Pool");
        // A failed ASSERT in a helper returns from the helper alone; the test that called it
        // carries on.
        ASSERT_NE(zone, nullptr);
    }
    // Turns the view to pitch degrees (+ up) through the mouse, as a player would.
    void LookTo(float pitch) {
        QuillomarSmoothMouseLook* look = walker->SmoothMouseLookComponent.get();
        ASSERT_NE(look, nullptr);
        // A closed loop: every frame the rest of the way, taken from rotationY, is turned into a
        // mouse movement by dividing by the sensitivity, limited to 5 either way. It stops when
        // inputY is within 0.05 degrees or after 240 frames.
        for (int i = 0; i < 240 && std::fabs(look->inputY - pitch) > 0.05f; ++i) {
            t.SetAxis("Mouse Y", Clamp((pitch - look->rotationY) / look->sensitivityAmt, -5.0f, 5.0f));
            t.Step();
        }
        // The axis keeps its last value until set again, so it is zeroed before the view is left
        // to settle; otherwise the view would go on turning.
        t.SetAxis("Mouse Y", 0);
        t.Step(20);
        ASSERT_NEAR(look->inputY, pitch, 0.1f);
    }
    // The depth rules compare this height with the water surface, so tests express their
    // expectations through it and not through the feet.
    float Top() const { return capsule->bounds().max().y; }
};

// --- depth -----------------------------------------------------------------------------------

TEST_F(WaterTest, DepthFlagsFollowHowHighTheWaterReachesUpTheBody) {
    // Standing on the floor the capsule's top is at 2 and the eyes 0.4 below it.
    struct Case {
        float top;
        bool swimming, belowWater, holdingBreath;
    };
    const Case cases[] = {
        {1.02f, false, false, false},  // wading: the top is 0.98 above the surface
        {1.07f, true, false, false},   // within 0.95: swimming at the surface
        {1.12f, true, true, false},    // within 0.9: below the surface, head still out
        {1.58f, true, true, false},    // eyes 0.02 above the water
        {1.62f, true, true, true},     // eyes under: holding breath
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("water top " + std::to_string(c.top));
        BuildPool(c.top, {0, 0, 10});
        t.StepSeconds(1);
        // The limits in the table hold for a capsule top at 2. If the player stood elsewhere,
        // every row would test the wrong depth, so this is checked first.
        ASSERT_NEAR(Top(), 2, 0.02f);
        EXPECT_TRUE(walker->inWater);
        EXPECT_EQ(walker->swimming, c.swimming);
        EXPECT_EQ(walker->belowWater, c.belowWater);
        EXPECT_EQ(walker->holdingBreath, c.holdingBreath);
        // Swimming and standing do not exclude each other: with the feet on the floor the player
        // counts as grounded even with the head under.
        EXPECT_TRUE(walker->grounded);
        t.world.UnloadScene(false);
    }
}

TEST_F(WaterTest, LeavingTheWaterClearsEveryFlag) {
    // A surface at 3 lies a metre above the standing player's top, so all the depth flags are on
    // before the player leaves.
    BuildPool(3, {0, 0, 10});
    t.StepSeconds(1);
    ASSERT_TRUE(walker->holdingBreath && walker->swimming && walker->belowWater);
    // The pool ends at z = 14. The body is moved there in one go, so the flags have to clear on
    // leaving the volume, without a gradual rise through the surface.
    body->setPosition({0, 1, 20});  // out of the pool
    t.Step(3);
    EXPECT_FALSE(walker->inWater || walker->swimming || walker->belowWater || walker->holdingBreath);
    EXPECT_TRUE(walker->canWaterJump);
    EXPECT_FALSE(zone->swimTimeState);
}

// --- swimming --------------------------------------------------------------------------------

TEST_F(WaterTest, SwimmingMovesAtSwimSpeedWithSluggishInput) {
    // The swim speed is set here so that the expected 2.5 does not hang on the walker's default.
    // From z = 8 there are 6 m of water ahead.
    BuildPool(1.07f, {0, 0, 8}, R"({"swimSpeed": 2.5})");
    t.Step(30);
    ASSERT_TRUE(walker->swimming);
    t.Hold("Forward");
    t.StepSeconds(0.25f);
    // The stick eases in at rate 3 in water (12 on land): about half way after a quarter second.
    EXPECT_GT(walker->inputYSmoothed, 0.4f);
    // An exponential ease at rate 3 reaches 1 - e^-0.75, about 0.53, after a quarter second. At
    // the land rate of 12 it would be about 0.95, so this upper bound tells the two apart.
    EXPECT_LT(walker->inputYSmoothed, 0.65f);
    t.StepSeconds(2.5f);
    EXPECT_NEAR(walker->speed, 2.5f, 0.1f);
    EXPECT_NEAR(HorizontalSpeed(), 2.5f, 0.15f);
    EXPECT_FALSE(walker->canRun);
}

TEST_F(WaterTest, ForwardSwimsAlongThePitch) {
    struct Case {
        const char* what;
        float top;       // water surface
        float feet;      // where the player starts
        float pitch;     // view, degrees, + up
        float vertical;  // expected verticalSpeedAmt with forward held
    };
    // The expected speed is 4 * pitch / 48, plus 1 for rising: looking up 30 degrees gives 2.5 + 1
    // = 3.5, and down 30 gives -2.5 + 1 = -1.5. Two rows expect 0 instead: at the surface a view
    // of -50 does not dive, and on the bottom there is nowhere to go down.
    const Case cases[] = {
        {"at the surface, looking fully down dives", 1.07f, 0, -85, 1 - 4 * 85.0f / 48},
        {"at the surface, looking a little down stays", 1.07f, 0, -50, 0},
        {"below, looking level rises slowly", 6, 2, 0, 1},
        {"below, looking up rises", 6, 2, 30, 4 * 30.0f / 48 + 1},
        {"below, diving away from the bottom", 6, 2, -30, 4 * -30.0f / 48 + 1},
        {"below, diving at the bottom stops", 6, 0, -30, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BuildPool(c.top, {0, c.feet, 10});
        t.Step(5);
        // The view is turned before Forward is held, so the player has not swum away from its
        // starting depth when the speed is read.
        LookTo(c.pitch);
        t.Hold("Forward");
        t.Step(3);  // input is read after the frame's physics steps, and not every frame has one
        EXPECT_NEAR(walker->verticalSpeedAmt, c.vertical, 0.01f);
        t.Release("Forward");
        t.Step(3);
        if (c.feet > 0) {  // off the bottom: only buoyancy moves it up or down
            // Once the stick is let go the body's vertical speed must fall back to the buoyancy
            // value, with nothing left over from the pitch.
            EXPECT_NEAR(body->velocity().y, walker->swimmingVerticalSpeed, 0.01f) << "no stick, no vertical swim";
        }
        t.world.UnloadScene(false);
    }
}

TEST_F(WaterTest, BuoyancySinksSlowlyAndJumpOrCrouchSwimUpAndDown) {
    BuildPool(8, {0, 3, 10});
    t.StepSeconds(1.5f);
    ASSERT_TRUE(walker->belowWater && walker->holdingBreath);
    // Gravity is off under water, so the vertical speed comes from the walker's own
    // swimmingVerticalSpeed, which rests at -0.2 with no key held.
    EXPECT_FALSE(body->useGravity);
    EXPECT_NEAR(walker->swimmingVerticalSpeed, -0.2f, 1e-4f);
    EXPECT_NEAR(body->velocity().y, -0.2f, 0.01f) << "slow sinking";

    t.Hold("Crouch");
    t.StepSeconds(1);
    EXPECT_NEAR(walker->swimmingVerticalSpeed, -3, 1e-4f);
    t.Release("Crouch");

    t.Hold("Jump");
    t.StepSeconds(0.25f);  // rising at 4 m/s per second towards 3
    // Starting from -3, a quarter second at 4 m/s per second adds 1 and gives -2. The change is
    // gradual, so a jump straight to 3 would fail here.
    EXPECT_NEAR(walker->swimmingVerticalSpeed, -3 + 4 * 0.25f, 0.1f);
    EXPECT_FALSE(walker->canWaterJump) << "pushing up while holding breath";
    t.StepSeconds(1.5f);
    // By now Jump has been held for 1.75 s, enough for 7 m/s of change where 6 are needed, so the
    // value must have stopped at 3 and not run on to 4.
    EXPECT_NEAR(walker->swimmingVerticalSpeed, 3, 1e-4f);
    EXPECT_NEAR(body->velocity().y, 3, 0.01f);
}

TEST_F(WaterTest, SurfacingFromADiveNeedsJumpReleasedBeforeJumpingOut) {
    BuildPool(4, {0, 0, 10});
    t.StepSeconds(1);
    ASSERT_TRUE(walker->holdingBreath);
    t.Hold("Jump");
    // Coming back in less than the 5 s cap means that the loop ended because the breath was
    // released, not because time ran out.
    EXPECT_LT(StepWhile([&] { return walker->holdingBreath; }, 5), 5) << "swims up to the surface";
    EXPECT_GT(walker->eyePos.y, 4);
    // Risen until the body's top is 0.9 out, it bobs up once and floats there: at the surface
    // Jump no longer pushes up.
    t.StepSeconds(1.5f);
    EXPECT_TRUE(walker->swimming);
    EXPECT_FALSE(walker->belowWater);
    // Floating with 0.9 of the body out fits the depth rules: inside the 0.95 limit for swimming,
    // and at the 0.9 limit where belowWater ends.
    EXPECT_NEAR(Top(), 4 + 0.9f, 0.05f);
    EXPECT_FLOAT_EQ(walker->swimmingVerticalSpeed, 0);
    EXPECT_FALSE(walker->canWaterJump);
    EXPECT_FALSE(walker->jumping) << "still holding the push-up";

    // The key that pushed the player up must be let go before it can start a jump; canWaterJump
    // comes back on that release and the next press uses it.
    t.Release("Jump");
    t.Step(3);
    EXPECT_TRUE(walker->canWaterJump);
    Tap("Jump");
    EXPECT_TRUE(walker->jumping) << "a fresh press jumps out of the water";
}

// --- breath ----------------------------------------------------------------------------------

TEST_F(WaterTest, BreathRunsOutThenDrowningHurtsEveryFewSecondsAndSurfacingGasps) {
    BuildPool(3, {0, 0, 10});
    t.Step(2);
    ASSERT_TRUE(walker->holdingBreath);
    // All times below count from the walker's own dive start, so the frames stepped before this
    // point do not shift them.
    const float dive = walker->diveStartTime;
    std::vector<float> hurtAt;
    // -1 marks that drowning has not begun; the loop fills it once, on the first frame that shows
    // the flag.
    float drowningAt = -1;
    float hp = hub->hitPoints;
    while (t.world.time.time - dive < 20) {
        t.Step();
        if (walker->drowning && drowningAt < 0) drowningAt = float(t.world.time.time - dive);
        if (hub->hitPoints < hp) {
            EXPECT_NEAR(hp - hub->hitPoints, 7, 1e-4f);
            hurtAt.push_back(float(t.world.time.time - dive));
            // The new value becomes the base for the next comparison, so each loss of 7 is
            // recorded once and with its own time.
            hp = hub->hitPoints;
        }
    }
    EXPECT_NEAR(drowningAt, 10, 0.05f);
    // The first loss comes at 15 s and then one every 1.75 s: 15, 16.75 and 18.5. The fourth would
    // fall at 20.25 s, just after the loop ends at 20.
    ASSERT_EQ(hurtAt.size(), 3u);
    EXPECT_NEAR(hurtAt[0], 15, 0.05f);
    EXPECT_NEAR(hurtAt[1], 16.75f, 0.05f);
    EXPECT_NEAR(hurtAt[2], 18.5f, 0.05f);
    EXPECT_EQ(Played("gasp"), 0);

    body->setPosition({0, 1, 20});  // hauled out
    t.Step(5);
    EXPECT_FALSE(walker->drowning);
    EXPECT_EQ(Played("gasp"), 1);
    t.Step(30);
    EXPECT_EQ(Played("gasp"), 1) << "one gasp per surfacing";
}

TEST_F(WaterTest, AnInvulnerablePlayerNeverDrowns) {
    BuildPool(3, {0, 0, 10}, "{}", R"({"invulnerable": true})");
    // Long enough to pass the start of drowning at 10 s and the losses at 15 s and 16.75 s that an
    // ordinary player would take.
    t.StepSeconds(17);
    EXPECT_TRUE(walker->holdingBreath);
    EXPECT_FALSE(walker->drowning);
    EXPECT_FLOAT_EQ(hub->hitPoints, 100);
}

// --- guns under water --------------------------------------------------------------------------

TEST_F(WaterTest, UnderWaterOnlyAGunMadeForItAndHeldUpFires) {
    struct Case {
        bool fireableUnderwater, lowerGunForSwim, fires;
    };
    // The rows take away one obstacle at a time: a gun not made for water, then one that is made
    // for it but lowered, then one that is also held up.
    const Case cases[] = {{false, false, false}, {true, true, false}, {true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("fireableUnderwater ") + (c.fireableUnderwater ? "on" : "off") + ", lowerGunForSwim " +
                     (c.lowerGunForSwim ? "on" : "off"));
        BuildPool(3, {0, 0, 10}, c.lowerGunForSwim ? "{}" : R"({"lowerGunForSwim": false})");
        QuillomarWeaponBehavior* gun = hub->WeaponBehaviorComponent.get();
        ASSERT_NE(gun, nullptr);
        gun->fireableUnderwater = c.fireableUnderwater;
        t.StepSeconds(2.5f);
        ASSERT_TRUE(walker->holdingBreath);
        // Counted after the wait and just before the trigger, so a fall in the count can come from
        // this shot alone.
        const int rounds = gun->bulletsLeft;
        ASSERT_GT(rounds, 0);
        t.Hold("Fire");
        t.StepSeconds(0.2f);
        t.Release("Fire");
        t.Step(5);
        EXPECT_EQ(gun->bulletsLeft < rounds, c.fires);
        t.world.UnloadScene(false);
    }
}

TEST_F(WaterTest, HoldingBreathPutsTheGunDownAndSurfacingBringsItBack) {
    for (const bool lowerGunForSwim : {true, false}) {
        SCOPED_TRACE(lowerGunForSwim ? "lowerGunForSwim on" : "lowerGunForSwim off");
        // Dry beside the pool first.
        BuildPool(3, {0, 0, 20}, lowerGunForSwim ? "{}" : R"({"lowerGunForSwim": false})");
        QuillomarWeaponBehavior* gun = hub->WeaponBehaviorComponent.get();
        auto* sights = t.Get<QuillomarIronsights>("Player");
        ASSERT_TRUE(gun && sights && sights->gun);
        // Where the gun sits in front of the camera, along the camera's up.
        const auto gunHeight = [&] { return sights->gun->localPosition().y; };
        t.StepSeconds(2.5f);
        ASSERT_FALSE(walker->inWater);
        ASSERT_TRUE(gun->canShoot);
        const float dry = gunHeight();

        body->setPosition({0, 1, 10});  // standing on the bottom, eyes under the surface
        t.StepSeconds(1.5f);
        ASSERT_TRUE(walker->holdingBreath);
        // Holding breath hides the gun and blocks it through the same setting: with
        // lowerGunForSwim off it stays up, can shoot and keeps its dry height, otherwise it sinks
        // by about 0.4.
        EXPECT_EQ(walker->hideWeapon, lowerGunForSwim);
        EXPECT_EQ(gun->canShoot, !lowerGunForSwim);
        EXPECT_NEAR(dry - gunHeight(), lowerGunForSwim ? 0.4f : 0.0f, 0.05f);

        // Back on dry land the gun comes up and, after its recovery, fires again.
        body->setPosition({0, 1, 20});
        t.StepSeconds(1.5f);
        ASSERT_FALSE(walker->holdingBreath);
        EXPECT_TRUE(gun->canShoot);
        EXPECT_NEAR(gunHeight(), dry, 0.05f);
        const int rounds = gun->bulletsLeft;
        t.Hold("Fire");
        t.StepSeconds(0.2f);
        t.Release("Fire");
        t.Step(5);
        EXPECT_LT(gun->bulletsLeft, rounds);
        t.world.UnloadScene(false);
    }
}

// --- splashes --------------------------------------------------------------------------------

class WaterSplashes : public WaterTest {
protected:
    // Adds up the live particles of the emitters found through the splash object, children
    // included, so the test does not depend on which of them does the work.
    int SplashParticles() {
        int n = 0;
        for (ParticleEmitter* e : zone->waterSplash->GetComponentsInChildren<ParticleEmitter>())
            n += e->particleCount();
        return n;
    }
};

TEST_F(WaterSplashes, WalkingInIsQuietFallingInSplashes) {
    // The player starts 3 m before the pool's edge at z = 6 and walks in over level floor, so it
    // enters without any fall.
    BuildPool(1.02f, {0, 0, 3});
    t.Hold("Forward");
    StepWhile([&] { return !walker->inWater; }, 3);
    ASSERT_TRUE(walker->inWater);
    t.Step(10);
    EXPECT_EQ(Played("land_water"), 0);
    EXPECT_EQ(SplashParticles(), 0);
    t.world.UnloadScene(false);

    BuildPool(1.02f, {0, 4, 10});
    StepWhile([&] { return !walker->inWater; }, 3);
    ASSERT_TRUE(walker->inWater);
    // Checked on the frame in which the flag first shows, so sound and particles must start
    // together with the entry and not some frames later.
    EXPECT_EQ(Played("land_water"), 1);
    EXPECT_GT(SplashParticles(), 0);
    const Vector3 at = zone->waterSplash->transform().position();
    // The splash is placed 0.01 above the surface and at the spot where the body came in, not at
    // the middle of the pool's volume.
    EXPECT_NEAR(at.y, 1.02f + 0.01f, 1e-4f);
    EXPECT_NEAR(at.z, 10, 0.05f);
    t.StepSeconds(1.5f);
    EXPECT_EQ(Played("land_water"), 1) << "once per fall";
    EXPECT_FALSE(walker->landState) << "the dry landing sound is not played in water";
}

TEST_F(WaterSplashes, DroppedObjectsSplashByTagAtMostOnceInAMoment) {
    // Loose bodies at (x, 3, 12) dropped in one after another; the player stands aside.
    const auto crate = [](const std::string& name, const std::string& tag, float x) {
        return R"({ "name": ")" + name + R"(", "tag": ")" + tag + R"(", "transform": { "position": [)" +
               FormatNumber(x) + R"(, 3, 12] }, "components": [ { "type": "Rigidbody", "mass": 5, "useGravity": false },
                 { "type": "BoxCollider", "size": [0.4, 0.4, 0.4] } ] },)";
    };
    // The player is built at z = 30, far from the water, so any splash counted here belongs to a
    // dropped body.
    BuildPool(1, {0, 0, 30}, "{}", "{}", crate("Crate", "Wood", -2) + crate("Crate2", "Wood", 0) +
                                             crate("Rock", "Stone", 2) + crate("Tin", "Metal", 3));
    t.Step(5);
    // The bodies hover without gravity until called. WakeUp goes with the change so that a body
    // put to sleep while it hung still begins to fall.
    const auto drop = [&](const char* name) {
        Rigidbody* b = t.Get<Rigidbody>(name);
        b->useGravity = true;
        b->WakeUp();
    };
    drop("Crate");
    StepWhile([&] { return Played("land_water") == 0; }, 2);
    EXPECT_EQ(Played("land_water"), 1);
    EXPECT_GT(SplashParticles(), 0);
    // The shared splash object must have moved to the crate's own x, which shows that it follows
    // the body that fell in.
    EXPECT_NEAR(zone->waterSplash->transform().position().x, -2, 0.05f);

    drop("Crate2");  // within 0.6 s of the first
    t.StepSeconds(0.3f);
    EXPECT_EQ(Played("land_water"), 1);

    drop("Rock");  // stone is not among the splashing tags
    t.StepSeconds(1.5f);
    EXPECT_EQ(Played("land_water"), 1);

    // More than a second has gone by since the last splash, so the quiet time is over and a
    // splashing tag is heard again, bringing the count to two.
    drop("Tin");
    t.StepSeconds(1);
    EXPECT_EQ(Played("land_water"), 2);
}

TEST_F(WaterSplashes, TreadingWaterRipplesAndSwimmingLeavesATrail) {
    BuildPool(1.07f, {0, 0, 8});
    // Counts the emitter on the effect object itself, without children, so the ripple and the
    // trail can be told apart.
    const auto count = [](const Ref<GameObject>& effect) { return effect->GetComponent<ParticleEmitter>()->particleCount(); };
    t.StepSeconds(1);
    ASSERT_TRUE(zone->rippleEffect && zone->splashTrail);
    EXPECT_GT(count(zone->rippleEffect), 0);
    // Standing still gives ripples but no trail; the trail has to wait until Forward moves the
    // swimmer.
    EXPECT_EQ(count(zone->splashTrail), 0);
    EXPECT_NEAR(zone->rippleEffect->transform().position().y, 1.07f + 0.0005f, 1e-4f);
    t.Hold("Forward");
    t.StepSeconds(0.5f);
    EXPECT_GT(count(zone->splashTrail), 0);
}

// --- the underwater look ---------------------------------------------------------------------

// A camera and a pool whose surface is at 2, without a player: the look follows the camera.
class UnderwaterLook : public ::testing::Test {
protected:
    TestWorld t;
    QuillomarWaterZone* zone = nullptr;
    Transform* cam = nullptr;

    void SetUp() override {
        const std::string scene = R"({
          "settings": { "render": { "fog": true, "fogMode": "exponential", "fogColor": [0.1, 0.1, 0.1],
                                    "fogDensity": 0.02, "ambientLight": [0.3, 0.3, 0.3] } },
          "objects": [
            { "name": "Sun", "transform": { "rotation": [50, 0, 0] },
              "components": [ { "type": "Light", "lightType": "directional", "color": [1, 0.9, 0.8] } ] },
            { "name": "Camera", "tag": "MainCamera", "transform": { "position": [0, 5, 0] },
              "components": [ { "type": "Camera" } ] },
            { "name": "Radio", "components": [ { "type": "AudioSource", "clip": "amb_hotel", "loop": true } ] },
            { "name": "Pool", "layer": 2, "transform": { "position": [0, 0, 0] },
              "components": [
                { "type": "BoxCollider", "isTrigger": true, "size": [10, 4, 10] },
                { "type": "QuillomarWaterZone", "underwaterSound": "bubbles", "aboveWaterAudioSources": ["Radio"],
                  "waterPlane": "Pool/Underside", "waterPlaneTop": "Pool/Surface",
                  "changeSunlightColor": true, "underwaterLightEnabled": true, "underwaterLightColor": [0.05, 0.1, 0.12],
                  "underwaterFogEnabled": true, "underwaterFogColor": [0.1, 0.25, 0.3],
                  "useCausticsLight": true, "causticsLight": "Caustics", "frames": ["caustics_0", "caustics_1", "caustics_2"],
                  "fps": 10 } ],
              "children": [ { "name": "Surface", "transform": { "position": [0, 2, 0] } },
                            { "name": "Underside", "transform": { "position": [0, 1.99, 0] } } ] },
            { "name": "Caustics", "transform": { "position": [0, 1.9, 0], "rotation": [90, 0, 0] },
              "components": [ { "type": "Light", "lightType": "spot", "spotAngle": 120, "range": 6 } ] } ] })";
        ASSERT_EQ(t.Load(scene), "");
        zone = t.Get<QuillomarWaterZone>("Pool");
        cam = &t.Find("Camera")->transform();
        // One frame lets the components start and apply the look above water, the state the tests
        // begin from.
        t.Step();
    }
    // Moves the camera and steps one frame, so a switch that took longer than that would fail the
    // checks after it.
    void CameraAt(float y) {
        cam->setPosition({0, y, 0});
        t.Step();
    }
    bool On() const { return zone->effectsState; }
};

TEST_F(UnderwaterLook, SwitchesWhenThePointJustBelowTheCameraCrossesTheSurface) {
    struct Case {
        float y;
        bool on;
    };
    // The test point is 0.2 below the camera: 0.1 above the surface is already under water.
    const Case path[] = {{2.5f, false}, {2.21f, false}, {2.19f, true}, {2.1f, true}, {0.5f, true},
                         {2.19f, true}, {2.21f, false}, {3, false},  {2.1f, true}};
    for (const Case& c : path) {
        CameraAt(c.y);
        EXPECT_EQ(On(), c.on) << "camera at " << c.y;
    }
    // The camera stays at 2.1, which was under water upright. Turned over, its point lies at 2.1 +
    // 0.2 = 2.3, above the surface, so the offset follows the camera's own down and not the
    // world's.
    cam->setRotation(Euler(0, 0, 180));  // upside down: the test point is above the lens
    t.Step();
    EXPECT_FALSE(On());
}

TEST_F(UnderwaterLook, DivingSwapsTheSceneLookAndSurfacingRestoresIt) {
    // A reference to the world's live settings, so the same name shows the look under water and
    // again after surfacing.
    RenderSettings& look = RenderSettings::Of(t.world);
    Light* sun = t.Get<Light>("Sun");
    AudioSource* radio = t.Get<AudioSource>("Radio");
    ASSERT_TRUE(radio->isPlaying());
    EXPECT_FALSE(zone->waterPlane->activeSelf());
    EXPECT_TRUE(zone->waterPlaneTop->activeSelf());
    EXPECT_FALSE(zone->causticsLight->gameObject().activeSelf());

    // The scene starts with exponential fog, so the linear mode, the new colours and the swapped
    // sounds and planes can come from the dive alone.
    CameraAt(1);
    EXPECT_TRUE(look.fog);
    EXPECT_EQ(look.fogMode, FogMode::Linear);
    EXPECT_FLOAT_EQ(look.fogEndDistance, 15);
    EXPECT_FLOAT_EQ(look.fogColor.g, 0.25f);
    EXPECT_FLOAT_EQ(look.ambientLight.b, 0.12f);
    EXPECT_FLOAT_EQ(sun->color.r, 0.15f);
    EXPECT_TRUE(zone->audioSource->isPlaying());
    EXPECT_FALSE(radio->isPlaying());
    EXPECT_TRUE(zone->waterPlane->activeSelf());
    EXPECT_FALSE(zone->waterPlaneTop->activeSelf());
    EXPECT_TRUE(zone->causticsLight->gameObject().activeSelf());
    // The caustics cycle through their frames while shown, ten a second here.
    Light* caustics = zone->causticsLight.get();
    EXPECT_TRUE(caustics->cutAbove) << "nothing above the water gets the caustics";
    EXPECT_FLOAT_EQ(caustics->cutHeight, 2) << "cut at the surface, not the underside";
    std::vector<std::string> seen;
    for (int i = 0; i < 24; ++i) {
        t.Step();
        const std::string& now = caustics->cookie.name;
        // Records a frame name when it differs from the last one and skips the empty name, so seen
        // holds the order of changes however many steps each frame lasts.
        if (!now.empty() && (seen.empty() || seen.back() != now)) seen.push_back(now);
    }
    EXPECT_GE(seen.size(), 4u);
    for (size_t i = 1; i < seen.size(); ++i) {
        // The last character of the name is its number: after caustics_2 comes (2 + 1) % 3 = 0,
        // back to the start. This works for single-digit frames, as in this scene.
        const int a = seen[i - 1].back() - '0', b = seen[i].back() - '0';
        EXPECT_EQ(b, (a + 1) % 3) << "frames in order";
    }

    // The values expected from here on are those written in the scene's settings and on its sun,
    // so the zone has to keep them through the dive and put them back.
    CameraAt(4);
    EXPECT_TRUE(look.fog);
    EXPECT_EQ(look.fogMode, FogMode::Exponential);
    EXPECT_FLOAT_EQ(look.fogDensity, 0.02f);
    EXPECT_FLOAT_EQ(look.fogColor.g, 0.1f);
    EXPECT_FLOAT_EQ(look.ambientLight.b, 0.3f);
    EXPECT_FLOAT_EQ(sun->color.g, 0.9f);
    EXPECT_FALSE(zone->audioSource->isPlaying());
    EXPECT_TRUE(radio->isPlaying());
    EXPECT_FALSE(zone->waterPlane->activeSelf());
    EXPECT_TRUE(zone->waterPlaneTop->activeSelf());
    EXPECT_FALSE(zone->causticsLight->gameObject().activeSelf());
}

TEST_F(WaterTest, UnderwaterTheCameraControlAndMuzzleFlashKnow) {
    BuildPool(3, {0, 0, 10}, "{}", "{}");
    t.Step(10);
    // The zone's change of look reaches other code through this flag on the main camera's control,
    // so it must be set under water and cleared again on leaving.
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(t.world);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->viewUnderwater);
    ASSERT_TRUE(zone->bubblesEffect);
    EXPECT_TRUE(zone->bubblesEffect->activeSelf());
    EXPECT_GT(zone->bubblesEffect->GetComponent<ParticleEmitter>()->particleCount(), 0);
    body->setPosition({0, 1, 20});
    t.Step(5);
    EXPECT_FALSE(control->viewUnderwater);
    EXPECT_FALSE(zone->bubblesEffect->activeSelf());
}

// --- the water the player meets ----------------------------------------------------------------

TEST(WaterInTheLevels, StandingOnTheBottomIsUnderwaterAndSwimmingUpSurfaces) {
    struct Case {
        const char* scene;
        const char* zone;
        Vector3 bottom;  // the body's centre standing on the bottom, eyes under water
    };
    // Each y is the centre of a 2 m body, so the floor lies 1 below it: 0.02 in the first level
    // and -3.98 in the second.
    const Case cases[] = {
        {"TestGrounds", "Flooded Cistern/Water", {-31, 1.02f, -27}},
        {"QuillomarGamePlay", "Flooded Cellar/Water", {-10, -2.98f, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        // Made anew for each case, so nothing from one level is left when the next is loaded.
        TestWorld t;
        ASSERT_EQ(t.LoadScene(c.scene), "");
        t.Step();
        // The hotel opens with its intro: Play hands the player over.
        if (auto* intro = t.world.FindObjectOfType<CutSceneController>()) intro->OnPlayButtonClick();
        auto* zone = t.Get<QuillomarWaterZone>(c.zone);
        auto* walker = t.world.FindObjectOfType<QuillomarFPSRigidBodyWalker>();
        ASSERT_TRUE(zone && walker);
        ASSERT_TRUE(zone->waterPlane && zone->waterPlaneTop && zone->audioSource && zone->causticsLight);
        ASSERT_TRUE(zone->waterSplash && zone->rippleEffect && zone->bubblesEffect && zone->splashTrail);
        // The caustics shine from above the surface, are cut at it and reach the bottom.
        const Light& caustics = *zone->causticsLight;
        const float surface = zone->waterPlaneTop->transform().position().y;
        const float light = caustics.transform().position().y;
        EXPECT_TRUE(caustics.cutAbove);
        EXPECT_FLOAT_EQ(caustics.cutHeight, surface);
        EXPECT_GT(light, surface + 1) << "a light at the surface hardly reaches the far floor";
        // c.bottom.y - 1 is the floor's height, so this asks that the way from the lamp down to
        // the floor takes less than half of its range.
        EXPECT_LT(light - (c.bottom.y - 1), 0.5f * caustics.range) << "the floor lies well inside its range";
        walker->GetComponent<Rigidbody>()->setPosition(c.bottom);
        t.StepSeconds(1);
        EXPECT_TRUE(walker->swimming && walker->belowWater && walker->holdingBreath);
        EXPECT_TRUE(zone->effectsState);
        EXPECT_TRUE(zone->waterPlane->activeSelf());
        EXPECT_FALSE(zone->waterPlaneTop->activeSelf());
        EXPECT_EQ(RenderSettings::Of(t.world).fogMode, FogMode::Linear);
        t.Hold("Jump");
        // Jump stays held to the end, so the swimmer is up at the surface: still swimming, but
        // with eyes and camera in the air, which ends both the held breath and the underwater
        // look.
        t.StepSeconds(3);
        EXPECT_FALSE(walker->holdingBreath) << "swum up to the air";
        EXPECT_TRUE(walker->swimming);
        EXPECT_FALSE(zone->effectsState);
        EXPECT_TRUE(zone->waterPlaneTop->activeSelf());
    }
}

}  // namespace
}  // namespace quill
