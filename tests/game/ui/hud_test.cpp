// The HUD's texts, the pause menu, the run's end, the game-over panels and the settings rows.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "engine/assets/scene_manager.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/prefs/game_prefs.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/npc/character_damage.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/hud_controller.h"
#include "game/ui/help_text.h"
#include "game/ui/hud_texts.h"
#include "game/ui/level_load_fade.h"
#include "game/ui/settings.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "tests/game/player_state/player_rig_fixture.h"

namespace quill {
namespace {

// A missing component gives back a sentence with the path in it, so the failed comparison names
// the absent object and no caller dereferences null.
std::string TextOf(TestWorld& t, const std::string& path) {
    UIText* text = t.Get<UIText>(path);
    return text ? text->text : "<no text at " + path + ">";
}

// Seven texts share one world and are driven only through their public fields. Values are written
// in batches with one Step after each, and the texts are read after that Step. The two health
// texts differ in showNegativeHP, so one value can be checked against both settings.
TEST(HudTexts, WriteThePartsFormatsWhenAValueChanges) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"({ "objects": [
      { "name": "Health", "components": [ { "type": "UIText" }, { "type": "QuillomarHealthText", "textColor": [0.8, 0.1, 0.1, 1] } ] },
      { "name": "Calm", "components": [ { "type": "UIText" }, { "type": "QuillomarHealthText", "showNegativeHP": false } ] },
      { "name": "Hunger", "components": [ { "type": "UIText" }, { "type": "QuillomarHungerText" } ] },
      { "name": "Thirst", "components": [ { "type": "UIText" }, { "type": "QuillomarThirstText" } ] },
      { "name": "Ammo", "components": [ { "type": "UIText" }, { "type": "QuillomarAmmoText" } ] },
      { "name": "Wave", "components": [ { "type": "UIText" }, { "type": "QuillomarWaveText", "textColor": [1, 0.5, 0, 1] } ] },
      { "name": "Warmup", "components": [ { "type": "UIText" }, { "type": "QuillomarWarmupText" } ] } ] })"),
              "");
    t.Step();
    // The first update writes even a zero.
    EXPECT_EQ(TextOf(t, "Health"), "Health : 0");
    EXPECT_EQ(TextOf(t, "Wave"), "Wave 0 - Remaining : 0");
    // Colour comes from the scene's textColor, not from the UIText itself; one channel is enough
    // to tell that it was copied.
    EXPECT_FLOAT_EQ(t.Get<UIText>("Health")->color.r, 0.8f);

    auto* health = t.Get<QuillomarHealthText>("Health");
    auto* calm = t.Get<QuillomarHealthText>("Calm");
    auto* ammo = t.Get<QuillomarAmmoText>("Ammo");
    auto* wave = t.Get<QuillomarWaveText>("Wave");
    auto* warmup = t.Get<QuillomarWarmupText>("Warmup");
    health->healthGui = calm->healthGui = -20;  // 120 damage on 100 health
    t.Get<QuillomarHungerText>("Hunger")->hungerGui = 12.5f;
    t.Get<QuillomarThirstText>("Thirst")->thirstGui = 40;
    ammo->ammoGui = 7;
    ammo->ammoGui2 = 42;
    wave->waveGui = 3;
    wave->waveGui2 = 11;
    warmup->warmupGui = 2.5f;
    t.Step();
    EXPECT_EQ(TextOf(t, "Health"), "Health : -20");
    // The same -20 as on the other health text, but showNegativeHP is false here, so the number
    // shown stops at 0.
    EXPECT_EQ(TextOf(t, "Calm"), "Health : 0");
    EXPECT_EQ(TextOf(t, "Hunger"), "Hunger : 12.5");
    EXPECT_EQ(TextOf(t, "Thirst"), "Thirst : 40");
    EXPECT_EQ(TextOf(t, "Ammo"), "Ammo : 7 / 42");
    EXPECT_EQ(TextOf(t, "Wave"), "Wave 3 - Remaining : 11");
    EXPECT_FLOAT_EQ(t.Get<UIText>("Wave")->color.g, 0.5f);
    EXPECT_EQ(TextOf(t, "Warmup"), "Warmup Time : 2") << "halves round to even";
    // Plain decimals, never the exponent form, down to the smallest float.
    for (const auto& [value, text] : {std::pair<float, std::string>{0.000004f, "0.000004"}, {-0.25f, "-0.25"},
                                      {1000000.5f, "1000000.5"}})
        EXPECT_EQ(HudNumber(value), text);
    // 1e-45f is stored as the smallest positive float, about 1.4e-45. Its plain form is a long run
    // of zeros and digits, so only the absence of an exponent is checked, with the text printed on
    // failure.
    EXPECT_EQ(HudNumber(1e-45f).find('e'), std::string::npos) << HudNumber(1e-45f);

    // With showMags off only the second number remains: ammoGui is still 7 and ammoGui2 still 42,
    // and the text is expected to drop the 7.
    ammo->showMags = false;  // a weapon without a magazine
    warmup->warmupGui = 3.5f;
    t.Step();
    EXPECT_EQ(TextOf(t, "Ammo"), "Ammo : 42");
    // 3.5 gives 4 where 2.5 gave 2. The pair is what pins rounding to even: rounding halves up
    // would have made the first 3, and cutting the fraction would make this one 3.
    EXPECT_EQ(TextOf(t, "Warmup"), "Warmup Time : 4");

    // An unchanged value leaves the text alone.
    t.Get<UIText>("Thirst")->text = "edited";
    // thirstGui is still 40 from the earlier batch, so a component that rewrote its text on each
    // update would put "Thirst : 40" back during this step.
    t.Step();
    EXPECT_EQ(TextOf(t, "Thirst"), "edited");

    // The wave's own texts win over the countdown: complete over incoming.
    warmup->waveBegins = true;
    // The countdown gets a new value along with the flag, because an unchanged value may leave the
    // old text standing. It goes from 3.5 to 9 here and on to 8 for the next flag.
    warmup->warmupGui = 9;
    t.Step();
    EXPECT_EQ(TextOf(t, "Warmup"), "INCOMING WAVE");
    // waveBegins stays true, so both flags are set at once and the expected text shows which one
    // wins.
    warmup->waveComplete = true;
    warmup->warmupGui = 8;
    t.Step();
    EXPECT_EQ(TextOf(t, "Warmup"), "WAVE COMPLETE");
}

