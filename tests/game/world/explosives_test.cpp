// Barrels and mines: the fall-off and the lift of their push, what shields and what the mask
// leaves out, chains that never blow the same thing twice, pooled grenades coming back whole,
// and mines that settle, beep, blast and stay or go.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/renderers.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/projectiles.h"
#include "game/world/breakable_object.h"
#include "game/world/explosives.h"
#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::WalkerTest;

// Scenes are put together from JSON fragments, and each test sets off a barrel, grenade or mine by
// damage or by touch. It then steps the world until a flag such as audioPlayed or triggered shows
// that the stage under test was reached. Results are read back as lost hit points, gained
// velocity, counted sounds and objects that are gone or switched off. Fuses, delays and removal
// need world time to pass, so most effects can be checked only after stepping. The player is
// placed far off unless the blast is meant to reach it.
constexpr int kGrenadeEntry = 12;

// A barrel floating at pos (a static prop) that blows up the given layers.
std::string Barrel(const std::string& name, const Vector3& pos, int mask) {
    // The fragment ends in a comma so that several can be joined with plus signs. Wherever
    // testing_player::Box is joined in, the comma is added by hand. The mask has one bit per
    // layer, so 1 means layer 0 alone.
    return R"({ "name": ")" + name + R"(", "transform": { "position": [)" + FormatNumber(pos.x) + "," + FormatNumber(pos.y) +
           "," + FormatNumber(pos.z) + R"(] }, "components": [ { "type": "BoxCollider", "size": [0.6, 1, 0.6] },
             { "type": "MeshRenderer", "mesh": "primitive:cylinder" },
             { "type": "AudioSource", "clip": "explosion_2", "playOnAwake": false },
             { "type": "QuillomarExplosiveObject", "blastMask": )" + std::to_string(mask) + " } ] },";
}

// A weightless box that keeps count of what it is dealt through its health.
std::string Target(const std::string& name, const Vector3& pos, int layer = 0, const std::string& box = "") {
    // The box text lands inside the BoxCollider object right after its size, so it has to begin
    // with a comma. With 1000 hit points a target outlasts the 200 a blast deals at most here, and
    // its health can still be read afterwards.
    return R"({ "name": ")" + name + R"(", "layer": )" + std::to_string(layer) + R"(, "transform": { "position": [)" +
           FormatNumber(pos.x) + "," + FormatNumber(pos.y) + "," + FormatNumber(pos.z) +
           R"(] }, "components": [ { "type": "Rigidbody", "mass": 2, "useGravity": false },
             { "type": "BoxCollider", "size": [0.4, 0.4, 0.4])" + box + R"( },
             { "type": "QuillomarBreakableObject", "hitPoints": 1000 } ] },)";
}

class ExplosivesTest : public WalkerTest {
protected:
    // Returns the world seconds that passed, 0 if the condition already holds. Running out of time
    // is not a failure here, so callers check the condition or the returned delay themselves.
    template <class F> float StepUntil(F done, float seconds) {
        const float start = Now();
        while (!done() && Now() - start < seconds) t.Step();
        return Now() - start;
    }
    float Now() const { return float(t.world.time.time); }
    // The object must still exist, since the component is dereferenced without a check.
    float Health(const std::string& name) { return t.Get<QuillomarBreakableObject>(name)->hitPoints; }
    Vector3 Velocity(const std::string& name) { return t.Get<Rigidbody>(name)->velocity(); }
};

