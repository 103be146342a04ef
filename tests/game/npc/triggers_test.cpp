// Scripted appearances and escorts: monster triggers, item traps and move-trigger chains.
#include <gtest/gtest.h>

#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/npc/monster_trigger.h"
#include "game/npc/move_trigger.h"
#include "tests/game/npc/npc_fixture.h"

namespace quill::testing_npc {
namespace {

// A trigger volume at centre; components is the rest of its component list.
std::string Volume(const std::string& name, const Vector3& centre, const std::string& components, bool active = true) {
    return R"({ "name": ")" + name + R"(", "active": )" + (active ? "true" : "false") +
           R"(, "transform": { "position": )" + Vec(centre) + R"( }, "components": [
        { "type": "BoxCollider", "isTrigger": true, "size": [3, 2, 3] }, )" + components + " ] },";
}

class TriggerTest : public NpcTest {
protected:
    // An object by name, shown or hidden.
    GameObject* Any(const std::string& name) const {
        for (GameObject* o : t.world.objects())
            if (o->name == name) return o;
        return nullptr;
    }
    // Teleports the player's feet there and lets physics see it.
    void PutPlayer(const Vector3& feet) {
        player->transform().setPosition(feet + Vector3(0, 1, 0));
        if (auto* body = player->GetComponent<Rigidbody>()) body->setVelocity({0, 0, 0});
        Physics::SyncTransforms();
        t.Step(3);
    }
};

TEST_F(TriggerTest, AMonsterTriggerRevealsOnceForThePlayerOnly) {
    Build(Npc("Ghost", {4, 0, 0}, R"("standWatch": true, "factionNum": 3)") + "," +
          R"({ "name": "Crate", "transform": { "position": [-4, 0.5, 0] } },
             { "name": "Rolling Barrel", "transform": { "position": [0, 1, 8] }, "components": [
               { "type": "Rigidbody", "useGravity": false }, { "type": "SphereCollider", "radius": 0.4 } ] },)" +
          Volume("Hall Trigger", {0, 1, 0}, R"({ "type": "QuillomarMonsterTrigger", "npcsToTrigger": ["Ghost", null, "Crate"] })"));
    EXPECT_EQ(t.Find("Ghost"), nullptr) << "hidden at start";
    EXPECT_EQ(t.Find("Crate"), nullptr);
    GameObject* crate = Any("Crate");
    ASSERT_NE(crate, nullptr);
    t.world.Destroy(crate);  // gone before the reveal: skipped

    GameObject* barrel = t.Find("Rolling Barrel");
    barrel->transform().setPosition({0, 1, 0});  // something else rolls in
    Physics::SyncTransforms();
    t.Step(3);
    EXPECT_EQ(t.Find("Ghost"), nullptr);
    ASSERT_NE(t.Find("Hall Trigger"), nullptr);

    PutPlayer({0, 0, 0});
    ASSERT_NE(t.Find("Ghost"), nullptr);
    EXPECT_TRUE(Ai("Ghost").enabled());
    EXPECT_EQ(Any("Hall Trigger"), nullptr) << "the trigger removes itself";

    // Walking out and in again shows nothing a second time.
    t.Find("Ghost")->SetActive(false);
    PutPlayer({0, 0, -20});
    PutPlayer({0, 0, 0});
    EXPECT_EQ(t.Find("Ghost"), nullptr);
}

TEST_F(TriggerTest, AnItemTrapSpringsWhenThePlayerUsesItAndOnlyOnce) {
    // A skull on a plinth right in front of the player's eyes.
    Build(Npc("Killer", {6, 0, 0}, R"("standWatch": true, "factionNum": 2)") + "," +
          Npc("Ghost", {-6, 0, 0}, R"("standWatch": true, "factionNum": 3)") + "," +
          R"({ "name": "Skull", "tag": "Usable", "transform": { "position": [0, 1.8, -18.9] }, "components": [
               { "type": "BoxCollider", "size": [0.5, 0.5, 0.5] },
               { "type": "QuillomarMonsterItemTrap", "npcsToTrigger": ["Killer", "Ghost"] } ] },)");
    EXPECT_EQ(t.Find("Killer"), nullptr);
    EXPECT_EQ(t.Find("Ghost"), nullptr);
    t.StepSeconds(1);  // the weapon in hand is drawn
    EXPECT_EQ(t.Find("Killer"), nullptr) << "looking at it is not using it";

    t.Press("Use");
    t.Step(3);
    ASSERT_NE(t.Find("Killer"), nullptr);
    ASSERT_NE(t.Find("Ghost"), nullptr);

    t.Find("Ghost")->SetActive(false);  // banished again by something else
    t.StepSeconds(0.5f);
    t.Press("Use");
    t.Step(3);
    EXPECT_EQ(t.Find("Ghost"), nullptr) << "a second use changes nothing";
}