// The player on a floor with the HUD controller beside it.
class Hud : public ::testing::Test {
protected:
    // The pause panel starts inactive, so finding it later means that the controller woke it. The
    // storm loops, so a stopped source in a test can't just be a clip that ran to its end.
    Hud()
        : rig(R"(
            { "name": "HudController", "components": [ { "type": "AudioSource", "playOnAwake": false },
                { "type": "QuillomarHudCameraScript", "pauseMenu": "Pause", "Player": "PlayerRig/Player",
                  "Playerforhelath": "PlayerRig/Player", "settingsPanel": "Pause/Settings" } ] },
            { "name": "Pause", "active": false, "children": [ { "name": "Settings", "active": false } ] },
            { "name": "Storm", "components": [ { "type": "AudioSource", "clip": "amb_storm", "loop": true } ] },
            )") {}
    // The load error is checked here because gtest's ASSERT macros can't be used in a constructor.
    // A fatal failure in SetUp also keeps the test body from running on a half-built rig.
    void SetUp() override { ASSERT_EQ(rig.error, ""); }
    // Looks the controller up on each call and dereferences it unchecked, so it may only be used
    // after SetUp has passed.
    QuillomarHudCameraScript& hud() { return *rig.t.Get<QuillomarHudCameraScript>("HudController"); }
    PlayerRigFixture rig;
};

// Wake-up and start of the gameplay HUD: the player at the start mark with the empty hands
// first, the mute switch applied and the dead of the last run forgotten.
TEST(HudStart, PlacesThePlayerPicksTheHandsFirstMutesAndForgetsTheDead) {
    // The count is static and outlives a world. It is made nonzero before the rig exists, so the 0
    // expected below must come from the HUD's start.
    QuillomarCharacterDamage::DeadNumber = 4;
    // Sound is stored through the fixture's callback because the controller applies it while
    // starting; setting it after the rig is built would be too late for the volume check.
    PlayerRigFixture rig(R"(
        { "name": "Start", "transform": { "position": [6, 0, -3] } },
        { "name": "HudController", "components": [ { "type": "AudioSource", "playOnAwake": false },
            { "type": "QuillomarHudCameraScript", "Player": "PlayerRig/Player", "Playerforhelath": "PlayerRig/Player",
              "PlayerpositionSurvivalMode": "Start", "playerWeapons": "PlayerRig/Weapons" } ] },
        )", "", [] { keys::Sound.Set(1); });
    ASSERT_EQ(rig.error, "");
    EXPECT_EQ(QuillomarCharacterDamage::DeadNumber, 0);
    EXPECT_EQ(AudioListener::volume(), 0) << "\"Sound\" 1 starts muted";
    EXPECT_EQ(rig.t.Get<QuillomarPlayerWeapons>("Weapons")->firstWeapon, 0);
    // The mark stands at (6, 0, -3). Only x and z are compared, so the height at which the player
    // rests on the floor doesn't matter.
    EXPECT_NEAR(rig.player->transform().position().x, 6, 1e-3f);
    EXPECT_NEAR(rig.player->transform().position().z, -3, 1e-3f);
}

