// The in-game menu: the mode group at start, the layout, the styles and the buttons.
#include "game/ui/in_game_menu.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/game_object.h"
#include "engine/core/quit.h"
#include "engine/core/screen.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "game/player/camera_control.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/scene_flow.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_pivot.h"

namespace quill {

// Runs the pause menu as an immediate-mode screen, drawn again on each Update while the component
// is enabled. Start finds the player hub, adds a sound source, wakes the character group of the
// saved mode and then disables the component, so nothing is drawn until something enables it. Draw
// lays out the buttons, moves the pad's focus and sends clicks and confirms to Press, which
// changes the hub, the saved mode or the menu's own state. Resuming is deferred through
// resumePress to the next Update, while a restart disables the menu at once. The cursor is freed
// on the first Update after opening and given back in OnDisable.
const char* const QuillomarMainMenu::kLabels[kButtonCount] = {
    "Resume Game", "Restart Map", "Story Mode", "Faction War", "Wave Survival",
    "Give All Weapons", "Invulnerable", "Hunger and Thirst", "Free Aim Zooming", "Exit Game"};

// Volumes are bounded to 0..1 and sizes to zero or more. repeatRate has to be above zero because
// it is the time between repeats, while repeatDelay may be zero. The menu position shares carry no
// bound.
void QuillomarMainMenu::Describe(Fields<QuillomarMainMenu>& f) {
    using M = QuillomarMainMenu;
    f("FPSPlayerComponent", &M::FPSPlayerComponent)("useMainMenu", &M::useMainMenu)
     ("scaleWithScreenSize", &M::scaleWithScreenSize)("NpcGroups", &M::NpcGroups)("npcGoupsNull", &M::npcGoupsNull)
     ("font", &M::font)("GuiTint", &M::GuiTint)("btnTextColor", &M::btnTextColor)
     ("btnActiveTextColor", &M::btnActiveTextColor)("fontSize", &M::fontSize).min(0)
     ("titleFontSize", &M::titleFontSize).min(0)("fontSizeScaled", &M::fontSizeScaled).min(0)
     ("titleFontSizeScaled", &M::titleFontSizeScaled).min(0)("menuPosV", &M::menuPosV)("menuPosH", &M::menuPosH)
     ("buttonHeight", &M::buttonHeight).min(0)("buttonWidth", &M::buttonWidth).min(0)
     ("buttonHeightScaled", &M::buttonHeightScaled).min(0)("buttonWidthScaled", &M::buttonWidthScaled).min(0)
     ("buttonSpacing", &M::buttonSpacing).min(0)
     ("buttonHeightAmt", &M::buttonHeightAmt)("buttonWidthAmt", &M::buttonWidthAmt)("buttonV", &M::buttonV)
     ("buttonH", &M::buttonH)("initSyles", &M::initSyles)
     ("resumePress", &M::resumePress)("hungerThirstActive", &M::hungerThirstActive)
     ("aSource", &M::aSource)("buttonClickFx", &M::buttonClickFx)("buttonFxVol", &M::buttonFxVol).range(0, 1)
     ("invulClickFx", &M::invulClickFx)("invulFxVol", &M::invulFxVol).range(0, 1)
     ("giveAllClickFx", &M::giveAllClickFx)("giveAllFxVol", &M::giveAllFxVol).range(0, 1)
     ("beepClickFx", &M::beepClickFx)("beepFxVol", &M::beepFxVol).range(0, 1)
     ("repeatDelay", &M::repeatDelay).min(0)("repeatRate", &M::repeatRate).above(0);
}

namespace {
constexpr Color kGrey{0.5f, 0.5f, 0.5f, 1};
constexpr Color kWhite{1, 1, 1, 1};

void SetText(GuiStyle& style, const Color& normal, const Color& hover, const Color& pressed) {
    style.normal.textColor = normal;
    style.hover.textColor = hover;
    style.active.textColor = pressed;
}

// A toggle's label shows its option: coloured while on, grey while off.
void ShowToggle(GuiStyle& style, bool on, const Color& activeColor) {
    // All three states get the same colour, so hovering over or pressing a toggle doesn't hide
    // whether it is on.
    const Color c = on ? activeColor : kGrey;
    SetText(style, c, c, c);
}
}  // namespace

int PlayedGameType() {
    // Keeps the result within 0..2, because ActivateModeGroup uses it as an index into NpcGroups
    // without a further check. A stored 7 or -1 gives 0; the store itself is left as it is.
    const int mode = keys::GameType.Get();
    return mode < 0 || mode > 2 ? 0 : mode;
}

// --- start --------------------------------------------------------------------------------

void QuillomarMainMenu::Start() {
    // Each link may be missing. If one is, FPSPlayerComponent keeps the value it already had, and
    // the code below tests it before use.
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world()))
        if (GameObject* player = control->playerObj.get())
            if (auto* hub = player->GetComponent<QuillomarFPSPlayer>()) FPSPlayerComponent = hub;

    AudioSource* source = gameObject().AddComponent<AudioSource>();
    source->spatialBlend = 0;
    source->volume = 1;
    source->playOnAwake = false;
    aSource = source;

    // Only the thirst flag is read here, and it stands for both: the menu's toggle switches hunger
    // and thirst together.
    if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hungerThirstActive = hub->usePlayerThirst;
    // Has to come before the first draw, because InitStyles reads npcGoupsNull to decide whether
    // the mode buttons are greyed.
    ActivateModeGroup();
    setEnabled(false);
}

