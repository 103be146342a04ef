// Arrows that fly, stick, ride a moving body, drop when what they stuck in goes and lie as
// pickups; grenades whose fuse the throw sets, which bounce before they blow.
#include "engine/physics/physics.h"
#include "game/weapons/damage_receivers.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/pickups.h"
#include "game/weapons/projectiles.h"
#include "game/world/explosives.h"
#include "tests/game/weapons/weapon_rig_fixture.h"
#include "tests/support/test_component.h"

namespace quill {

// A character body that counts what it is dealt.
class TestTargetBody : public Component, public CharacterDamageReceiver {
public:
    // Adds up over calls, so an arrow that dealt its damage twice would show as 140 instead of 70.
    float taken = 0;
    static void Describe(Fields<TestTargetBody>&) {}
    bool DamageAIEnabled() const override { return true; }
    void ApplyDamage(float damage, const Vector3&, const Vector3&, Transform*, bool, bool, Rigidbody*, float) override {
        taken += damage;
    }
};

QUILL_TEST_COMPONENT(TestTargetBody);

namespace {

// The first two are weapon indices, compared with currentWeapon and passed to weaponAt. The last
// two are entries of the object pool, so the pairs are not interchangeable.
constexpr int kBow = 4, kGrenade = 6, kArrowEntry = 11, kGrenadeEntry = 12;

class ProjectileTest : public ::testing::Test {
protected:
    std::unique_ptr<WeaponRigFixture> rig;

    // A failed ASSERT here leaves only Build, not the test that called it.
    void Build(const std::string& objects, int first = 1) {
        rig = std::make_unique<WeaponRigFixture>(objects, first);
        ASSERT_EQ(rig->error, "");
    }
    // An arrow from the pool at from, pointing along +z, launched at speed with the given draw.
    QuillomarArrowObject& Shoot(const Vector3& from, float speed, float draw) {
        GameObject* o = QuillomarObjectPool::instance->SpawnPooledObj(kArrowEntry, from, QuatIdentity());
        auto& arrow = *o->GetComponent<QuillomarArrowObject>();
        // The draw is written after InitializeProjectile, so nothing that call sets can overwrite
        // it. A draw of 0 leaves the arrow its base damage alone, 1 adds all of damageAdd.
        arrow.InitializeProjectile();
        arrow.damageAddAmt = arrow.damageAdd * draw;
        arrow.velFactor = draw;
        arrow.objectPoolIndex = kArrowEntry;
        o->GetComponent<Rigidbody>()->setVelocity({0, 0, speed});
        return arrow;
    }
    // Tests the condition before the clock, so one that already holds costs no step and one met on
    // the last step still counts. The limit runs on unscaled time, and false means it ran out.
    template <class F> bool StepUntil(F done, float seconds) {
        const double end = rig->t.world.time.unscaledTime + seconds;
        while (!done()) {
            if (rig->t.world.time.unscaledTime >= end) return false;
            rig->t.Step();
        }
        return true;
    }
};

TEST_F(ProjectileTest, AFullDrawArrowDealsSeventyAndLooksOnePointSixAhead) {
    // The target's face is 1.3 m ahead of the arrow: out of a slack arrow's look-ahead of 0.4.
    Build(R"({ "name": "Target", "layer": 13, "transform": { "position": [0, 1.5, 5] },
               "components": [ { "type": "BoxCollider", "size": [1, 2, 0.4] }, { "type": "TestTargetBody" } ] },)");
    auto* target = rig->t.Get<TestTargetBody>("Target");
    // The box is 0.4 deep around z = 5, so its face is at 4.8, and 4.8 - 3.5 gives the 1.3 m. A
    // speed of 1 hardly moves the arrow in one step, which leaves the look-ahead to decide the
    // hit.
    QuillomarArrowObject& slack = Shoot({-0.2f, 1.5f, 3.5f}, 1, 0);
    rig->t.Step();
    EXPECT_FALSE(slack.hit);
    // The same arrow now has a full draw, whose look-ahead of 1.6 covers the remaining gap. Both
    // fields must change, because Shoot worked out the extra damage from a draw of 0.
    slack.velFactor = 1;
    slack.damageAddAmt = slack.damageAdd;
    rig->t.Step();
    ASSERT_TRUE(slack.hit);
    EXPECT_FLOAT_EQ(target->taken, 70);
    EXPECT_EQ(slack.gameObject().tag, "Usable");
    EXPECT_TRUE(slack.AmmoPickupComponent->enabled()) << "lies there to be picked up";
    EXPECT_TRUE(slack.myRigidbody->isKinematic);
    // The arrow flew 0.2 to one side of the centre, so a straight path could never bring it nearer
    // than 0.2. A distance of 0.15 shows that the hit moved it inwards.
    EXPECT_NEAR(Distance(slack.transform().position(), {0, 1.5f, 5}), 0.15f, 0.02f) << "sits in the body";
}

TEST_F(ProjectileTest, AnArrowInARollingBarrelPushesItAndRidesAlong) {
    Build(R"({ "name": "Barrel", "transform": { "position": [0, 0.5, 6] },
               "components": [ { "type": "Rigidbody", "mass": 2 }, { "type": "CapsuleCollider", "radius": 0.4, "height": 1 } ] },)");
    auto* barrel = rig->t.Get<Rigidbody>("Barrel");
    // Gives the barrel time to settle on the floor, so that the speed measured later comes from
    // the arrow.
    rig->t.StepSeconds(0.5f);
    QuillomarArrowObject& arrow = Shoot({0, 0.5f, 3}, 30, 1);
    ASSERT_TRUE(StepUntil([&] { return arrow.hit; }, 1));
    rig->t.Step(2);
    EXPECT_GT(barrel->velocity().z, 0.2f) << "pushed along the arrow";
    ASSERT_TRUE(arrow.emptyObject);
    // Replaces the push along z with a roll along x. The arrow had no sideways speed of its own,
    // so any x it gains must come from the barrel.
    barrel->setVelocity({3, 0, 0});
    rig->t.StepSeconds(1);
    EXPECT_GT(barrel->transform().position().x, 1.5f);
    EXPECT_GT(arrow.transform().position().x, 1.2f) << "went with the barrel";
    EXPECT_LT(Distance(arrow.transform().position(), barrel->transform().position()), 0.8f) << "still in it";
}

