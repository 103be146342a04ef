// Reloads by magazine and shell by shell, broken off and completed; melee swings and the
// off-hand bash with their timing; blocking with a melee weapon; the body model following
// what the weapon does.
#include <gtest/gtest.h>

#include <functional>

#include "engine/anim/animator.h"

#include "tests/support/test_component.h"
#include "game/weapons/damage_receivers.h"
#include "tests/game/weapons/weapon_rig_fixture.h"

namespace quill {

// Counts hits like a character would.
class TestHitCounter : public Component, public CharacterDamageReceiver {
public:
    int hits = 0;
    float taken = 0;
    float lastHitTime = -1;
    static void Describe(Fields<TestHitCounter>&) {}
    bool DamageAIEnabled() const override { return true; }
    void ApplyDamage(float damage, const Vector3&, const Vector3&, Transform*, bool, bool, Rigidbody*, float) override {
        ++hits;
        taken += damage;
        lastHitTime = float(world().time.time);
    }
};
QUILL_TEST_COMPONENT(TestHitCounter);

namespace {

const char* kCloseTarget = R"(
    { "name": "Target", "layer": 13, "transform": { "position": [0, 1.9, 1.3] },
      "components": [ { "type": "BoxCollider", "size": [2, 3, 0.3] }, { "type": "TestHitCounter" } ] },)";

TEST(WeaponReload, AnEmptyMagazineReloadsItselfFromTheReserve) {
    WeaponRigFixture rig("", 1);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& pistol = rig.weapon();
    pistol.bulletsLeft = 1;
    pistol.ammo = 5;  // fewer than the magazine misses
    rig.Tap("Fire");
    rig.t.StepSeconds(0.3f);
    EXPECT_TRUE(rig.sights().reloading);
    EXPECT_EQ(pistol.bulletsLeft, 0);
    rig.t.StepSeconds(1.2f);
    EXPECT_FALSE(rig.sights().reloading);
    EXPECT_EQ(pistol.bulletsLeft, 5);
    EXPECT_EQ(pistol.ammo, 0);
    // With nothing in reserve, no reload starts.
    rig.weapon().bulletsLeft = 0;
    rig.t.StepSeconds(0.5f);
    EXPECT_FALSE(rig.sights().reloading);
}

TEST(WeaponReload, TheReloadKeyTopsUpAndAFullMagazineIgnoresIt) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& rifle = rig.weapon();
    rig.Tap("Reload");
    EXPECT_FALSE(rig.sights().reloading);
    rig.t.Step();
    rifle.bulletsLeft = 12;
    rig.Tap("Reload");
    EXPECT_TRUE(rig.sights().reloading);
    rig.t.StepSeconds(2.2f);
    EXPECT_EQ(rifle.bulletsLeft, 30);
    EXPECT_EQ(rifle.ammo, 90 - 18);
}

// Sprinting away breaks a magazine reload off: past half its time the magazine is seated,
// before that it is lost.
TEST(WeaponReload, SprintingAwayCompletesAReloadOnlyPastHalfway) {
    for (const float into : {0.8f, 1.3f}) {
        SCOPED_TRACE(into);
        WeaponRigFixture rig("", 5);
        ASSERT_EQ(rig.error, "");
        QuillomarWeaponBehavior& rifle = rig.weapon();
        rifle.bulletsLeft = 0;  // reloads by itself (2.1 s), so a sprint may complete it
        rig.t.Step();
        ASSERT_TRUE(rig.sights().reloading);
        rig.t.StepSeconds(into - 0.1f);
        rig.t.Hold("Forward");
        rig.t.Hold("Sprint");
        rig.t.StepSeconds(0.3f);
        EXPECT_FALSE(rig.sights().reloading);
        EXPECT_EQ(rifle.bulletsLeft, into > 1.05f ? 30 : 0);
    }
}

TEST(WeaponReload, ReloadingCancelsASprint) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    rig.weapon().bulletsLeft = 10;
    rig.t.Hold("Forward");
    rig.t.Hold("Sprint");
    rig.t.StepSeconds(0.5f);
    ASSERT_TRUE(rig.walker().sprintActive);
    rig.Tap("Reload");
    rig.t.StepSeconds(0.1f);
    EXPECT_FALSE(rig.walker().sprintActive);
    EXPECT_TRUE(rig.sights().reloading);
}