TEST_F(ExplosivesTest, DamageFallsOffToTheRadiusAndThePushLiftsFromBelowTheCentre) {
    const Vector3 c{0, 1, 10};
    Build(Barrel("Barrel", c, (1 << 0) | (1 << 10)) +
              Target("Near", c + Vector3(3.5f, 0, 0)) +
              // Its origin sits at the edge of reach (damage below 1) while its box is well inside.
              Target("Edge", c + Vector3(-6.995f, 0, 0), 0, R"(, "center": [3, 0, 0])") +
              Target("Beyond", c + Vector3(0, 0, -7.5f)) +
              // Not on a layer that is hurt, but on the mask: pushed all the same.
              Target("Loose", c + Vector3(0, 0, 3.5f), 10),
          {0, 0, -30});
    auto& barrel = *t.Get<QuillomarExplosiveObject>("Barrel");
    // The damage only lights the fuse; the blast comes some frames later, so audioPlayed is
    // awaited before anything is measured.
    barrel.ApplyDamage(100);
    StepUntil([&] { return barrel.audioPlayed; }, 1);
    ASSERT_TRUE(barrel.audioPlayed);
    t.Step(3);  // a physics step hands the impulses over

    // The radius is 7, so at 3.5 m the damage is 200 * (1 - 3.5 / 7) = 100 and 900 is left.
    EXPECT_NEAR(Health("Near"), 1000 - 100, 0.05f) << "200 at the centre, half at half the radius";
    const Vector3 near = Velocity("Near");
    EXPECT_NEAR(Magnitude(near), 15 * 0.5f, 0.2f) << "blastForce x mass, halved";
    // The target is level with the barrel, so a push from the centre itself would give a ratio of
    // 0. From 3 below, the direction is (3.5, 3, 0) and y / x is about 0.86, whatever the strength
    // of the push.
    EXPECT_NEAR(near.y / near.x, 3 / 3.5f, 0.03f) << "pushed from 3 below the centre";
    EXPECT_NEAR(near.z, 0, 1e-3f);

    // Distance counts from the origin, not from the box: 200 * (1 - 6.995 / 7) is about 0.14,
    // under the limit of 1. The box centre is only 3.995 m away, so the blast does find the
    // collider and the limit alone spares it.
    EXPECT_FLOAT_EQ(Health("Edge"), 1000) << "less than 1 damage: not hurt";
    EXPECT_NEAR(Magnitude(Velocity("Edge")), 0, 1e-4f) << "and not pushed";
    EXPECT_FLOAT_EQ(Health("Beyond"), 1000);

    const Vector3 loose = Velocity("Loose");
    EXPECT_NEAR(loose.y / loose.z, 3 / 3.5f, 0.03f);
    EXPECT_NEAR(Magnitude(loose), 7.5f, 0.2f);
}

struct ShieldCase {
    const char* name;
    bool wall;         // a wall between the barrel and the player
    bool playerLayer;  // the blast's mask has the player's layer
    // The player starts with 200. At 3.5 m, half the radius, one hit takes 100; a hit for each of
    // the two colliders would leave 0.
    float healthAfter;
};

class BarrelAndPlayer : public ExplosivesTest, public ::testing::WithParamInterface<ShieldCase> {};

// The player's body has two colliders and is hurt once; a wall or the mask keeps it safe.
TEST_P(BarrelAndPlayer, TheBlastReachesThePlayerOnceUnlessShieldedOrMasked) {
    const ShieldCase c = GetParam();
    // Bit 11 is the player's layer. Bit 0 stays set in every case, so the masked case differs from
    // the open one by the player's bit alone.
    const int mask = 1 | (c.playerLayer ? 1 << 11 : 0);
    std::string objects = Barrel("Barrel", {0, 1, 3.5f}, mask);
    if (c.wall) objects += testing_player::Box("Wall", {-1.5f, 0, 1.7f}, {3, 3, 0.2f}) + ",";
    Build(objects, {0, 0, 0}, "{}", R"({ "hitPoints": 200, "maximumHitPoints": 200 })");
    auto& barrel = *t.Get<QuillomarExplosiveObject>("Barrel");
    barrel.ApplyDamage(150);
    StepUntil([&] { return barrel.audioPlayed; }, 1);
    // Two of the cases expect no damage at all, and those would pass without a blast, so the test
    // stops here if none happened.
    ASSERT_TRUE(barrel.audioPlayed);
    EXPECT_NEAR(hub->hitPoints, c.healthAfter, 0.05f);
}

