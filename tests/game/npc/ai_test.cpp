// The brain: spawning onto the mesh, patrolling, standing watch, following the player,
// the use button's orders, turning and the joke after many quick uses.
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui_graphics.h"
#include "game/npc/character_damage.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "tests/game/npc/npc_fixture.h"

namespace quill::testing_npc {
namespace {

// Builds small scenes, steps the world's clock and reads back what the character's brain settled
// on: the routines that run, its speed, its post in startPosition and its animation state, where 0
// is idle, 1 walking and 2 running. Orders reach the brain by three ways: flags set directly, a
// call to CommandNPC, or a press of the use button that passes through the player. Nothing moves
// between steps, so the order of presses, waits and checks is part of each test. Many waits are
// chosen to fall just inside or outside a time limit.
class AiTest : public NpcTest {
protected:
    // The numbers of the waypoints a character heads for, in the order it picks them.
    std::vector<int> Route(const std::string& name, float seconds) {
        QuillomarAI& ai = Ai(name);
        std::vector<int> route;
        // The end is fixed on the world's unscaled clock, and the loop steps the whole world, so
        // other characters in the scene move on during this time too.
        const double end = t.world.time.unscaledTime + seconds;
        while (t.world.time.unscaledTime < end) {
            t.Step();
            // IndexOf gives a negative number while the current waypoint is not in the group, and
            // such steps are skipped. A waypoint held over many steps is noted once, but a return
            // to it is noted again: 0,0,1,1,0 becomes 0,1,0.
            const int n = ai.waypointGroup->IndexOf(ai.curWayPoint.get());
            if (n >= 0 && (route.empty() || route.back() != n)) route.push_back(n);
        }
        return route;
    }
};

TEST_F(AiTest, SpawnsOntoTheMeshAndStandsWatch) {
    Build(Npc("Guard", {5, 0, 5}, R"("standWatch": true)") + ",");
    t.StepSeconds(0.5f);
    EXPECT_FALSE(Log::Contains(kNoNavmeshMessage));
    EXPECT_TRUE(Ai("Guard").agent->isOnNavMesh());
    EXPECT_TRUE(Ai("Guard").IsRoutineRunning("StandWatch"));
    EXPECT_TRUE(Ai("Guard").IsRoutineRunning("PlayFootSteps"));
}

TEST_F(AiTest, OffTheMeshItSaysSoAndStaysInert) {
    // The position lies far from the mesh, so the character finds nothing to stand on and must
    // stay exactly where it was placed.
    Build(Npc("Lost", {100, 0, 100}, R"("standWatch": true)") + ",");
    t.StepSeconds(0.5f);
    EXPECT_TRUE(Log::Contains(kNoNavmeshMessage));
    // The spawn routine itself must be over as well, not waiting for a mesh to turn up.
    for (const char* routine : {"SpawnNPC", "StandWatch", "Patrol", "PlayFootSteps"})
        EXPECT_FALSE(Ai("Lost").IsRoutineRunning(routine)) << routine;
    ExpectNear(Where("Lost"), {100, 0, 100});
}

TEST_F(AiTest, WithoutAMeshInTheSceneItSaysSo) {
    // The waypoint group is there on purpose: even with a route to walk, the patrol must not start
    // without a mesh.
    Build(Npc("Lost", {5, 0, 5}, R"("waypointGroup": "Route")") + "," + Group("Route", {{0, 0, 0}, {5, 0, 0}}) + ",",
          {0, 0, -20}, false);
    t.StepSeconds(0.5f);
    EXPECT_TRUE(Log::Contains(kNoNavmeshMessage));
    EXPECT_FALSE(Ai("Lost").IsRoutineRunning("Patrol"));
}

TEST_F(AiTest, PatrolGoesBackAndForthAlongItsGroup) {
    Build(Group("Route", {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}}) + "," +
          Npc("Guard", {-12, 0, 2}, R"("waypointGroup": "Route", "walkSpeed": 4, "runSpeed": 6)") + ",");
    // At 4 m/s the sixth entry is due after about 2.8 m to the first waypoint and four legs of 10
    // m, 42.8 m or some 10.7 s, so 16 s leaves room for the turns.
    std::vector<int> route = Route("Guard", 16);
    ASSERT_GE(route.size(), 6u);
    // How many waypoints follow the sixth depends on timing, so they are cut off. The check above
    // makes sure this shortens the list; a longer size would fill it up with zeros.
    route.resize(6);
    EXPECT_EQ(route, (std::vector<int>{0, 1, 2, 1, 0, 1}));
    EXPECT_TRUE(Ai("Guard").IsRoutineRunning("Patrol"));
    EXPECT_EQ(AnimState("Guard"), 1) << "walks between waypoints";
    EXPECT_FLOAT_EQ(Ai("Guard").agent->speed, 4);
}

TEST_F(AiTest, OnceOnlyPatrolAndSingleWaypointEndStandingWatchThere) {
    Build(Group("Route", {{-10, 0, 0}, {0, 0, 0}, {10, 0, 0}}) + "," + Group("Post", {{8, 0, 12}}) + "," +
          Npc("Once", {-12, 0, 2}, R"("waypointGroup": "Route", "patrolOnce": true, "walkSpeed": 4)") + "," +
          Npc("Single", {-8, 0, 12}, R"("waypointGroup": "Post", "walkSpeed": 4)") + ",");
    // Route steps the shared world, so Single walks to its post during the same 14 seconds.
    EXPECT_EQ(Route("Once", 14), (std::vector<int>{0, 1, 2}));
    t.StepSeconds(2);
    for (const char* name : {"Once", "Single"}) {
        SCOPED_TRACE(name);
        QuillomarAI& ai = Ai(name);
        EXPECT_TRUE(ai.IsRoutineRunning("StandWatch"));
        EXPECT_FALSE(ai.IsRoutineRunning("Patrol"));
        EXPECT_EQ(AnimState(name), 0);
    }
    EXPECT_LT(Flat(Where("Once"), {10, 0, 0}), 2.5f);
    // The post becomes the last waypoint itself, while the body may stop up to 2.5 m short of it,
    // which is why the two are compared with different tolerances.
    ExpectNear(Ai("Once").startPosition, {10, 0, 0});
    EXPECT_LT(Flat(Where("Single"), {8, 0, 12}), 2.5f);
}

TEST_F(AiTest, AWatchmanPushedOffItsPostIdlesUnlessOrderedBack) {
    Build(Npc("Idler", {5, 0, 5}, R"("standWatch": true)") + "," +
          Npc("Soldier", {-5, 0, 5}, R"("standWatch": true, "runSpeed": 5)") + ",");
    t.StepSeconds(0.5f);
    // Warp puts both characters 7 m from their posts without any walking. Only the soldier gets
    // orderedMove, so that flag is the one thing that explains why it returns and the idler does
    // not.
    Ai("Idler").agent->Warp({5, 0, 12});
    Ai("Soldier").agent->Warp({-5, 0, 12});
    Ai("Soldier").orderedMove = true;
    t.StepSeconds(0.4f);
    EXPECT_EQ(AnimState("Soldier"), 2) << "runs back to its post";
    // At 5 m/s the 7 m take about 1.4 s, well within the 3 s that have passed by the next checks.
    t.StepSeconds(2.6f);
    EXPECT_LT(Flat(Where("Idler"), {5, 0, 12}), 0.1f);
    EXPECT_EQ(Ai("Idler").speedAmt, 0);
    EXPECT_EQ(AnimState("Idler"), 0);
    EXPECT_LT(Flat(Where("Soldier"), {-5, 0, 5}), 2.5f);
    EXPECT_EQ(AnimState("Soldier"), 0);
}

TEST_F(AiTest, AFollowerRunsWhenFarAndStopsNearThePlayer) {
    Build(Npc("Ally", {0, 0, -13.5f}, R"("standWatch": true, "followOnUse": true)") + ",");
    t.StepSeconds(2.5f);
    Ai("Ally").followPlayer = true;  // 6.6 m away: more than twice the arrival distance
    t.StepSeconds(0.4f);
    EXPECT_EQ(AnimState("Ally"), 2);
    EXPECT_FLOAT_EQ(Ai("Ally").speedAmt, 6);
    // Waits for the arrival itself and not for a fixed time; the further 1.5 s show that the ally
    // stays idle once it is near.
    ASSERT_TRUE(StepUntil([&] { return Flat(Where("Ally"), player->transform().position()) < 2.5f; }, 5));
    t.StepSeconds(1.5f);
    EXPECT_EQ(AnimState("Ally"), 0);
    EXPECT_LT(Flat(Where("Ally"), player->transform().position()), 2.5f);
}

TEST_F(AiTest, AFollowerWithinTwiceTheArrivalDistanceKeepsRunningForTwoSecondsThenWalks) {
    // About 4 m from the player. The speeds are tiny so that the distance hardly changes: 1.5 s at
    // 0.2 m/s is 0.3 m, and the ally stays between the arrival distance and twice that distance
    // throughout.
    Build(Npc("Ally", {0, 0, -16}, R"("standWatch": true, "followPlayer": true, "runSpeed": 0.2, "walkSpeed": 0.1)") + ",");
    QuillomarAI& ally = Ai("Ally");
    // Puts the ally in the state of one that has just been running. The two seconds count from
    // lastRunTime, so the check at 1.5 s still finds it running and the one at 2.5 s finds it
    // walking.
    ally.speedAmt = ally.runSpeed;
    ally.lastRunTime = now();
    t.StepSeconds(1.5f);
    EXPECT_FLOAT_EQ(ally.speedAmt, 0.2f);
    EXPECT_EQ(AnimState("Ally"), 2);
    t.StepSeconds(1.0f);
    EXPECT_FLOAT_EQ(ally.speedAmt, 0.1f);
    EXPECT_EQ(AnimState("Ally"), 1);
}

TEST_F(AiTest, TheUseButtonTogglesFollowingOncePerHalfSecondAndAStayOrderSetsThePost) {
    // The ally stands right in front of the player's view; the enemy to the side never answers.
    Build(Npc("Ally", {0, 0, -18.6f}, R"("standWatch": true, "followOnUse": true,
                                        "followFx1": "pain_1", "followFx2": "pain_1", "stayFx1": "pain_2", "stayFx2": "pain_2")") + ",");
    QuillomarAI& ally = Ai("Ally");
    t.StepSeconds(1);
    t.Press("Use");
    t.Step();
    EXPECT_TRUE(ally.followPlayer);
    // Both follow sounds name the same clip, and so do both stay sounds, so the counts hold
    // whichever of the two is picked.
    EXPECT_EQ(Played("pain_1"), 1);
    t.StepSeconds(0.2f);
    t.Press("Use");
    t.Step();
    EXPECT_TRUE(ally.followPlayer) << "a second use within 0.5 s changes nothing";
    EXPECT_EQ(Played("pain_2"), 0);
    // With the 0.2 s before, about 0.7 s have passed since the accepted use, so this press counts
    // and turns following off.
    t.StepSeconds(0.5f);
    t.Press("Use");
    t.Step();
    EXPECT_FALSE(ally.followPlayer);
    EXPECT_EQ(Played("pain_2"), 1);
    // The order to stay makes the place where the ally stands its new post.
    ExpectNear(ally.startPosition, Where("Ally"));

    // A faction 2 character in the same place is not commanded.
    ally.factionNum = 2;
    // Longer than the half-second guard, so the refusal that follows can come only from the
    // faction.
    t.StepSeconds(0.6f);
    t.Press("Use");
    t.Step();
    EXPECT_FALSE(ally.followPlayer);
}

TEST_F(AiTest, HoldingUseOnAnAllyGivesOneOrderAndItShowsThePickupSprite) {
    Build(Npc("Ally", {0, 0, -18.6f}, R"("standWatch": true, "followOnUse": true)") + "," +
          Npc("Enemy", {3, 0, -18.6f}, R"("standWatch": true, "followOnUse": true, "factionNum": 2)") + ",");
    QuillomarFPSPlayer& hub = *player->GetComponent<QuillomarFPSPlayer>();
    QuillomarAI& ally = Ai("Ally");
    t.StepSeconds(1);
    EXPECT_EQ(hub.crosshairUiImage->sprite, hub.pickupReticle) << "an ally that answers the use button";
    EXPECT_EQ(hub.AIComponent.get(), &ally);
    // Taken before the press, so that a repeated order during the hold would show as a later
    // commandedTime.
    const float pressed = now();
    t.Hold("Use");
    t.StepSeconds(1.5f);  // three times the ally's own half-second guard
    t.Release("Use");
    t.Step();
    EXPECT_TRUE(ally.followPlayer);
    EXPECT_LT(ally.commandedTime, pressed + 0.1f) << "one order for one press";

    // An enemy in the same place: the aiming sprite, and no order.
    ally.transform().setPosition({3, 0, -10});
    // The enemy takes the ally's place after the ally has been moved aside, so the player's view
    // meets just one character there.
    Ai("Enemy").transform().setPosition({0, 0, -18.6f});
    // Transforms were changed by hand; the physics scene has to learn of it before the next look
    // along the player's view.
    Physics::SyncTransforms();
    t.StepSeconds(0.2f);
    EXPECT_EQ(hub.crosshairUiImage->sprite, hub.aimingReticle);
    EXPECT_EQ(hub.AIComponent.get(), &Ai("Enemy"));
}

TEST_F(AiTest, AMeleeWeaponCanStabALivingCharacterThatHasItsBackToThePlayer) {
    Build(Npc("Guard", {0, 0, -18.6f}, R"("standWatch": true)") + ",");
    t.Find("Guard")->AddComponent<QuillomarCharacterDamage>();
    QuillomarFPSPlayer& hub = *player->GetComponent<QuillomarFPSPlayer>();
    QuillomarAI& guard = Ai("Guard");
    t.StepSeconds(1);
    // The damage component was added after the scene was built, so the brain's reference to it is
    // set by hand.
    guard.CharacterDamageComponent = guard.GetComponent<QuillomarCharacterDamage>();
    QuillomarPlayerWeapons& weapons = *hub.PlayerWeaponsComponent;
    // The first case meets every condition, and each of the others breaks exactly one: the weapon,
    // the side or the health.
    struct Case {
        const char* name;
        int weapon;  // 1 the pistol, 2 the knife
        bool behind;
        float health;
        bool stab;
    } cases[] = {
        {"a knife behind a living guard", 2, true, 100, true},
        {"a pistol", 1, true, 100, false},
        {"facing the player", 2, false, 100, false},
        {"a dead guard", 2, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hub.WeaponBehaviorComponent = weapons.WeaponAt(c.weapon);
        guard.playerIsBehind = c.behind;
        guard.CharacterDamageComponent->hitPoints = c.health;
        t.Step();
        EXPECT_EQ(hub.canBackstab, c.stab);
    }
    // Now the knife, the side and the health are all right again, and distance is the one
    // condition that fails.
    guard.transform().setPosition({5, 0, -10});
    Physics::SyncTransforms();
    hub.WeaponBehaviorComponent = weapons.WeaponAt(2);
    guard.playerIsBehind = true;
    guard.CharacterDamageComponent->hitPoints = 100;
    t.Step();
    EXPECT_FALSE(hub.canBackstab) << "out of reach";
}

TEST_F(AiTest, FollowersAreSentOnlyToTheGroundAndAtMostTwiceASecond) {
    Build(R"({ "name": "Wall", "static": true, "transform": { "position": [0, 1, 10] },
               "components": [ { "type": "BoxCollider", "size": [20, 2, 0.4] } ] },
             { "name": "Shelf", "static": true, "layer": 1, "transform": { "position": [6, 1, 10] },
               "components": [ { "type": "BoxCollider", "size": [2, 2, 0.4] } ] },)" +
          Npc("A", {-2, 0, -24}, R"("standWatch": true, "followOnUse": true, "followPlayer": true)") + ",");
    QuillomarFPSPlayer& hub = *player->GetComponent<QuillomarFPSPlayer>();
    QuillomarAI& a = Ai("A");
    t.StepSeconds(1);
    t.Press("Use");
    t.Step();
    ASSERT_TRUE(a.orderedMove);
    const float first = hub.moveCommandedTime;
    // Both flags go back to their state before the order, so that a second order could not go
    // unnoticed.
    a.orderedMove = false;
    a.followPlayer = true;  // following again, so another order would show
    t.StepSeconds(0.25f);
    t.Press("Use");
    t.Step();
    EXPECT_FALSE(a.orderedMove) << "0.25 s after the last order";
    EXPECT_FLOAT_EQ(hub.moveCommandedTime, first);

    // A breakable (layer 1) in the way: no order.
    t.Find("Shelf")->transform().setPosition({0, 1, 9});
    Physics::SyncTransforms();
    // More than 0.7 s since the accepted order, so the time limit no longer explains a refusal.
    t.StepSeconds(0.5f);
    a.followPlayer = true;
    t.Press("Use");
    t.Step();
    EXPECT_FALSE(a.orderedMove);
    EXPECT_FLOAT_EQ(hub.moveCommandedTime, first);
    // Shows that the look really ended on the shelf, and that the order was not missing for some
    // other reason.
    EXPECT_EQ(hub.hit2.get(), t.Find("Shelf")->GetComponent<Collider>());
}

TEST_F(AiTest, UsingTheButtonOnTheWallSendsTheFollowersThere) {
    Build(R"({ "name": "Wall", "static": true, "transform": { "position": [0, 1, 10] },
               "components": [ { "type": "BoxCollider", "size": [20, 2, 0.4] } ] },)" +
          Npc("A", {-2, 0, -24}, R"("standWatch": true, "followOnUse": true, "followPlayer": true)") + "," +
          Npc("B", {2, 0, -24}, R"("standWatch": true, "followOnUse": true, "followPlayer": true)") + ",");
    t.StepSeconds(1);
    t.Press("Use");
    t.Step();
    for (const char* name : {"A", "B"}) {
        EXPECT_TRUE(Ai(name).orderedMove) << name;
        // The near face of the wall: its centre at z 10 less half of its 0.4 m depth.
        EXPECT_NEAR(Ai(name).startPosition.z, 9.8f, 0.01f) << name;
    }
    t.StepSeconds(1);
    EXPECT_EQ(AnimState("A"), 2) << "runs to the spot";
    // The followers start near z -24 and have some 31 m to run before they are within 2.5 m of the
    // spot, which fits into the 8 s in all.
    t.StepSeconds(7);
    for (const char* name : {"A", "B"}) {
        SCOPED_TRACE(name);
        EXPECT_LT(Distance(Where(name), Ai(name).startPosition), 2.5f);
        EXPECT_EQ(AnimState(name), 0);
        EXPECT_FALSE(Ai(name).followPlayer);
    }
}

