// Every key of the saved progress, typed, with its default and its writers: the only way the
// game reaches the store. A key name is spelled here once; code uses the handles below.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <type_traits>

namespace quill {

enum class SavedType { Int, String };

// One row of the catalogue: a plain key ("Help") or a numbered family ("Card_" n "_Picked",
// where n is written in plain decimal, without sign or leading zeros).
struct SavedKeyInfo {
    std::string_view prefix;   // the whole name of a plain key
    std::string_view suffix;   // after the number of a family
    bool numbered = false;
    SavedType type = SavedType::Int;
    int intDefault = 0;        // what an absent integer key reads as
    std::string_view writers;  // who writes it, for readers of the code
    // The story writes it and saves the store at once (it survives the game being killed).
    bool savedAtOnce = false;
    int lowest = 0, highest = 0x7fffffff;  // the numbers a family admits

    bool Admits(int n) const { return n >= lowest && n <= highest; }
};

namespace saved_detail {
// The store of the current world. An empty name (a family member out of range) reads the
// default and ignores writes.
int ReadInt(const SavedKeyInfo& key, const std::string& name);
std::string ReadString(const std::string& name);
void WriteInt(const std::string& name, int value);
void WriteString(const std::string& name, const std::string& value);
bool Exists(const std::string& name);
void Delete(const std::string& name);
// The name of member n of a family, or empty (logged) when the family does not admit n.
std::string MemberName(const SavedKeyInfo& family, int n);

// Not constexpr: reaching it while a handle is built stops the compilation.
void KeyOfTheWrongTypeOrWithoutName();
template <class T> consteval SavedKeyInfo Checked(SavedKeyInfo info) {
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, std::string>);
    if (info.type != (std::is_same_v<T, int> ? SavedType::Int : SavedType::String) || info.prefix.empty())
        KeyOfTheWrongTypeOrWithoutName();
    return info;
}
}  // namespace saved_detail

// Reads and writes of one key; an integer key cannot be read as a string or the other way
// round. A value of the wrong type found in the store is reported and reads as the default.
template <class T> class SavedKey {
public:
    SavedKey(const SavedKeyInfo& info, std::string name) : info_(&info), name_(std::move(name)) {}

    T Get() const {
        if constexpr (std::is_same_v<T, int>) return saved_detail::ReadInt(*info_, name_);
        else return saved_detail::ReadString(name_);
    }
    void Set(const T& value) const {
        if constexpr (std::is_same_v<T, int>) saved_detail::WriteInt(name_, value);
        else saved_detail::WriteString(name_, value);
    }
    bool Exists() const { return saved_detail::Exists(name_); }
    void Delete() const { saved_detail::Delete(name_); }
    // Empty for a family member out of range: it reads its default and ignores writes.
    const std::string& name() const { return name_; }
    const SavedKeyInfo& info() const { return *info_; }

private:
    const SavedKeyInfo* info_;
    std::string name_;
};

// A plain key of the catalogue.
template <class T> class PlainKey {
public:
    consteval explicit PlainKey(SavedKeyInfo info) : info_(saved_detail::Checked<T>(info)) {}
    SavedKey<T> key() const { return {info_, std::string(info_.prefix)}; }
    T Get() const { return key().Get(); }
    void Set(const T& value) const { key().Set(value); }
    bool Exists() const { return key().Exists(); }
    void Delete() const { key().Delete(); }
    constexpr std::string_view name() const { return info_.prefix; }
    constexpr const SavedKeyInfo& info() const { return info_; }

private:
    SavedKeyInfo info_;
};

// A numbered family: family(n) is the key of number n.
template <class T> class KeyFamily {
public:
    consteval explicit KeyFamily(SavedKeyInfo info) : info_(saved_detail::Checked<T>(info)) {}
    SavedKey<T> operator()(int n) const { return {info_, saved_detail::MemberName(info_, n)}; }
    constexpr const SavedKeyInfo& info() const { return info_; }

private:
    SavedKeyInfo info_;
};

using IntKey = PlainKey<int>;
using StringKey = PlainKey<std::string>;
using IntFamily = KeyFamily<int>;