TEST(WeaponReload, AShotgunLoadsShellByShellAndMayFireOnceTwoAreIn) {
    WeaponRigFixture rig("", 3);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& shotgun = rig.weapon();
    shotgun.bulletsLeft = 2;
    rig.Tap("Reload");
    rig.t.Step();
    EXPECT_EQ(shotgun.bulletsLeft, 3);  // the first shell goes in at once
    EXPECT_EQ(shotgun.ammo, 23);
    rig.t.StepSeconds(0.6f);
    EXPECT_EQ(shotgun.bulletsLeft, 4);  // then one per 0.55 s
    EXPECT_TRUE(rig.sights().reloading);
    // Two shells in: held fire breaks the loading off once a step's time has passed; the
    // next press shoots.
    rig.t.Hold("Fire");
    rig.t.StepSeconds(0.7f);
    rig.t.Release("Fire");
    rig.t.Step();
    EXPECT_FALSE(rig.sights().reloading);
    EXPECT_EQ(shotgun.bulletsReloaded, 0);
    const int loaded = shotgun.bulletsLeft;
    rig.Tap("Fire");
    EXPECT_EQ(shotgun.bulletsLeft, loaded - 1);
    // A reload run to the end fills the tube and closes with the pump.
    rig.t.StepSeconds(1.0f);
    rig.Tap("Reload");
    rig.t.StepSeconds(3.0f);
    EXPECT_EQ(shotgun.bulletsLeft, 6);
    EXPECT_FALSE(rig.sights().reloading);
    EXPECT_GT(shotgun.reloadLastStartTime, 0);
}

TEST(WeaponReload, AShotgunWithOneShellInCannotFireThroughItsReload) {
    WeaponRigFixture rig("", 3);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& shotgun = rig.weapon();
    shotgun.bulletsLeft = 0;
    rig.t.Step();  // the empty tube reloads by itself; the first shell is in at once
    ASSERT_TRUE(rig.sights().reloading);
    EXPECT_EQ(shotgun.bulletsLeft, 1);
    rig.t.Hold("Fire");
    rig.t.StepSeconds(0.3f);
    EXPECT_EQ(shotgun.bulletsLeft, 1);
    EXPECT_TRUE(rig.sights().reloading);
}

TEST(WeaponMelee, AKnifeHitsAfterItsSwingDelayAndAlternatesSides) {
    WeaponRigFixture rig(kCloseTarget, 2);
    ASSERT_EQ(rig.error, "");
    TestHitCounter& target = *rig.t.Get<TestHitCounter>("Target");
    QuillomarWeaponBehavior& knife = rig.weapon();
    const float swung = rig.now();
    rig.Tap("Fire");
    EXPECT_TRUE(knife.swingSide);  // the first swing goes left
    rig.t.StepSeconds(0.1f);
    EXPECT_EQ(target.hits, 0);  // still winding up
    rig.t.StepSeconds(0.15f);
    EXPECT_EQ(target.hits, 1);
    EXPECT_NEAR(target.lastHitTime - swung, 0.18f, 0.04f);
    EXPECT_FLOAT_EQ(target.taken, 45);
    rig.t.StepSeconds(0.5f);
    rig.Tap("Fire");
    EXPECT_FALSE(knife.swingSide);  // then right
    rig.t.StepSeconds(0.3f);
    EXPECT_EQ(target.hits, 2);
    EXPECT_EQ(knife.bulletsLeft, 1);  // swings spend nothing
    // A stab in the back comes from the right, whichever side the last swing went.
    rig.t.StepSeconds(0.6f);
    rig.hub().canBackstab = true;
    knife.Fire();
    EXPECT_FALSE(knife.swingSide);
}

// Whether the body model took a trigger: still set, or one of its layers went to the state
// the trigger names.
bool BodyPlayed(const Animator& body, const std::string& trigger) {
    if (body.IsTriggerSet(trigger)) return true;
    for (int layer = 0; layer < body.layerCount(); ++layer)
        if (body.GetCurrentStateInfo(layer).IsName(trigger) || body.GetNextStateInfo(layer).IsName(trigger))
            return true;
    return false;
}

