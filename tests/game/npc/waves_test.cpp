// Spawners and waves: the pace and limits of a spawner, the warm-up and its texts, the
// remaining count, and a wave that ends only with the death of its last character.
#include "engine/core/log.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_rect.h"
#include "game/npc/character_damage.h"
#include "game/npc/npc_spawner.h"
#include "game/npc/wave_manager.h"
#include "game/ui/hud_texts.h"
#include "tests/game/npc/npc_fixture.h"

namespace quill::testing_npc {
namespace {

// A spawner at x on the far side of the floor; fields are more of its fields.
std::string Spawner(const std::string& name, float x, const Json& fields = Json::object()) {
    Json spawner = {{"type", "QuillomarNPCSpawner"}, {"NPCTemplate", "template:NpcGhost"}};
    spawner.update(fields);
    Json node = {{"name", name}, {"transform", {{"position", {x, 0, 20}}}}, {"components", {spawner}}};
    return node.dump() + ",";
}

const Json kManaged = {{"WaveManager", "Waves"}};

// A wave manager over the spawners named, with a 1 s warm-up unless fields say otherwise.
std::string ManagerNode(const std::vector<std::string>& spawners, const Json& waves, const Json& fields = Json::object()) {
    Json manager = {{"type", "QuillomarWaveManager"}, {"NpcSpawners", spawners}, {"waves", waves},
                    {"warmupTime", 1}, {"waveStartFx", "door_creak_open"}, {"waveEndFx", "puzzle_solved"}};
    manager.update(fields);
    return Json{{"name", "Waves"}, {"components", {manager}}}.dump() + ",";
}

// One wave record: counts, loads and delays per spawner, every one a ghost.
Json Wave(const std::vector<int>& counts, const std::vector<int>& loads, const std::vector<float>& delays) {
    return {{"NpcCounts", counts}, {"NpcLoads", loads}, {"NpcDelay", delays},
            {"NpcTypes", std::vector<std::string>(counts.size(), "template:NpcGhost")}};
}

class WavesTest : public NpcTest {
protected:
    QuillomarNPCSpawner& Spawns(const std::string& name) {
        auto* s = t.Get<QuillomarNPCSpawner>(name);
        EXPECT_TRUE(s) << name;
        return *s;
    }
    QuillomarWaveManager& Manager() {
        auto* m = t.Get<QuillomarWaveManager>("Waves");
        EXPECT_TRUE(m);
        return *m;
    }
    // Kills the spawner's oldest living character as a player's shot would.
    void KillOne(QuillomarNPCSpawner& spawner) {
        ASSERT_FALSE(spawner.Npcs.empty());
        QuillomarAI* brain = spawner.Npcs.front().get();
        ASSERT_TRUE(brain && brain->CharacterDamageComponent);
        brain->CharacterDamageComponent->ApplyDamage(10000, {0, 0, 1}, {0, 1, -20}, &player->transform(), true, false,
                                                     nullptr, 0);
    }
    // Steps until seconds of game time have passed since from (default: now).
    void GameSeconds(float seconds, float from = -1) {
        const float start = from < 0 ? now() : from;
        while (now() < start + seconds) t.Step();
    }
    // The text of one of the hub's four wave objects.
    const UIText& Hud(Ref<GameObject> QuillomarFPSPlayer::*object) const {
        const QuillomarFPSPlayer* hub = player->GetComponent<QuillomarFPSPlayer>();
        const UIText* text = (hub->*object)->GetComponent<UIText>();
        EXPECT_TRUE(text);
        return *text;
    }
    std::string HudText(Ref<GameObject> QuillomarFPSPlayer::*object) const { return Hud(object).text; }
};

struct SpawnerCase {
    const char* what;
    Json fields;
    int madeFirst;   // after the first frame
    int madeBefore;  // after 7 s
    int madeAfter;   // 3 s after two of them are killed
};

void PrintTo(const SpawnerCase& c, std::ostream* os) { *os << c.what; }

class SpawnerLimitsTest : public WavesTest, public ::testing::WithParamInterface<SpawnerCase> {};

// Every 2 s a character while fewer than 3 live: made at 0, 2 and 4 s; two killed at 7 s
// free their places, filled at once (the delay since 4 s has passed) and 2 s later.
TEST_P(SpawnerLimitsTest, PaceLoadAndTotal) {
    const SpawnerCase& c = GetParam();
    Build(Spawner("Gate", 0, c.fields));
    QuillomarNPCSpawner& gate = Spawns("Gate");
    t.Step();
    EXPECT_EQ(gate.spawnedNpcAmt, c.madeFirst);
    t.StepSeconds(7);
    EXPECT_EQ(gate.spawnedNpcAmt, c.madeBefore);
    ASSERT_EQ(int(gate.Npcs.size()), c.madeBefore);
    for (const Ref<QuillomarAI>& npc : gate.Npcs) EXPECT_EQ(npc->NPCSpawnerComponent.get(), &gate);
    if (c.madeBefore >= 2) {
        KillOne(gate);
        KillOne(gate);
        EXPECT_EQ(int(gate.Npcs.size()), c.madeBefore - 2);
        t.Step(2);
        EXPECT_EQ(gate.spawnedNpcAmt, std::min(c.madeAfter, c.madeBefore + 1));
        t.StepSeconds(1.5f);
        EXPECT_EQ(gate.spawnedNpcAmt, std::min(c.madeAfter, c.madeBefore + 1)) << "2 s between two creations";
        t.StepSeconds(1.5f);
    }
    EXPECT_EQ(gate.spawnedNpcAmt, c.madeAfter);
}

INSTANTIATE_TEST_SUITE_P(Spawner, SpawnerLimitsTest,
                         ::testing::Values(SpawnerCase{"unlimited", {{"spawnDelay", 2}}, 1, 3, 5},
                                           SpawnerCase{"total", {{"spawnDelay", 2}, {"unlimitedSpawning", false},
                                                                 {"NpcsToSpawn", 4}}, 1, 3, 4},
                                           SpawnerCase{"held", {{"spawnDelay", 2}, {"pauseSpawning", true}}, 0, 0, 0},
                                           SpawnerCase{"no template", {{"NPCTemplate", nullptr}}, 0, 0, 0}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(WavesTest, TheDefaultPaceIsOneEveryHalfMinute) {
    Build(Spawner("Gate", 0));
    QuillomarNPCSpawner& gate = Spawns("Gate");
    t.StepSeconds(29);
    EXPECT_EQ(gate.spawnedNpcAmt, 1);
    t.StepSeconds(2);
    EXPECT_EQ(gate.spawnedNpcAmt, 2);
}

// Two spawners of 4 and 6 a wave; a stand-alone spawner's characters die too and count nothing.
TEST_F(WavesTest, AWaveEndsWithTheDeathOfItsLastCharacter) {
    Build(Spawner("East", 10, kManaged) + Spawner("West", -10, kManaged) + Spawner("Loner", 0, {{"spawnDelay", 0.5}}) +
          ManagerNode({"East", "West"}, {Wave({4, 6}, {2, 3}, {0.2f, 0.2f}), Wave({1, 1}, {1, 1}, {0, 0})}));
    QuillomarWaveManager& waves = Manager();
    QuillomarNPCSpawner& east = Spawns("East");
    QuillomarNPCSpawner& west = Spawns("West");
    QuillomarNPCSpawner& loner = Spawns("Loner");
    t.Step();
    EXPECT_EQ(waves.waveNumber, 1);
    EXPECT_EQ(waves.NpcsToSpawn, 10);
    EXPECT_TRUE(east.pauseSpawning && east.huntPlayer && !east.unlimitedSpawning);
    EXPECT_EQ(west.maxActiveNpcs, 3);

    // Held through the warm-up, released with the start sound.
    t.StepSeconds(0.8f);
    EXPECT_EQ(east.spawnedNpcAmt + west.spawnedNpcAmt, 0);
    EXPECT_EQ(Played("door_creak_open"), 0);
    t.StepSeconds(0.4f);
    EXPECT_FALSE(east.pauseSpawning || west.pauseSpawning);
    EXPECT_EQ(Played("door_creak_open"), 1);
    EXPECT_EQ(HudText(&QuillomarFPSPlayer::warmupUiObj), "INCOMING WAVE");

    int killed = 0;
    while (killed < 9) {
        ASSERT_TRUE(StepUntil([&] { return !east.Npcs.empty() || !west.Npcs.empty(); }, 3)) << "after " << killed;
        EXPECT_LE(int(east.Npcs.size()), 2);
        EXPECT_LE(int(west.Npcs.size()), 3);
        KillOne(east.Npcs.empty() ? west : east);
        ++killed;
        if (!loner.Npcs.empty()) KillOne(loner);
        EXPECT_EQ(waves.remaining(), 10 - killed);
        t.Step(2);  // the next physics step brings the HUD along

        EXPECT_EQ(HudText(&QuillomarFPSPlayer::waveUiObj), "Wave 1 - Remaining : " + std::to_string(10 - killed));
    }
    ASSERT_TRUE(StepUntil([&] { return !east.Npcs.empty() || !west.Npcs.empty(); }, 3));
    t.StepSeconds(1);
    EXPECT_EQ(waves.waveNumber, 1);
    EXPECT_EQ(east.spawnedNpcAmt + west.spawnedNpcAmt, 10) << "the wave's totals, no more";
    KillOne(east.Npcs.empty() ? west : east);
    t.Step();
    EXPECT_EQ(waves.waveNumber, 2);
    EXPECT_EQ(waves.NpcsToSpawn, 2);
    EXPECT_EQ(HudText(&QuillomarFPSPlayer::warmupUiObj), "WAVE COMPLETE");
    EXPECT_EQ(HudText(&QuillomarFPSPlayer::waveUiObj), "Wave 2 - Remaining : 2");
    EXPECT_EQ(Played("puzzle_solved"), 1);
    EXPECT_TRUE(east.pauseSpawning && west.pauseSpawning);
    EXPECT_EQ(east.spawnedNpcAmt, 0);
}

TEST_F(WavesTest, TheWarmupCountsAfterTheWaveCompleteTextAndFades) {
    Build(Spawner("Gate", 0, kManaged) + ManagerNode({"Gate"}, {Wave({1}, {1}, {0}), Wave({1}, {1}, {0})}, {{"warmupTime", 5}}));
    QuillomarWaveManager& waves = Manager();
    QuillomarNPCSpawner& gate = Spawns("Gate");
    // The first wave has no wave-complete part: the warm-up counts from the start.
    GameSeconds(2);
    EXPECT_EQ(HudText(&QuillomarFPSPlayer::warmupUiObj), "Warmup Time : 3");
    ASSERT_TRUE(StepUntil([&] { return !gate.Npcs.empty(); }, 4));
    const float completed = now();
    KillOne(gate);
    t.Step();
    ASSERT_EQ(waves.waveNumber, 2);
    // Times below are game time: the wave's end brings a second of bullet time.
    GameSeconds(2.9f, completed);
    EXPECT_EQ(HudText(&QuillomarFPSPlayer::warmupUiObj), "WAVE COMPLETE") << "for 3 s";
    GameSeconds(3.3f, completed);
    EXPECT_EQ(HudText(&QuillomarFPSPlayer::warmupUiObj), "Warmup Time : 5");
    ASSERT_TRUE(StepUntil([&] { return !gate.pauseSpawning; }, 15));
    EXPECT_NEAR(now() - completed, 3 + 5, 0.05f);
    // The incoming-wave text shows 2.75 s, then fades out over about a second, sinking.
    const float released = now();
    const UIText& warmup = Hud(&QuillomarFPSPlayer::warmupUiObj);
    GameSeconds(2.7f, released);
    EXPECT_EQ(HudText(&QuillomarFPSPlayer::warmupUiObj), "INCOMING WAVE");
    EXPECT_TRUE(warmup.enabled());
    EXPECT_FLOAT_EQ(warmup.color.a, 1);
    GameSeconds(3.3f, released);
    EXPECT_LT(warmup.color.a, 0.6f);
    EXPECT_LT(warmup.gameObject().GetComponent<UIRect>()->anchoredPosition.y, waves.warmupTextPos1Orig.y);
    GameSeconds(4, released);
    EXPECT_FALSE(warmup.enabled());
}

// A wave number beyond the table (a table shortened, say) starts it again at 1 with no
// wave-complete part; after the last wave the table starts again, wave complete shown.
TEST_F(WavesTest, TheTableStartsOverAfterItsLastWave) {
    Build(Spawner("Gate", 0, kManaged) + ManagerNode({"Gate"}, {Wave({1}, {1}, {0}), Wave({1}, {1}, {0})}, {{"waveNumber", 5}}));
    QuillomarWaveManager& waves = Manager();
    QuillomarNPCSpawner& gate = Spawns("Gate");
    t.Step();
    EXPECT_EQ(waves.waveNumber, 1);
    EXPECT_EQ(HudText(&QuillomarFPSPlayer::warmupUiObj), "Warmup Time : 1") << "no wave was completed";
    for (int expected : {2, 1, 2}) {
        ASSERT_TRUE(StepUntil([&] { return !gate.Npcs.empty(); }, 15));
        KillOne(gate);
        t.Step();
        EXPECT_EQ(waves.waveNumber, expected);
        EXPECT_EQ(HudText(&QuillomarFPSPlayer::warmupUiObj), "WAVE COMPLETE");
    }
}

struct HeldCase {
    const char* what;
    Json fields;
    Json waves;
    const char* logged;
};

void PrintTo(const HeldCase& c, std::ostream* os) { *os << c.what; }

class HeldWavesTest : public WavesTest, public ::testing::WithParamInterface<HeldCase> {};

TEST_P(HeldWavesTest, NothingIsCreated) {
    const HeldCase& c = GetParam();
    Log::ClearCaptured();
    Build(Spawner("Gate", 0, {{"WaveManager", "Waves"}, {"pauseSpawning", true}}) + ManagerNode({"Gate"}, c.waves, c.fields));
    t.StepSeconds(6);
    EXPECT_EQ(Spawns("Gate").spawnedNpcAmt, 0);
    EXPECT_TRUE(Log::Contains(c.logged));
}

INSTANTIATE_TEST_SUITE_P(
    Waves, HeldWavesTest,
    ::testing::Values(HeldCase{"no_start_sound", {{"waveStartFx", nullptr}}, {Wave({1}, {1}, {0})}, "has no waveStartFx"},
                      HeldCase{"short_list", Json::object(),
                               {{{"NpcCounts", {1}}, {"NpcLoads", {1}}, {"NpcDelay", {0}}, {"NpcTypes", Json::array()}}},
                               "'Waves', field 'waves[0].NpcTypes': 0 entries for 1 spawners"}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace quill::testing_npc