void QuillomarMainMenu::ActivateModeGroup() {
    // The size test comes first so that the three index reads can't run past a short list. One
    // empty entry among the first three counts as having no groups, and then no group is switched
    // on or off.
    npcGoupsNull = NpcGroups.size() < 3 || !NpcGroups[0] || !NpcGroups[1] || !NpcGroups[2];
    if (npcGoupsNull) return;
    // Everything goes off before the chosen group goes on, so an object listed under two modes
    // still ends up active when either is played.
    for (const Ref<GameObject>& group : NpcGroups)
        if (GameObject* g = group.get()) g->SetActive(false);
    if (GameObject* g = NpcGroups[size_t(PlayedGameType())].get()) g->SetActive(true);
}

// --- every frame ----------------------------------------------------------------------------

void QuillomarMainMenu::Update() {
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    // Handles a resume asked for during an earlier draw. The hub's menuTime becomes the time scale
    // again and its menuDisplayed flag is cleared before the menu disables itself, and the return
    // keeps the menu from being drawn once more.
    if (resumePress) {
        if (hub) Time::setTimeScale(hub->menuTime);
        resumePress = false;
        if (hub) hub->menuDisplayed = false;
        setEnabled(false);
        return;
    }
    // Runs once per opening. Without the flag the second frame would record the already freed
    // cursor as the earlier state, and closing the menu would leave it unlocked.
    if (!cursorHeld_) {
        cursorWasLocked_ = Screen::cursorLocked();
        Screen::SetCursorLocked(false);  // the pointer has to reach the buttons
        cursorHeld_ = true;
    }
    Draw();
}

void QuillomarMainMenu::OnDisable() {
    // The menu may be disabled before it was ever drawn, as Start does. Then cursorWasLocked_
    // holds no real reading and the lock must stay untouched.
    if (!cursorHeld_) return;
    Screen::SetCursorLocked(cursorWasLocked_);
    cursorHeld_ = false;
}

// All the menu's sounds share one source, so a new sound takes over the clip and volume of the one
// before.
void QuillomarMainMenu::PlayButtonFx(const Asset<AudioClip>& clip, float vol) {
    AudioSource* source = aSource.get();
    if (!source) return;
    source->volume = vol;
    source->clip = clip;
    source->Play();
}

// --- drawing ----------------------------------------------------------------------------------

void QuillomarMainMenu::InitStyles() {
    // Runs once, on the first draw, and reads the toggles' state at that moment. Later changes
    // reach the labels only through the ShowToggle calls in Press. With no hub or pivot, the
    // invulnerable and zoom labels read as off.
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const QuillomarWeaponPivot* pivot = hub ? hub->WeaponPivotComponent.get() : nullptr;
    mainButtonSyle = mapButtonStyle = GuiStyle::Button();
    toggleButtonStyle1 = toggleButtonStyle2 = toggleButtonStyle3 = GuiStyle::Button();
    titleStyle = GuiStyle::Box();
    if (npcGoupsNull) SetText(mapButtonStyle, kGrey, kGrey, kGrey);
    else SetText(mapButtonStyle, btnTextColor, kWhite, btnTextColor);
    ShowToggle(toggleButtonStyle1, hub && hub->invulnerable, btnActiveTextColor);
    ShowToggle(toggleButtonStyle2, hungerThirstActive, btnActiveTextColor);
    ShowToggle(toggleButtonStyle3, pivot && pivot->deadzoneZooming, btnActiveTextColor);
    initSyles = true;
}

