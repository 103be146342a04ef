// Props that break by their layer, zones that burn at their rates, drops that kill and
// swallow, and the space under an elevator that crushes once per visit.
#include <gtest/gtest.h>

#include <string>

#include "engine/physics/collider.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "game/weapons/damage_receivers.h"
#include "game/weapons/fade_out_decals.h"
#include "game/weapons/object_pool.h"
#include "game/world/breakable_object.h"
#include "game/world/explosives.h"
#include "game/world/hazard_volumes.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/test_component.h"

namespace quill {

// A character's body part that keeps what it is dealt.
class TestBodyPart : public Component, public LocationDamageReceiver {
public:
    // Damage adds up over the whole run, so a test that wants one stretch of time takes the value
    // before and after it.
    float taken = 0;
    int hits = 0;
    // Stays true after a single blast, so one check at the end covers every hit before it.
    bool explosion = false;
    // No field can be set from scene text; a scene only names the type.
    static void Describe(Fields<TestBodyPart>&) {}
    bool DamageAIEnabled() const override { return true; }
    void ApplyDamage(float damage, const Vector3&, const Vector3&, Transform*, bool, bool isExplosion) override {
        taken += damage;
        ++hits;
        explosion = explosion || isExplosion;
    }
};
QUILL_TEST_COMPONENT(TestBodyPart);

namespace {

using testing_player::WalkerTest;

// Writes the JSON array that a scene's position and size take.
std::string At(const Vector3& p) {
    return "[" + FormatNumber(p.x) + "," + FormatNumber(p.y) + "," + FormatNumber(p.z) + "]";
}

// A glass bottle or vase: a small box with its shards and its sound.
std::string Breakable(const std::string& name, const Vector3& pos, int layer, float hp, bool emitter = true) {
    // The text ends with a comma, so props can be joined with + and more scene objects can follow.
    // Leaving out the emitter also changes how a broken prop ends: with shards it is removed,
    // without them it stays, hidden.
    return R"({ "name": ")" + name + R"(", "layer": )" + std::to_string(layer) + R"(, "transform": { "position": )" +
           At(pos) + R"( }, "components": [ { "type": "BoxCollider", "size": [0.2, 0.4, 0.2] },
             { "type": "MeshRenderer", "mesh": "primitive:cylinder" },
             { "type": "AudioSource", "clip": "glass_break", "playOnAwake": false },)" +
           (emitter ? R"({ "type": "ParticleEmitter", "playOnAwake": false, "looping": false, "emissionRate": 12.5,
                           "startLifetime": 0.5 },)" : "") +
           R"({ "type": "QuillomarBreakableObject", "hitPoints": )" + FormatNumber(hp) + " } ] },";
}

class BreakablesTest : public WalkerTest {
protected:
    // The reference lasts only as long as the prop, so fetch it while the prop is still in the
    // world and drop it once the prop is removed.
    QuillomarBreakableObject& Prop(const std::string& name) { return *t.Get<QuillomarBreakableObject>(name); }
};

TEST_F(BreakablesTest, ACrateBreaksOnTheHitThatEmptiesItOnceAndGoesWhenItsShardsHaveFallen) {
    // 150 hit points: the first hit leaves 50, the second takes them to -10 and breaks it, and the
    // 30 dealt afterwards makes -40.
    Build(Breakable("Vase", {2, 0.2f, 2}, 0, 150), {0, 0, -3});
    QuillomarBreakableObject& vase = Prop("Vase");
    vase.ApplyDamage(100);
    EXPECT_FALSE(vase.broken);
    EXPECT_TRUE(t.Get<MeshRenderer>("Vase")->enabled());
    vase.ApplyDamage(60);
    EXPECT_TRUE(vase.broken);
    EXPECT_EQ(t.Get<ParticleEmitter>("Vase")->particleCount(), 12) << "12.5 a second: a burst of 12, halves to even";
    const float pitch = t.Get<AudioSource>("Vase")->pitch;
    EXPECT_GE(pitch, 0.95f);
    EXPECT_LE(pitch, 1.0f);
    // Renderer and collider go off in the same call as the break, while the object itself lives on
    // to carry the shards and the sound.
    EXPECT_FALSE(t.Get<MeshRenderer>("Vase")->enabled());
    EXPECT_FALSE(t.Get<BoxCollider>("Vase")->enabled());
    vase.ApplyDamage(30);
    EXPECT_FLOAT_EQ(vase.hitPoints, -40) << "later hits still count";
    t.Step();
    EXPECT_EQ(Played("glass_break"), 1) << "but it breaks once";
    // Shards live 0.5 s. About 0.3 s after the break they are still in the air; the next 0.4 s
    // takes it to 0.7 s, when the object must be gone.
    t.StepSeconds(0.3f);
    EXPECT_NE(t.Find("Vase"), nullptr) << "its shards are still falling";
    t.StepSeconds(0.4f);
    EXPECT_EQ(t.Find("Vase"), nullptr);
}