// The player's body plays what the weapon in hand does: swings, the bash, the bow's draw, a
// throw and the shells of a reload.
TEST(WeaponMelee, TheBodyModelFollowsSwingsDrawsThrowsAndShells) {
    WeaponRigFixture rig("", 1);
    ASSERT_EQ(rig.error, "");
    Animator* body = rig.weapon().PlayerModelAnim.get();
    ASSERT_NE(body, nullptr);
    const char* triggers[] = {"SwingLeft", "SwingRight", "OffhandMelee", "BowPull", "Throw", "ReloadSingle", "ReloadLast"};
    struct Case {
        const char* trigger;
        int weapon;
        std::function<void(WeaponRigFixture&)> act;
    };
    const Case cases[] = {
        {"OffhandMelee", 1, [](WeaponRigFixture& r) { r.Tap("Melee Attack"); }},
        {"SwingLeft", 2, [](WeaponRigFixture& r) { r.Tap("Fire"); }},
        {"SwingRight", 2, [](WeaponRigFixture& r) { r.Tap("Fire"); }},
        {"BowPull", 4, [](WeaponRigFixture& r) { r.t.Hold("Fire"); r.t.StepSeconds(0.1f); }},
        {"Throw", 6, [](WeaponRigFixture& r) {
             r.t.Hold("Fire");
             r.t.StepSeconds(0.6f);
             r.t.Release("Fire");
             r.t.Step();
         }},
        {"ReloadSingle", 3, [](WeaponRigFixture& r) {
             r.weapon().bulletsLeft = 3;
             r.Tap("Reload");
         }},
        {"ReloadLast", 3, [](WeaponRigFixture& r) { r.t.StepSeconds(0.6f); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trigger);
        rig.t.StepSeconds(1.0f);  // the last action played out
        if (rig.weapons().currentWeapon != c.weapon) rig.Select(c.weapon);
        ASSERT_EQ(rig.weapons().currentWeapon, c.weapon);
        for (const char* t : triggers) body->ResetTrigger(t);
        c.act(rig);
        EXPECT_TRUE(BodyPlayed(*body, c.trigger));
        rig.t.Release("Fire");
    }
}

TEST(WeaponMelee, AKnifeDoesNotReachAcrossTheRoom) {
    WeaponRigFixture rig(R"(
        { "name": "Target", "layer": 13, "transform": { "position": [0, 1.9, 3] },
          "components": [ { "type": "BoxCollider", "size": [2, 3, 0.3] }, { "type": "TestHitCounter" } ] },)", 2);
    ASSERT_EQ(rig.error, "");
    rig.Tap("Fire");
    rig.t.StepSeconds(0.4f);
    EXPECT_EQ(rig.t.Get<TestHitCounter>("Target")->hits, 0);
}

TEST(WeaponMelee, TheOffhandBashHitsHardWithoutSpendingAShot) {
    WeaponRigFixture rig(kCloseTarget, 1);
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& pistol = rig.weapon();
    rig.Tap("Melee Attack");
    EXPECT_TRUE(pistol.meleeActive);
    rig.t.StepSeconds(0.25f);
    TestHitCounter& target = *rig.t.Get<TestHitCounter>("Target");
    EXPECT_EQ(target.hits, 1);
    EXPECT_FLOAT_EQ(target.taken, 40);
    EXPECT_EQ(pistol.bulletsLeft, 9);
    rig.t.StepSeconds(0.2f);
    EXPECT_FALSE(pistol.meleeActive);
}

TEST(WeaponMelee, ARaisedKnifeBlocksMeleeHitsFromAhead) {
    WeaponRigFixture rig(R"(
        { "name": "Attacker", "transform": { "position": [0, 1, 3] } },)", 2);
    ASSERT_EQ(rig.error, "");
    Transform* attacker = &rig.t.Find("Attacker")->transform();
    rig.hub().zoomed = true;  // the knife held up to block
    rig.hub().ApplyDamage(20, attacker, true);
    EXPECT_TRUE(rig.hub().blockState);
    EXPECT_FLOAT_EQ(rig.hub().hitPoints, 100 - 20 * (1 - 0.65f));
    // A block covers melee only, and the hit broke it.
    EXPECT_FALSE(rig.hub().zoomed);
    rig.hub().zoomed = true;
    rig.hub().ApplyDamage(20, attacker, false);
    EXPECT_FLOAT_EQ(rig.hub().hitPoints, 100 - 20 * (1 - 0.65f) - 20);
}

}  // namespace
}  // namespace quill
