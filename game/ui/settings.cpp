// The player's settings: the table, the panel's rows and their hand-over to the game.
#include "game/ui/settings.h"

#include <array>
#include <cmath>

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/player/device_settings.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/saved_progress.h"
#include "game/weapons/ironsights.h"

namespace quill {
namespace {

// One table gives each setting its saved key, bounds, choices and unit, and reading, saving and
// wording a value all go through it. A panel row loads its control from the saved value when it is
// enabled. A change made on the control goes the other way: it is saved, read back for the text,
// and then ApplySavedSettings hands the settings to the audio, the screen and the scene's
// components. Those components hold copies, so a changed key reaches them only when that function
// runs again.
constexpr std::array<int, 4> kFrameRates = {30, 60, 120, 0};

// InfoOf uses the enum's number as the index, so the rows must stay in the order of GameSetting.
// Where a row has choices, they decide what is valid and the bounds are not used for clamping.
const std::array<SettingInfo, 15> kSettings = {{
    {GameSetting::LookSensitivityX, &keys::LookSensitivityX, 25, 300, {}, "%"},
    {GameSetting::LookSensitivityY, &keys::LookSensitivityY, 25, 300, {}, "%"},
    {GameSetting::InvertY, &keys::InvertY, 0, 1, {}, ""},
    {GameSetting::FieldOfView, &keys::FieldOfView, 50, 90, {}, "\xC2\xB0"},
    {GameSetting::HeadBob, &keys::HeadBob, 0, 100, {}, "%"},
    {GameSetting::MasterVolume, &keys::MasterVolume, 0, 100, {}, "%"},
    {GameSetting::EffectsVolume, &keys::EffectsVolume, 0, 100, {}, "%"},
    {GameSetting::CrouchToggle, &keys::CrouchToggle, 0, 1, {}, ""},
    {GameSetting::SprintToggle, &keys::SprintToggle, 0, 1, {}, ""},
    {GameSetting::ZoomToggle, &keys::ZoomToggle, 0, 1, {}, ""},
    {GameSetting::FrameRateCap, &keys::FrameRateCap, 0, 120, kFrameRates, " fps"},
    {GameSetting::Subtitles, &keys::Subtitles, 0, 1, {}, ""},
    {GameSetting::TouchButtonSize, &keys::TouchButtonSize, 50, 150, {}, "%"},
    {GameSetting::TouchOpacity, &keys::TouchOpacity, 20, 100, {}, "%"},
    {GameSetting::GyroAim, &keys::GyroAim, 0, 1, {}, ""},
}};

// Any row with bounds 0 and 1 and no choices is worded On or Off, so a new number setting with
// that range would be too.
bool IsToggle(const SettingInfo& s) { return s.lowest == 0 && s.highest == 1 && s.choices.empty(); }

int ChoiceIndex(const SettingInfo& s, int stored) {
    for (size_t i = 0; i < s.choices.size(); ++i)
        if (s.choices[i] == stored) return int(i);
    return 1;  // an unknown cap reads as the second choice (60)
}

}  // namespace

const SettingInfo& InfoOf(GameSetting id) { return kSettings[size_t(id)]; }

int SavedSetting(GameSetting id) {
    const SettingInfo& s = InfoOf(id);
    if (!s.choices.empty()) {
        const int v = s.key->Get();
        return s.choices[size_t(ChoiceIndex(s, v))];
    }
    return SettingInRange(*s.key, s.lowest, s.highest);
}

// Brings the value into the allowed set before storing it: a look sensitivity of 400 is saved as
// 300, a frame rate cap of 45 as 60.
void SaveSetting(GameSetting id, int value) {
    const SettingInfo& s = InfoOf(id);
    if (!s.choices.empty()) value = s.choices[size_t(ChoiceIndex(s, value))];
    else value = std::clamp(value, s.lowest, s.highest);
    s.key->Set(value);
}

std::string SettingText(GameSetting id, int value) {
    const SettingInfo& s = InfoOf(id);
    if (IsToggle(s)) return value ? "On" : "Off";
    if (id == GameSetting::FrameRateCap && value == 0) return "Uncapped";
    return std::to_string(value) + s.unit;
}

// Both percentages scale the one listener volume: 80 and 50 give 0.8 * 0.5 = 0.4.
float SavedMasterVolume() {
    return float(SavedSetting(GameSetting::MasterVolume)) / 100.0f *
           float(SavedSetting(GameSetting::EffectsVolume)) / 100.0f;
}

bool SubtitlesOn() { return SavedSetting(GameSetting::Subtitles) == 1; }

void ApplySavedSettings(World& world) {
    // A "Sound" value of 1 mutes whatever the volumes say. ApplySoundSetting uses the same rule,
    // so the two must change together.
    AudioListener::setVolume(keys::Sound.Get() == 1 ? 0.0f : SavedMasterVolume());
    Screen::SetTargetFrameRate(SavedSetting(GameSetting::FrameRateCap));
    const float lookX = float(SavedSetting(GameSetting::LookSensitivityX)) / 100.0f;
    const float lookY = float(SavedSetting(GameSetting::LookSensitivityY)) / 100.0f;
    const bool invert = SavedSetting(GameSetting::InvertY) == 1;
    // Inactive objects are included in these searches, so a player or weapon that is switched off
    // now has the right values when it comes back.
    for (QuillomarSmoothMouseLook* look : world.FindObjectsOfType<QuillomarSmoothMouseLook>(true)) {
        look->settingScaleX = lookX;
        look->settingScaleY = lookY;
        look->invertVerticalLook = invert;
    }
    const bool crouchToggle = SavedSetting(GameSetting::CrouchToggle) == 1;
    const bool zoomToggle = SavedSetting(GameSetting::ZoomToggle) == 1;
    for (QuillomarInputControl* in : world.FindObjectsOfType<QuillomarInputControl>(true)) {
        in->crouchToggle = crouchToggle;
        in->zoomToggle = zoomToggle;
    }
    const sprintType sprint = SavedSetting(GameSetting::SprintToggle) == 1 ? sprintType::toggle : sprintType::hold;
    for (QuillomarFPSRigidBodyWalker* walker : world.FindObjectsOfType<QuillomarFPSRigidBodyWalker>(true))
        walker->sprintMode = sprint;
    for (QuillomarIronsights* sights : world.FindObjectsOfType<QuillomarIronsights>(true)) sights->ApplySettings();
}

// --- the panel's rows ---

void QuillomarSettingRow::Describe(Fields<QuillomarSettingRow>& f) {
    using T = QuillomarSettingRow;
    f("setting", &T::setting)("slider", &T::slider)("toggle", &T::toggle)("valueText", &T::valueText);
    f.operation("SetValue", &T::SetValue);
    f.operation("SetOn", &T::SetOn);
}

void QuillomarSettingRow::OnEnable() {
    const SettingInfo& s = InfoOf(setting);
    const int stored = SavedSetting(setting);
    loading_ = true;  // the controls report the value they are given: that is not a change
    if (UISlider* sl = slider.get()) {
        sl->wholeNumbers = true;
        // With choices, the slider holds an index and not the value: a saved cap of 120 puts it at
        // 2 on a range of 0 to 3.
        if (!s.choices.empty()) {
            sl->minValue = 0;
            sl->maxValue = float(s.choices.size() - 1);
            sl->SetValue(float(ChoiceIndex(s, stored)));
        } else {
            sl->minValue = float(s.lowest);
            sl->maxValue = float(s.highest);
            sl->SetValue(float(stored));
        }
    }
    if (UIToggle* tg = toggle.get()) tg->SetIsOn(stored == 1);
    loading_ = false;
    // Needed because SetValue returns early while loading_ is set and so leaves the text alone.
    ShowValue(stored);
}

void QuillomarSettingRow::SetValue(float value) {
    if (loading_) return;
    const SettingInfo& s = InfoOf(setting);
    int stored = int(std::lround(value));
    // Turns the slider's index back into the value it stands for, 2 into 120. The clamp keeps an
    // index outside the list from reading past its end.
    if (!s.choices.empty()) stored = s.choices[size_t(std::clamp(stored, 0, int(s.choices.size()) - 1))];
    SaveSetting(setting, stored);
    // Shows what was actually stored, which may differ from what was asked for.
    ShowValue(SavedSetting(setting));
    ApplySavedSettings(world());
}

// Only the control is moved here; saving follows from the control reporting its new value. A
// slider moves 5 per notch, or one entry where there are choices, so -2 notches take 80 to 70. A
// toggle flips once whatever the sign or number of notches.
void QuillomarSettingRow::StepBy(int notches) {
    if (UISlider* sl = slider.get()) {
        const float step = InfoOf(setting).choices.empty() ? 5.0f : 1.0f;
        sl->SetValue(sl->value + step * float(notches));
    } else if (UIToggle* tg = toggle.get()) {
        tg->Toggle();
    }
}

void QuillomarSettingRow::ShowValue(int stored) {
    if (UIText* t = valueText.get()) t->text = SettingText(setting, stored);
}

}  // namespace quill