TEST_F(Hud, PauseFreezesTheGameAndItsSoundsUntilResumed) {
    TestWorld& t = rig.t;
    AudioSource* storm = t.Get<AudioSource>("Storm");
    // Without this precondition the later check that the storm is silent would also pass for a
    // source that never started.
    ASSERT_TRUE(storm->isPlaying());
    hud().pauseFunction();
    EXPECT_NE(t.Find("Pause"), nullptr);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_FALSE(storm->isPlaying());
    // The sound position, player position and game time are taken after the pause, so the
    // comparisons below measure only what happens while the game is frozen.
    const float soundAt = storm->time();
    const Vector3 at = rig.player->transform().position();
    const double gameTime = t.world.time.time;
    // Forward stays held through the pause and beyond it. While paused it would expose a player
    // who still moves, and after the resume it is what carries him the 0.3 m expected within half
    // a second.
    t.Hold("Forward");
    // Frames go on being stepped for a second although the time scale is 0, which is why the game
    // time can be compared for exact equality afterwards.
    t.StepSeconds(1);
    EXPECT_EQ(t.world.time.time, gameTime);
    EXPECT_LT(Distance(rig.player->transform().position(), at), 1e-4f);
    EXPECT_FLOAT_EQ(storm->time(), soundAt);

    hud().resumeFunction();
    EXPECT_EQ(t.Find("Pause"), nullptr);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(storm->isPlaying());
    t.StepSeconds(0.5f);
    EXPECT_GT(Distance(rig.player->transform().position(), at), 0.3f);
    EXPECT_GT(storm->time(), soundAt);
}

TEST_F(Hud, ThePlayerDownToOneHealthFailsTheRunThreeSecondsLater) {
    TestWorld& t = rig.t;
    rig.hub().hitPoints = 1;  // the player's own death needs less than 1
    // The two steps bracket the delay: at 2.9 s neither the result nor the scene may have changed,
    // and at 3.1 s both must have.
    t.StepSeconds(2.9f);
    EXPECT_EQ(keys::GameOver.Get(), "");
    EXPECT_EQ(t.world.GetSystem<SceneManager>().activeScene(), "");
    t.StepSeconds(0.2f);
    EXPECT_EQ(keys::GameOver.Get(), "Crash");
    EXPECT_EQ(t.world.GetSystem<SceneManager>().activeScene(), "QuillomarGameOver");
    // The loaded scene picks its panel from the result just stored, so this also shows that
    // "Crash" was written before the game-over scene read it.
    EXPECT_NE(t.Find("Canvas/EscapeFailed"), nullptr);
    EXPECT_EQ(t.Find("Canvas/Escape"), nullptr);
}

TEST_F(Hud, RestartMarksTheIntroSeenAndReloadsTheHotelAlsoFromThePause) {
    TestWorld& t = rig.t;
    // Pausing first means restart is called at time scale 0. The delayed reload must still come,
    // so it can't be left waiting on a frozen clock.
    hud().pauseFunction();
    hud().restart();
    EXPECT_EQ(keys::IntroShown.Get(), 1);
    // 1.9 s and then 0.2 s more bracket a delay of two seconds: no attempt at the hotel scene may
    // show before, and one must show at 2.1 s.
    t.StepSeconds(1.9f);
    SceneManager& scenes = t.world.GetSystem<SceneManager>();
    EXPECT_EQ(scenes.lastError().find("QuillomarGamePlay"), std::string::npos);
    t.StepSeconds(0.2f);
    // Either outcome counts: the scene became active, or loading it failed with its name in the
    // error. What is tested is that the reload was asked for, not that the whole level loads in
    // this world.
    EXPECT_TRUE(scenes.activeScene() == "QuillomarGamePlay" || scenes.lastError().find("QuillomarGamePlay") != std::string::npos)
        << scenes.activeScene() << " / " << scenes.lastError();
}