// Recomputed on each draw, so a changed screen size or field takes effect on the next frame. It
// also fills rects_, which StepFocus and the button loop use afterwards.
void QuillomarMainMenu::Layout() {
    const float sw = float(Screen::width()), sh = float(Screen::height());
    int buttonFont = fontSize, titleFont = titleFontSize;
    if (scaleWithScreenSize) {
        buttonHeightAmt = buttonHeightScaled * sh;
        buttonWidthAmt = buttonWidthScaled * sw;
        buttonFont = RoundToInt(fontSizeScaled * sw);
        titleFont = RoundToInt(titleFontSizeScaled * sw);
    } else {
        buttonHeightAmt = buttonHeight;
        buttonWidthAmt = buttonWidth;
    }
    for (GuiStyle* s : {&mainButtonSyle, &mapButtonStyle, &toggleButtonStyle1, &toggleButtonStyle2, &toggleButtonStyle3})
        s->fontSize = buttonFont;
    titleStyle.fontSize = titleFont;

    // Centres the gap between the columns on menuPosH. With scaling on and the default shares, a
    // 1000 by 800 screen gives buttons 310 wide and 60 high, so buttonH is 500 - 310 - 5 = 185.
    // The right column then starts at 185 + 310 + 10 = 505, and the gap from 495 to 505 has its
    // middle at 500.
    buttonH = menuPosH * sw - buttonWidthAmt - 0.5f * buttonSpacing;
    buttonV = menuPosV * sh;
    for (int k = 0; k < kButtonCount; ++k) {
        // Fills the left column with 0..4 and the right with 5..9, in the order of the Button
        // enum. On the same 1000 by 800 screen kHungerThirst is 7, so it lands in row 2 of the
        // right column at y = 240 + 2 * 70 = 380.
        const int row = k % 5;
        const float x = k < 5 ? buttonH : buttonH + buttonWidthAmt + buttonSpacing;
        rects_[k] = ScreenRect(x, buttonV + float(row) * (buttonHeightAmt + buttonSpacing), buttonWidthAmt, buttonHeightAmt);
    }
}

const GuiStyle& QuillomarMainMenu::StyleOf(Button button) const {
    switch (button) {
        case kStoryMode: case kFactionWar: case kWaveSurvival: return mapButtonStyle;
        case kInvulnerable: return toggleButtonStyle1;
        case kHungerThirst: return toggleButtonStyle2;
        case kFreeAimZooming: return toggleButtonStyle3;
        default: return mainButtonSyle;
    }
}

void QuillomarMainMenu::Draw() {
    Gui::SetColor(GuiTint);
    // Must come before the SetText calls and Layout, because InitStyles replaces the style objects
    // and would wipe their colours and font sizes.
    if (!initSyles) InitStyles();
    if (!font.empty()) Gui::SetFont(font);  // the GUI's face lasts a frame
    // The style's own pressed colour is passed back in, so only the normal and hover colours
    // change.
    SetText(mainButtonSyle, btnTextColor, kWhite, mainButtonSyle.active.textColor);
    SetText(titleStyle, kWhite, kWhite, kWhite);
    Layout();

    const float s = buttonSpacing;
    // Leaves one spacing around the buttons and a title row above them. On the 1000 by 800 example
    // it starts at 175, 170 and is 650 wide. The first box is 6 * 70 = 420 high and ends at 590,
    // 10 below the last button. The height here is 0 because each box sets its own.
    const ScreenRect corner(buttonH - s, buttonV - buttonHeightAmt - s, 3 * s + 2 * buttonWidthAmt, 0);
    Gui::Box(ScreenRect(corner.x, corner.y, corner.width, 6 * (s + buttonHeightAmt)), "");
    Gui::Box(ScreenRect(corner.x, corner.y, corner.width, buttonHeightAmt), kTitle, titleStyle);

    // Focus moves before confirm is handled, so a direction and a confirm in the same frame act on
    // the newly focused button.
    StepFocus();
    Input& in = Input::Of(world());
    const bool confirm = in.buttonDown("Submit");
    // The pad's back button resumes; where it shares a key with the menu key, the hub closes the menu.
    if (in.buttonDown("Cancel") && !in.buttonDown("Main Menu")) resumePress = true;
    for (int k = 0; k < kButtonCount; ++k) {
        const Button b = Button(k);
        // A copy, because the highlight below must not stay in a style that several buttons share.
        GuiStyle style = StyleOf(b);
        if (b == focus_) style.normal.background = style.hover.background;  // where the pad's focus rests
        const bool clicked = Gui::Button(rects_[k], kLabels[k], style);
        if (clicked || (confirm && b == focus_)) {
            // A mouse click moves the focus too, so the pad carries on from the button last used.
            focus_ = b;
            Press(b);
            if (!enabled()) return;  // the button closed the menu
        }
    }
}