TEST_F(BreakablesTest, APropWithoutParticlesStaysHiddenAndLetsGoOfItsMarks) {
    Build(Breakable("Crate", {2, 0.2f, 2}, 0, 10, false), {0, 0, -3});
    GameObject* crate = t.Find("Crate");
    // The fading component sits on the child, but it is this root, the crate's direct child, that
    // must move to the pool.
    GameObject* markRoot = t.world.CreateObject("Mark Root", &crate->transform());
    t.world.CreateObject("Mark", &markRoot->transform())->AddComponent<QuillomarFadeOutDecals>();
    Prop("Crate").ApplyDamage(20);
    t.StepSeconds(1);
    ASSERT_NE(t.Find("Crate"), nullptr);
    EXPECT_FALSE(t.Get<MeshRenderer>("Crate")->enabled());
    EXPECT_FALSE(markRoot->activeSelf()) << "the mark went back to the pool";
    EXPECT_EQ(markRoot->transform().parent(), &QuillomarObjectPool::instance->transform());
}

// Layer 1 breaks to the player's weapons only; layer 0 to blasts as well.
TEST_F(BreakablesTest, TheLayerSaysWhoCanBreakIt) {
    // Bottle and Vase stand mirrored about the barrel, each about 1.4 m from it, so only their
    // layers can explain a different outcome. The mask 3 has the bits of layers 0 and 1, so it
    // does not leave out the Bottle either.
    Build(Breakable("Bottle", {1, 1, 10}, 1, 20) + Breakable("Vase", {-1, 1, 10}, 0, 20) +
              Breakable("Shot Bottle", {0, 1, 14}, 1, 20) +
              R"({ "name": "Barrel", "transform": { "position": [0, 1, 11] }, "components": [
                   { "type": "BoxCollider", "size": [0.6, 1, 0.6] },
                   { "type": "QuillomarExplosiveObject", "hitPoints": 1, "blastMask": 3 } ] },)",
          {0, 0, -3});
    // 28 against 20 hit points breaks it in one shot. This comes before the barrel goes off, so
    // the blast cannot be what broke it.
    DamageByLayer(*t.Find("Shot Bottle"), 28, {0, 0, 1}, {0, 1.9f, -3}, nullptr);
    EXPECT_TRUE(Prop("Shot Bottle").broken) << "a shot of the player's breaks it";
    t.Get<QuillomarExplosiveObject>("Barrel")->ApplyDamage(1);
    t.StepSeconds(0.4f);
    EXPECT_EQ(t.Find("Barrel"), nullptr) << "blown, and without a sound to wait for";
    EXPECT_TRUE(Prop("Vase").broken);
    EXPECT_FALSE(Prop("Bottle").broken) << "a blast leaves a weapons-only breakable alone";
    // Not merely unbroken: the blast took no hit points off it at all.
    EXPECT_FLOAT_EQ(Prop("Bottle").hitPoints, 20);
}

// --- hazards -------------------------------------------------------------------------------

std::string Volume(const std::string& name, const Vector3& pos, const Vector3& size, const std::string& component) {
    // The component is a whole JSON object placed beside the trigger box on the same object. Like
    // the props, the text ends with a comma.
    return R"({ "name": ")" + name + R"(", "transform": { "position": )" + At(pos) +
           R"( }, "components": [ { "type": "BoxCollider", "isTrigger": true, "size": )" + At(size) + " }, " +
           component + " ] },";
}

class HazardsTest : public WalkerTest {
protected:
    float Now() const { return float(t.world.time.time); }
};

