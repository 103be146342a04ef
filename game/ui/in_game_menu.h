// The in-game menu over the gameplay view: resume, restart, the three game modes and the
// cheats, drawn with the immediate-mode GUI while the player hub's menu key has it shown.
// At start it wakes the group of characters that belongs to the saved game mode.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"
#include "engine/ui/gui.h"
#include "game/ui/menu_focus.h"

namespace quill {

class AudioSource;
class QuillomarFPSPlayer;

// The game mode the hotel plays: the saved "Game Type" (0 story, 1 faction war, 2 wave
// survival). A value no mode has (an older or damaged store) plays the story.
int PlayedGameType();

class QuillomarMainMenu : public Component {
public:
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;  // found through the main camera at start
    bool useMainMenu = true;           // the menu key works only when set
    bool scaleWithScreenSize = false;  // buttons and fonts sized from the screen, not the fixed values
    // One group of characters per game mode: 0 story, 1 faction war, 2 wave survival.
    std::vector<Ref<GameObject>> NpcGroups;
    bool npcGoupsNull = false;         // the groups are missing: the mode buttons only beep

    // --- look ---
    std::string font;                  // a GUI face; empty keeps the GUI's own
    Color GuiTint{1, 1, 1, 1};         // applied to the whole menu
    Color btnTextColor{0.85f, 0.8f, 0.74f, 1};
    Color btnActiveTextColor{0.9f, 0.2f, 0.15f, 1};
    int fontSize = 14;                 // pixels, fixed size
    int titleFontSize = 14;
    float fontSizeScaled = 0.025f;     // shares of the screen width
    float titleFontSizeScaled = 0;
    float menuPosV = 0.3f;             // share of the screen height: the top of the first buttons
    float menuPosH = 0.5f;             // share of the screen width: the centre between the columns
    float buttonHeight = 0;            // pixels, fixed size
    float buttonWidth = 0;
    float buttonHeightScaled = 0.075f; // share of the screen height
    float buttonWidthScaled = 0.31f;   // share of the screen width
    float buttonSpacing = 10;          // pixels
    // Computed each draw.
    float buttonHeightAmt = 0, buttonWidthAmt = 0, buttonV = 0, buttonH = 0;

    // --- styles, built on the first draw ---
    bool initSyles = false;
    GuiStyle toggleButtonStyle1;  // invulnerable
    GuiStyle toggleButtonStyle2;  // hunger and thirst
    GuiStyle toggleButtonStyle3;  // free-aim zooming
    GuiStyle mainButtonSyle;
    GuiStyle mapButtonStyle;      // the game modes
    GuiStyle titleStyle;

    // --- state ---
    bool resumePress = false;
    bool hungerThirstActive = false;  // hunger and thirst are on

    // --- sounds ---
    Ref<AudioSource> aSource;  // added at start: non-spatial
    Asset<AudioClip> buttonClickFx;
    float buttonFxVol = 1;
    Asset<AudioClip> invulClickFx;
    float invulFxVol = 1;
    Asset<AudioClip> giveAllClickFx;
    float giveAllFxVol = 1;
    Asset<AudioClip> beepClickFx;
    float beepFxVol = 1;

    // --- the pad and the keys ---
    float repeatDelay = 0.4f;  // seconds a held direction waits before repeating
    float repeatRate = 0.15f;  // seconds between repeats

    static constexpr const char* kTitle = "Harrowgate - Main Menu";
    // The buttons, column by column: left 0..4, right 5..9.
    enum Button {
        kResume, kRestart, kStoryMode, kFactionWar, kWaveSurvival,
        kGiveAll, kInvulnerable, kHungerThirst, kFreeAimZooming, kExitGame,
        kButtonCount
    };
    static const char* const kLabels[kButtonCount];

    static void Describe(Fields<QuillomarMainMenu>& f);

    void Start() override;
    void Update() override;
    void OnDisable() override;

    void PlayButtonFx(const Asset<AudioClip>& clip, float vol);
    // What a click on a button does (the pad's confirm runs the same).
    void Press(Button button);

    // Where each button was drawn last, and the one the pad's focus rests on.
    const ScreenRect& buttonRect(Button button) const { return rects_[button]; }
    Button focused() const { return focus_; }

private:
    void ActivateModeGroup();
    void Draw();
    void InitStyles();
    void Layout();
    const GuiStyle& StyleOf(Button button) const;
    void ChooseMode(int mode);
    void Restart();
    void StepFocus();

    ScreenRect rects_[kButtonCount];
    Button focus_ = kResume;
    FocusStepper stepper_;
    bool cursorHeld_ = false;     // the menu freed the cursor and gives it back when it closes
    bool cursorWasLocked_ = false;
};

}  // namespace quill