TEST_F(AiTest, ATurnWithNoSidewaysOffsetEndsAtOnceAndOtherwiseFacesThePoint) {
    Build(Npc("Guard", {0, 0, 0}, R"("standWatch": true)") + ",");
    t.StepSeconds(0.5f);
    QuillomarAI& guard = Ai("Guard");
    const Vector3 me = Where("Guard");
    const Quaternion before = guard.transform().rotation();
    // The point differs from the guard's place along z alone. StartRoutine runs the routine up to
    // its first wait, so one that ends at once is already gone on the next line, with no step
    // between.
    guard.StartRoutine("RotateTowards", guard.RotateTowards(me + Vector3(0, 0, -5), 10, 2, false));
    EXPECT_FALSE(guard.IsRoutineRunning("RotateTowards"));
    EXPECT_FALSE(guard.turning);
    // A dot product of 1 between two unit quaternions means the same rotation, so the guard did
    // not turn at all.
    EXPECT_NEAR(glm::dot(before, guard.transform().rotation()), 1, 1e-5f);

    guard.StartRoutine("RotateTowards", guard.RotateTowards(me + Vector3(5, 0, 5), 10, 2, false));
    EXPECT_TRUE(guard.turning);
    // Equal offsets of 5 on x and z make a heading of 45 degrees. Facing the point does not end
    // the turn: it is still on at 1.5 s and over by 2.1 s, which brackets the 2 s passed in.
    t.StepSeconds(1.5f);
    EXPECT_TRUE(guard.turning);
    EXPECT_NEAR(guard.transform().eulerAngles().y, 45, 0.5f);
    t.StepSeconds(0.6f);
    EXPECT_FALSE(guard.turning) << "gives up after its time";
}

