// Wave survival in the hotel's courtyard: the group the in-game menu wakes in that mode takes the player
// out of the back door, the allies at the sandbags hold the yard, and wave after wave comes
// from the gate, the crypts and the cellar hatches, ends, and leaves nothing behind.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/nav/nav_system.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "game/npc/ai.h"
#include "game/npc/character_damage.h"
#include "game/npc/npc_spawner.h"
#include "game/npc/wave_manager.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"
#include "game/weapons/player_weapons.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

TEST(WaveSurvival, WavesInTheCourtyardComeEndAndLeaveNothingBehind) {
    TestWorld t(1.0f / 30.0f);
    t.world.MakeCurrent();
    keys::GameType.Set(2);  // as the menu's "Wave Survival" leaves it before the hotel loads again
    ASSERT_EQ(t.LoadScene("QuillomarGamePlay"), "");
    GameObject* group = nullptr;
    for (GameObject* root : t.world.RootObjects())
        if (root->name == "Wave Survival NPCs") group = root;
    ASSERT_TRUE(group);
    EXPECT_FALSE(group->activeSelf()) << "asleep until the menu's mode wakes it";
    // The menu wakes it at its start, while the intro still hides the player.
    t.StepSeconds(0.5f);
    EXPECT_TRUE(group->activeSelf());
    // Skip the intro and play, as a player does.
    t.Press("Submit");
    t.StepSeconds(6);
    // The player last looked back into the lobby: the way out must not depend on that.
    for (QuillomarSmoothMouseLook* look : t.world.FindObjectsOfType<QuillomarSmoothMouseLook>(true))
        look->rotationX = 180;
    t.Press("Submit");
    t.StepSeconds(0.5f);
    GameObject* player = t.Find("Player");
    ASSERT_TRUE(player && player->activeInHierarchy());
    // The HUD's wake-up puts the empty hands first; the shop's weapon waits on its key.
    EXPECT_EQ(t.world.FindObjectOfType<QuillomarPlayerWeapons>()->currentWeapon, 0);
    player->GetComponent<QuillomarFPSPlayer>()->invulnerable = true;
    // Allies who fall would leave fewer objects behind and hide a leak: they stand fast here.
    for (auto* ally : t.Find("Wave Survival NPCs/Defenders")->GetComponentsInChildren<QuillomarCharacterDamage>())
        ally->hitPoints = 1e9f;
    const Vector3 at = player->transform().position();
    EXPECT_GT(at.z, 11.0f) << "out of the back door, in the courtyard";
    EXPECT_NEAR(at.y, 1, 0.1f) << "on the flagstones";
    // Out of the door facing the yard, where the waves come from, not along the hotel's wall;
    // and the look keeps that heading once its smoothing takes over again.
    const auto headingToFountain = [&] {
        const Vector3 view = Camera::MainOf(t.world)->transform().forward();
        const Vector3 fountain = t.Find("Hotel Courtyard/Fountain/Basin")->transform().position() -
                                 player->transform().position();
        return Angle(Vector3(view.x, 0, view.z), Vector3(fountain.x, 0, fountain.z));
    };
    EXPECT_LT(headingToFountain(), 15.0f) << "the view on arrival";
    t.StepSeconds(1);
    EXPECT_LT(headingToFountain(), 15.0f) << "a second later";
    const auto* hub = player->GetComponent<QuillomarFPSPlayer>();
    ASSERT_TRUE(hub->waveUiObj && hub->waveUiObj->activeInHierarchy()) << "the HUD shows the wave";
    EXPECT_EQ(hub->waveUiObj->GetComponent<UIText>()->text, "Wave 1 - Remaining : 6");
    auto* waves = t.Get<QuillomarWaveManager>("Wave Survival NPCs/Wave Manager");
    ASSERT_TRUE(waves);
    ASSERT_EQ(waves->waves.size(), 10u);
    EXPECT_EQ(waves->waveNumber, 1);
    // 1.5 s after the arrival; counting since the scene loaded would leave some 7 s less.
    EXPECT_GT(waves->countDown, waves->warmupTime - 2) << "the warm-up counts from the arrival, not from the intro";

    // At each release of the spawners the yard holds what it held at the first one.
    std::vector<size_t> objectsAtRelease;
    bool released = false;
    const double end = t.world.time.unscaledTime + 240;
    while (waves->waveNumber < 3 || !released) {
        ASSERT_LT(t.world.time.unscaledTime, end) << "stalled in wave " << waves->waveNumber << " with "
                                                  << waves->remaining() << " left";
        t.Step();
        const bool now = !waves->NpcSpawners.front()->pauseSpawning;
        if (now && !released) objectsAtRelease.push_back(t.world.objects().size());
        released = now;
    }
    ASSERT_EQ(objectsAtRelease.size(), 3u);
    EXPECT_EQ(objectsAtRelease[1], objectsAtRelease[0]);
    EXPECT_EQ(objectsAtRelease[2], objectsAtRelease[0]);
    EXPECT_FALSE(Log::Contains(kNoNavmeshMessage));
}

}  // namespace
}  // namespace quill