// The pad's D-pad and stick and the arrow keys move between the buttons as they are laid out.
void QuillomarMainMenu::StepFocus() {
    const FocusStepper::Step step = stepper_.Next(Input::Of(world()), repeatDelay, repeatRate);
    if (!step) return;
    std::vector<Vector2> centres;
    for (const ScreenRect& r : rects_) centres.push_back(r.center());
    // One axis at a time: the vertical one wins a diagonal.
    const int next = step.y ? NearestInDirection(centres, focus_, 0, float(step.y))
                            : NearestInDirection(centres, focus_, float(step.x), 0);
    // A negative index means no button lies that way, and the focus stays where it is.
    if (next >= 0) focus_ = Button(next);
}

// --- the buttons ------------------------------------------------------------------------------

void QuillomarMainMenu::Press(Button button) {
    // The hub may be null. Resume, restart and exit still run without it, while the three cheat
    // toggles do nothing, not even a sound.
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    switch (button) {
        case kResume:
            resumePress = true;
            PlayButtonFx(buttonClickFx, buttonFxVol);
            break;
        case kRestart:
            if (hub) hub->RestartMap();
            PlayButtonFx(buttonClickFx, buttonFxVol);
            Restart();
            break;
        case kStoryMode: ChooseMode(0); break;
        case kFactionWar: ChooseMode(1); break;
        case kWaveSurvival: ChooseMode(2); break;
        case kGiveAll:
            if (QuillomarPlayerWeapons* weapons = hub ? hub->PlayerWeaponsComponent.get() : nullptr)
                weapons->GiveAllWeaponsAndAmmo();
            PlayButtonFx(giveAllClickFx, giveAllFxVol);
            break;
        case kInvulnerable:
            if (!hub) break;
            hub->invulnerable = !hub->invulnerable;
            if (hub->invulnerable) PlayButtonFx(invulClickFx, invulFxVol);
            else PlayButtonFx(beepClickFx, beepFxVol);
            // The label has to be refreshed by hand, since InitStyles doesn't run again.
            ShowToggle(toggleButtonStyle1, hub->invulnerable, btnActiveTextColor);
            break;
        case kHungerThirst:
            if (!hub) break;
            if (hungerThirstActive) {
                hub->usePlayerHunger = hub->usePlayerThirst = false;
                PlayButtonFx(beepClickFx, beepFxVol);
            } else {
                PlayButtonFx(buttonClickFx, buttonFxVol);
                hub->usePlayerHunger = hub->usePlayerThirst = true;
                hub->UpdateHunger(-hub->maxHungerPoints);
                hub->UpdateThirst(-hub->maxThirstPoints);
            }
            hungerThirstActive = !hungerThirstActive;
            ShowToggle(toggleButtonStyle2, hungerThirstActive, btnActiveTextColor);
            break;
        case kFreeAimZooming: {
            QuillomarWeaponPivot* pivot = hub ? hub->WeaponPivotComponent.get() : nullptr;
            if (!pivot) break;
            pivot->ToggleDeadzoneZooming();
            if (pivot->deadzoneZooming) PlayButtonFx(buttonClickFx, buttonFxVol);
            else PlayButtonFx(beepClickFx, beepFxVol);
            ShowToggle(toggleButtonStyle3, pivot->deadzoneZooming, btnActiveTextColor);
            if (AudioSource* source = aSource.get()) source->Play();
            break;
        }
        case kExitGame:
            // Set before the save so that the stored mode is the story's; PlayedGameType then
            // picks group 0 at the next start.
            keys::GameType.Set(0);
            PlayButtonFx(buttonClickFx, buttonFxVol);
            progress::Save();  // the next run starts in story mode even if the quit is abrupt
            RequestQuit(world());
            break;
        default: break;
    }
}

void QuillomarMainMenu::ChooseMode(int mode) {
    // Without the groups the stored mode stays unchanged and the menu stays open.
    if (npcGoupsNull) {
        PlayButtonFx(beepClickFx, beepFxVol);
        return;
    }
    keys::GameType.Set(mode);
    if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->RestartMap();
    PlayButtonFx(buttonClickFx, buttonFxVol);
    Restart();
}

// RestartMap only freezes the player: the scene is loaded again the way the HUD's restart
// does it, and the mode saved just before picks the group of characters at the next start.
void QuillomarMainMenu::Restart() {
    if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->menuDisplayed = false;
    RestartGamePlay(*this);
    // Draw tests enabled() right after Press, so this also stops the remaining buttons from being
    // drawn in this frame.
    setEnabled(false);
}

}  // namespace quill