TEST_F(HazardsTest, AZoneBurnsThePlayerAtOnceAndThenAtItsDelay) {
    // The box reaches from -1.5 to 1.5 on x and z around the player's feet, so the player starts
    // inside and never has to enter.
    Build(Volume("Fire", {0, 1, 0}, {3, 3, 3}, R"({ "type": "QuillomarDamageZone" })"), {0, 0, 0}, "{}",
          R"({ "hitPoints": 100, "maximumHitPoints": 200 })");
    std::vector<float> hurtAt;
    float last = hub->hitPoints;
    const float start = Now();
    // Stepping frame by frame dates each loss to within a frame. The window closes at 4 s, well
    // before a fourth burn at 5.25 s.
    while (Now() - start < 4) {
        t.Step();
        if (hub->hitPoints < last) hurtAt.push_back(Now() - start);
        last = hub->hitPoints;
    }
    ASSERT_EQ(hurtAt.size(), 3u) << "at once, after 1.75 s and after 3.5 s";
    EXPECT_LT(hurtAt[0], 0.05f);
    EXPECT_NEAR(hurtAt[1] - hurtAt[0], 1.75f, 0.03f);
    EXPECT_NEAR(hurtAt[2] - hurtAt[1], 1.75f, 0.03f);
    EXPECT_FLOAT_EQ(hub->hitPoints, 97) << "1 at a time, however many of its colliders are inside";
}

TEST_F(HazardsTest, AZoneBurnsBodyPartsEveryPhysicsStepAndLeavesThemAloneByDefault) {
    // A kinematic body does not fall, so each part hangs in the middle of its zone for the whole
    // second.
    const std::string part = R"({ "name": "PART", "layer": 13, "transform": { "position": POS }, "components": [
        { "type": "Rigidbody", "isKinematic": true }, { "type": "BoxCollider", "size": [0.3, 0.3, 0.3] },
        { "type": "TestBodyPart" } ] },)";
    // Fills the template by replacing the first PART, then the first POS. The name goes in first,
    // so a name containing POS would receive the position instead.
    auto Part = [&](const std::string& name, const Vector3& pos) {
        std::string s = part;
        s.replace(s.find("PART"), 4, name);
        s.replace(s.find("POS"), 3, At(pos));
        return s;
    };
    // The zones are 2 m wide and 6 m apart, so each part is in one zone only; the player stands
    // clear of both.
    Build(Volume("Acid", {0, 1, 5}, {2, 2, 2}, R"({ "type": "QuillomarDamageZone", "NpcDamage": 2 })") +
              Volume("Embers", {6, 1, 5}, {2, 2, 2}, R"({ "type": "QuillomarDamageZone" })") +
              Part("Arm", {0, 1, 5}) + Part("Leg", {6, 1, 5}),
          {0, 0, -5});
    // Frames and physics steps need not match, so the expected damage comes from the steps
    // counted: 50 steps would mean 100 damage. The tolerance of 2 is one step's worth. The parts
    // may have been burnt while the scene was built, hence the starting values.
    const int64_t steps0 = t.world.time.fixedStepCount;
    const float arm0 = t.Get<TestBodyPart>("Arm")->taken;
    t.StepSeconds(1);
    const int64_t steps = t.world.time.fixedStepCount - steps0;
    EXPECT_NEAR(t.Get<TestBodyPart>("Arm")->taken - arm0, 2.0f * float(steps), 2.0f) << "2 every physics step";
    EXPECT_FALSE(t.Get<TestBodyPart>("Arm")->explosion);
    // Counts calls rather than damage, so even a hit of 0 would fail.
    EXPECT_EQ(t.Get<TestBodyPart>("Leg")->hits, 0) << "NpcDamage 0 leaves characters alone";
}

struct DeathCase {
    const char* name;
    bool killInvulnerable;
    bool dies;
};

class InstantDeath : public HazardsTest, public ::testing::WithParamInterface<DeathCase> {};

