// Pickups feed the player by their rules; the fruit drops once; props appear by chance; fences
// and bushes rustle at their volumes and rates.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/player/footsteps.h"
#include "game/weapons/object_pool.h"
#include "game/world/consumables.h"
#include "tests/game/player/player_fixture.h"

namespace quill {
namespace {

using testing_player::WalkerTest;

class ConsumablesTest : public WalkerTest {
protected:
    // A usable box at (2, 0.5, 2) with one component and its fields.
    void BuildWith(const std::string& type, const std::string& fields, const std::string& hub) {
        // The fields are spliced in after the type with a comma only when there are some, which
        // keeps the JSON valid for a pickup left at its defaults.
        const std::string item = R"({ "name": "Item", "tag": "Usable", "transform": { "position": [2, 0.5, 2] },
            "components": [ { "type": "BoxCollider", "size": [0.3, 0.3, 0.3] },
                            { "type": ")" + type + "\"" + (fields.empty() ? "" : ", " + fields) + " } ] },";
        // Here hub is the parameter holding the hub's JSON; it hides the fixture's pointer of the
        // same name, which is used everywhere else.
        Build(item, {0, 0, 0}, "{}", hub);
    }
    // Uses the item the way the use action does.
    void Use() {
        GameObject* item = t.Find("Item");
        // A fatal check in a helper leaves only the helper: the test that called Use goes on.
        ASSERT_NE(item, nullptr);
        // The argument is packed as a GameObject pointer to the player. std::any matches types
        // exactly, so passing a component or a const pointer instead would be a different message.
        item->SendMessageUpwards("PickUpItem", std::any(&hub->gameObject()));
        t.Step();
    }
};

TEST_F(ConsumablesTest, HealthHealsTheHurtAndRefusesAtFullHealth) {
    BuildWith("QuillomarHealthPickup", R"("pickupSound": "pickup_health", "fullSound": "door_locked")",
              R"({ "hitPoints": 100, "maximumHitPoints": 100 })");
    EXPECT_TRUE(PhysicsWorld::Of(t.world).GetIgnoreCollision(*t.Get<Collider>("Item"), *capsule)) << "the player walks through";
    Use();
    EXPECT_EQ(Played("door_locked"), 1);
    EXPECT_EQ(Played("pickup_health"), 0);
    ASSERT_NE(t.Find("Item"), nullptr) << "full health leaves the item";

    // The same item is used again, so the refusal must not have spent it. With no amount in the
    // scene the default of 25 applies: 60 + 25 = 85.
    hub->hitPoints = 60;
    Use();
    EXPECT_FLOAT_EQ(hub->hitPoints, 85);
    EXPECT_EQ(Played("pickup_health"), 1);
    EXPECT_EQ(t.Find("Item"), nullptr);
}

TEST_F(ConsumablesTest, HealthNeverRisesAboveTheMaximumAndMayStay) {
    // 90 and the default 25 would make 115; the maximum holds it at 100. A partly wasted heal is
    // still accepted.
    BuildWith("QuillomarHealthPickup", R"("removeOnUse": false)", R"({ "hitPoints": 90, "maximumHitPoints": 100 })");
    Use();
    EXPECT_FLOAT_EQ(hub->hitPoints, 100);
    EXPECT_NE(t.Find("Item"), nullptr);
}

TEST_F(ConsumablesTest, AUsedItemHandsItsBulletMarksBackToThePool) {
    // Written out in full because BuildWith has no place for child objects.
    const std::string item = R"({ "name": "Item", "tag": "Usable", "transform": { "position": [2, 0.5, 2] },
        "components": [ { "type": "BoxCollider", "size": [0.3, 0.3, 0.3] }, { "type": "QuillomarHealthPickup" } ],
        "children": [ { "name": "Mark Root", "children": [ { "name": "Mark", "components": [
            { "type": "Decal", "texture": "bullethole" }, { "type": "QuillomarFadeOutDecals" } ] } ] } ] },)";
    Build(item, {0, 0, 0}, "{}", R"({ "hitPoints": 50, "maximumHitPoints": 100 })");
    GameObject* mark = t.Find("Item/Mark Root");
    ASSERT_NE(mark, nullptr);
    // The mark starts as a child of the item and would be destroyed along with it. The reference
    // shows whether it was moved out in time.
    const Ref<GameObject> kept = mark;
    Use();
    EXPECT_EQ(t.Find("Item"), nullptr);
    ASSERT_NE(kept.get(), nullptr) << "the mark outlives the item";
    EXPECT_FALSE(kept->activeSelf());
    ASSERT_NE(QuillomarObjectPool::instance.get(), nullptr);
    EXPECT_EQ(kept->transform().parent(), &QuillomarObjectPool::instance->transform());
}

struct NeedCase {
    const char* name;
    bool food;     // else drink
    bool inUse;    // usePlayerHunger / usePlayerThirst
    float need;    // hunger or thirst points before
    float health;  // of 100
    // Both are absolute values after one use, not changes.
    float needAfter, healthAfter;
    bool eaten;
};

// Food takes 15 hunger and gives 5 health by default, drink the same with thirst.
const NeedCase kNeeds[] = {
    {"FoodTakesTheDefault", true, true, 40, 50, 25, 55, true},
    {"FoodEmptiesHungerAndTopsUpHealth", true, true, 10, 98, 0, 100, true},
    {"FoodWithHungerOff", true, false, 40, 50, 40, 50, false},
    {"FoodWhenNotHungry", true, true, 0, 50, 0, 50, false},
    {"DrinkTakesTheDefault", false, true, 30, 80, 15, 85, true},
    {"DrinkEmptiesThirst", false, true, 5, 100, 0, 100, true},
    {"DrinkWithThirstOff", false, false, 30, 80, 30, 80, false},
};

class NeedPickups : public ConsumablesTest, public ::testing::WithParamInterface<NeedCase> {};

TEST_P(NeedPickups, EatingAndDrinkingFollowTheNeed) {
    const NeedCase c = GetParam();
    // The capitalised word completes usePlayerHunger, while the points and interval fields start
    // with it in lower case. The first case builds usePlayerHunger true, hungerPoints 40 and
    // hungerInterval 1000.
    const std::string need = c.food ? "Hunger" : "Thirst";
    // A long interval so the need does not grow during the test.
    const std::string hubFields = R"({ "maximumHitPoints": 100, "hitPoints": )" + FormatNumber(c.health) + R"(, "usePlayer)" +
                            need + R"(": )" + (c.inUse ? "true" : "false") + R"(, ")" + (c.food ? "hunger" : "thirst") +
                            R"(Points": )" + FormatNumber(c.need) + R"(, ")" + (c.food ? "hunger" : "thirst") +
                            R"(Interval": 1000 })";
    BuildWith(c.food ? "QuillomarFoodPickup" : "QuillomarDrinkPickup", R"("pickupSound": "eat", "fullSound": "door_locked")",
              hubFields);
    Use();
    // Need and health are limited separately: hunger 10 less 15 stops at 0, and health 98 plus 5
    // stops at 100. The need alone decides whether the item is taken: thirst 5 at full health is
    // drunk, while hunger 0 at half health is refused.
    EXPECT_FLOAT_EQ(c.food ? hub->hungerPoints : hub->thirstPoints, c.needAfter);
    EXPECT_FLOAT_EQ(hub->hitPoints, c.healthAfter);
    // One comparison covers both ways: an eaten item must be gone and a refused one must still be
    // there.
    EXPECT_EQ(t.Find("Item") == nullptr, c.eaten);
    EXPECT_EQ(Played("eat"), c.eaten ? 1 : 0);
    EXPECT_EQ(Played("door_locked"), c.eaten ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Needs, NeedPickups, ::testing::ValuesIn(kNeeds),
                         [](const auto& info) { return std::string(info.param.name); });