TEST(GameOverScene, ShowsThePanelOfTheResultAndLeadsToTheMenu) {
    struct Case {
        const char* result;
        bool escaped, failed;
    } cases[] = {{"LevelComplete", true, false}, {"Crash", false, true}, {"", false, false}};
    // Each result gets a world of its own, so no panel is carried over from the case before. The
    // key is set before the scene loads because the panel is chosen as it starts. An empty result
    // shows neither panel.
    for (const Case& c : cases) {
        TestWorld t;
        keys::GameOver.Set(c.result);
        ASSERT_EQ(t.LoadScene("QuillomarGameOver"), "");
        t.Step();
        EXPECT_EQ(t.Find("Canvas/Escape") != nullptr, c.escaped) << c.result;
        EXPECT_EQ(t.Find("Canvas/EscapeFailed") != nullptr, c.failed) << c.result;
    }
    TestWorld t;
    keys::GameOver.Set("Crash");
    ASSERT_EQ(t.LoadScene("QuillomarGameOver"), "");
    t.Step();
    t.Get<QuillomarGameOver>("GameOver")->MainMenuFun();
    // The loading panel must be up at once, while the menu scene itself only has to be active 2.1
    // s later.
    EXPECT_NE(t.Find("Canvas/Loading"), nullptr);
    t.StepSeconds(2.1f);
    EXPECT_EQ(t.world.GetSystem<SceneManager>().activeScene(), "QuillomarMain");
}

TEST_F(Hud, TheControlHintFadesAfterTheFirstMoveAndF1ShowsAndHidesTheList) {
    TestWorld& t = rig.t;
    UIText* hint = t.Get<UIText>("PlayerRig/HUD/Help Text");
    // The hint is looked for under the rig and then at the root, so the test holds for either
    // place of the HUD in the hierarchy.
    if (!hint) hint = t.Get<UIText>("HUD/Help Text");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text, "Press F1 for controls");
    t.Hold("Forward");
    t.StepSeconds(4);
    EXPECT_FLOAT_EQ(hint->color.a, 1) << "the hint stays its first five seconds";
    // This is 5.5 s in all, half a second past the five that the hint stays solid. The alpha must
    // have lost more than 0.3 by then, and one second later the text must be disabled.
    t.StepSeconds(1.5f);
    EXPECT_LT(hint->color.a, 0.7f) << "fading";
    t.StepSeconds(1);
    EXPECT_FALSE(hint->enabled()) << "faded out; the list waits behind it";
    t.Release("Forward");
    t.Step();
    t.Press("Help");
    t.Step();
    EXPECT_EQ(hint->text, QuillomarHelpText::kControls);
    EXPECT_TRUE(hint->enabled());
    // The same text object carried the fade, so its alpha has to be put back to full; enabling it
    // alone would show a list nobody can see.
    EXPECT_FLOAT_EQ(hint->color.a, 1);
    // A frame passes between the two presses so that the second one is separate from the first and
    // toggles the list again.
    t.Step();
    t.Press("Help");
    t.Step();
    EXPECT_FALSE(hint->enabled());
}

// The flag passed last picks the direction: true starts covered and clears, false starts clear and
// covers. The second number is the fade's length in seconds.
TEST(LevelLoadFade, FadesInAfterTheLoadSettlesAndFadesOutIntoAReload) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"({ "objects": [
      { "name": "Fader", "components": [ { "type": "QuillomarLevelLoadFade", "LevelLoadFadeobj": "Overlay",
          "fadeImage": "Overlay" } ] },
      { "name": "Overlay", "active": false, "components": [ { "type": "UIImage" } ] } ] })"),
              "");
    t.Step();
    auto* fade = t.Get<QuillomarLevelLoadFade>("Fader");
    fade->FadeAndLoadLevel(Color(0, 0, 0, 1), 1, true);
    UIImage* image = t.Get<UIImage>("Overlay");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->gameObject().layer(), 14);
    t.StepSeconds(0.7f);
    EXPECT_FLOAT_EQ(image->color.a, 1) << "nothing moves in the first 0.8 s after the load";
    // 1.3 s after the call, less the 0.8 s wait, is 0.5 s into a fade of 1 s. The alpha should be
    // near one half, and the wide bounds leave room for frame steps.
    t.StepSeconds(0.6f);
    EXPECT_GT(image->color.a, 0.3f);
    EXPECT_LT(image->color.a, 1);
    // At 2.3 s the fade, due to end at 0.8 + 1 = 1.8 s, is over and the overlay must be switched
    // off so that it no longer covers the view.
    t.StepSeconds(1);
    EXPECT_EQ(t.Find("Overlay"), nullptr);

    fade->FadeAndLoadLevel(Color(0.5f, 0, 0, 1), 0.5f, false);
    // Half of the 0.5 s fade gives an alpha of 0.5, so no settling wait applies in this direction.
    // The same image pointer is read again, which relies on the overlay having been deactivated
    // above and not destroyed.
    t.StepSeconds(0.25f);
    EXPECT_NEAR(image->color.a, 0.5f, 0.1f);
}

