// The catalogue's checks over the store, the lookup of stored names and the menu's resets.
#include "game/player_state/saved_progress.h"

#include <array>
#include <charconv>

#include "engine/core/log.h"
#include "engine/prefs/game_prefs.h"

namespace quill {

namespace saved_detail {

// Reads and writes saved progress through the shared preferences store, checking that a stored
// value has the type its catalogue row expects. The typed key handles call the helpers here with a
// finished name, which is empty when a family refuses the number. The catalogue array also serves
// the reverse lookup from a stored name to its row. The progress functions work on top of the
// handles to reset, rewrite or test groups of keys, and only some of them flush the store.
int ReadInt(const SavedKeyInfo& key, const std::string& name) {
    Prefs& store = GamePrefs::Store();
    if (name.empty() || !store.HasKey(name)) return key.intDefault;
    // An integer reads the same whatever the default asked for; a string does not.
    const int value = store.GetInt(name, 0);
    // A stored 0 answers 0 to both reads and is returned. A string answers with whichever default
    // was asked for, 0 and then 1, so it falls through to the error.
    if (value != 0 || store.GetInt(name, 1) == 0) return value;
    Log::Once(LogLevel::Error, "Saved key '" + name + "' holds a string where an integer belongs; reading it as " +
                                   std::to_string(key.intDefault));
    return key.intDefault;
}

std::string ReadString(const std::string& name) {
    Prefs& store = GamePrefs::Store();
    if (name.empty() || !store.HasKey(name)) return {};
    std::string value = store.GetString(name, "");
    // The same two-default test for strings: a stored empty string stays empty when "?" is the
    // default, while an integer comes back as "?" and is reported.
    if (!value.empty() || store.GetString(name, "?").empty()) return value;
    Log::Once(LogLevel::Error, "Saved key '" + name + "' holds an integer where a string belongs; reading it as empty");
    return {};
}

void WriteInt(const std::string& name, int value) {
    if (!name.empty()) GamePrefs::Store().SetInt(name, value);
}

void WriteString(const std::string& name, const std::string& value) {
    if (!name.empty()) GamePrefs::Store().SetString(name, value);
}

bool Exists(const std::string& name) { return !name.empty() && GamePrefs::Store().HasKey(name); }

void Delete(const std::string& name) {
    if (!name.empty()) GamePrefs::Store().DeleteKey(name);
}

std::string MemberName(const SavedKeyInfo& family, int n) {
    // The Vehicle family admits 1 to 3: 2 gives "Vehicle2", while 4 is logged and gives an empty
    // name, which the helpers above treat as absent and never write.
    if (!family.Admits(n)) {
        Log::Error("Saved key '" + std::string(family.prefix) + "<n>" + std::string(family.suffix) + "' has no number " +
                   std::to_string(n) + " (it takes " + std::to_string(family.lowest) + " to " +
                   std::to_string(family.highest) + ")");
        return {};
    }
    return std::string(family.prefix) + std::to_string(n) + std::string(family.suffix);
}

}  // namespace saved_detail

namespace {

using namespace keys;

// FindSavedKey searches only this list, so a new key must be added here for its stored name to be
// recognised.
constexpr std::array kAll = {
    &PaintingPart.info(), &PlacedPart.info(), &CardPicked.info(), &DoorUnlocked.info(), &Mirror.info(),
    &Hammerobj1.info(), &QuizInteractCompleted.info(), &HammerPickup1.info(), &BarrierPickup1.info(),
    &MaskPickup.info(), &BallPickup.info(), &RopPickup.info(), &RopPickup1.info(), &Door1Pickup.info(),
    &Interact.info(), &InteractPickup.info(), &HammerPickup.info(), &BarrierPickup.info(), &ScrewPickup.info(),
    &MetalBoxPickup.info(), &KeyPickup.info(), &LockPickup.info(), &GameCompleted.info(), &GameOver.info(),
    &IntroShown.info(), &Help.info(), &Disclose.info(), &RMHelp.info(), &RemoveAds.info(), &AdsUnlock.info(),
    &UnlockedLevel.info(), &UnlockLevelAdd.info(), &Level.info(), &Vehicle.info(), &VehicleOwned.info(),
    &Texture.info(), &TotalEarning.info(), &SkipLevelEarning.info(), &Sound.info(), &Control.info(),
    &Earning.info(), &First.info(), &WeaponsUnlock.info(), &Guns.info(), &Allguns.info(), &WatchAd.info(),
    &GameType.info(), &ConsentOneTime.info(), &TouchButtonSize.info(), &TouchOpacity.info(), &GyroAim.info(),
    &LookSensitivityX.info(), &LookSensitivityY.info(), &InvertY.info(), &FieldOfView.info(), &HeadBob.info(),
    &MasterVolume.info(), &EffectsVolume.info(), &CrouchToggle.info(), &SprintToggle.info(), &ZoomToggle.info(),
    &FrameRateCap.info(), &Subtitles.info(),
};

// The number in the middle of a family member: plain decimal, no sign, no leading zeros.
bool PlainNumber(std::string_view s, int& n) {
    // "0" passes but "07" does not, so a number has one spelling, the one MemberName produces.
    if (s.empty() || (s.size() > 1 && s[0] == '0')) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    // Digits too large for an int make from_chars report an error, so the name is rejected rather
    // than wrapped to another number.
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    return ec == std::errc() && end == s.data() + s.size();
}

// The found-item flags that Continue writes back, in its order.
constexpr std::array<const IntKey*, 13> kContinueFlags = {
    &HammerPickup, &BarrierPickup, &ScrewPickup, &MetalBoxPickup, &KeyPickup, &LockPickup, &MaskPickup,
    &BallPickup, &RopPickup, &RopPickup1, &HammerPickup1, &BarrierPickup1, &InteractPickup,
};

}  // namespace

std::span<const SavedKeyInfo* const> AllSavedKeys() { return kAll; }

const SavedKeyInfo* FindSavedKey(std::string_view name) {
    for (const SavedKeyInfo* k : kAll) {
        if (!k->numbered) {
            if (name == k->prefix) return k;
            continue;
        }
        // The name must be strictly longer than prefix plus suffix, which leaves at least one
        // character for the number and keeps the two from overlapping. "Card_5_Picked" leaves "5";
        // plain "Vehicle" cannot match the Vehicle family.
        if (name.size() <= k->prefix.size() + k->suffix.size() || !name.starts_with(k->prefix) ||
            !name.ends_with(k->suffix))
            continue;
        int n = 0;
        const std::string_view number = name.substr(k->prefix.size(), name.size() - k->prefix.size() - k->suffix.size());
        if (PlainNumber(number, n) && k->Admits(n)) return k;
    }
    return nullptr;
}

namespace progress {

void Save() { GamePrefs::Save(); }

// Keys set to 0 still exist in the store, while deleted ones are absent; both read as 0 here.
// Nothing in this function calls Save.
void NewGame() {
    GameCompleted.Delete();
    for (int d = 2; d <= 27; ++d) DoorUnlocked(d).Set(0);
    for (const IntKey* flag : {&HammerPickup, &BarrierPickup, &ScrewPickup, &MetalBoxPickup, &KeyPickup, &LockPickup,
                               &RopPickup, &RopPickup1, &MaskPickup, &BallPickup, &InteractPickup, &HammerPickup1,
                               &BarrierPickup1, &Hammerobj1})
        flag->Set(0);
    QuizInteractCompleted.Delete();
    for (int n = 0; n <= 24; ++n) {
        PaintingPart(n).Set(0);
        PlacedPart(n).Set(0);
    }
    for (int c = 2; c <= 27; ++c) CardPicked(c).Set(0);
    for (int m = 0; m <= 3; ++m) Mirror(m).Delete();
}

void Continue() {
    // Not a no-op: an absent flag becomes a stored 0, and a flag holding a string is replaced by
    // the default 0.
    for (const IntKey* flag : kContinueFlags) flag->Set(flag->Get());
}

bool ContinueOffered() {
    // Completion overrides any other progress. After that, one card from 2 to 27 or one found-item
    // flag is enough; painting pieces, doors and mirrors are not consulted. NewGame zeroes
    // everything tested below, so the answer is false right after it.
    if (GameCompleted.Get() == 1) return false;
    for (int c = 2; c <= 27; ++c)
        if (CardPicked(c).Get() == 1) return true;
    for (const IntKey* flag : kContinueFlags)
        if (flag->Get() != 0) return true;
    return false;
}

void FirstRunVehicleMoney() {
    // The marker is tested rather than the balance, so money spent down to 0 is not granted again.
    if (SkipLevelEarning.Get() != 0) return;
    TotalEarning.Set(500);
    SkipLevelEarning.Set(1);
    Save();
}

void FirstRunShopMoney() {
    // Works like the vehicle grant with its own marker, but leaves the flush to others.
    if (First.Get() != 0) return;
    Earning.Set(100);
    First.Set(1);
}

}  // namespace progress

}  // namespace quill
