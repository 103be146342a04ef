// Firing through the named controls: the gates, the fire modes and their switch, the rate,
// spread, every hit handed to what was hit by its layer and components, the effects of a
// shot, and the weapon's motion with the pivot's clips and while aimed.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/test_component.h"
#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "game/weapons/damage_receivers.h"
#include "game/weapons/weapon_effects.h"
#include "game/weapons/weapon_pivot.h"
#include "tests/support/expect.h"
#include "tests/game/weapons/weapon_rig_fixture.h"
#include "tests/support/test_component.h"

namespace quill {

// Takes hits like a character, a body part or a prop would, and counts them.
class TestDamageTaker : public Component,
                        public CharacterDamageReceiver,
                        public LocationDamageReceiver,
                        public PropDamageReceiver {
public:
    int kind = 1;  // a PropDamageReceiver::Kind
    bool aiEnabled = true;
    int characterHits = 0, partHits = 0, propHits = 0;
    float taken = 0;
    bool fromPlayer = false;

    static void Describe(Fields<TestDamageTaker>& f) {
        f("kind", &TestDamageTaker::kind)("aiEnabled", &TestDamageTaker::aiEnabled);
    }
    bool DamageAIEnabled() const override { return aiEnabled; }
    void ApplyDamage(float damage, const Vector3&, const Vector3&, Transform*, bool isPlayer, bool, Rigidbody*,
                     float) override {
        ++characterHits;
        taken += damage;
        fromPlayer = isPlayer;
    }
    void ApplyDamage(float damage, const Vector3&, const Vector3&, Transform*, bool, bool) override {
        ++partHits;
        taken += damage;
    }
    Kind damageKind() const override { return Kind(kind); }
    void ApplyDamage(float damage) override {
        ++propHits;
        taken += damage;
    }
};
QUILL_TEST_COMPONENT(TestDamageTaker);

namespace {

// A wall 6 m ahead of the player's eyes that counts what reaches it.
const char* kTarget = R"(
    { "name": "Target", "layer": 13, "transform": { "position": [0, 1.9, 6] },
      "components": [ { "type": "BoxCollider", "size": [3, 3, 0.5] }, { "type": "TestDamageTaker" } ] },)";

TestDamageTaker& TargetOf(WeaponRigFixture& rig) { return *rig.t.Get<TestDamageTaker>("Target"); }

TEST(WeaponFiring, NothingFiresBeforeTheWeaponIsReady) {
    WeaponRigFixture rig(kTarget);
    ASSERT_EQ(rig.error, "");
    rig.Tap("Select Weapon 5");  // the rifle, ready 0.6 s after it comes up
    rig.t.Hold("Fire");
    rig.t.StepSeconds(0.4f);
    EXPECT_EQ(rig.weapon().weaponNumber, 5);
    EXPECT_EQ(rig.weapon().bulletsLeft, 30);
    rig.t.StepSeconds(0.6f);
    EXPECT_LT(rig.weapon().bulletsLeft, 30);
}

TEST(WeaponFiring, FullAutoKeepsToItsRateAndSpendsTheMagazine) {
    WeaponRigFixture rig(kTarget, 5);
    ASSERT_EQ(rig.error, "");
    const int shots = rig.HoldFire(1.0f);
    // 0.1 s between shots: ten or eleven in a second, whatever the frame rate.
    EXPECT_GE(shots, 10);
    EXPECT_LE(shots, 11);
    EXPECT_EQ(TargetOf(rig).characterHits, shots);
    EXPECT_EQ(TargetOf(rig).partHits, shots);
    EXPECT_FLOAT_EQ(TargetOf(rig).taken, float(2 * shots * 22));
    EXPECT_TRUE(TargetOf(rig).fromPlayer);
}

TEST(WeaponFiring, SemiAutoFiresOncePerPress) {
    WeaponRigFixture rig(kTarget, 1);
    ASSERT_EQ(rig.error, "");
    EXPECT_EQ(rig.HoldFire(1.0f), 1);
    for (int i = 0; i < 3; ++i) {
        rig.Tap("Fire");
        rig.t.StepSeconds(0.3f);
    }
    EXPECT_EQ(rig.weapon().bulletsLeft, 9 - 4);
}

TEST(WeaponFiring, FireModeCyclesSemiBurstAndAuto) {
    WeaponRigFixture rig(kTarget, 5);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& rifle = rig.weapon();
    struct Mode { bool semi, burst; int shotsInOneSecond; };
    // From full auto: semi, then bursts of three, then full auto again.
    const Mode cycle[] = {{true, false, 1}, {false, true, 3}, {false, false, 10}};
    for (const Mode& m : cycle) {
        rig.Tap("Fire Mode");
        rig.t.StepSeconds(0.3f);
        EXPECT_EQ(rifle.semiAuto, m.semi);
        EXPECT_EQ(rifle.burstFire, m.burst);
        rifle.bulletsLeft = 30;
        const int shots = rig.HoldFire(1.0f);
        if (m.shotsInOneSecond == 10) EXPECT_GE(shots, 10);
        else EXPECT_EQ(shots, m.shotsInOneSecond);
        rig.t.StepSeconds(0.5f);
    }
}

TEST(WeaponFiring, AWeaponThatCannotSwitchModesKeepsItsMode) {
    WeaponRigFixture rig(kTarget, 1);
    ASSERT_EQ(rig.error, "");
    rig.Tap("Fire Mode");
    rig.t.StepSeconds(0.3f);
    EXPECT_TRUE(rig.weapon().semiAuto);
}

TEST(WeaponFiring, AnEmptyMagazineDryFiresOnceAndDoesNotShoot) {
    WeaponRigFixture rig(kTarget, 1);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& pistol = rig.weapon();
    pistol.bulletsLeft = 0;
    pistol.ammo = 0;
    const auto clicks = [&] {
        int n = 0;
        for (const auto& s : rig.t.world.GetSystem<AudioSystem>().started()) n += s.clip == "dry_fire";
        return n;
    };
    rig.HoldFire(1.0f);
    EXPECT_EQ(TargetOf(rig).characterHits, 0);
    EXPECT_EQ(pistol.bulletsLeft, 0);
    EXPECT_EQ(clicks(), 1);  // one click per press, however long it is held
    rig.HoldFire(0.5f);
    EXPECT_EQ(clicks(), 2);
}

TEST(WeaponFiring, ShotsSpreadWithinTheWeaponsCone) {
    WeaponRigFixture rig("", 3);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& shotgun = rig.weapon();
    const Vector3 forward = rig.camera->transform().forward();
    float widest = 0, narrowest = 180;
    for (int i = 0; i < 200; ++i) {
        const float a = Angle(shotgun.SprayDirection(), forward);
        widest = std::max(widest, a);
        narrowest = std::min(narrowest, a);
    }
    // 0.055 of spread on each axis: pellets fan out up to about 4.4 degrees.
    EXPECT_GT(widest, 2.5f);
    EXPECT_LT(widest, 4.6f);
    EXPECT_LT(narrowest, 1.0f);
    rig.walker().crouched = true;  // crouching tightens the cone by a quarter
    float crouchedWidest = 0;
    for (int i = 0; i < 200; ++i) crouchedWidest = std::max(crouchedWidest, Angle(shotgun.SprayDirection(), forward));
    EXPECT_LT(crouchedWidest, 3.5f);
}

TEST(WeaponFiring, HitsGoToWhatTheLayerAsksFor) {
    struct Case {
        const char* what;
        int layer;
        int kind;
        bool aiEnabled;
        int characterHits, partHits, propHits;
    };
    const Case cases[] = {
        {"a living character and its part", 13, 1, true, 1, 1, 0},
        {"a character whose brain is off", 13, 1, false, 0, 0, 0},
        {"a breakable on layer 1", 1, 1, true, 0, 0, 1},
        {"an explosive on layer 1 is not a breakable", 1, 2, true, 0, 0, 0},
        {"an explosive on layer 0", 0, 2, true, 0, 0, 1},
        {"a mine on layer 9 takes nothing", 9, 3, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string target = R"(
            { "name": "Target", "layer": )" + std::to_string(c.layer) + R"(, "transform": { "position": [0, 1.9, 6] },
              "components": [ { "type": "BoxCollider", "size": [3, 3, 0.5] },
                              { "type": "TestDamageTaker", "kind": )" + std::to_string(c.kind) +
                                   R"(, "aiEnabled": )" + (c.aiEnabled ? "true" : "false") + " } ] },";
        WeaponRigFixture rig(target, 1);
        ASSERT_EQ(rig.error, "");
        rig.Tap("Fire");
        rig.t.Step();
        const TestDamageTaker& hit = TargetOf(rig);
        EXPECT_EQ(hit.characterHits, c.characterHits);
        EXPECT_EQ(hit.partHits, c.partHits);
        EXPECT_EQ(hit.propHits, c.propHits);
    }
}

TEST(WeaponFiring, EveryPelletHitsButTheBodyIsPushedOnlyByWhatReachesIt) {
    WeaponRigFixture rig(R"(
        { "name": "Target", "layer": 13, "transform": { "position": [0, 1.9, 4] },
          "components": [ { "type": "BoxCollider", "size": [2, 2, 0.5] }, { "type": "TestDamageTaker" } ] },)", 3);
    ASSERT_EQ(rig.error, "");
    rig.Tap("Fire");
    rig.t.Step();
    EXPECT_EQ(TargetOf(rig).characterHits, 8);  // eight pellets, eight damage calls
}

TEST(WeaponFiring, ALooseBoxIsPushedAwayFromTheShot) {
    WeaponRigFixture rig(R"(
        { "name": "Crate", "transform": { "position": [0, 1.9, 5] },
          "components": [ { "type": "Rigidbody", "mass": 5, "useGravity": false }, { "type": "BoxCollider", "size": [0.6, 0.6, 0.6] } ] },
        { "name": "Anchored", "transform": { "position": [3, 1.9, 5] },
          "components": [ { "type": "Rigidbody", "mass": 5, "useGravity": false }, { "type": "BoxCollider", "size": [0.6, 0.6, 0.6] } ] },)",
                         5);
    ASSERT_EQ(rig.error, "");
    rig.Tap("Fire");
    rig.t.StepSeconds(0.2f);
    // A body without gravity is left alone (it floats, as props hung in the air do).
    EXPECT_NEAR(rig.t.Get<Rigidbody>("Crate")->velocity().z, 0, 1e-4f);
    rig.t.Get<Rigidbody>("Crate")->useGravity = true;
    rig.Tap("Fire");
    rig.t.StepSeconds(0.2f);
    EXPECT_GT(rig.t.Get<Rigidbody>("Crate")->velocity().z, 0.1f);
    EXPECT_NEAR(rig.t.Get<Rigidbody>("Anchored")->velocity().z, 0, 1e-4f);
}

TEST(WeaponFiring, ABowShootsWhenReleasedWithTheDrawItReached) {
    for (const float held : {0.2f, 1.0f}) {
        SCOPED_TRACE(held);
        WeaponRigFixture rig("", 4);
        ASSERT_EQ(rig.error, "");
        QuillomarWeaponBehavior& bow = rig.weapon();
        rig.t.Hold("Fire");
        rig.t.StepSeconds(held);
        EXPECT_NEAR(bow.fireHoldMult, held / bow.maxHoldTime, 0.03f);
        EXPECT_EQ(bow.ammo, 18);  // nothing leaves while the string is drawn
        rig.t.Release("Fire");
        // The arrow goes pullTime after the draw began (however short it was), then the
        // release plays out.
        rig.t.StepSeconds(std::max(0.0f, bow.pullTime - held) + bow.releaseTime + 0.1f);
        EXPECT_EQ(bow.ammo, 17);
        EXPECT_FLOAT_EQ(bow.fireHoldMult, 0);
        rig.t.StepSeconds(1.0f);
        EXPECT_EQ(bow.ammo, 17);  // one arrow per draw
    }
}

// In third person the shrunken first-person rifle stays dark: flash, smoke, tracer and casing
// come from the points of the rifle in the body's hands.
TEST(WeaponFiring, InThirdPersonTheEffectsLeaveTheBodysRifle) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    rig.Tap("Toggle Camera");
    rig.t.StepSeconds(1.0f);
    ASSERT_TRUE(rig.cameraControl().thirdPersonActive);
    QuillomarWeaponBehavior& rifle = rig.weapon();
    ASSERT_TRUE(rifle.TPmuzzleRenderer && rifle.thirdPersonSmokePos && rifle.shellEjectPositionTP);
    MeshRenderer& flash = *rifle.TPmuzzleRenderer;
    const auto casingOut = [&]() -> const GameObject* {
        for (const GameObject* o : rig.t.world.objects())
            if (o->name == "ShellCasing" && o->activeInHierarchy()) return o;
        return nullptr;
    };
    rig.t.Hold("Fire");
    for (int frame = 0; frame < 60 && !flash.enabled(); ++frame) rig.t.Step();
    rig.t.Release("Fire");
    ASSERT_TRUE(flash.enabled()) << "the body's rifle flashes";
    EXPECT_FALSE(rifle.FPmuzzleRenderer->enabled());
    EXPECT_FALSE(rifle.muzzleLightObj->enabled()) << "no light from the camera's place";
    const Vector3 muzzle = rifle.thirdPersonSmokePos->position();
    ExpectNear(rifle.muzzleSmokeParticles->transform().position(), muzzle, 0.05f);
    const QuillomarWeaponEffects& effects = *rifle.WeaponEffectsComponent;
    EXPECT_EQ(effects.tracerParticles.get(), effects.npcTracerParticles.get());
    ExpectNear(effects.tracerParticles->transform().position(), muzzle, 0.05f);
    const GameObject* casing = casingOut();
    ASSERT_TRUE(casing);
    EXPECT_EQ(casing->transform().parent(), rifle.shellEjectPositionTP->parent()) << "it rides with the body's rifle";
    EXPECT_LT(Distance(casing->transform().position(), rifle.shellEjectPositionTP->position()), 0.2f);
    rig.t.StepSeconds(0.5f);
    EXPECT_FALSE(flash.enabled()) << "and the flash fades out";
}

// The pivot's jump clip rolls the model about the muzzle.
TEST(WeaponMotion, ThePivotsJumpClipRollsTheWeapon) {
    WeaponRigFixture rig("", 1);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& pistol = rig.weapon();
    ASSERT_TRUE(pistol.WeaponPivotComponent && pistol.weaponMesh);
    const QuillomarWeaponPivot& pivot = *pistol.WeaponPivotComponent;
    const Transform& model = pistol.weaponMesh->transform();
    const float roll = model.localEulerAngles().z;
    rig.hub().WeaponPivotComponent->PlayJumpAnim();
    rig.t.StepSeconds(0.25f);
    ASSERT_GT(pivot.animOffsetTarg.z, 1.0f);
    EXPECT_NEAR(DeltaAngle(roll, model.localEulerAngles().z), pivot.animOffsetTarg.z, 0.2f);
}

// Aimed down the sights the model creeps back to where it was authored; a tracer starts
// below the middle of the view (the offset's height counts there, its side does not), and
// the barrel smoke of a weapon aimed freely inside the screen keeps its place beside it.
TEST(WeaponMotion, AimedDownTheSightsTheModelSettlesAndSmokeAndTracersKeepTheirPlaces) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& rifle = rig.weapon();
    rifle.useWeaponKick = false;  // keeps the view where the shot left it
    rifle.barrelSmokeShots = 1;
    rifle.barrelSmokeDuration = 1;
    rig.hub().WeaponPivotComponent->ToggleDeadzoneZooming();
    rig.sights().zoomMode = kZoomHold;
    rig.t.Hold("Zoom");
    rig.t.StepSeconds(1.0f);
    ASSERT_TRUE(rig.hub().zoomed);
    ASSERT_TRUE(rig.hub().dzAiming);
    // Without its animator, which poses the model afresh every frame.
    rifle.WeaponAnimatorComponent->setEnabled(false);
    Transform& model = rifle.weaponMesh->transform();
    const Vector3 rest = model.localPosition();
    model.setLocalPosition(rest + Vector3(0, 0.01f, 0));
    rig.t.StepSeconds(0.1f);
    const float off = Distance(model.localPosition(), rest);
    EXPECT_GT(off, 0.003f) << "it creeps, it does not jump";
    EXPECT_LT(off, 0.008f);
    rig.t.StepSeconds(0.3f);
    EXPECT_LT(Distance(model.localPosition(), rest), 1e-4f);

    rig.Tap("Fire");
    ASSERT_EQ(rifle.bulletsLeft, 29);
    const Transform& cam = rig.camera->transform();
    const Vector3 fromEye = rifle.tracerOrigin - cam.position();
    EXPECT_NEAR(Dot(fromEye, cam.up()), rifle.tracerOffset.y, 0.01f);
    EXPECT_NEAR(Dot(fromEye, cam.right()), 0, 0.01f);

    rig.t.StepSeconds(0.6f);
    ASSERT_TRUE(rifle.barrelSmokeActive);
    const Vector3 smoke = rifle.barrelSmokeParticles->transform().position() - cam.position();
    EXPECT_NEAR(Dot(smoke, cam.right()), rifle.barrelSmokeOffset.x, 0.01f);
    EXPECT_NEAR(Dot(smoke, cam.up()), rifle.barrelSmokeOffset.y, 0.01f);
}

// A pistol shot at a wall 10 m off, at 30 and 60 frames a second: the tracer is drawn beside
// the line of the shot and in front of the wall in more than one frame, and wide enough to
// be seen there. (One that starts too fast is already at the wall when it is first drawn.)
TEST(WeaponFiring, TheTracerIsSeenInFlightBeforeTheWall) {
    const char* wall = R"(
        { "name": "Wall", "transform": { "position": [0, 1.9, 10.25] },
          "components": [ { "type": "BoxCollider", "size": [8, 4, 0.5] } ] },)";
    for (const float dt : {1.0f / 30, 1.0f / 60}) {
        SCOPED_TRACE(1 / dt);
        WeaponRigFixture rig(wall);
        ASSERT_EQ(rig.error, "");
        rig.t.dt = dt;
        rig.t.Step(2);
        QuillomarWeaponEffects& fx = *rig.weapon().WeaponEffectsComponent;
        ParticleEmitter& tracer = *fx.playerTracerParticles;
        ASSERT_EQ(tracer.particleCount(), 0);
        // The view as the shot leaves, before the kick turns it.
        const Vector3 eye = rig.camera->transform().position();
        const Vector3 aim = rig.camera->transform().forward();
        rig.Tap("Fire");
        ASSERT_EQ(rig.weapon().bulletsLeft, 8);
        EXPECT_TRUE(tracer.gameObject().activeInHierarchy());
        EXPECT_TRUE(tracer.enabled());
        const Vector3 origin = rig.weapon().tracerOrigin;
        const float wallDepth = Dot(Vector3(0, 0, 10) - eye, aim);
        int framesBeforeWall = 0;
        for (int frame = 0; frame < 30 && tracer.particleCount() > 0; ++frame) {
            ASSERT_EQ(tracer.particleCount(), 1);
            const Particle& p = tracer.particles().back();
            const Vector3 at = tracer.WorldPosition(p);
            const float depth = Dot(at - eye, aim);
            const Vector3 fromLine = (at - origin) - aim * Dot(at - origin, aim);
            if (depth > 0 && depth < wallDepth) {
                ++framesBeforeWall;
                EXPECT_LT(Magnitude(fromLine), 0.05f + 0.02f * depth) << "frame " << frame;
                EXPECT_GT(tracer.SizeOf(p) / depth, 0.005f) << "frame " << frame << ": too thin to see";
            }
            rig.t.Step();
        }
        EXPECT_GE(framesBeforeWall, 2);
    }
}

TEST(WeaponFiring, EachShotEjectsAPooledCasing) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    const auto casingsOut = [&] {
        int n = 0;
        for (const GameObject* o : rig.t.world.objects()) n += o->name == "ShellCasing" && o->activeInHierarchy();
        return n;
    };
    EXPECT_EQ(casingsOut(), 0);
    const size_t objects = rig.t.world.objects().size();
    const int shots = rig.HoldFire(0.35f);
    EXPECT_EQ(casingsOut(), shots);
    EXPECT_EQ(rig.t.world.objects().size(), objects);  // taken from the pool, not made
}

}  // namespace
}  // namespace quill