// A guide who leads the player from the porch (A) to the hall (B) and on to the stairs.
class EscortTest : public TriggerTest {
protected:
    void SetUp() override {
        Build(Npc("Guide", {2, 0, -18}, R"("standWatch": true, "followOnUse": true, "runSpeed": 3)") + "," +
              R"({ "name": "Goal A", "transform": { "position": [0, 0, -8] } },
                 { "name": "Goal B", "transform": { "position": [8, 0, 0] } },)" +
              Volume("Step A", {0, 1, -20}, R"({ "type": "QuillomarMoveTrigger", "npcToMove": "Guide", "movePosition": "Goal A",
                       "runToGoal": true, "isStartingTrigger": true, "nextMoveTrigger": "Step B", "followSnds": ["pain_1"] })") +
              Volume("Step B", {0, 1, -12}, R"({ "type": "QuillomarMoveTrigger", "npcToMove": "Guide", "movePosition": "Goal B",
                       "runToGoal": true })"));
        a = Any("Step A")->GetComponent<QuillomarMoveTrigger>();
        b = Any("Step B")->GetComponent<QuillomarMoveTrigger>();
    }
    bool Near(const char* goal) { return Flat(Where("Guide"), Where(goal)) < Ai("Guide").pickNextDestDist; }
    QuillomarMoveTrigger* a = nullptr;
    QuillomarMoveTrigger* b = nullptr;
};

TEST_F(EscortTest, TheGuideWalksStepByStepAndEachStepWaitsForItsArrival) {
    QuillomarAI& guide = Ai("Guide");
    EXPECT_FALSE(guide.followOnUse);
    EXPECT_TRUE(guide.leadPlayer);
    t.Step(3);  // the player starts inside step A
    ASSERT_TRUE(a->moved);
    EXPECT_TRUE(guide.followed);
    EXPECT_TRUE(guide.orderedMove);
    ExpectNear(guide.startPosition, Where("Goal A"));
    EXPECT_EQ(Played("pain_1"), 1);
    ASSERT_NE(t.Find("Step B"), nullptr) << "the next step is armed at once";

    PutPlayer({0, 0, -12});  // ahead of the guide, in step B
    EXPECT_FALSE(b->moved) << "the guide is still on its way to A";
    ExpectNear(guide.startPosition, Where("Goal A"));

    ASSERT_TRUE(StepUntil([&] { return a->rotated; }, 10));
    EXPECT_TRUE(Near("Goal A"));
    EXPECT_EQ(t.Find("Step A"), nullptr) << "a finished step switches itself off";
    t.Step(3);
    EXPECT_TRUE(b->moved) << "arrived: the player waiting in B sends it on";
    ExpectNear(guide.startPosition, Where("Goal B"));
    ASSERT_TRUE(StepUntil([&] { return b->rotated; }, 10));
    EXPECT_FALSE(guide.followed);
    EXPECT_EQ(t.Find("Step B"), nullptr);
}

TEST_F(EscortTest, OnArrivalTheGuideEndsAnyOtherTurnAndFacesThePlayer) {
    QuillomarAI& guide = Ai("Guide");
    t.Step(3);
    ASSERT_TRUE(a->moved);
    ASSERT_TRUE(StepUntil([&] { return Flat(Where("Guide"), Where("Goal A")) < guide.pickNextDestDist + 2; }, 10));
    // A long turn of its own (a fight's, say) is still running when it arrives.
    guide.cancelRotate = false;
    guide.StartRoutine("RotateTowards", guide.RotateTowards(Where("Guide") + Vector3(20, 0, 3), 1, 60, false));
    ASSERT_TRUE(StepUntil([&] { return a->rotated; }, 10));
    t.StepSeconds(2.2f);
    EXPECT_FALSE(guide.IsRoutineRunning("RotateTowards")) << "only the turn to the player ran, for its 2 s";
    EXPECT_FALSE(guide.turning);
}

TEST_F(EscortTest, TheGuideTakesNoOrdersFromThePlayer) {
    QuillomarAI& guide = Ai("Guide");
    t.Step(3);
    ASSERT_TRUE(guide.orderedMove);
    registry->MoveFolowingNpcs({-10, 0, 10});  // the use button's "go there"
    ExpectNear(guide.startPosition, Where("Goal A"));

    ASSERT_TRUE(StepUntil([&] { return a->rotated; }, 10));
    PutPlayer(Where("Guide") + Vector3(0, 0, -1.5f));  // facing the guide, within reach
    t.StepSeconds(0.6f);
    t.Press("Use");
    t.Step(2);
    EXPECT_FALSE(guide.followPlayer) << "use does not make the guide follow";
}

}  // namespace
}  // namespace quill::testing_npc