// --- settings ---

TEST(Settings, ARowSavesItsValueWhichTheNextRunReadsAndApplies) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running side by side from sharing one store. An old file
    // of the same name is removed next, or its values would replace the defaults expected below.
    const fs::path file = fs::temp_directory_path() / ("quill-settings-" + std::to_string(getpid()) + ".sqlite");
    fs::remove(file);
    {
        // The block ends the first world before the second opens the file, so what is read later
        // comes from disk and not from anything the first run still holds.
        TestWorld t;
        std::string error;
        ASSERT_TRUE(OpenGameStore(t.world, file.string(), error)) << error;
        ASSERT_EQ(t.Load(R"({ "objects": [
          { "name": "Look", "components": [ { "type": "QuillomarSettingRow", "setting": "LookSensitivityY",
              "slider": "Look/Slider", "valueText": "Look/Value" } ],
            "children": [ { "name": "Slider", "components": [ { "type": "UISlider",
                "onValueChanged": [ { "target": "Look", "component": "QuillomarSettingRow", "operation": "SetValue" } ] } ] },
              { "name": "Value", "components": [ { "type": "UIText" } ] } ] },
          { "name": "Invert", "components": [ { "type": "QuillomarSettingRow", "setting": "InvertY", "toggle": "Invert/Toggle" } ],
            "children": [ { "name": "Toggle", "components": [ { "type": "UIToggle", "isOn": false,
                "onValueChanged": [ { "target": "Invert", "component": "QuillomarSettingRow", "operation": "SetOn" } ] } ] } ] },
          { "name": "Cap", "components": [ { "type": "QuillomarSettingRow", "setting": "FrameRateCap", "slider": "Cap/Slider",
              "valueText": "Cap/Value" } ],
            "children": [ { "name": "Slider", "components": [ { "type": "UISlider",
                "onValueChanged": [ { "target": "Cap", "component": "QuillomarSettingRow", "operation": "SetValue" } ] } ] },
              { "name": "Value", "components": [ { "type": "UIText" } ] } ] } ] })"),
                  "");
        t.Step();
        auto* slider = t.Get<UISlider>("Look/Slider");
        EXPECT_FLOAT_EQ(slider->value, 100) << "the default, shown when the panel opens";
        EXPECT_EQ(TextOf(t, "Look/Value"), "100%");
        // Filling a row moves its slider, and the slider has a listener that saves. Showing the
        // default 100 must therefore not pass through to the store.
        EXPECT_EQ(keys::LookSensitivityY.Exists(), false) << "opening the panel changes nothing";
        // The value travels the way a drag would: the slider raises onValueChanged, and the
        // scene's binding calls SetValue on the row, which saves it and rewrites the label. The
        // toggle reaches SetOn in the same way.
        slider->SetValue(150);
        t.Get<UIToggle>("Invert/Toggle")->SetIsOn(true);
        t.Get<UISlider>("Cap/Slider")->SetValue(3);  // the last notch: no cap
        EXPECT_EQ(TextOf(t, "Look/Value"), "150%");
        EXPECT_EQ(TextOf(t, "Cap/Value"), "Uncapped");
        // Pushes the changes to the file while the world still exists; the second run below
        // depends on them being there.
        FlushGameStore(t.world);
    }
    PlayerRigFixture rig;
    ASSERT_EQ(rig.error, "");
    std::string error;
    ASSERT_TRUE(OpenGameStore(rig.t.world, file.string(), error)) << error;
    EXPECT_EQ(SavedSetting(GameSetting::LookSensitivityY), 150);
    EXPECT_EQ(SavedSetting(GameSetting::InvertY), 1);
    // The slider's notch 3 is not what is stored: no cap reads back as 0.
    EXPECT_EQ(SavedSetting(GameSetting::FrameRateCap), 0);
    // The store was opened after this rig had been loaded, so the player still has his defaults
    // until the settings are applied explicitly.
    ApplySavedSettings(rig.t.world);
    // A stored 150 is a percentage and becomes a factor of 1.5. The horizontal scale was never
    // saved and stays at 1, which shows that the axes are kept apart.
    EXPECT_FLOAT_EQ(rig.look().settingScaleY, 1.5f);
    EXPECT_FLOAT_EQ(rig.look().settingScaleX, 1.0f);
    EXPECT_TRUE(rig.look().invertVerticalLook);
    fs::remove(file);
}