// The case names become part of the test names, where googletest accepts only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, BarrelAndPlayer,
                         ::testing::Values(ShieldCase{"InTheOpen", false, true, 100},
                                           ShieldCase{"BehindAWall", true, true, 200},
                                           ShieldCase{"NotOnTheMask", false, false, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExplosivesTest, BarrelsChainOneFuseAfterAnotherAndEachBlowsOnce) {
    // At 3 m apart each barrel is within the other's radius of 7. The first blast deals the second
    // about 200 * (1 - 3 / 7) = 114, and the second blast reaches back to the spent first barrel.
    Build(Barrel("First", {0, 1, 10}, 1) + Barrel("Second", {3, 1, 10}, 1), {0, 0, -30});
    auto& first = *t.Get<QuillomarExplosiveObject>("First");
    auto& second = *t.Get<QuillomarExplosiveObject>("Second");
    const float start = Now();
    first.ApplyDamage(60);
    first.ApplyDamage(60);  // two shots in one frame light one fuse
    // A value of -1 means not blown yet. Only the first frame that shows the flag is recorded, and
    // a barrel that stays silent keeps -1 and fails the time checks below.
    float firstAt = -1, secondAt = -1;
    while (Now() - start < 1) {
        t.Step();
        if (firstAt < 0 && first.audioPlayed) firstAt = Now() - start;
        if (secondAt < 0 && second.audioPlayed) secondAt = Now() - start;
    }
    EXPECT_NEAR(firstAt, 0.2f, 0.02f);
    EXPECT_NEAR(secondAt, 0.4f, 0.02f) << "its own fuse starts at the first blast";
    // The spent barrel is only switched off at this point. The object has to outlive its blast
    // because its own AudioSource is still playing.
    EXPECT_FALSE(t.Get<BoxCollider>("First")->enabled()) << "a spent barrel is out of the way";
    EXPECT_FALSE(t.Get<MeshRenderer>("First")->enabled());
    StepUntil([&] { return !t.Find("First") && !t.Find("Second"); }, 8);
    EXPECT_EQ(t.Find("First"), nullptr) << "removed when its sound is over";
    EXPECT_EQ(t.Find("Second"), nullptr);
    // Counted after both are gone, so a second explosion of the first barrel, set off by its
    // neighbour, would show up as 3.
    EXPECT_EQ(Played("explosion_2"), 2);
}

TEST_F(ExplosivesTest, PooledGrenadesSetEachOtherOffOnceAndComeBackWhole) {
    Build("", {0, 0, -30});
    QuillomarObjectPool& pool = *QuillomarObjectPool::instance;
    GameObject* a = pool.SpawnPooledObj(kGrenadeEntry, {0, 0.07f, 10}, QuatIdentity());
    GameObject* b = pool.SpawnPooledObj(kGrenadeEntry, {2, 0.07f, 10}, QuatIdentity());
    auto& fuseA = *a->GetComponent<QuillomarGrenadeObject>();
    auto& fuseB = *b->GetComponent<QuillomarGrenadeObject>();
    // Long fuses: a burning fuse would keep topping the damage up to its health + 1.
    fuseA.fuseTimeAmt = fuseB.fuseTimeAmt = 100;
    auto& blastA = *fuseA.ExplosiveObjectComponent;
    auto& blastB = *fuseB.ExplosiveObjectComponent;
    blastA.blastForce = blastB.blastForce = 0;  // both stay where the other can reach
    t.Step();
    // Dealing exactly its own hit points brings the first grenade to 0, so whatever it shows below
    // 0 later is the damage of the second blast alone.
    blastA.ApplyDamage(blastA.hitPoints);
    StepUntil([&] { return blastB.audioPlayed; }, 2);
    ASSERT_TRUE(blastB.audioPlayed) << "the first blast set the second off";
    t.Step(2);
    // The grenades lie 2 m apart: 180 * (1 - 2 / 7) is about 128.6, which takes the first from 0
    // to -128.6.
    EXPECT_NEAR(blastA.hitPoints, -180 * (1 - 2 / 7.0f), 0.1f) << "the second blast reached the first";
    EXPECT_EQ(Played("explosion_1"), 2) << "and did not set it off again";

    StepUntil([&] { return !a->activeSelf() && !b->activeSelf(); }, 8);
    for (GameObject* g : {a, b}) {
        auto& e = *g->GetComponent<QuillomarExplosiveObject>();
        EXPECT_FALSE(g->activeSelf()) << "back in the pool";
        EXPECT_EQ(g->transform().parent(), &pool.transform());
        // Pooled objects are used again, so the health of about -128.6 and the detonated flag must
        // be reset, or the next grenade spawned from here would start out spent.
        EXPECT_FLOAT_EQ(e.hitPoints, e.initialHitPoints);
        EXPECT_FALSE(e.detonated);
        EXPECT_TRUE(g->GetComponentInChildren<ModelRenderer>(true)->enabled()) << "visible again";
    }
    EXPECT_EQ(Played("explosion_1"), 2);
}

// A mine at pos with a trigger of the given radius, hurting the layers of mask.
std::string Mine(const std::string& name, const Vector3& pos, float trigger, int mask, const std::string& extra = "") {
    // Two QuillomarMineExplosion components work together: the one on the mine holds the settings
    // and blows, the one on the child marks the trigger sphere. The extra text follows the mask
    // inside the first of them, so it has to begin with a comma.
    return R"({ "name": ")" + name + R"(", "transform": { "position": [)" + FormatNumber(pos.x) + "," +
           FormatNumber(pos.y) + "," + FormatNumber(pos.z) + R"(] }, "components": [
             { "type": "BoxCollider", "size": [0.3, 0.1, 0.3], "center": [0, 0.05, 0] },
             { "type": "MeshRenderer", "mesh": "primitive:cylinder" },
             { "type": "AudioSource", "playOnAwake": false },
             { "type": "QuillomarMineExplosion", "explosionFX": "explosion_2", "beepFx": "quiz_tick",
               "initPosMask": 1, "blastMask": )" + std::to_string(mask) + extra + R"( } ],
           "children": [ { "name": "Trigger", "components": [
             { "type": "SphereCollider", "isTrigger": true, "radius": )" + FormatNumber(trigger) + R"( },
             { "type": "QuillomarMineExplosion", "isRadiusCollider": true } ] } ] },)";
}