TEST_F(AiTest, AnAttackTurnOnALeaningPlayerFollowsTheAimPointTheAttackKeeps) {
    Build(Npc("Guard", {0, 0, 0}, R"("standWatch": true)") + ",");
    t.StepSeconds(0.5f);
    QuillomarAI& guard = Ai("Guard");
    ASSERT_TRUE(guard.LeanTransform());
    const Vector3 me = Where("Guard");
    guard.target = guard.LeanTransform();
    guard.pursueTarget = true;
    guard.lastVisibleTargetPosition = me + Vector3(5, 0, 5);
    // The point handed to the turn is stale; the attack's aim point is what it faces.
    guard.StartRoutine("RotateTowards", guard.RotateTowards(me + Vector3(-5, 0, -5), 10, 2, true));
    t.StepSeconds(0.8f);
    // The turn may read the attack's aim point but must not write to it.
    ExpectNear(guard.lastVisibleTargetPosition, me + Vector3(5, 0, 5));
    ExpectNear(guard.transform().forward(), Normalized(Vector3(1, 0, 1)), 0.02f);
    // Moved while the turn is running, to prove that the point is read again as it goes on. The
    // two waits add up to 1.6 s, still short of the 2 s limit.
    guard.lastVisibleTargetPosition = me + Vector3(5, 0, -5);  // the next attack pass moves it
    t.StepSeconds(0.8f);
    EXPECT_TRUE(guard.turning);
    ExpectNear(guard.transform().forward(), Normalized(Vector3(1, 0, -1)), 0.02f);
}

