// The in-game menu on the player rig: the mode group woken at start, the menu key, the
// buttons clicked with the pointer or confirmed with the pad, and its layout.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/core/quit.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/ui/ui_system.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/in_game_menu.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "game/weapons/weapon_pivot.h"
#include "tests/game/player_state/player_rig_fixture.h"

namespace quill {
namespace {

using Menu = QuillomarMainMenu;

// All three groups are active in the scene text, so a group found missing after the start was put
// to sleep by the menu.
constexpr const char* kGroups = R"(
    { "name": "Story" }, { "name": "War" }, { "name": "Waves" },)";
// Names all three groups, which is what the mode buttons need. The variant below stops one short
// to get the greyed buttons.
constexpr const char* kAllGroups = R"(, "overrides": { "CameraRig": { "QuillomarMainMenu": {
    "NpcGroups": ["Story", "War", "Waves"] } } })";
constexpr const char* kTwoGroups = R"(, "overrides": { "CameraRig": { "QuillomarMainMenu": {
    "NpcGroups": ["Story", "War"] } } })";

class InGameMenu : public ::testing::Test {
protected:
    // Stores the mode through the fixture's callback, since the menu reads it at its start. A test
    // may call this repeatedly: the new rig replaces the old one, which is destroyed, so the menu
    // pointer must be fetched again and anything else taken from the earlier rig is no longer
    // valid.
    void Make(const char* overrides, int savedMode = 0) {
        rig = std::make_unique<PlayerRigFixture>(kGroups, overrides, [&] { keys::GameType.Set(savedMode); });
        ASSERT_EQ(rig->error, "");
        menu = rig->rig->GetComponent<Menu>();
        ASSERT_NE(menu, nullptr);
    }
    void Open() {
        rig->Tap("Main Menu");
        rig->t.Step();  // drawn once: the buttons have their places
    }
    // Presses and releases in two separate frames at the centre of the button. The position is
    // read once before the press, because the click may close the menu. The button must have been
    // drawn before, so call Open first.
    void Click(Menu::Button b) {
        ScriptedInput& s = rig->t.input().script();
        const Vector2 at = menu->buttonRect(b).center();
        s.SetPointer({0, at, true});
        rig->t.Step();
        s.SetPointer({0, at, false});
        rig->t.Step();
    }
    // Reads the clip left on the menu's source, so it tells which sound was chosen last and not
    // whether it is still playing.
    std::string lastClip() const {
        const AudioSource* source = menu->aSource.get();
        return source ? source->clip.name : "";
    }
    // Find passes over inactive objects, so a sleeping group counts as not active here.
    bool active(const char* group) const { return rig->t.Find(group) != nullptr; }

    std::unique_ptr<PlayerRigFixture> rig;
    Menu* menu = nullptr;
};

TEST_F(InGameMenu, StartWakesTheGroupOfTheSavedModeAndHidesTheMenu) {
    const struct {
        int saved;
        bool story, war, waves;
    } cases[] = {{0, true, false, false}, {1, false, true, false}, {2, false, false, true},
                 {7, true, false, false}};  // a mode no button writes plays the story
    for (const auto& c : cases) {
        SCOPED_TRACE(c.saved);
        Make(kAllGroups, c.saved);
        EXPECT_FALSE(menu->npcGoupsNull);
        EXPECT_EQ(active("Story"), c.story);
        EXPECT_EQ(active("War"), c.war);
        EXPECT_EQ(active("Waves"), c.waves);
        EXPECT_FALSE(menu->enabled());
        // The menu and the player hub must each hold the other after the start: the hub to open
        // the menu on its key, the menu to change the player's options.
        EXPECT_EQ(menu->FPSPlayerComponent.get(), &rig->hub());
        EXPECT_EQ(rig->hub().MainMenuComponent.get(), menu);
    }
}