TEST_F(ExplosivesTest, AMineSteppedOnBeepsBlastsAtFullStrengthAndStaysHidden) {
    Build(Mine("Mine", {0, 0.5f, 1.2f}, 1, 1 | 1 << 11), {0, 0, 0}, "{}",
          R"({ "hitPoints": 1000, "maximumHitPoints": 1000 })");
    auto& mine = *t.Get<QuillomarMineExplosion>("Mine");
    EXPECT_NEAR(mine.transform().position().y, 0, 1e-3f) << "settled on the floor";
    EXPECT_FLOAT_EQ(mine.radius, 1) << "its reach comes from the trigger";
    StepUntil([&] { return mine.triggered; }, 0.5f);
    ASSERT_TRUE(mine.triggered) << "the player stands in its trigger";
    EXPECT_EQ(Played("quiz_tick"), 1);
    EXPECT_FALSE(t.Get<SphereCollider>("Mine/Trigger")->enabled());
    // Being triggered only starts the delay; the player is still unhurt while the beep sounds.
    EXPECT_FLOAT_EQ(hub->hitPoints, 1000);

    const float delay = StepUntil([&] { return mine.audioPlayed; }, 1);
    EXPECT_NEAR(delay, 0.2f, 0.02f);
    EXPECT_FLOAT_EQ(hub->hitPoints, 800) << "the full 200 as it blows, without fall-off";
    EXPECT_EQ(Played("explosion_2"), 1);

    t.StepSeconds(6);
    ASSERT_NE(t.Find("Mine"), nullptr) << "a mine set off by its trigger is left in place";
    EXPECT_FALSE(t.Get<MeshRenderer>("Mine")->enabled());
    EXPECT_FALSE(t.Get<BoxCollider>("Mine")->enabled());
    // Still 800 after six more seconds beside the hidden mine, so it has hurt the player once
    // only.
    EXPECT_FLOAT_EQ(hub->hitPoints, 800);
}

