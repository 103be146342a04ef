// Character damage: per-part hits, provocation below 65 %, backstabs, rag-doll and swap
// deaths with the dropped gun, the head shot, and bodies removed after their stay.
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "game/npc/character_damage.h"
#include "game/npc/location_damage.h"
#include "game/npc/npc_attack.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/damage_receivers.h"
#include "game/weapons/pickups.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "tests/game/npc/npc_fixture.h"

namespace quill::testing_npc {
namespace {

// Hits characters built from the game's prefabs and follows the damage to its results: health,
// provocation, death, and what is left behind. Shots enter through DamageByLayer or a body part,
// which passes the hit on to the character's health, while some tests call the health component
// directly to choose the attacker and the force. Death then shows in several places at once: the
// registry's list and its listeners, the brain and its components, and the scene's objects. The
// character needs a short time after the build to spawn before it is hit.
class CharacterDamageTest : public NpcTest {
protected:
    QuillomarCharacterDamage& Health(const std::string& name) {
        auto* d = t.Get<QuillomarCharacterDamage>(name);
        EXPECT_TRUE(d) << name;
        return *d;
    }
    QuillomarLocationDamage& Part(const std::string& path) {
        auto* p = t.Get<QuillomarLocationDamage>(path);
        EXPECT_TRUE(p) << path;
        return *p;
    }
    // A player's shot on the part at path, as the weapons hand it over.
    void Shoot(const std::string& path, float damage) {
        DamageByLayer(*t.Find(path), damage, {0, 0, 1}, player->transform().position(), &player->transform());
    }
    // Takes the first weapon with a melee swing delay and makes it the current one directly,
    // without playing a weapon change. The search includes inactive weapons. Without such a weapon
    // it returns null and changes nothing, so callers have to check the result.
    QuillomarWeaponBehavior* HoldKnife() {
        auto* weapons = t.world.FindObjectOfType<QuillomarPlayerWeapons>(true);
        for (auto* w : t.world.FindObjectsOfType<QuillomarWeaponBehavior>(true))
            if (w->meleeSwingDelay > 0) {
                weapons->CurrentWeaponBehaviorComponent = w;
                return w;
            }
        return nullptr;
    }
};

TEST_F(CharacterDamageTest, TheThirdOfFiveHitsProvokesAndTheFifthKills) {
    Build(Character("NpcHostileSoldier", "Soldier", {0, 0, 5}, {{"standWatch", true}}));
    t.StepSeconds(0.3f);
    std::vector<std::string> died;
    // The listener writes to a local list by reference, so that list must live as long as deaths
    // can still be reported.
    registry->AddDeathListener([&](QuillomarAI& npc) { died.push_back(npc.gameObject().name); });
    // The counter is static and may hold deaths from earlier tests, so the test compares the
    // difference.
    const int deadBefore = QuillomarCharacterDamage::DeadNumber;
    QuillomarAI& ai = Ai("Soldier");
    QuillomarCharacterDamage& health = Health("Soldier");

    for (int hit = 1; hit <= 5; ++hit) {
        SCOPED_TRACE(hit);
        Shoot("Soldier/Model/Hips/Spine/Chest", 20);
        EXPECT_FLOAT_EQ(health.hitPoints, std::max(0.0f, 100.0f - 20.0f * float(hit)));
        // Health before the hits runs 100, 80, 60, 40, 20. The second hit still meets 80 and does
        // not provoke; the third meets 60, which is below 65.
        EXPECT_EQ(ai.damaged, hit >= 3) << "health before the hit must be below 65 %";
        EXPECT_EQ(died.size(), hit == 5 ? 1u : 0u);
    }
    EXPECT_TRUE(ai.playerAttacked);
    EXPECT_EQ(ai.target.get(), &player->transform());
    EXPECT_EQ(died, std::vector<std::string>{"Soldier"});
    EXPECT_EQ(QuillomarCharacterDamage::DeadNumber, deadBefore + 1);
    // A dead character leaves the registry's list, though its body may still be in the scene.
    EXPECT_TRUE(registry->Npcs.empty());
    // The dead take no more hits from the player's weapons.
    EXPECT_FALSE(Part("Soldier/Model/Hips/Spine/Chest").DamageAIEnabled());
    // One more shot on the body must not report a second death.
    Shoot("Soldier/Model/Hips/Spine/Chest", 20);
    EXPECT_EQ(registry->deaths(), 1);
}

TEST_F(CharacterDamageTest, BodyPartsScaleOnlyThePlayersDamage) {
    // With 1000 hit points the three hits, 60 in all, stay far from a kill, so each loss can be
    // read off as a plain difference.
    Build(Character("NpcHostileSoldier", "Soldier", {0, 0, 5}, {{"standWatch", true}}, {{"hitPoints", 1000}}));
    t.StepSeconds(0.3f);
    QuillomarCharacterDamage& health = Health("Soldier");
    QuillomarLocationDamage& head = Part("Soldier/Model/Hips/Spine/Chest/Neck/Head");
    ASSERT_FLOAT_EQ(head.damageMultiplier, 4);
    Transform* me = &player->transform();
    struct Case { const char* what; bool isPlayer, isExplosion; float lost; };
    for (const Case& c : {Case{"player", true, false, 40}, Case{"character", false, false, 10},
                          Case{"blast", false, true, 10}}) {
        SCOPED_TRACE(c.what);
        const float before = health.hitPoints;
        // The player's 10 become 40 through the head's factor of 4; a character's hit and a blast
        // take off the bare 10.
        head.ApplyDamage(10, {0, 0, 1}, me->position(), c.isPlayer ? me : nullptr, c.isPlayer, c.isExplosion);
        EXPECT_FLOAT_EQ(before - health.hitPoints, c.lost);
    }
}

TEST_F(CharacterDamageTest, OnlyEnemiesAndThePlayerProvokeAndBlastsNever) {
    Build(Character("NpcHostileSoldier", "Target", {0, 0, 5}, {{"standWatch", true}}) +
          Character("NpcHostileSoldier", "Comrade", {4, 0, 5}, {{"standWatch", true}}) +
          Character("NpcRaider", "Raider", {-4, 0, 5}, {{"standWatch", true}}) +
          Character("NpcAllySoldier", "Ally", {8, 0, 5}, {{"standWatch", true}, {"ignoreFriendlyFire", true}}) +
          Character("NpcAllySoldier", "Buddy", {12, 0, 5}, {{"standWatch", true}}));
    t.StepSeconds(0.3f);
    struct Case { const char* victim; const char* attacker; bool explosion; bool provoked; };
    // Target and Comrade come from the same prefab and so count as friends. Ally and Buddy differ
    // in ignoreFriendlyFire, which holds back the player's hit but not the raider's.
    for (const Case& c : {Case{"Target", "Comrade", false, false}, Case{"Target", "Raider", true, false},
                          Case{"Target", "Raider", false, true}, Case{"Ally", "Player", false, false},
                          Case{"Buddy", "Player", false, true},
                          Case{"Ally", "Raider", false, true}}) {
        SCOPED_TRACE(std::string(c.victim) + " hit by " + c.attacker);
        QuillomarCharacterDamage& health = Health(c.victim);
        QuillomarAI& ai = Ai(c.victim);
        // Set again for every case because victims are used more than once. The hit of 1 cannot
        // kill, so the outcome depends on the attacker and the kind of hit.
        health.hitPoints = 60;  // below 65 % before the hit
        ai.damaged = false;
        ai.target = nullptr;
        Transform& attacker = t.Find(c.attacker)->transform();
        health.ApplyDamage(1, Vector3(0), attacker.position(), &attacker, std::string(c.attacker) == "Player",
                           c.explosion, nullptr, 0);
        EXPECT_EQ(ai.damaged, c.provoked);
        EXPECT_EQ(ai.target.get(), c.provoked ? &attacker : nullptr);
        if (c.provoked && std::string(c.attacker) != "Player") {
            // A character as attacker is also remembered by its brain, not just by its transform.
            EXPECT_EQ(ai.TargetAIComponent.get(), t.Get<QuillomarAI>(c.attacker));
        }
    }
}

TEST_F(CharacterDamageTest, ABackstabWithABladeKillsButOnlyFromBehind) {
    Build(Character("NpcHostileSoldier", "Front", {0, 0, 5}, {{"standWatch", true}}) +
          Character("NpcHostileSoldier", "Back", {6, 0, 5}, {{"standWatch", true}}));
    t.StepSeconds(0.3f);
    ASSERT_TRUE(HoldKnife());
    // Set by hand on one of the two, so the same blow of 10 differs in nothing else that matters
    // here.
    Ai("Back").playerIsBehind = true;
    Shoot("Front/Model/Hips/Spine/Chest", 10);
    Shoot("Back/Model/Hips/Spine/Chest", 10);
    EXPECT_FLOAT_EQ(Health("Front").hitPoints, 90);
    // The backstab leaves health below zero, at -220, whereas the killing head shot further down
    // ends at exactly 0.
    EXPECT_FLOAT_EQ(Health("Back").hitPoints, 100 - 320) << "32 x 10 on 100 is a kill";
    // The routine is already running when the blow returns; the flag is read after the next step.
    EXPECT_TRUE(player->GetComponent<QuillomarFPSPlayer>()->IsRoutineRunning("ActivateBulletTime"))
        << "a backstab starts bullet time";
    EXPECT_EQ(registry->Npcs.size(), 1u);
    t.Step();
    EXPECT_TRUE(t.Get<QuillomarFPSPlayer>("Player")->bulletTimeActive) << "a backstab slows time";
}

TEST_F(CharacterDamageTest, ARagDollFallsDropsItsGunAndIsRemovedLater) {
    Build(Character("NpcHostileSoldier", "Soldier", {0, 0, 5}, {{"standWatch", true}},
                    {{"bodyStayTime", 3}, {"gunStayTime", 2}}));
    t.StepSeconds(0.3f);
    QuillomarCharacterDamage& health = Health("Soldier");
    QuillomarAI& ai = Ai("Soldier");
    // More than one body is what sets a character that falls as a rag-doll apart from one that is
    // swapped for its remains, like the ghost below.
    ASSERT_GE(health.bodies.size(), 2u);
    for (const Ref<Rigidbody>& b : health.bodies) EXPECT_TRUE(b->isKinematic) << "alive, the animator poses it";
    Rigidbody* chest = t.Get<Rigidbody>("Soldier/Model/Hips/Spine/Chest");
    Transform* hand = health.gunObj.get();
    ASSERT_TRUE(chest && hand);

    // The last arguments name the chest as the body that was hit, and the direction is 30 long and
    // not of unit length, so the push can be measured.
    health.ApplyDamage(500, {0, 0, 30}, player->transform().position(), &player->transform(), true, false, chest, 0);
    // These changes are there as soon as the call returns. The brain, the animator, the agent and
    // the attack must all be off, or they would go on moving a body that physics now owns.
    EXPECT_TRUE(health.ragdollActive);
    EXPECT_FALSE(ai.enabled());
    EXPECT_FALSE(ai.AnimatorComponent->enabled());
    EXPECT_FALSE(ai.agent->enabled());
    EXPECT_FALSE(ai.NPCAttackComponent->enabled());
    // The bodies are checked a few steps after the blow and not at once.
    t.Step(3);
    for (const Ref<Rigidbody>& b : health.bodies) EXPECT_FALSE(b->isKinematic);
    EXPECT_GT(chest->velocity().z, 1.0f) << "pushed along the blow";
    // The gun in the hand is hidden, and the one on the ground is a separate object with a pickup
    // on it.
    EXPECT_FALSE(hand->gameObject().activeSelf());
    GameObject* gun = health.gunInst.get();
    ASSERT_TRUE(gun);
    EXPECT_TRUE(gun->GetComponent<QuillomarWeaponPickup>());
    // The drop point is 0.45 m in front of where the soldier stood; the wide tolerance allows for
    // the gun having moved since.
    const Vector3 front = Vector3(0, 0, 5) + t.Find("Soldier")->transform().forward() * 0.45f;
    EXPECT_LT(Flat(gun->transform().position(), front), 0.9f);

    const Vector3 fallen = chest->position();
    t.StepSeconds(1.5f);
    EXPECT_LT(chest->position().y, fallen.y) << "the body falls under gravity";
    // About 2.5 s after death: past the gun's 2 s but short of the body's 3 s, so one is gone
    // while the other is still there.
    t.StepSeconds(1);
    EXPECT_FALSE(health.gunInst) << "the dropped gun goes after gunStayTime";
    EXPECT_TRUE(t.Find("Soldier"));
    t.StepSeconds(1);
    EXPECT_FALSE(t.Find("Soldier")) << "the body goes after bodyStayTime";
}

TEST_F(CharacterDamageTest, AGhostSwapsForItsRemainsWhichGoLater) {
    Build(Character("NpcGhost", "Ghost", {0, 0, 5}, {{"standWatch", true}}));
    t.StepSeconds(0.3f);
    QuillomarCharacterDamage& health = Health("Ghost");
    // Fewer than two bodies, so this death takes the swap and not the rag-doll.
    ASSERT_LT(health.bodies.size(), 2u);
    health.ApplyDamage(500, {0, 0, 1}, player->transform().position(), &player->transform(), true, false, nullptr, 0);
    t.Step();
    // The character goes with the blow, and its remains appear in the same place under their own
    // name.
    EXPECT_FALSE(t.Find("Ghost"));
    GameObject* remains = t.Find("GhostRemains");
    ASSERT_TRUE(remains);
    EXPECT_LT(Flat(remains->transform().position(), {0, 0, 5}), 0.01f);
    EXPECT_TRUE(registry->Npcs.empty());
    auto* remover = remains->GetComponent<QuillomarRemoveBody>();
    ASSERT_TRUE(remover && remover->enabled());
    // The wait comes from the remains' own stay time, so a change to the prefab does not break the
    // test.
    t.StepSeconds(remover->bodyStayTime + 0.5f);
    EXPECT_FALSE(t.Find("GhostRemains"));
}

TEST_F(CharacterDamageTest, AKillingHeadShotIsHeardOnceAndOnlyFromNearby) {
    // With the player near z -20, the first head is about 10 m away and the second about 21 m.
    Build(Character("NpcHostileSoldier", "Near", {0, 0, -10}, {{"standWatch", true}}) +
          Character("NpcHostileSoldier", "Far", {6, 0, 0}, {{"standWatch", true}}));
    t.StepSeconds(0.3f);
    QuillomarLocationDamage& near = Part("Near/Model/Hips/Spine/Chest/Neck/Head");
    QuillomarLocationDamage& far = Part("Far/Model/Hips/Spine/Chest/Neck/Head");
    const std::string clip = near.headShot.ptr ? near.headShot.ptr->name : "";
    // Without a clip name the counts below would prove nothing.
    ASSERT_FALSE(clip.empty());
    Transform* me = &player->transform();
    const int before = Played(clip);
    // With the head's factor of 4 this takes 80 of 100 and leaves the soldier alive. The next hit
    // kills, and the one after it lands on a dead character, so the sound may be added once.
    near.ApplyDamage(20, {0, 0, 1}, me->position(), me, true, false);
    EXPECT_EQ(Played(clip), before) << "not a kill yet";
    near.ApplyDamage(100, {0, 0, 1}, me->position(), me, true, false);
    near.ApplyDamage(100, {0, 0, 1}, me->position(), me, true, false);
    EXPECT_EQ(Played(clip), before + 1);
    far.ApplyDamage(100, {0, 0, 1}, me->position(), me, true, false);
    // The far soldier does die, so the silence comes from the distance and not from a hit that
    // failed.
    EXPECT_FLOAT_EQ(Health("Far").hitPoints, 0);
    EXPECT_EQ(Played(clip), before + 1) << "20 m away";
}

TEST_F(CharacterDamageTest, APartWithoutItsBrainSaysSoAndIgnoresTheHit) {
    Build(R"({ "name": "Dummy", "layer": 13, "components": [ { "type": "BoxCollider" },
          { "type": "QuillomarLocationDamage" } ] },)");
    // Leaves just the lines written by the three hits to be counted.
    Log::ClearCaptured();
    for (int shot = 0; shot < 3; ++shot)
        t.Get<QuillomarLocationDamage>("Dummy")->ApplyDamage(10, {0, 0, 1}, {0, 0, 0}, nullptr, true, false);
    int said = 0;
    for (const LogLine& line : Log::Captured()) said += line.text == kBodyPartWithoutBrainMessage;
    EXPECT_EQ(said, 1) << "reported once, not on every hit";
}

}  // namespace
}  // namespace quill::testing_npc