class PropsTest : public WalkerTest {};

TEST_F(PropsTest, AShotFruitDropsOnceWithOneSound) {
    // Gravity is off in the scene, so the fruit hangs without any support until something switches
    // it on.
    Build(R"({ "name": "Apple", "transform": { "position": [2, 2.5, 2] }, "components": [
                { "type": "Rigidbody", "useGravity": false }, { "type": "SphereCollider", "radius": 0.05 },
                { "type": "AudioSource", "clip": "rustle_foliage_1", "playOnAwake": false, "spatialBlend": 1 },
                { "type": "QuillomarAppleFall" } ] },)");
    GameObject* apple = t.Find("Apple");
    t.StepSeconds(1);
    EXPECT_NEAR(apple->transform().position().y, 2.5f, 1e-3f) << "it hangs";
    EXPECT_EQ(Played("rustle_foliage_1"), 0);

    // The damage must travel as a float; 10.0 without the suffix would put a double in the
    // std::any, which is another type.
    apple->SendMessage("ApplyDamage", std::any(10.0f));
    // The pitch is picked as the fruit drops, so it can be read before the next frame.
    const float pitch = apple->GetComponent<AudioSource>()->pitch;
    EXPECT_GE(pitch, 0.75f);
    EXPECT_LE(pitch, 1.0f);
    apple->SendMessage("ApplyDamage", std::any(10.0f));
    t.StepSeconds(1.5f);
    // A resting fruit has its centre about its radius, 0.05, above the floor, which leaves room
    // for a small bounce.
    EXPECT_LT(apple->transform().position().y, 0.2f) << "it dropped to the floor";
    EXPECT_EQ(Played("rustle_foliage_1"), 1) << "the landing touch and the second shot are silent";
}