TEST_F(ProjectileTest, AnArrowInABreakableThatBreaksDropsAndIsPickedUpIntoTheBow) {
    Build(R"({ "name": "Plank", "transform": { "position": [0, 1.5, 6] },
               "components": [ { "type": "BoxCollider", "size": [2, 1, 0.1] } ] },)");
    QuillomarArrowObject& arrow = Shoot({0, 1.5f, 3}, 30, 0.5f);
    ASSERT_TRUE(StepUntil([&] { return arrow.hit; }, 1));
    rig->t.StepSeconds(0.5f);
    EXPECT_FALSE(arrow.falling);
    EXPECT_GT(arrow.transform().position().y, 1.2f) << "still stuck";

    // Only the collider goes; the object stays in the scene. The arrow therefore has to notice a
    // disabled collider, not just a destroyed object.
    rig->t.Get<BoxCollider>("Plank")->setEnabled(false);  // broken
    rig->t.StepSeconds(2);
    EXPECT_TRUE(arrow.falling);
    // A dropped arrow needs both changes: a kinematic body would not fall, and a trigger collider
    // would pass through the floor.
    EXPECT_FALSE(arrow.myRigidbody->isKinematic);
    EXPECT_FALSE(arrow.myBoxCol->isTrigger);
    EXPECT_LT(arrow.transform().position().y, 0.3f) << "on the floor";

    QuillomarWeaponBehavior& bow = rig->weaponAt(kBow);
    const int before = bow.ammo;
    arrow.AmmoPickupComponent->PickUpItem(rig->player);
    EXPECT_EQ(bow.ammo, before + 1);
    EXPECT_FALSE(arrow.gameObject().activeSelf()) << "back in the pool";
}

TEST_F(ProjectileTest, AStuckArrowGoesBackToThePoolAfterItsWait) {
    Build(R"({ "name": "Wall", "transform": { "position": [0, 1.5, 6] },
               "components": [ { "type": "BoxCollider", "size": [4, 3, 0.3] } ] },)");
    QuillomarArrowObject& arrow = Shoot({0, 1.5f, 3}, 30, 0);
    // The flight is 2.85 m at 30 m/s, under 0.1 s, so the checks at 1.8 s and 2.2 s after the hit
    // lie on either side of the two seconds whether the wait counts from launch or from impact.
    arrow.waitDuration = 2;
    ASSERT_TRUE(StepUntil([&] { return arrow.hit; }, 1));
    rig->t.StepSeconds(1.8f);
    EXPECT_TRUE(arrow.gameObject().activeSelf());
    rig->t.StepSeconds(0.4f);
    EXPECT_FALSE(arrow.gameObject().activeSelf());
}

