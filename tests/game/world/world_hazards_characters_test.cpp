// Characters meet the world's dangers through their body parts: a barrel hurts each part it
// can see as an explosion, a wall shields them, and a burning zone hurts parts every step.
#include "game/npc/character_damage.h"
#include "game/world/explosives.h"
#include "tests/game/npc/npc_fixture.h"

namespace quill::testing_npc {
namespace {

// Returns one scene object as JSON text with a trailing comma, like the raw snippets below, so
// that pieces can be joined with plus.
std::string Soldier(const std::string& name, const Vector3& feet) {
    Json node = {{"template", "NpcHostileSoldier"}, {"name", name}, {"transform", {{"position", {feet.x, feet.y, feet.z}}}}};
    // Both tests measure losses from these 1000 points, so changing the number means changing
    // their expectations too.
    node["overrides"] = {{"", {{"QuillomarAI", {{"standWatch", true}}}, {"QuillomarCharacterDamage", {{"hitPoints", 1000}}}}}};
    return node.dump() + ",";
}

class WorldDangersTest : public NpcTest {
protected:
    // The name must belong to an object carrying this component: Get returns null otherwise, and
    // the result is dereferenced unchecked.
    QuillomarCharacterDamage& Health(const std::string& name) { return *t.Get<QuillomarCharacterDamage>(name); }
};

// The soldiers stand 4 m either side of the barrel, and the wall spans x 1.85 to 2.15, between it
// and Hidden. One part hit for 85 leaves 915, already under the 920 limit.
TEST_F(WorldDangersTest, ABarrelHurtsACharacterInTheOpenAsAnExplosionAndNotOneBehindAWall) {
    Build(Soldier("Open", {-4, 0, 5}) + Soldier("Hidden", {4, 0, 5}) +
          R"({ "name": "Wall", "transform": { "position": [2, 1.5, 5] }, "components": [
                 { "type": "BoxCollider", "size": [0.3, 3, 3] } ] },
             { "name": "Barrel", "transform": { "position": [0, 1, 5] }, "components": [
                 { "type": "BoxCollider", "size": [0.6, 1, 0.6] },
                 { "type": "QuillomarExplosiveObject", "blastMask": 8193 } ] },)");
    t.StepSeconds(0.3f);
    t.Get<QuillomarExplosiveObject>("Barrel")->ApplyDamage(100);
    t.StepSeconds(0.4f);
    ASSERT_EQ(t.Find("Barrel"), nullptr) << "it blew";
    // Each part is about 4 m off: some 85 apiece, and the character's capsule may shield a part.
    EXPECT_LT(Health("Open").hitPoints, 1000 - 80);
    EXPECT_TRUE(Health("Open").explosionCheck) << "taken as an explosion";
    EXPECT_FLOAT_EQ(Health("Hidden").hitPoints, 1000);
}

TEST_F(WorldDangersTest, AZoneBurnsACharactersPartsEveryStepAndSparesThemByDefault) {
    Build(Soldier("Burning", {-4, 0, 5}) + Soldier("Standing", {4, 0, 5}) +
          R"({ "name": "Fire", "transform": { "position": [-4, 0.5, 5] }, "components": [
                 { "type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2] },
                 { "type": "QuillomarDamageZone", "NpcDamage": 1 } ] },
             { "name": "Cold Embers", "transform": { "position": [4, 0.5, 5] }, "components": [
                 { "type": "BoxCollider", "isTrigger": true, "size": [2, 1, 2] },
                 { "type": "QuillomarDamageZone" } ] },)");
    t.StepSeconds(0.3f);
    // Taken after the settling time, so burns suffered during it don't count towards the loss.
    const float before = Health("Burning").hitPoints;
    // Counts the fixed steps that really run, as StepSeconds advances by whole frames.
    const int64_t steps0 = t.world.time.fixedStepCount;
    t.StepSeconds(1);
    const float steps = float(t.world.time.fixedStepCount - steps0);
    const float lost = before - Health("Burning").hitPoints;
    // One step of slack for the edges of the interval: 50 steps need a loss of at least 49, and
    // more parts in the flames only raise it.
    EXPECT_GE(lost, steps - 1) << "at least one part in the flames, 1 a step";
    // Damage scaled by frame time would leave a fraction here.
    EXPECT_FLOAT_EQ(std::fmod(lost, 1.0f), 0) << "whole steps of 1";
    EXPECT_FALSE(Health("Burning").explosionCheck);
    EXPECT_FLOAT_EQ(Health("Standing").hitPoints, 1000);
}

}  // namespace
}  // namespace quill::testing_npc