TEST_P(InstantDeath, ThePitKillsThePlayerItShouldAndSwallowsLooseProps) {
    const DeathCase c = GetParam();
    // The player starts inside the pit. The crate starts at height 3 above the well, whose top is
    // at 1, and has a second to fall in.
    Build(Volume("Pit", {0, 1, 0}, {2, 2, 2},
                 std::string(R"({ "type": "QuillomarInstantDeathCollider", "killInvulnerable": )") +
                     (c.killInvulnerable ? "true" : "false") + " }") +
              Volume("Well", {5, 0.5f, 5}, {2, 1, 2}, R"({ "type": "QuillomarInstantDeathCollider" })") +
              R"({ "name": "Crate", "transform": { "position": [5, 3, 5] }, "components": [
                   { "type": "Rigidbody" }, { "type": "BoxCollider", "size": [0.4, 0.4, 0.4] } ] },)",
          {0, 0, 0}, "{}", R"({ "hitPoints": 100, "maximumHitPoints": 200, "invulnerable": true })");
    // Held by reference so that the end of the test can tell a prop that was switched off from one
    // that was destroyed.
    const Ref<GameObject> crate = t.Find("Crate");
    t.StepSeconds(1);
    // Below 1 hit point counts as dead. A pit that kills the invulnerable also clears the flag;
    // one that spares them leaves it set.
    EXPECT_EQ(hub->hitPoints < 1, c.dies);
    EXPECT_EQ(hub->invulnerable, !c.killInvulnerable);
    ASSERT_NE(crate.get(), nullptr);
    EXPECT_FALSE(crate->activeSelf()) << "a falling prop vanishes";
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, InstantDeath,
                         ::testing::Values(DeathCase{"KillsTheInvulnerable", true, true},
                                           DeathCase{"SparesTheInvulnerable", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(HazardsTest, TheElevatorCrushesThePlayerBeneathIt) {
    // The crush box hangs under the lift: its underside is at 3.9 at the start and at 1.2 once the
    // lift has come down to 2.3. That reaches into a standing player, while the plate itself stops
    // with its underside at 2.2.
    Build(R"({ "name": "Bottom", "transform": { "position": [0, 2.3, 0] } },
             { "name": "Lift", "transform": { "position": [0, 5, 0] }, "components": [
                 { "type": "BoxCollider", "size": [3, 0.2, 3] },
                 { "type": "QuillomarMovingElevator", "pointB": "Bottom", "speed": 0.05 } ],
               "children": [ { "name": "Crush", "transform": { "position": [0, -0.6, 0] }, "components": [
                 { "type": "BoxCollider", "isTrigger": true, "size": [2.8, 1, 2.8] },
                 { "type": "QuillomarElevatorCrushCollider", "squishSnd": "wood_break" } ] } ] },)",
          {0, 0, 0}, "{}", R"({ "hitPoints": 100, "maximumHitPoints": 200 })");
    t.StepSeconds(0.5f);
    EXPECT_FLOAT_EQ(hub->hitPoints, 100) << "the lift is still above";
    t.StepSeconds(1.5f);
    EXPECT_LT(hub->hitPoints, 1) << "crushed";
    ASSERT_EQ(Played("wood_break"), 1);
    auto& crush = *t.Get<QuillomarElevatorCrushCollider>("Lift/Crush");
    EXPECT_TRUE(crush.fxPlayed);
}

// Out and back in: crushed again only after leaving more than 1 s after the crush.
TEST_F(HazardsTest, ThePlayerIsCrushedOncePerVisit) {
    // An invulnerable player survives each crush, so the visits are counted by the sound and not
    // by health.
    Build(Volume("Crush", {0, 1, 0}, {2, 2, 2}, R"({ "type": "QuillomarElevatorCrushCollider", "squishSnd": "wood_break" })"),
          {0, 0, 0}, "{}", R"({ "invulnerable": true })");
    // The body's centre is 1 m above the feet. Three steps give the trigger time to notice the
    // body leaving or entering.
    auto Move = [&](const Vector3& feet) {
        body->setPosition(feet + Vector3(0, 1, 0));
        t.Step(3);
    };
    t.Step(3);
    EXPECT_EQ(Played("wood_break"), 1);
    // Leaving this soon after the crush does not arm it again, so coming back is silent.
    t.StepSeconds(0.2f);
    Move({6, 0, 0});
    Move({0, 0, 0});
    EXPECT_EQ(Played("wood_break"), 1) << "back within a second of the crush";
    // The wait is spent inside the volume. A second crush while standing there would make the
    // final count 3, so this also shows that staying does not repeat it.
    t.StepSeconds(1.2f);
    Move({6, 0, 0});
    Move({0, 0, 0});
    EXPECT_EQ(Played("wood_break"), 2) << "left more than a second after it";
}

}  // namespace
}  // namespace quill