// The pause menu's rows change the view at once: the game stands still under the panel, so
// nothing would smooth towards a new width before it closes.
TEST(Settings, FieldOfViewAndHeadBobApplyAtOnceWhilePaused) {
    // Builds one slider row whose object name is also its setting. The trailing comma lets the
    // rows be joined and put in front of other scene objects.
    auto row = [](const std::string& name) {
        return R"({ "name": ")" + name + R"(", "components": [ { "type": "QuillomarSettingRow", "setting": ")" + name +
               R"(", "slider": ")" + name + R"(/Slider" } ],
            "children": [ { "name": "Slider", "components": [ { "type": "UISlider",
                "onValueChanged": [ { "target": ")" + name +
               R"(", "component": "QuillomarSettingRow", "operation": "SetValue" } ] } ] } ] },)";
    };
    PlayerRigFixture rig(row("FieldOfView") + row("HeadBob"));
    ASSERT_EQ(rig.error, "");
    // The view is given two seconds to settle, so the width checked next is the resting one and
    // the later changes start from a known state.
    rig.t.StepSeconds(2);
    const Camera& cam = *rig.camera->GetComponent<Camera>();
    const auto& sights = *rig.player->GetComponent<QuillomarIronsights>();
    ASSERT_NEAR(cam.fieldOfView, 65, 0.3f) << "the rig's own width";
    Time::setTimeScale(0);
    // The rows build on one another: each starts from the settings left by the row before.
    // Sprinting adds 7 to the width and rolls by 2, both scaled by the head bob percentage. At
    // width 80 and bob 50 that is 80 + 7 * 0.5 = 83.5 and a roll of 1; at bob 0 the sprint width
    // equals the hip width.
    struct Change {
        const char* row;
        float value;
        float hip, sprint, roll;
    } changes[] = {
        {"FieldOfView", 80, 80, 87, 2},
        {"HeadBob", 50, 80, 83.5f, 1},
        {"HeadBob", 100, 80, 87, 2},  // back to the scene's roll, not half of a half
        {"FieldOfView", 50, 50, 57, 2},
        {"HeadBob", 0, 50, 50, 0},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(testing::Message() << c.row << " " << c.value);
        rig.t.Get<UISlider>(std::string(c.row) + "/Slider")->SetValue(c.value);
        // A single frame at time scale 0 is all the change gets, so a value that was eased over
        // game time would still be at its old width here.
        rig.t.Step();
        EXPECT_FLOAT_EQ(cam.fieldOfView, c.hip);
        EXPECT_FLOAT_EQ(sights.sprintFov, c.sprint);
        EXPECT_FLOAT_EQ(sights.sprintStrafeRoll, c.roll);
    }
    EXPECT_EQ(keys::FieldOfView.Get(), 50) << "saved as it changes";
    EXPECT_EQ(keys::HeadBob.Get(), 0);
    Time::setTimeScale(1);
    rig.t.StepSeconds(1);
    EXPECT_NEAR(cam.fieldOfView, 50, 0.01f) << "and kept once the game runs again";
}

TEST(Settings, OutOfRangeStoredValuesReadAtTheNearestEnd) {
    TestWorld t;
    keys::MasterVolume.Set(250);
    keys::EffectsVolume.Set(50);
    keys::FrameRateCap.Set(45);  // not one of the choices
    EXPECT_EQ(SavedSetting(GameSetting::MasterVolume), 100);
    // The effects' share is multiplied by the master after the master is limited: 100 % of 50 % is
    // 0.5. Using the stored 250 would have given 1.25.
    EXPECT_FLOAT_EQ(SavedMasterVolume(), 0.5f);
    EXPECT_EQ(SavedSetting(GameSetting::FrameRateCap), 60);
    // Limiting happens on reading only, so a read must not write the corrected number back.
    EXPECT_EQ(keys::MasterVolume.Get(), 250) << "the store keeps what it holds";
}

}  // namespace
}  // namespace quill