TEST_F(AiTest, TheThirtyFourthQuickUseInARowTellsAJoke) {
    Build(Npc("Ally", {0, 0, 0}, R"("standWatch": true, "followOnUse": true, "jokeFx": "scream_1")") + ",");
    QuillomarAI& ally = Ai("Ally");
    t.StepSeconds(1);
    // Uses 0.1 s apart are well inside the half second that keeps the count going.
    for (int i = 0; i < 33; ++i) {
        ally.CommandNPC();
        t.StepSeconds(0.1f);
    }
    EXPECT_EQ(Played("scream_1"), 0);
    ally.CommandNPC();
    EXPECT_EQ(Played("scream_1"), 1);
    // Telling the joke sets the count back, so the next one needs a whole new series.
    EXPECT_EQ(ally.jokeCount, 0);
    // A pause longer than half a second starts the count again.
    for (int i = 0; i < 5; ++i) {
        ally.CommandNPC();
        t.StepSeconds(0.1f);
    }
    EXPECT_EQ(ally.jokeCount, 5);
    t.StepSeconds(0.6f);
    ally.CommandNPC();
    // The use that comes after the pause resets the count and is not counted itself, so this is 0
    // and not 1 or 6.
    EXPECT_EQ(ally.jokeCount, 0);
}

}  // namespace
}  // namespace quill::testing_npc