TEST_F(ProjectileTest, AGrenadeBouncesAndItsFuseSetsOffItsExplosiveOnTime) {
    Build("");
    GameObject* g = QuillomarObjectPool::instance->SpawnPooledObj(kGrenadeEntry, {0, 2, 4}, QuatIdentity());
    auto& grenade = *g->GetComponent<QuillomarGrenadeObject>();
    QuillomarExplosiveObject* explosive = grenade.ExplosiveObjectComponent.get();
    ASSERT_NE(explosive, nullptr) << "the grenade explodes through its own explosive";
    // Stands in for the throw, which would otherwise set the fuse, and comes before the first
    // step.
    grenade.fuseTimeAmt = 2.5f;
    Rigidbody& body = *g->GetComponent<Rigidbody>();
    bool fell = false, bounced = false;
    const float start = rig->now();
    // Stops 0.1 s short of the fuse, so the check that nothing has detonated still means
    // something. Upward speed counts as a bounce only after a real fall.
    while (rig->now() - start < 2.4f) {
        rig->t.Step();
        fell = fell || body.velocity().y < -3;
        bounced = bounced || (fell && body.velocity().y > 1);
    }
    EXPECT_TRUE(bounced) << "comes back up off the floor";
    EXPECT_FALSE(explosive->detonated);
    ASSERT_TRUE(StepUntil([&] { return explosive->detonated; }, 0.2f));
    EXPECT_NEAR(rig->now() - start, 2.5f, 0.02f);
    // The fuse deals the explosive its hit points plus one: with 100 points, 100 - 101 = -1.
    EXPECT_FLOAT_EQ(explosive->hitPoints, -1) << "one more than its hit points";
}

TEST_F(ProjectileTest, AThrowAfterTheLongestHoldBurnsAFifthOfASecondAndAnArrowTakesItsDraw) {
    Build("", kGrenade);
    QuillomarWeaponBehavior& hand = rig->weapon();
    ASSERT_EQ(rig->weapons().currentWeapon, kGrenade);
    rig->t.Hold("Fire");
    // Holding half a second past the limit shows that extra time does not shorten the fuse below
    // 0.2 s.
    rig->t.StepSeconds(hand.maxHoldTime + 0.5f);
    rig->t.Release("Fire");
    // The projectile appears some time after the release, so the test waits for it instead of
    // reading it at once.
    ASSERT_TRUE(StepUntil([&] { return hand.projectile.get() != nullptr; }, 2));
    auto* grenade = hand.projectile->GetComponent<QuillomarGrenadeObject>();
    ASSERT_TRUE(grenade);
    EXPECT_NEAR(grenade->fuseTimeAmt, 0.2f, 0.025f) << "the hold may pass its limit by a frame";

    // The 0.2 s fuse has run out by the time the bow is selected.
    rig->t.StepSeconds(1);
    rig->Select(kBow);
    ASSERT_EQ(rig->weapons().currentWeapon, kBow);
    QuillomarWeaponBehavior& bow = rig->weapon();
    rig->t.Hold("Fire");
    rig->t.StepSeconds(bow.maxHoldTime + 0.5f);
    rig->t.Release("Fire");
    ASSERT_TRUE(StepUntil([&] { return bow.projectile.get() != nullptr; }, 2));
    auto* arrow = bow.projectile->GetComponent<QuillomarArrowObject>();
    ASSERT_TRUE(arrow);
    EXPECT_NEAR(arrow->velFactor, 1, 0.02f);
    EXPECT_FLOAT_EQ(arrow->damageAddAmt, arrow->damageAdd * arrow->velFactor) << "the arrow's own extra damage";
    // Agrees with the 70 dealt in the first test. The tolerance allows for a draw that ends
    // slightly off 1.
    EXPECT_NEAR(arrow->damage + arrow->damageAddAmt, 70, 1.5f) << "a full draw of the rig's bow";
    EXPECT_EQ(arrow->objectPoolIndex, kArrowEntry);
}

}  // namespace
}  // namespace quill
