// The registry: who is registered, the faction rules, the choice of target, move orders
// to the followers and the characters in the run summary.
#include "engine/app/summary.h"
#include "engine/core/log.h"
#include "tests/game/npc/npc_fixture.h"

namespace quill::testing_npc {
namespace {

// Puts a few guards in a small scene, calls the registry directly and checks what it writes on
// them. A search takes its origin, range and faction as arguments and leaves its result in the
// searcher's own fields. Build has to run first in a scene test, because registry and player are
// null until then. Where positions or flags are set by hand, no step follows before the call under
// test, so nothing can move meanwhile.
class RegistryTest : public NpcTest {};

TEST_F(RegistryTest, SceneCharactersRegisterInOrderUnlessTheirSpawnChanceRemovesThem) {
    // Chances of 0 and 1 leave nothing to luck: Gone is sure to go and B to stay. Gone stands
    // between the others to show that its removal leaves no gap in Npcs.
    Build(Npc("A", {3, 0, 0}, R"("standWatch": true)") + "," +
          Npc("Gone", {5, 0, 0}, R"("standWatch": true, "randomSpawnChance": 0)") + "," +
          Npc("B", {7, 0, 0}, R"("standWatch": true, "factionNum": 2, "randomSpawnChance": 1)") + ",");
    t.Step();
    ASSERT_EQ(registry->Npcs.size(), 2u);
    EXPECT_EQ(registry->Npcs[0].get(), &Ai("A"));
    EXPECT_EQ(registry->Npcs[1].get(), &Ai("B"));
    EXPECT_EQ(t.Find("Gone"), nullptr) << "removed from the scene";

    // A names no faction and is counted under 1, the default. Gone counts neither as alive nor as
    // dead.
    Json summary = BuildSummary(t.world, "test", 2);
    EXPECT_EQ(summary["npcs"], Json::parse(R"({"alive": 2, "dead": 0, "byFaction": {"1": 1, "2": 1, "3": 0}})"));

    // Unregistering alone makes the summary count a character as dead; nobody took damage here.
    registry->UnregisterNPC(&Ai("A"));
    ASSERT_EQ(registry->Npcs.size(), 1u);
    EXPECT_EQ(registry->Npcs[0].get(), &Ai("B"));
    EXPECT_EQ(BuildSummary(t.world, "test", 3)["npcs"]["dead"], 1);
}

TEST(FactionTest, WhoMayTargetWhom) {
    struct Case { int searcher, other; bool hostile; };
    // Searchers 1, 2 and 3 are hostile to every other number tried, even 7, and not to their own.
    // Searchers 0 and 4 are hostile to none, so differing numbers are not enough.
    const Case cases[] = {{1, 1, false}, {1, 2, true}, {1, 3, true},  {2, 1, true},  {2, 2, false},
                          {2, 3, true},  {3, 1, true}, {3, 2, true},  {3, 3, false}, {3, 7, true},
                          {0, 2, false}, {4, 1, false}, {4, 3, false}};
    for (const Case& c : cases)
        EXPECT_EQ(FactionIsHostile(c.searcher, c.other), c.hostile) << c.searcher << " -> " << c.other;
}

// The searcher stands at the origin with a range of 10; the player stands playerDist away
// along -z and one other character npcDist away along +x (none when 0).
struct TargetCase {
    const char* name;
    int faction;
    bool hunt, heard, crouched, prone;
    float playerDist;
    // With 0 the character is only a filler of faction 1, parked far out of range.
    int npcFaction;
    float npcDist;
    const char* expected;  // "player", "npc" or "none"
};

TEST_F(RegistryTest, TargetChoiceByFactionDistanceAndStance) {
    Build(Npc("Searcher", {0, 0, 0}, R"("standWatch": true)") + "," + Npc("Other", {50, 0, 50}, R"("standWatch": true)") + ",");
    // The range is 10, so a crouched player is noticed within 10 x 0.4 = 4 m and a prone one
    // within 10 x 0.3 = 3 m; the rows try 0.1 m on either side. A heard player is taken at 9 m in
    // spite of crouching. Hunting outranks distance: the player at 9 m is chosen over an enemy at
    // 3 m.
    const TargetCase cases[] = {
        {"an ally never picks the player", 1, false, false, false, false, 3, 0, 0, "none"},
        {"a hunting ally picks the player", 1, true, false, false, false, 9, 2, 3, "player"},
        {"an ally picks an enemy", 1, false, false, false, false, 3, 2, 5, "npc"},
        {"an ally ignores an ally", 1, false, false, false, false, 3, 1, 5, "none"},
        {"an enemy picks the nearer player", 2, false, false, false, false, 3, 1, 5, "player"},
        {"an enemy picks the nearer ally", 2, false, false, false, false, 5, 1, 3, "npc"},
        {"on a tie the character wins", 2, false, false, false, false, 4, 1, 4, "npc"},
        {"an enemy ignores its own faction", 2, false, false, false, false, 20, 2, 3, "none"},
        {"faction 3 picks faction 2", 3, false, false, false, false, 20, 2, 3, "npc"},
        {"faction 3 ignores faction 3", 3, false, false, false, false, 20, 3, 3, "none"},
        {"another faction picks no character", 5, false, false, false, false, 6, 1, 3, "player"},
        {"a crouched player inside 0.4 of the range", 2, false, false, true, false, 3.9f, 0, 0, "player"},
        {"a crouched player outside 0.4 of the range", 2, false, false, true, false, 4.1f, 0, 0, "none"},
        {"a prone player inside 0.3 of the range", 2, false, false, false, true, 2.9f, 0, 0, "player"},
        {"a prone player outside 0.3 of the range", 2, false, false, false, true, 3.1f, 0, 0, "none"},
        {"a crouched player who was heard", 2, false, true, true, false, 9, 0, 0, "player"},
        {"a character exactly at the range", 2, false, false, false, false, 20, 1, 10, "none"},
        {"the player exactly at the range", 2, false, false, false, false, 10, 0, 0, "none"},
    };
    QuillomarAI& searcher = Ai("Searcher");
    QuillomarAI& other = Ai("Other");
    QuillomarFPSRigidBodyWalker& walker = *player->GetComponent<QuillomarFPSRigidBodyWalker>();
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Placed by hand and searched at once, with no step in between, so distances are exact.
        player->transform().setPosition({0, 0, -c.playerDist});
        other.transform().setPosition(c.npcDist > 0 ? Vector3(c.npcDist, 0, 0) : Vector3(500, 0, 500));
        other.factionNum = c.npcFaction ? c.npcFaction : 1;
        searcher.factionNum = c.faction;
        searcher.huntPlayer = c.hunt;
        searcher.heardPlayer = c.heard;
        walker.crouched = c.crouched;
        walker.prone = c.prone;
        // A search that finds nothing keeps the old choice. All rows share one scene, so without
        // this reset a row expecting none would still see the target of the row before it.
        searcher.target = nullptr;
        searcher.TargetAIComponent = nullptr;
        registry->FindClosestTarget(&searcher.gameObject(), searcher, {0, 0, 0}, 10, c.faction);
        const std::string expected = c.expected;
        if (expected == "player") {
            EXPECT_EQ(searcher.target.get(), &player->transform());
            EXPECT_EQ(searcher.TargetAIComponent.get(), nullptr);
            EXPECT_FLOAT_EQ(searcher.targetEyeHeight, 0.5f) << "a quarter of the 2 m capsule";
        } else if (expected == "npc") {
            EXPECT_EQ(searcher.target.get(), &other.transform());
            EXPECT_EQ(searcher.TargetAIComponent.get(), &other);
            EXPECT_FLOAT_EQ(searcher.targetEyeHeight, other.eyeHeight);
            // The remembered point is at eye level, not at the feet: 4 m along x and eyeHeight up
            // in the tie row.
            ExpectNear(searcher.lastVisibleTargetPosition, Vector3(c.npcDist, other.eyeHeight, 0));
        } else {
            EXPECT_EQ(searcher.target.get(), nullptr);
        }
    }
}

TEST_F(RegistryTest, EqualDistancesGoToTheEarlierRegisteredAndNothingFoundKeepsTheTarget) {
    Build(Npc("Searcher", {0, 0, 0}, R"("standWatch": true)") + "," +
          Npc("First", {0, 0, 4}, R"("standWatch": true, "factionNum": 2)") + "," +
          Npc("Second", {0, 0, -4}, R"("standWatch": true, "factionNum": 2)") + ",", {30, 0, 0});
    QuillomarAI& searcher = Ai("Searcher");
    // The step in Build may have shifted them, and the tie needs both exactly 4 m away.
    t.Find("First")->transform().setPosition({4, 0, 0});
    t.Find("Second")->transform().setPosition({-4, 0, 0});
    registry->FindClosestTarget(&searcher.gameObject(), searcher, {0, 0, 0}, 10, 1);
    EXPECT_EQ(searcher.TargetAIComponent.get(), &Ai("First"));

    // Registration order only settles ties: at 4.5 m against 4 m the later registered one wins.
    t.Find("First")->transform().setPosition({4.5f, 0, 0});
    registry->FindClosestTarget(&searcher.gameObject(), searcher, {0, 0, 0}, 10, 1);
    EXPECT_EQ(searcher.TargetAIComponent.get(), &Ai("Second"));

    // Out of range of everyone: the last choice stays.
    registry->FindClosestTarget(&searcher.gameObject(), searcher, {0, 0, 0}, 1, 1);
    EXPECT_EQ(searcher.TargetAIComponent.get(), &Ai("Second"));
    EXPECT_EQ(searcher.target.get(), &t.Find("Second")->transform());
}

TEST_F(RegistryTest, MoveOrderSendsEveryFollowingAllyAndOnlyTheFirstWithALineAnswers) {
    // Silent comes first but has no line, so the answer has to pass on to Talker. Both line fields
    // of a speaker name the same clip, so the count in Played does not depend on which of the two
    // is used.
    Build(Npc("Silent", {-6, 0, 0}, R"("standWatch": true, "followOnUse": true)") + "," +
          Npc("Talker", {-3, 0, 0}, R"("standWatch": true, "followOnUse": true, "moveToFx1": "pain_1", "moveToFx2": "pain_1")") + "," +
          Npc("Second", {0, 0, 0}, R"("standWatch": true, "followOnUse": true, "moveToFx1": "pain_2", "moveToFx2": "pain_2")") + "," +
          Npc("Idle", {3, 0, 0}, R"("standWatch": true, "followOnUse": true, "moveToFx1": "pain_3", "moveToFx2": "pain_3")") + "," +
          Npc("Leader", {6, 0, 0}, R"("standWatch": true, "leadPlayer": true, "followPlayer": true)") + "," +
          Npc("Enemy", {9, 0, 0}, R"("standWatch": true, "factionNum": 2, "followPlayer": true)") + ",");
    // Nobody follows yet: nothing moves and nothing is said.
    const int64_t before = AudioSystem::Of(t.world).startedCount();
    registry->MoveFolowingNpcs({10, 0, 10});
    EXPECT_EQ(AudioSystem::Of(t.world).startedCount(), before);
    for (const char* name : {"Silent", "Talker", "Second", "Idle"}) EXPECT_FALSE(Ai(name).orderedMove) << name;

    // Idle has followOnUse but is not given followPlayer: being able to follow is not enough to be
    // sent.
    Ai("Silent").followPlayer = true;
    Ai("Talker").followPlayer = true;
    Ai("Second").orderedMove = true;  // already on its way somewhere: sent again
    const Vector3 spot{10, 0, 10};
    registry->MoveFolowingNpcs(spot);
    for (const char* name : {"Silent", "Talker", "Second"}) {
        SCOPED_TRACE(name);
        QuillomarAI& ai = Ai(name);
        EXPECT_TRUE(ai.orderedMove);
        EXPECT_TRUE(ai.cancelRotate);
        // The order replaces following, and startPosition becomes the spot. A character with only
        // orderedMove set still takes a new order, as Second does here.
        EXPECT_FALSE(ai.followPlayer);
        ExpectNear(ai.startPosition, spot);
    }
    for (const char* name : {"Idle", "Leader", "Enemy"}) EXPECT_FALSE(Ai(name).orderedMove) << name;
    EXPECT_TRUE(Ai("Leader").followPlayer);
    // Talker comes before Second in the scene and is reached first; once it has spoken, Second
    // moves without a word.
    EXPECT_EQ(Played("pain_1"), 1);
    EXPECT_EQ(Played("pain_2"), 0);
    EXPECT_EQ(Ai("Talker").vocalFx->spatialBlend, 0) << "heard wherever the player is";
}

}  // namespace
}  // namespace quill::testing_npc