TEST_F(PropsTest, AFruitTouchedByAFallingBodyDrops) {
    // The stone starts 1 m above and falls onto the fruit, so no damage message is involved. This
    // fruit lists no AudioSource, so the drop must not depend on one.
    Build(R"({ "name": "Apple", "transform": { "position": [2, 2.5, 2] }, "components": [
                { "type": "Rigidbody", "useGravity": false }, { "type": "SphereCollider", "radius": 0.1 },
                { "type": "QuillomarAppleFall" } ] },
             { "name": "Stone", "transform": { "position": [2, 3.5, 2] }, "components": [
                { "type": "Rigidbody" }, { "type": "SphereCollider", "radius": 0.1 } ] },)");
    t.StepSeconds(2);
    // Shows that the touch released the fruit, rather than the stone just pushing it.
    EXPECT_TRUE(t.Get<Rigidbody>("Apple")->useGravity);
    EXPECT_LT(t.Find("Apple")->transform().position().y, 0.3f);
}

TEST(RandomSpawn, PropsAppearAboutAsOftenAsTheirChance) {
    TestWorld t(1.0f / 60, 7);
    // There is no walker here, so this is the complete scene array: it needs its own brackets, and
    // the first prop has no comma before it.
    std::string scene = "[";
    for (int i = 0; i < 400; ++i)
        scene += std::string(i ? "," : "") + R"({ "name": "Prop)" + std::to_string(i) +
                 R"(", "components": [ { "type": "QuillomarObjRandomSpawnChance", "randomSpawnChance": 0.3 } ] })";
    scene += R"(, { "name": "Always", "components": [ { "type": "QuillomarObjRandomSpawnChance" } ] },
                  { "name": "Never", "components": [ { "type": "QuillomarObjRandomSpawnChance", "randomSpawnChance": 0 } ] }])";
    ASSERT_EQ(t.Load(scene), "");
    t.Step(2);
    int present = 0;
    for (int i = 0; i < 400; ++i) present += t.Find("Prop" + std::to_string(i)) != nullptr;
    // 400 props at 0.3 give 120 on average with a spread of about 9, so the bounds 30 either side
    // are a little over three spreads away.
    EXPECT_GT(present, 90);
    EXPECT_LT(present, 150);
    // The two ends must be exact: without the field a prop stays, and with a chance of 0 it goes.
    EXPECT_NE(t.Find("Always"), nullptr);
    EXPECT_EQ(t.Find("Never"), nullptr);
}

// Bodies on layers 11 (the player), 13 (an NPC) and 0 (anything else), and a fence and a bush.
class RustleTest : public WalkerTest {
protected:
    QuillomarFenceRustle* fence = nullptr;
    QuillomarFoliageRustle* bush = nullptr;
    // The tests hand these straight to OnTriggerEnter, so a touch needs no movement and several
    // can fall within one frame.
    Collider *playerBody = nullptr, *npcBody = nullptr, *crate = nullptr;

    void SetUp() override {
        // Npc and Crate stand some 7 m or more from the fence and the bush, so neither sets off a
        // rustle by itself.
        Build(R"({ "name": "Fence", "transform": { "position": [3, 1, 3] }, "components": [
                     { "type": "BoxCollider", "isTrigger": true, "size": [3, 2, 1] },
                     { "type": "QuillomarFenceRustle", "fenceRustles": ["rattle_fence_1"], "rustleVol": 0.6 } ] },
                 { "name": "Bush", "transform": { "position": [-3, 0.5, 3] }, "components": [
                     { "type": "BoxCollider", "isTrigger": true }, { "type": "QuillomarFoliageRustle" } ] },
                 { "name": "Npc", "layer": 13, "transform": { "position": [10, 1, 10] }, "components": [ { "type": "BoxCollider" } ] },
                 { "name": "Crate", "transform": { "position": [12, 1, 10] }, "components": [ { "type": "BoxCollider" } ] },)");
        fence = t.Get<QuillomarFenceRustle>("Fence");
        bush = t.Get<QuillomarFoliageRustle>("Bush");
        playerBody = capsule;
        npcBody = t.Get<Collider>("Npc");
        crate = t.Get<Collider>("Crate");
        // A fatal failure in SetUp skips the test body, so the tests can use these pointers
        // unchecked.
        ASSERT_TRUE(fence && bush && npcBody && crate);
        // The clock is past one second before the first touch, so an interval measured from the
        // start of the world could not silence it.
        t.StepSeconds(1.5f);
    }
    // Looks through every source in the world, because the tests hold no pointer to the one that
    // plays the rattle. Gives null when the clip is not playing.
    const AudioSource* Playing(const std::string& clip) const {
        for (const AudioSource* s : t.world.FindObjectsOfType<AudioSource>())
            if (s->clip.name == clip && s->isPlaying()) return s;
        return nullptr;
    }
};