TEST_F(ExplosivesTest, AShotMineBlowsAtOnceHurtsAfterItsDelayAndGoes) {
    // Open and Shielded both stand 1 m from the mine, on opposite sides, and differ by the thin
    // box between the mine and Shielded. The near face of Far is at 6.8 - 0.2 = 6.6, which is 1.6
    // m away and just past the reach of 1.5.
    Build(Mine("Mine", {0, 0, 5}, 1, 1) + Target("Open", {1, 0.2f, 5}) + Target("Shielded", {-1, 0.2f, 5}) +
              Target("Far", {0, 0.2f, 6.8f}) + testing_player::Box("Shield", {-0.55f, 0, 4.7f}, {0.1f, 0.4f, 0.6f}) + ",",
          {0, 0, -5});
    auto& mine = *t.Get<QuillomarMineExplosion>("Mine");
    mine.ApplyDamage(1);
    // Checked before any step, so the blast must happen inside ApplyDamage itself. The damage to
    // others is what waits, the reverse of a barrel, whose fuse runs before its blast.
    EXPECT_TRUE(mine.audioPlayed) << "it blows at once";
    EXPECT_FALSE(mine.triggered);
    EXPECT_FALSE(t.Get<SphereCollider>("Mine/Trigger")->enabled()) << "nothing can step on it now";
    EXPECT_FLOAT_EQ(Health("Open"), 1000);
    const float delay = StepUntil([&] { return Health("Open") < 1000; }, 1);
    EXPECT_NEAR(delay, 0.2f, 0.02f) << "its damage follows after the delay";
    EXPECT_FLOAT_EQ(Health("Open"), 800);
    EXPECT_FLOAT_EQ(Health("Shielded"), 1000) << "a box of the blast's layers stands in the way";
    EXPECT_FLOAT_EQ(Health("Far"), 1000) << "its box lies beyond 1.5 x the trigger's radius";
    // A hit on a mine that has already blown must change nothing; the sound count of 1 at the end
    // proves it.
    mine.ApplyDamage(1);
    StepUntil([&] { return !t.Find("Mine"); }, 8);
    EXPECT_EQ(t.Find("Mine"), nullptr) << "removed when its sound is over";
    EXPECT_EQ(Played("explosion_2"), 1);
}

TEST_F(ExplosivesTest, OnlyASolidBodyOrACharacterSetsAMineOff) {
    Build(Mine("Ghostly", {0, 0, 5}, 0.6f, 1) + Mine("Struck", {3, 0, 5}, 0.6f, 1) +
              R"({ "name": "Wisp", "transform": { "position": [0, 2, 5] }, "components": [
                   { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.2, "isTrigger": true } ] },
                 { "name": "Crate", "transform": { "position": [3, 2, 5] }, "components": [
                   { "type": "Rigidbody", "mass": 5 }, { "type": "BoxCollider", "size": [0.5, 0.5, 0.5] } ] },)",
          {0, 0, -5});
    t.StepSeconds(1.5f);
    // Makes sure the wisp really crossed the mine; otherwise the next check could pass because
    // nothing had come near it.
    EXPECT_LT(t.Find("Wisp")->transform().position().y, 0) << "the trigger fell right through";
    EXPECT_FALSE(t.Get<QuillomarMineExplosion>("Ghostly")->detonated);
    EXPECT_TRUE(t.Get<QuillomarMineExplosion>("Struck")->triggered);
}

TEST_F(ExplosivesTest, AMineSettlesAlongTheSlopeBelowItAndMayNotExistAtAll) {
    Build(R"({ "name": "Slope", "transform": { "position": [0, 0, 5], "rotation": [20, 0, 0] },
               "components": [ { "type": "BoxCollider", "size": [4, 0.2, 4] } ] },)" +
              Mine("Mine", {0, 1, 5}, 0.5f, 1) + Mine("Unlucky", {6, 0.5f, 5}, 0.5f, 1, R"(, "randomSpawnChance": 0)"),
          {0, 0, -5});
    const Transform& mine = t.Find("Mine")->transform();
    const Vector3 slopeUp = t.Find("Slope")->transform().up();
    // The bound of 0.9999 allows a tilt of about 0.8 degrees, so a mine left upright on the 20
    // degree slope would fail.
    EXPECT_GT(Dot(mine.up(), slopeUp), 0.9999f);
    // The slope is 0.2 thick, so its top lies 0.1 from its centre, measured along its own up
    // direction.
    EXPECT_NEAR(Dot(mine.position() - t.Find("Slope")->transform().position(), slopeUp), 0.1f, 1e-3f) << "on its top";
    EXPECT_EQ(t.Find("Unlucky"), nullptr);
}

}  // namespace
}  // namespace quill