namespace keys {

constexpr SavedKeyInfo Int(std::string_view name, std::string_view writers, bool savedAtOnce = false) {
    return {name, {}, false, SavedType::Int, 0, writers, savedAtOnce};
}
// A setting: an integer that reads as `fallback` until the player changes it.
constexpr SavedKeyInfo Setting(std::string_view name, int fallback, std::string_view writers) {
    return {name, {}, false, SavedType::Int, fallback, writers};
}
constexpr SavedKeyInfo Family(std::string_view prefix, std::string_view suffix, std::string_view writers,
                              bool savedAtOnce, int lowest, int highest = 0x7fffffff) {
    return {prefix, suffix, true, SavedType::Int, 0, writers, savedAtOnce, lowest, highest};
}

// --- story progress ---
inline constexpr IntFamily PaintingPart{Family("PaintingPart_", "", "collecting painting piece n (1, saved); New Game (0, n = 0..24)", true, 0)};
inline constexpr IntFamily PlacedPart{Family("PlacedPart_", "", "placing painting piece n (1, saved); New Game (0, n = 0..24)", true, 0)};
inline constexpr IntFamily CardPicked{Family("Card_", "_Picked", "taking key card c (1, saved); New Game (0, c = 2..27)", true, 0)};
inline constexpr IntFamily DoorUnlocked{Family("Door_", "_Unlocked", "a door unlock, under its card identifier and its door number (1, saved); New Game (0, d = 2..27)", true, 0)};
inline constexpr IntFamily Mirror{Family("Mirror_", "", "using mirror m (1, saved); New Game deletes m = 0..3", true, 0)};
inline constexpr IntKey Hammerobj1{Int("Hammerobj1", "the hammer's door rule (1); New Game (0)")};
inline constexpr IntKey QuizInteractCompleted{Int("Quiz_Interact_Completed", "the quiz's last correct answer (1, saved); New Game deletes", true)};
inline constexpr IntKey HammerPickup1{Int("HammerPickup1", "found-item action (1); New Game (0); Continue rewrites")};
inline constexpr IntKey BarrierPickup1{Int("BarrierPickup1", "found-item action (1); New Game (0); Continue rewrites")};
inline constexpr IntKey MaskPickup{Int("MaskPickup", "found-item action (1); New Game (0); Continue rewrites")};
inline constexpr IntKey BallPickup{Int("BallPickup", "found-item action (1); New Game (0); Continue rewrites")};
inline constexpr IntKey RopPickup{Int("RopPickup", "found-item action (1); New Game (0); Continue rewrites")};
inline constexpr IntKey RopPickup1{Int("RopPickup1", "found-item action (1); New Game (0); Continue rewrites")};
inline constexpr IntKey Door1Pickup{Int("Door1Pickup", "found-item action on the secret door (1)")};
inline constexpr IntKey Interact{Int("Interact", "nobody (read at hub start-up)")};
inline constexpr IntKey InteractPickup{Int("InteractPickup", "New Game (0); Continue rewrites")};
inline constexpr IntKey HammerPickup{Int("HammerPickup", "New Game (0); Continue rewrites")};
inline constexpr IntKey BarrierPickup{Int("BarrierPickup", "New Game (0); Continue rewrites")};
inline constexpr IntKey ScrewPickup{Int("ScrewPickup", "New Game (0); Continue rewrites")};
inline constexpr IntKey MetalBoxPickup{Int("MetalBoxPickup", "New Game (0); Continue rewrites")};
inline constexpr IntKey KeyPickup{Int("KeyPickup", "New Game (0); Continue rewrites")};
inline constexpr IntKey LockPickup{Int("LockPickup", "New Game (0); Continue rewrites")};
inline constexpr IntKey GameCompleted{Int("GameCompleted", "the final rope (1, saved); New Game deletes", true)};
inline constexpr StringKey GameOver{{"GameOver", {}, false, SavedType::String, 0,
                                     "game complete (\"LevelComplete\"); the HUD after death (\"Crash\")"}};
inline constexpr IntKey IntroShown{Int("IntroShown", "intro play button and HUD restart (1, saved); deleted at every start of the gameplay scene", true)};

// The two results the game-over scene tells apart.
inline constexpr std::string_view kGameOverLevelComplete = "LevelComplete";
inline constexpr std::string_view kGameOverCrash = "Crash";

// --- menus, economy and advertising ---
inline constexpr IntKey Help{Int("Help", "the rewarded interstitial's reward while \"disclose\" is 1 (+1)")};
inline constexpr IntKey Disclose{Int("disclose", "hint button (1); the rewarded interstitial's reward (0)")};
inline constexpr IntKey RMHelp{Int("RMHelp", "nobody yet (remove-advertisements progress)")};
inline constexpr IntKey RemoveAds{Int("removeads", "remove button (1)")};
inline constexpr IntKey AdsUnlock{Int("ADSUNLOCK", "remove button when \"RMHelp\" is more than 44 (1)")};
inline constexpr IntKey UnlockedLevel{Int("UnlockedLevel", "level list opening (1 when 0); unlock-level button (+1)")};
inline constexpr IntKey UnlockLevelAdd{Int("unlockleveladd", "unlock-level button (1)")};
inline constexpr IntKey Level{Int("Level", "level list opening (1); level button (its number)")};
inline constexpr IntKey Vehicle{Int("Vehicle", "vehicle Next (index + 1, 1 s later)")};
inline constexpr IntFamily VehicleOwned{Family("Vehicle", "", "vehicle screen opening (1 for vehicle 1); purchase (1)", false, 1, 3)};
inline constexpr IntKey Texture{Int("texture", "vehicle screen opening (the vehicle index)")};
inline constexpr IntKey TotalEarning{Int("TotalEarning", "first run of the vehicle screen (500, saved); purchases (minus the price)")};
inline constexpr IntKey SkipLevelEarning{Int("Skiplevelearning", "first run of the vehicle screen (1, saved)")};
inline constexpr IntKey Sound{Int("Sound", "the two sound buttons (1 muted, 0 on)")};
inline constexpr IntKey Control{Int("Control", "the two control buttons (0 tilt, 1 touch buttons)")};
inline constexpr IntKey Earning{Int("Earning", "first run of the weapon shop (100); purchases (minus the price)")};
inline constexpr IntKey First{Int("First", "first run of the weapon shop (1)")};
inline constexpr IntFamily WeaponsUnlock{Family("WeaponsUnlock", "", "shop start (its starting index); purchase (1)", false, 0)};
inline constexpr IntKey Guns{Int("Guns", "the shop's select button (the shop weapon index)")};
inline constexpr IntKey Allguns{Int("Allguns", "nobody (every weapon selectable)")};
inline constexpr IntKey WatchAd{Int("watchad", "the shop's watch-advertisement button (1)")};
inline constexpr IntKey GameType{Int("Game Type", "in-game menu mode buttons (0 story, 1 faction war, 2 waves); Exit Game (0)")};
inline constexpr IntKey ConsentOneTime{Int("ConsentOneTime", "the consent step once a form was available (1)")};

// --- touch controls and motion (read when the player's controls start) ---
inline constexpr IntKey TouchButtonSize{Setting("TouchButtonSize", 100, "nobody yet (a settings screen): on-screen control size, percent, 50..150")};
inline constexpr IntKey TouchOpacity{Setting("TouchOpacity", 100, "nobody yet (a settings screen): on-screen control opacity, percent, 20..100")};
inline constexpr IntKey GyroAim{Setting("GyroAim", 0, "nobody yet (a settings screen): aim by turning the phone (1) or not (0)")};
// Motion comfort, read when the iron sights start: how much the view bobs and how wide it is.
inline constexpr IntKey HeadBob{Setting("HeadBob", 100, "the settings panel: camera bob and sprint widening of the view, percent, 0..100")};
inline constexpr IntKey FieldOfView{Setting("FieldOfView", 65, "the settings panel: the view's field of view at the hip, degrees, 50..90 (absent: the player rig's, 65)")};


// --- the settings panel (main menu and pause menu) ---
inline constexpr IntKey LookSensitivityX{Setting("LookSensitivityX", 100, "settings panel: horizontal look speed, percent, 25..300")};
inline constexpr IntKey LookSensitivityY{Setting("LookSensitivityY", 100, "settings panel: vertical look speed, percent, 25..300")};
inline constexpr IntKey InvertY{Setting("InvertY", 0, "settings panel: looking up with the mouse down (1) or not (0)")};
inline constexpr IntKey MasterVolume{Setting("MasterVolume", 100, "settings panel: everything heard, percent, 0..100")};
inline constexpr IntKey EffectsVolume{Setting("EffectsVolume", 100, "settings panel: sound effects, percent, 0..100")};
inline constexpr IntKey CrouchToggle{Setting("CrouchToggle", 0, "settings panel: crouch held (0) or toggled (1)")};
inline constexpr IntKey SprintToggle{Setting("SprintToggle", 0, "settings panel: sprint held (0) or toggled (1)")};
inline constexpr IntKey ZoomToggle{Setting("ZoomToggle", 0, "settings panel: aiming held (0) or toggled (1)")};
inline constexpr IntKey FrameRateCap{Setting("FrameRateCap", 60, "settings panel: frames per second, 30, 60, 120 or 0 (uncapped)")};
inline constexpr IntKey Subtitles{Setting("Subtitles", 1, "settings panel: story texts and voices subtitled (1) or not (0)")};

}  // namespace keys

// Every row of the catalogue, plain keys and families.
std::span<const SavedKeyInfo* const> AllSavedKeys();
// The row a stored name belongs to, or null for a name the game never uses.
const SavedKeyInfo* FindSavedKey(std::string_view name);

namespace progress {

// Flushes every pending write to the file at once; durable when it returns.
void Save();

// New Game: clears the story (card 1, door 1 and the secret door are kept).
void NewGame();
// Continue: writes back the found-item flags with their current values (absent ones as 0).
void Continue();
// Whether the main menu offers Continue: there is story progress and the story is not complete.
bool ContinueOffered();
// The first opening of the vehicle screen gives 500 and saves; of the weapon shop, 100.
void FirstRunVehicleMoney();
void FirstRunShopMoney();

}  // namespace progress

}  // namespace quill