TEST_F(RustleTest, AFenceRattlesAtMostOnceASecondForThePlayerAndNpcs) {
    // The crate goes first, so this also shows that an ignored body does not use up the second:
    // the player's touch right after it still rattles.
    fence->OnTriggerEnter(*crate);
    EXPECT_EQ(Played("rattle_fence_1"), 0) << "only the player and NPCs rattle it";
    fence->OnTriggerEnter(*playerBody);
    fence->OnTriggerEnter(*npcBody);
    t.Step();
    EXPECT_EQ(Played("rattle_fence_1"), 1);
    const AudioSource* s = Playing("rattle_fence_1");
    ASSERT_NE(s, nullptr);
    EXPECT_FLOAT_EQ(s->volume, 0.6f);
    EXPECT_FLOAT_EQ(s->spatialBlend, 1);
    EXPECT_FLOAT_EQ(s->maxDistance, 500);
    // The sound comes from the fence's own position, not from the body that touched it.
    EXPECT_NEAR(Distance(s->transform().position(), Vector3(3, 1, 3)), 0, 1e-4f);

    // 1.1 s is just past the interval, and this time the NPC alone is enough.
    t.StepSeconds(1.1f);
    fence->OnTriggerEnter(*npcBody);
    t.Step();
    EXPECT_EQ(Played("rattle_fence_1"), 2);
}

TEST_F(RustleTest, FoliageRustlesForEveryBodyWithThePlayersClipsAndVolume) {
    const QuillomarFootsteps* steps = bush->FootstepsComponent.get();
    ASSERT_NE(steps, nullptr) << "found on the main camera's parent";
    ASSERT_FALSE(steps->foliageRustles.empty());
    const AudioSource* fx = bush->rustleFx.get();
    ASSERT_NE(fx, nullptr);
    // Volume and clips belong to the player's footsteps component, so a change there changes the
    // bush as well.
    EXPECT_FLOAT_EQ(fx->volume, steps->foliageRustleVol);
    EXPECT_FLOAT_EQ(fx->spatialBlend, 1);
    EXPECT_FLOAT_EQ(fx->maxDistance, 10);
    EXPECT_EQ(fx->rolloffMode, AudioRolloffMode::Linear);
    EXPECT_FALSE(fx->isPlaying());

    // The clip is one of several, so starts are counted by the common beginning of the name; rfind
    // from position 0 tests just that. A start still counts after the sound has ended.
    auto rustles = [&] {
        int n = 0;
        for (const auto& s : AudioSystem::Of(t.world).started()) n += s.clip.rfind("rustle_foliage_", 0) == 0;
        return n;
    };
    // Four touches in one frame: the crate is silent, and player, NPC and player again make 3.
    bush->OnTriggerEnter(*crate);
    bush->OnTriggerEnter(*playerBody);
    bush->OnTriggerEnter(*npcBody);
    bush->OnTriggerEnter(*playerBody);
    t.Step();
    EXPECT_EQ(rustles(), 3) << "no minimum interval, but only bodies that brush";
}

TEST_F(RustleTest, WalkingIntoTheBushRustlesIt) {
    // Puts the bush in the player's path, so here the physics must report the touch itself instead
    // of the test calling the handler.
    t.world.Find("Bush")->transform().setPosition({0, 0.5f, 2});
    t.Hold("Forward");
    t.StepSeconds(1.5f);
    int n = 0;
    for (const auto& s : AudioSystem::Of(t.world).started()) n += s.clip.rfind("rustle_foliage_", 0) == 0;
    // Only a lower bound, since the walk may bring more than one touch.
    EXPECT_GE(n, 1);
}

}  // namespace
}  // namespace quill
