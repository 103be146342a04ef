// Senses and attack: sight through and around cover, the back turned, hearing a shot,
// chase, search and giving up, shots and blows that hurt the player and each other, bursts
// and aim.
#include <algorithm>
#include <set>

#include "engine/physics/rigidbody.h"
#include "engine/render/renderers.h"
#include "game/npc/character_damage.h"
#include "game/npc/npc_attack.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "tests/game/npc/npc_fixture.h"

namespace quill::testing_npc {
namespace {

// Stages each sense and attack in a scene of static boxes and template characters. Some tests call
// TargetPlayer, CanSeeTarget, Fire or FireOneShot by hand on a settled character and read the
// outcome from its fields or the clips started. The others let the world run with StepUntil and
// judge by targets, hit points and clip counts. A character with yaw 0 looks along +z, so its
// place relative to the player decides whether it starts out facing the player.
std::string Block(const std::string& name, const Vector3& centre, const Vector3& size) {
    return R"({ "name": ")" + name + R"(", "static": true, "transform": { "position": )" + Vec(centre) +
           R"( }, "components": [ { "type": "BoxCollider", "size": )" + Vec(size) + " } ] },";
}

class SensesTest : public NpcTest {
protected:
    QuillomarFPSPlayer& Hub() { return *player->GetComponent<QuillomarFPSPlayer>(); }
    QuillomarFPSRigidBodyWalker& Walker() { return *player->GetComponent<QuillomarFPSRigidBodyWalker>(); }
    // The weapon in the player's hands, made loud or silenced.
    QuillomarWeaponBehavior& HoldGun(bool silent = false) {
        Walker().dropTime = -10;  // no dragged object dropped lately
        auto* weapons = t.world.FindObjectOfType<QuillomarPlayerWeapons>(true);
        QuillomarWeaponBehavior* gun = weapons ? weapons->CurrentWeaponBehaviorComponent.get() : nullptr;
        EXPECT_TRUE(gun);
        gun->silentShots = silent;
        return *gun;
    }
    // Lets the spawn routine finish and the first-second deafness pass.
    void SettleIn() { t.StepSeconds(1.3f); }
};

TEST_F(SensesTest, SightIsBlockedByCoverButNotByWhatStandsAside) {
    // The line from Hidden at (-6, 0) to the player at (0, 10) crosses z = 5 at x = -3, the middle
    // of Cover. Open's line crosses it at x = 3, while Aside begins at x = 8, so that box is near
    // without being in the way.
    Build(Block("Cover", {-3, 1.5f, 5}, {3, 3, 3}) + Block("Aside", {9, 1.5f, 5}, {2, 3, 2}) +
              Character("NpcHostileSoldier", "Hidden", {-6, 0, 0}, {{"standWatch", true}, {"attackRange", 0}}) +
              Character("NpcHostileSoldier", "Open", {6, 0, 0}, {{"standWatch", true}, {"attackRange", 0}}),
          {0, 0, 10});
    SettleIn();
    for (const char* name : {"Hidden", "Open"}) {
        SCOPED_TRACE(name);
        QuillomarAI& ai = Ai(name);
        // The scene sets attackRange to 0; the working range is raised only after settling, and 30
        // m easily covers the 11.7 m to the player.
        ai.attackRangeAmt = 30;
        // TargetPlayer has to come first: it supplies the target that CanSeeTarget then tests.
        ai.TargetPlayer();
        ai.CanSeeTarget();
        const bool open = std::string(name) == "Open";
        EXPECT_EQ(ai.targetVisible, open);
        EXPECT_EQ(ai.sightBlocked, !open);
        EXPECT_NEAR(ai.targetDistance, Distance(ai.targetPos, Where(name) + Vector3(0, ai.eyeHeight, 0)), 1e-4f);
    }
}

TEST_F(SensesTest, ACalmGuardFacingAwayMissesAWalkerButSeesASprinter) {
    Build(Character("NpcHostileSoldier", "Guard", {0, 0, 20}, {{"standWatch", true}, {"attackRange", 0}}), {0, 0, 10});
    SettleIn();
    QuillomarAI& ai = Ai("Guard");
    ai.attackRangeAmt = 30;
    // Walking is tried first, while the guard has yet to see anything. No step runs between
    // setting sprintActive and the check, so the walker cannot overwrite the flag.
    for (const bool sprinting : {false, true}) {
        SCOPED_TRACE(sprinting ? "sprinting" : "walking");
        Walker().sprintActive = sprinting;
        ai.TargetPlayer();
        ai.CanSeeTarget();
        EXPECT_EQ(ai.targetVisible, sprinting);
        // The flag reports a player missed behind the back, not plain position: the sprinter
        // stands on the same spot and leaves it false.
        EXPECT_EQ(ai.playerIsBehind, !sprinting);
    }
}

TEST_F(SensesTest, AShotIsHeardByEnemiesUnlessSilenced) {
    // Each faces away from the player, so only hearing can tell them.
    Build(Character("NpcHostileSoldier", "Enemy", {-8, 0, 15}, {{"standWatch", true}}) +
              Character("NpcHostileSoldier", "Deaf", {8, 0, 15}, {{"standWatch", true}, {"listenRange", 10}}) +
              Character("NpcAllySoldier", "Ally", {20, 0, -20}, {{"standWatch", true}}, {}, 180),
          {0, 0, 0});
    SettleIn();
    // The silenced pass goes first, since a heardPlayer left over from the loud one would spoil
    // it.
    for (const bool silent : {true, false}) {
        SCOPED_TRACE(silent ? "silenced" : "loud");
        // No shot is fired: stamping the gun's shoot time with the present is enough for a
        // character to hear one. Enemy and Deaf are both 17 m away, so only Deaf's listenRange of
        // 10 tells them apart.
        HoldGun(silent).shootStartTime = now();
        for (const char* name : {"Enemy", "Deaf", "Ally"}) Ai(name).CanSeeTarget();
        EXPECT_EQ(Ai("Enemy").heardPlayer, !silent);
        EXPECT_FALSE(Ai("Deaf").heardPlayer) << "beyond its listening range";
        EXPECT_FALSE(Ai("Ally").heardPlayer) << "allies do not hunt the player";
    }
    EXPECT_EQ(Ai("Enemy").target.get(), &player->transform());
    EXPECT_NEAR(Ai("Enemy").timeout, now() + 6, 0.05f);
}

// The walls leave a room of 4 x 4 m, with the roof resting on them at 3 m, so no line of sight can
// reach the player. Whatever brings the hunter closer is therefore hearing alone.
TEST_F(SensesTest, AHeardShotSendsItSearchingUntilItGivesUp) {
    // The player shoots from inside a closed shed: heard, never seen.
    Build(Block("Shed N", {0, 1.5f, 2.2f}, {4.6f, 3, 0.4f}) + Block("Shed S", {0, 1.5f, -2.2f}, {4.6f, 3, 0.4f}) +
              Block("Shed E", {2.2f, 1.5f, 0}, {0.4f, 3, 4}) + Block("Shed W", {-2.2f, 1.5f, 0}, {0.4f, 3, 4}) +
              Block("Shed Roof", {0, 3.2f, 0}, {4.6f, 0.4f, 4.6f}) +
              Character("NpcHostileSoldier", "Hunter", {0, 0, 20}, {{"standWatch", true}}),
          {0, 0, 0});
    SettleIn();
    HoldGun().shootStartTime = now();
    QuillomarAI& ai = Ai("Hunter");
    ASSERT_TRUE(StepUntil([&] { return ai.heardPlayer; }, 1));
    const float start = now();
    t.StepSeconds(3);
    EXPECT_LT(Distance(Where("Hunter"), {0, 0, 0}), 12) << "runs towards where the shot came from";
    EXPECT_FALSE(ai.targetVisible);
    ASSERT_TRUE(StepUntil([&] { return !ai.target; }, 6));
    // The clock starts only once hearing has been noticed, so half a second of slack is allowed
    // below the 6 s.
    EXPECT_GE(now() - start, 5.5f) << "searches for 6 s after hearing";
    EXPECT_FALSE(ai.heardPlayer);
    EXPECT_FLOAT_EQ(Hub().hitPoints, 100);
}

TEST_F(SensesTest, ASoldierChasesShootsAndLosesAPlayerWhoHides) {
    Build(Character("NpcHostileSoldier", "Soldier", {0, 0, 25}, {{"standWatch", true}}, {}, 180), {0, 0, 0});
    QuillomarAI& ai = Ai("Soldier");
    const int shotsBefore = Played("shot_rifle");
    ASSERT_TRUE(StepUntil([&] { return ai.targetVisible; }, 3));
    t.StepSeconds(1.5f);
    EXPECT_LT(Where("Soldier").z, 24) << "runs closer, being beyond its shooting range";
    ASSERT_TRUE(StepUntil([&] { return Hub().hitPoints < 100; }, 12));
    EXPECT_GT(Played("shot_rifle"), shotsBefore);
    EXPECT_LE(Distance(Where("Soldier"), {0, 0, 0}), ai.shootRange + 1);

    player->SetActive(false);  // hidden away, as in a chest
    ASSERT_TRUE(StepUntil([&] { return !ai.target; }, 1));
    // Taken after the target is dropped, so a hit that landed before then does not count.
    const float health = Hub().hitPoints;
    for (int pass = 0; pass < 8; ++pass) {
        t.StepSeconds(0.25f);
        EXPECT_FALSE(ai.target) << "not found again while hidden";
    }
    EXPECT_FLOAT_EQ(Hub().hitPoints, health);
}

TEST_F(SensesTest, TheKillerStrikesThePlayerUpClose) {
    Build(Character("NpcKiller", "Killer", {0, 0, 8}, {{"standWatch", true}}, {}, 180), {0, 0, 0});
    ASSERT_TRUE(StepUntil([&] { return Hub().hitPoints < 100; }, 8));
    // shootRange also limits a blow, so an attacker this close has not struck from afar.
    EXPECT_LT(Distance(Where("Killer"), {0, 0, 0}), Ai("Killer").shootRange + 0.5f) << "a blow, not a shot";
    EXPECT_GT(Played("melee_swing"), 0);
}

TEST_F(SensesTest, ADeadPlayerIsNeitherShotNorHuntedNorChosenAgain) {
    Build(Character("NpcHostileSoldier", "Soldier", {0, 0, 12}, {{"standWatch", true}}, {}, 180) +
              Character("NpcKiller", "Hunter", {0, 0, -25}, {{"huntPlayer", true}}),
          {0, 0, 0});
    QuillomarAI& soldier = Ai("Soldier");
    QuillomarAI& hunter = Ai("Hunter");
    const Transform* me = &player->transform();
    // Both must hold the player before the death, Soldier by sight and Hunter through huntPlayer,
    // or losing the target afterwards would prove nothing.
    ASSERT_TRUE(StepUntil([&] { return soldier.targetVisible && hunter.target.get() == me; }, 4));
    Hub().ApplyDamage(500);
    ASSERT_TRUE(Hub().dead());
    ASSERT_TRUE(StepUntil([&] { return !soldier.target && !hunter.target; }, 1.5f));
    t.StepSeconds(1);  // a shot or blow already under way lands
    const int shots = Played("shot_rifle"), blows = Played("melee_swing");
    for (int pass = 0; pass < 8; ++pass) {
        t.StepSeconds(0.25f);
        EXPECT_NE(soldier.target.get(), me);
        EXPECT_NE(hunter.target.get(), me);
    }
    EXPECT_EQ(Played("shot_rifle"), shots);
    EXPECT_EQ(Played("melee_swing"), blows);
    // Nor does the nearest-target search hand the body back, not even to a hunter.
    registry->FindClosestTarget(&hunter.gameObject(), hunter, Where("Hunter"), 100, 2);
    EXPECT_EQ(hunter.target.get(), nullptr);
}

TEST_F(SensesTest, EnemyFactionsShootEachOtherDead) {
    Build(Character("NpcHostileSoldier", "Soldier", {-5, 0, 20}, {{"standWatch", true}}, {}, 90) +
              Character("NpcRaider", "Raider", {5, 0, 20}, {{"standWatch", true}}, {}, -90),
          {0, 0, -25});
    std::vector<std::string> died;
    // Names are kept instead of pointers, so the result can still be read once the character
    // itself is gone.
    registry->AddDeathListener([&](QuillomarAI& npc) { died.push_back(npc.gameObject().name); });
    ASSERT_TRUE(StepUntil([&] { return !died.empty(); }, 30));
    EXPECT_EQ(registry->Npcs.size(), 1u);
    const std::string survivor = died[0] == "Soldier" ? "Raider" : "Soldier";
    EXPECT_LT(t.Get<QuillomarCharacterDamage>(survivor)->hitPoints, 100) << "it was shot at too";
    QuillomarAI& winner = Ai(survivor);
    EXPECT_TRUE(StepUntil([&] { return !winner.TargetAIComponent && !winner.targetVisible; }, 1.5f))
        << "a dead target ends the fight";
    EXPECT_FLOAT_EQ(Hub().hitPoints, 100);
}

// The shot is aimed by the AI, the gun by the attack clip: a gun raised the wrong way shows
// flashes at the ceiling while the hits still land.
TEST_F(SensesTest, ArmedCharactersPointTheirGunsAtWhatTheyShoot) {
    Build(Character("NpcHostileSoldier", "Soldier", {-5, 0, 20}, {{"standWatch", true}}, {}, 90) +
              Character("NpcRaider", "Raider", {5, 0, 20}, {{"standWatch", true}}, {}, -90),
          {0, 0, -25});
    struct Gunner {
        const char* name;
        // -1 stands for no flash seen yet; a real angle is never negative, so the same field tells
        // whether the gunner has fired.
        float worst = -1;  // widest angle between barrel and target over the flashes seen
    };
    Gunner gunners[] = {{"Soldier"}, {"Raider"}};
    // This condition also does the measuring. StepUntil calls it before each step, so it samples
    // frame by frame until both have flashed at least once, and worst keeps the widest angle found
    // on the way.
    const auto allFired = [&] {
        for (Gunner& g : gunners) {
            const QuillomarAI& ai = Ai(g.name);
            const QuillomarNPCAttack& attack = *ai.NPCAttackComponent;
            // Barrel and target are compared only while the flash shows; between shots the clip
            // may hold the gun elsewhere.
            if (!attack.muzzleFlash->enabled() || !ai.target) continue;
            const Transform& muzzle = *attack.muzzleFlashTransform;
            const Vector3 chest = ai.target->position() + Vector3(0, 1.3f, 0);
            g.worst = std::max(g.worst, Angle(muzzle.forward(), Normalized(chest - muzzle.position())));
        }
        return std::all_of(std::begin(gunners), std::end(gunners), [](const Gunner& g) { return g.worst >= 0; });
    };
    ASSERT_TRUE(StepUntil(allFired, 10)) << "each one fires";
    for (const Gunner& g : gunners) EXPECT_LT(g.worst, 20) << g.name << "'s barrel points at its target";
}

TEST_F(SensesTest, ABurstFiresItsShotsPlusARandomFewAtTheirRate) {
    Build(Character("NpcHostileSoldier", "Gunner", {0, 0, 2}, {{"standWatch", true}, {"attackRange", 0}}),
          {0, 0, 0});
    SettleIn();
    QuillomarAI& ai = Ai("Gunner");
    QuillomarNPCAttack& attack = *ai.NPCAttackComponent;
    attack.burstShots = 3;
    // The draw leaves out its upper end: 3 allows 0, 1 or 2 extra, so bursts run from 3 + 0 = 3 to
    // 3 + 2 = 5 shots.
    attack.randomShots = 3;
    Hub().invulnerable = true;  // twelve bursts from 2 m would kill, and the dead are not shot at
    ai.TargetPlayer();
    std::set<int> sizes;
    for (int burst = 0; burst < 12; ++burst) {
        SCOPED_TRACE(burst);
        const int before = Played("shot_rifle");
        t.StepSeconds(0.2f);
        attack.Fire();
        t.StepSeconds(1);
        const int shots = Played("shot_rifle") - before;
        EXPECT_GE(shots, 3);
        EXPECT_LE(shots, 5);
        sizes.insert(shots);
    }
    // If the three sizes are equally likely, twelve equal bursts come up about once in 177,000
    // runs.
    EXPECT_GT(sizes.size(), 1u) << "the extra shots are drawn per burst";
}

TEST_F(SensesTest, CloseShotsGoToTheAimPointFartherOnesScatterAndRise) {
    Build(Character("NpcHostileSoldier", "Gunner", {0, 0, 0}, {{"standWatch", true}, {"attackRange", 0}}),
          {0, 0, 30});
    SettleIn();
    QuillomarAI& ai = Ai("Gunner");
    QuillomarNPCAttack& attack = *ai.NPCAttackComponent;
    ai.TargetPlayer();
    const float inaccuracy = attack.inaccuracy;
    for (const float range : {2.0f, 10.0f}) {
        SCOPED_TRACE(range);
        // Only the aim point is moved; the player stays 30 m away in both passes, so the change in
        // spread comes from the distance to this point.
        ai.lastVisibleTargetPosition = {0, 1, range};
        for (int shot = 0; shot < 20; ++shot) {
            attack.FireOneShot();
            const Vector3 off = attack.targetPos - ai.lastVisibleTargetPosition;
            if (range < 2.5f) {
                EXPECT_EQ(off, Vector3(0));
            } else {
                EXPECT_LE(std::abs(off.x), inaccuracy);
                EXPECT_LE(std::abs(off.z), inaccuracy);
                // The rise is the target's eye height with the scatter added to it, so y may miss
                // that height by up to inaccuracy in either direction.
                EXPECT_NEAR(off.y, ai.targetEyeHeight, inaccuracy + 1e-4f) << "raised against a standing player";
            }
        }
    }
}

}  // namespace
}  // namespace quill::testing_npc
