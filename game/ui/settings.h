// The player's settings: one table of what can be set, its range and how it reads, the rows
// of the settings panel (a slider or a toggle each, opened from the main menu and the pause
// menu) and the step that hands the saved values to the running game.
#pragma once

#include <span>
#include <string>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace quill {

class UISlider;
class UIText;
class UIToggle;
class World;
template <class T> class PlainKey;

enum class GameSetting {
    LookSensitivityX, LookSensitivityY, InvertY, FieldOfView, HeadBob, MasterVolume, EffectsVolume,
    CrouchToggle, SprintToggle, ZoomToggle, FrameRateCap, Subtitles, TouchButtonSize, TouchOpacity, GyroAim,
};
template <> struct EnumNames<GameSetting> {
    static constexpr const char* names[] = {
        "LookSensitivityX", "LookSensitivityY", "InvertY", "FieldOfView", "HeadBob", "MasterVolume", "EffectsVolume",
        "CrouchToggle", "SprintToggle", "ZoomToggle", "FrameRateCap", "Subtitles", "TouchButtonSize",
        "TouchOpacity", "GyroAim"};
};

struct SettingInfo {
    GameSetting id;
    const PlainKey<int>* key;
    int lowest, highest;
    // A slider position -> stored value list (the frame-rate cap); empty: the value itself.
    std::span<const int> choices;
    const char* unit;  // shown after the number ("%", "°"); a toggle shows On/Off
};
const SettingInfo& InfoOf(GameSetting id);

// The stored value inside its range (reported once when the store holds one outside it).
int SavedSetting(GameSetting id);
void SaveSetting(GameSetting id, int value);
// What a row shows for a value: "120 %", "Off", "Uncapped".
std::string SettingText(GameSetting id, int value);

// Master times effects volume, 0..1 (the game's sounds are all effects today).
float SavedMasterVolume();
bool SubtitlesOn();

// Hands the saved settings to the running world: the listener volume (with the mute switch),
// the frame-rate cap, and the player's look speed, inversion, control modes, field of view
// and head bob.
void ApplySavedSettings(World& world);

// One line of the settings panel: shows its setting in its slider or toggle when it opens
// and saves, shows and applies each change the control reports.
class QuillomarSettingRow : public Component {
public:
    GameSetting setting = GameSetting::MasterVolume;
    Ref<UISlider> slider;  // a numbered setting
    Ref<UIToggle> toggle;  // an on/off setting
    Ref<UIText> valueText;

    static void Describe(Fields<QuillomarSettingRow>& f);

    void OnEnable() override;
    void SetValue(float value);  // bound to a slider's change
    void SetOn(bool on) { SetValue(on ? 1.0f : 0.0f); }  // bound to a toggle's change
    // Steps a slider by one notch (the pad's left and right on a focused row).
    void StepBy(int notches);

private:
    void ShowValue(int stored);
    bool loading_ = false;
};

}  // namespace quill