TEST_F(InGameMenu, TheMenuKeyFreezesTimeAndResumeRestoresIt) {
    Make(kAllGroups);
    Open();
    EXPECT_TRUE(menu->enabled());
    EXPECT_TRUE(rig->hub().menuDisplayed);
    EXPECT_EQ(Time::timeScale(), 0);
    EXPECT_FALSE(Screen::cursorLocked()) << "the pointer must reach the buttons";
    const auto& calls = UISystem::Of(rig->t.world).guiCommands();
    ASSERT_EQ(calls.size(), 12u);  // the backing, the title and ten buttons
    // The buttons follow the backing and the title in drawing order, so button n is at index 2 + n
    // and the last of ten is at 11.
    EXPECT_EQ(calls[1].text, Menu::kTitle);
    EXPECT_EQ(calls[2].text, "Resume Game");
    EXPECT_EQ(calls[11].text, "Exit Game");

    Click(Menu::kResume);
    rig->t.Step();
    EXPECT_FALSE(menu->enabled());
    EXPECT_FALSE(rig->hub().menuDisplayed);
    EXPECT_EQ(Time::timeScale(), 1);
    EXPECT_TRUE(Screen::cursorLocked());
    EXPECT_EQ(lastClip(), "ui_click");

    menu->useMainMenu = false;  // the key then does nothing
    Open();
    EXPECT_FALSE(menu->enabled());
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(InGameMenu, ModeAndRestartButtonsSaveTheModeFreezeThePlayerAndReloadTheHotel) {
    const struct {
        Menu::Button button;
        int mode;  // the saved mode afterwards
    } cases[] = {{Menu::kRestart, 1}, {Menu::kStoryMode, 0}, {Menu::kFactionWar, 1}, {Menu::kWaveSurvival, 2}};
    // A new rig for each button, since a click starts the level's reload. The saved mode starts at
    // 1, so Restart is seen to keep it while Story and Wave Survival are seen to change it.
    for (const auto& c : cases) {
        SCOPED_TRACE(Menu::kLabels[c.button]);
        Make(kAllGroups, 1);
        // The key is cleared first, so the 1 expected afterwards can only have been written by the
        // button.
        keys::IntroShown.Delete();
        Open();
        Click(c.button);
        EXPECT_EQ(keys::GameType.Get(), c.mode);
        EXPECT_TRUE(rig->hub().restarting);
        // Leaving sets time running again, so the player is held by the hub's restarting flag and
        // no longer by the time scale.
        EXPECT_EQ(Time::timeScale(), 1);
        EXPECT_FALSE(menu->enabled());
        EXPECT_FALSE(rig->hub().menuDisplayed);
        EXPECT_TRUE(menu->IsRoutineRunning("Leave")) << "the scene is loaded again";
        EXPECT_EQ(keys::IntroShown.Get(), 1) << "and its intro marked seen";
        EXPECT_EQ(lastClip(), "ui_click");
    }
}

TEST_F(InGameMenu, WithoutTheThreeGroupsModeButtonsAreGreyAndOnlyBeep) {
    // Two groups out of three count as none: the start leaves the scene as it is, even though the
    // saved mode 1 would otherwise pick a group.
    Make(kTwoGroups, 1);
    EXPECT_TRUE(menu->npcGoupsNull);
    EXPECT_TRUE(active("Story") && active("War") && active("Waves")) << "no group is touched";
    Open();
    EXPECT_EQ(menu->mapButtonStyle.normal.textColor, Color(0.5f, 0.5f, 0.5f, 1));
    // The hover colour has to be grey too, or the button would light up under the pointer as if it
    // worked.
    EXPECT_EQ(menu->mapButtonStyle.hover.textColor, Color(0.5f, 0.5f, 0.5f, 1));
    for (Menu::Button b : {Menu::kStoryMode, Menu::kFactionWar, Menu::kWaveSurvival}) {
        Click(b);
        EXPECT_EQ(lastClip(), "ui_beep");
        // The saved mode must still be the 1 given to Make; the story and wave buttons would have
        // stored 0 and 2.
        EXPECT_EQ(keys::GameType.Get(), 1);
        EXPECT_FALSE(rig->hub().restarting);
        EXPECT_TRUE(menu->enabled());
        EXPECT_FALSE(menu->IsRoutineRunning("Leave"));
    }
}

TEST_F(InGameMenu, CheatButtonsGiveWeaponsAndToggleTheirOptionsWithColourAndSound) {
    Make(kAllGroups);
    QuillomarFPSPlayer& hub = rig->hub();
    Open();
    const Color on = menu->btnActiveTextColor, grey(0.5f, 0.5f, 0.5f, 1);

    QuillomarPlayerWeapons* weapons = hub.PlayerWeaponsComponent.get();
    ASSERT_NE(weapons, nullptr);
    Click(Menu::kGiveAll);
    EXPECT_EQ(lastClip(), "ui_give_all");
    // Every weapon in the list is checked for both being owned and having its ammo filled to its
    // own maximum.
    for (const auto& w : weapons->weaponBehaviors) {
        EXPECT_TRUE(w->haveWeapon) << w->gameObject().name;
        EXPECT_EQ(w->ammo, w->maxAmmo) << w->gameObject().name;
    }

    Click(Menu::kInvulnerable);
    EXPECT_TRUE(hub.invulnerable);
    EXPECT_EQ(lastClip(), "ui_invulnerable");
    EXPECT_EQ(menu->toggleButtonStyle1.normal.textColor, on);
    // The second click on the same button takes the option back, with the beep and the grey text
    // standing for off.
    Click(Menu::kInvulnerable);
    EXPECT_FALSE(hub.invulnerable);
    EXPECT_EQ(lastClip(), "ui_beep");
    EXPECT_EQ(menu->toggleButtonStyle1.hover.textColor, grey);

    QuillomarWeaponPivot* pivot = hub.WeaponPivotComponent.get();
    ASSERT_NE(pivot, nullptr);
    // The starting value is read from the rig and not assumed, so the expected sound and colour
    // are worked out from whichever way the option went.
    const bool zooming = pivot->deadzoneZooming;
    Click(Menu::kFreeAimZooming);
    EXPECT_NE(pivot->deadzoneZooming, zooming);
    EXPECT_EQ(lastClip(), pivot->deadzoneZooming ? "ui_click" : "ui_beep");
    EXPECT_EQ(menu->toggleButtonStyle3.normal.textColor, pivot->deadzoneZooming ? on : grey);
    EXPECT_TRUE(menu->enabled()) << "cheats leave the menu open";
}

TEST_F(InGameMenu, SwitchingHungerAndThirstOnStartsBothFromNothing) {
    Make(kAllGroups);
    QuillomarFPSPlayer& hub = rig->hub();
    ASSERT_FALSE(hub.usePlayerThirst);
    // Both counts start above zero, so the zeros after the click show a reset and not just
    // untouched fields.
    hub.hungerPoints = 55;
    hub.thirstPoints = 90;
    Open();
    EXPECT_EQ(menu->toggleButtonStyle2.normal.textColor, Color(0.5f, 0.5f, 0.5f, 1));
    Click(Menu::kHungerThirst);
    EXPECT_TRUE(hub.usePlayerHunger && hub.usePlayerThirst);
    EXPECT_EQ(hub.hungerPoints, 0);
    EXPECT_EQ(hub.thirstPoints, 0);
    EXPECT_TRUE(menu->hungerThirstActive);
    EXPECT_EQ(lastClip(), "ui_click");
    EXPECT_EQ(menu->toggleButtonStyle2.normal.textColor, menu->btnActiveTextColor);

    // A fresh nonzero count is needed here, because the click before left 0 and a second reset
    // would go unnoticed.
    hub.hungerPoints = 20;
    Click(Menu::kHungerThirst);
    EXPECT_FALSE(hub.usePlayerHunger || hub.usePlayerThirst);
    EXPECT_FALSE(menu->hungerThirstActive);
    EXPECT_EQ(hub.hungerPoints, 20) << "switching off keeps the count";
    EXPECT_EQ(lastClip(), "ui_beep");
}

TEST_F(InGameMenu, ExitGameStoresStoryModeAndQuits) {
    // Starting from mode 2 makes the stored 0 the work of the exit button.
    Make(kAllGroups, 2);
    Open();
    Click(Menu::kExitGame);
    EXPECT_EQ(keys::GameType.Get(), 0);
    EXPECT_TRUE(QuitRequested(rig->t.world));
}

TEST_F(InGameMenu, ThePadMovesTheFocusAlongTheColumnsAndConfirmsIt) {
    Make(kAllGroups);
    Open();
    EXPECT_EQ(menu->focused(), Menu::kResume);
    // Pushes the axis for one frame and lets it return to 0 for another, so each call is one move
    // of the focus and not a held direction.
    auto step = [&](const char* axis, float v) {
        rig->t.SetAxis(axis, v);
        rig->t.Step();
        rig->t.SetAxis(axis, 0);
        rig->t.Step();
    };
    step("Gamepad Dpad Y", -1);  // down
    EXPECT_EQ(menu->focused(), Menu::kRestart);
    // The focus crosses to the same row of the other column: Restart is second on the left,
    // Invulnerable second on the right.
    step("Gamepad Dpad X", 1);
    EXPECT_EQ(menu->focused(), Menu::kInvulnerable);
    step("Gamepad Dpad X", 1);  // nothing further right
    EXPECT_EQ(menu->focused(), Menu::kInvulnerable);
    rig->Tap("Submit");
    EXPECT_TRUE(rig->hub().invulnerable);
    rig->t.Step();
    rig->Tap("Cancel");  // the pad's back button resumes
    rig->t.Step();
    EXPECT_FALSE(menu->enabled());
    EXPECT_EQ(Time::timeScale(), 1);
}

TEST_F(InGameMenu, ScaledLayoutFollowsTheScreen) {
    Make(kAllGroups);
    menu->fontSizeScaled = 0.0125f;  // 16 px at 1280
    menu->titleFontSizeScaled = 0.02f;
    Open();
    // On the 1280 by 720 screen this gives w = 396.8, h = 54, x = 238.2 and y = 216. Rows are h +
    // 10 = 64 apart, so the fifth button starts at 216 + 4 * 64 = 472. The right column starts at
    // 645, leaving a gap of 10 centred on 640.
    const float w = 0.31f * 1280, h = 0.075f * 720, x = 640 - w - 5, y = 0.3f * 720;
    EXPECT_EQ(menu->buttonRect(Menu::kResume), ScreenRect(x, y, w, h));
    EXPECT_EQ(menu->buttonRect(Menu::kWaveSurvival), ScreenRect(x, y + 4 * (h + 10), w, h));
    EXPECT_EQ(menu->buttonRect(Menu::kGiveAll), ScreenRect(x + w + 10, y, w, h));
    const auto& calls = UISystem::Of(rig->t.world).guiCommands();
    // The backing takes in the title's row above the buttons: it runs from 216 - 64 = 152 for six
    // rows of 64 down to 536, which is 10 below the last button's end at 526.
    EXPECT_EQ(calls[0].rect, ScreenRect(x - 10, y - h - 10, 30 + 2 * w, 6 * (10 + h)));
    EXPECT_EQ(calls[2].style.fontSize, 16);
    // 0.02 * 1280 is 25.6 and rounds to 26, so a size cut down to a whole number would fail here.
    EXPECT_EQ(calls[1].style.fontSize, RoundToInt(0.02f * 1280));
}

}  // namespace
}  // namespace quill
