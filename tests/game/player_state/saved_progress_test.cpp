// The saved-progress catalogue: the names the store keeps, their types, the menu's New Game
// and Continue, the first-run money, and story saves that survive the game being killed.
#include "game/player_state/saved_progress.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/prefs/game_prefs.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

namespace fs = std::filesystem;

// Checks the saved-progress catalogue from two sides at once. A test writes through the typed
// handles in keys:: or the functions in progress:: and reads the raw store by its spelled-out
// name, or the other way round, so a handle with a wrong name cannot pass by agreeing with itself.
// Errors are looked up in the captured log, which is emptied before each test body. The durability
// test leaves the fixture's own store alone: a forked child writes to a file and is killed, and
// the parent then opens that file in a second world.
class SavedProgress : public ::testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        // The world member is built before SetUp runs, so this also drops anything logged while it
        // was being constructed.
        Log::ClearCaptured();
    }
    // Quiet is a setting of Log itself, not of the fixture, so it has to be put back for the tests
    // that run later in this process.
    void TearDown() override { Log::SetQuiet(false); }
    Prefs& store() { return GamePrefs::Store(); }
    // Matches a fragment anywhere in a line's text, but only in lines of level Error. An empty
    // fragment is found in any text, so passing one asks whether an error was logged at all.
    static bool ErrorLogged(const std::string& fragment) {
        for (const LogLine& line : Log::Captured())
            if (line.level == LogLevel::Error && line.text.find(fragment) != std::string::npos) return true;
        return false;
    }
    TestWorld t;
};

// Every name the story, the menus and the advertising use, as the store must spell them.
TEST_F(SavedProgress, EveryNameTheGameUsesHasItsRowAndType) {
    // The numbered families appear by sample members, and spelling counts down to case and spaces:
    // "Game Type" has a space and "disclose" a small d.
    const std::vector<std::string> ints = {
        "PaintingPart_0", "PaintingPart_24", "PlacedPart_0", "PlacedPart_13", "Card_1_Picked", "Card_27_Picked",
        "Door_2_Unlocked", "Door_27_Unlocked", "Mirror_0", "Mirror_3", "Hammerobj1", "Quiz_Interact_Completed",
        "HammerPickup1", "BarrierPickup1", "MaskPickup", "BallPickup", "RopPickup", "RopPickup1", "Door1Pickup",
        "Interact", "InteractPickup", "HammerPickup", "BarrierPickup", "ScrewPickup", "MetalBoxPickup", "KeyPickup",
        "LockPickup", "GameCompleted", "IntroShown", "Help", "disclose", "RMHelp", "removeads", "ADSUNLOCK",
        "UnlockedLevel", "unlockleveladd", "Level", "Vehicle", "Vehicle1", "Vehicle2", "Vehicle3", "texture",
        "TotalEarning", "Skiplevelearning", "Sound", "Control", "Earning", "First", "WeaponsUnlock0",
        "WeaponsUnlock11", "Guns", "Allguns", "watchad", "Game Type", "ConsentOneTime"};
    for (const std::string& name : ints) {
        const SavedKeyInfo* row = FindSavedKey(name);
        // Has to be an ASSERT: the next line dereferences row, which is null for an unknown name.
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->type, SavedType::Int) << name;
    }
    ASSERT_NE(FindSavedKey("GameOver"), nullptr);
    EXPECT_EQ(FindSavedKey("GameOver")->type, SavedType::String);

    // Near misses are not keys of the game: case, separators, signs, leading zeros, ranges.
    for (const char* name : {"help", "Disclose", "GameType", "Game_Type", "Card_02_Picked", "Card_-1_Picked",
                             "Card__Picked", "Card_2", "Card_2_picked", "PaintingPart_", "PaintingPart_x",
                             "WeaponsUnlock_1", "WeaponsUnlock", "Vehicle0", "Vehicle4", "Mirror_+1", "Door_1",
                             "Door_1_Unlocked ", " Help", "IntroShown1"})
        EXPECT_EQ(FindSavedKey(name), nullptr) << name;
}

// Rows are compared by address, not by type. If two rows overlapped, a name could resolve to the
// wrong one and still be an Int, which the type test above would not notice.
TEST_F(SavedProgress, EachRowClaimsItsOwnNames) {
    for (const SavedKeyInfo* row : AllSavedKeys()) {
        EXPECT_FALSE(row->writers.empty()) << row->prefix;
        if (!row->numbered) {
            EXPECT_EQ(FindSavedKey(row->prefix), row) << row->prefix;
            continue;
        }
        // Tries both ends of the range and the number after the lowest; a range of 0 to 3 would
        // try 0, 1 and 3. A highest of 0x7fffffff, the largest 32-bit int, is replaced by 1000. A
        // numbered row needs at least two numbers for lowest + 1 to be in range.
        for (int n : {row->lowest, row->lowest + 1, row->highest == 0x7fffffff ? 1000 : row->highest}) {
            // The number goes between prefix and suffix without padding, so "Card_", 27 and
            // "_Picked" give "Card_27_Picked".
            const std::string name = std::string(row->prefix) + std::to_string(n) + std::string(row->suffix);
            EXPECT_EQ(FindSavedKey(name), row) << name;
        }
    }
}

TEST_F(SavedProgress, HandlesWriteTheNamesTheStoreKeeps) {
    struct Case {
        SavedKey<int> key;
        const char* stored;
    };
    // The family functions return a SavedKey<int> directly, while single keys such as GameType
    // give theirs through key(); both then fit one table.
    const std::vector<Case> cases = {
        {keys::CardPicked(3), "Card_3_Picked"},   {keys::DoorUnlocked(12), "Door_12_Unlocked"},
        {keys::PaintingPart(0), "PaintingPart_0"}, {keys::PlacedPart(24), "PlacedPart_24"},
        {keys::Mirror(2), "Mirror_2"},             {keys::WeaponsUnlock(0), "WeaponsUnlock0"},
        {keys::VehicleOwned(3), "Vehicle3"},       {keys::GameType.key(), "Game Type"},
        {keys::Disclose.key(), "disclose"},        {keys::AdsUnlock.key(), "ADSUNLOCK"},
    };
    for (const Case& c : cases) {
        // An unset key reads as 0, so Get alone cannot tell "never saved" from "saved as 0";
        // Exists can.
        EXPECT_EQ(c.key.Get(), 0) << c.stored;
        EXPECT_FALSE(c.key.Exists()) << c.stored;
        c.key.Set(7);
        // Reads by the literal name, past the handle. The -1 default would show that nothing was
        // stored under that name.
        EXPECT_EQ(store().GetInt(c.stored, -1), 7) << c.stored;
        EXPECT_EQ(c.key.Get(), 7) << c.stored;
        c.key.Delete();
        EXPECT_FALSE(store().HasKey(c.stored)) << c.stored;
    }
    keys::GameOver.Set(std::string(keys::kGameOverCrash));
    EXPECT_EQ(store().GetString("GameOver"), "Crash");
    EXPECT_EQ(keys::GameOver.Get(), "Crash");
    // The loop above read each key while it was unset, so this also shows that a missing value is
    // not reported as one of the wrong type.
    EXPECT_FALSE(ErrorLogged(""));
}

TEST_F(SavedProgress, AValueOfTheWrongTypeIsReportedAndKept) {
    store().SetString("Help", "3");
    store().SetInt("GameOver", 1);
    store().SetInt("Guns", 0);  // a stored 0 is an integer, not a mismatch
    // The stored text "3" is not parsed as a number; a mismatch gives the same 0 as a missing key.
    EXPECT_EQ(keys::Help.Get(), 0);
    EXPECT_TRUE(ErrorLogged("'Help' holds a string where an integer belongs"));
    EXPECT_EQ(keys::GameOver.Get(), "");
    EXPECT_TRUE(ErrorLogged("'GameOver' holds an integer where a string belongs"));
    EXPECT_EQ(keys::Guns.Get(), 0);
    EXPECT_FALSE(ErrorLogged("'Guns'"));
    // Reading reported the damage and left what was saved as it was.
    EXPECT_EQ(store().GetString("Help"), "3");
    // Read back with the type it was stored under, to show that the failed Get neither replaced
    // nor deleted it.
    EXPECT_EQ(store().GetInt("GameOver"), 1);
}

// A handle made with a number outside its family stays usable but does nothing: Set is ignored,
// Get gives 0 and Exists is false.
TEST_F(SavedProgress, FamilyMembersOutsideTheirRangeAreErrorsAndWriteNothing) {
    const std::vector<SavedKey<int>> bad = {keys::CardPicked(-1), keys::VehicleOwned(0), keys::VehicleOwned(4),
                                            keys::Mirror(-3)};
    int reported = 0;
    // Adds 1 for each matching line. No handle has been read or written yet, so the reports
    // counted here come from making the handles.
    for (const LogLine& line : Log::Captured()) reported += line.text.find("has no number") != std::string::npos;
    // One report for each bad handle: card -1, vehicles 0 and 4, and mirror -3. Vehicles run from
    // 1 to 3.
    EXPECT_EQ(reported, 4);
    EXPECT_TRUE(ErrorLogged("Saved key 'Card_<n>_Picked' has no number -1"));
    for (const SavedKey<int>& key : bad) {
        key.Set(1);
        EXPECT_EQ(key.Get(), 0);
        EXPECT_FALSE(key.Exists());
    }
    // Looks under the names these numbers would have built, in case a Set slipped through to the
    // raw store.
    for (const char* k : {"Card_-1_Picked", "Vehicle0", "Vehicle4", "Mirror_-3", ""}) EXPECT_FALSE(store().HasKey(k)) << k;
}

// Sets every key New Game or Continue could touch, and a few they must not.
void FillStory(Prefs& s) {
    // Every int is set to 1 so that three outcomes can be told apart later: 0 means reset, missing
    // means deleted, and 1 means untouched. The loops run past what New Game clears, here to 26
    // where clearing stops at 24.
    for (int n = 0; n <= 26; ++n) {
        s.SetInt("PaintingPart_" + std::to_string(n), 1);
        s.SetInt("PlacedPart_" + std::to_string(n), 1);
    }
    // Cards and doors 1 and 28 lie just outside the cleared range of 2 to 27.
    for (int c = 1; c <= 28; ++c) {
        s.SetInt("Card_" + std::to_string(c) + "_Picked", 1);
        s.SetInt("Door_" + std::to_string(c) + "_Unlocked", 1);
    }
    for (int m = 0; m <= 4; ++m) s.SetInt("Mirror_" + std::to_string(m), 1);
    for (const char* k : {"HammerPickup", "BarrierPickup", "ScrewPickup", "MetalBoxPickup", "KeyPickup", "LockPickup",
                          "RopPickup", "RopPickup1", "MaskPickup", "BallPickup", "InteractPickup", "HammerPickup1",
                          "BarrierPickup1", "Hammerobj1", "Quiz_Interact_Completed", "GameCompleted", "Door1Pickup",
                          "Interact", "IntroShown", "Help", "TotalEarning"})
        s.SetInt(k, 1);
    s.SetString("GameOver", "LevelComplete");
}

// New Game clears in two ways: a few keys are deleted, while cards, doors, pieces and item flags
// are written as 0. The test holds both ways fixed.
TEST_F(SavedProgress, NewGameClearsTheStoryAndKeepsTheFirstRoomAndTheSecretDoor) {
    FillStory(store());
    progress::NewGame();
    for (const char* k : {"GameCompleted", "Quiz_Interact_Completed", "Mirror_0", "Mirror_1", "Mirror_2", "Mirror_3"})
        EXPECT_FALSE(store().HasKey(k)) << k;
    for (int d = 2; d <= 27; ++d) {
        // The -1 default matters: with 0, a deleted key would look the same as one that was reset.
        EXPECT_EQ(store().GetInt("Door_" + std::to_string(d) + "_Unlocked", -1), 0) << d;
        EXPECT_EQ(store().GetInt("Card_" + std::to_string(d) + "_Picked", -1), 0) << d;
    }
    for (int n = 0; n <= 24; ++n) {
        EXPECT_EQ(store().GetInt("PaintingPart_" + std::to_string(n), -1), 0) << n;
        EXPECT_EQ(store().GetInt("PlacedPart_" + std::to_string(n), -1), 0) << n;
    }
    for (const char* k : {"HammerPickup", "BarrierPickup", "ScrewPickup", "MetalBoxPickup", "KeyPickup", "LockPickup",
                          "RopPickup", "RopPickup1", "MaskPickup", "BallPickup", "InteractPickup", "HammerPickup1",
                          "BarrierPickup1", "Hammerobj1"})
        EXPECT_EQ(store().GetInt(k, -1), 0) << k;
    // Untouched: card and door 1, the secret door, and everything outside the listed ranges.
    for (const char* k : {"Card_1_Picked", "Door_1_Unlocked", "Door1Pickup", "Card_28_Picked", "Door_28_Unlocked",
                          "PaintingPart_25", "PlacedPart_26", "Mirror_4", "Interact", "IntroShown", "Help",
                          "TotalEarning"})
        EXPECT_EQ(store().GetInt(k, -1), 1) << k;
    EXPECT_EQ(store().GetString("GameOver"), "LevelComplete");
    // Card_1_Picked and Card_28_Picked are still 1 here and GameCompleted is gone, yet neither
    // card counts as progress.
    EXPECT_FALSE(progress::ContinueOffered());
}

// Continue stores each found-item flag at the value it already reads as, so a missing flag becomes
// a stored 0.
TEST_F(SavedProgress, ContinueWritesBackTheFoundItemsAndNothingElse) {
    store().SetInt("MaskPickup", 1);
    // A value other than 1 shows that the flag keeps its number and is not turned into a plain 1.
    store().SetInt("RopPickup1", 5);
    store().SetInt("Card_4_Picked", 1);
    progress::Continue();
    const std::vector<std::string> flags = {"HammerPickup", "BarrierPickup", "ScrewPickup", "MetalBoxPickup",
                                            "KeyPickup", "LockPickup", "MaskPickup", "BallPickup", "RopPickup",
                                            "RopPickup1", "HammerPickup1", "BarrierPickup1", "InteractPickup"};
    for (const std::string& k : flags) EXPECT_TRUE(store().HasKey(k)) << k;
    EXPECT_EQ(store().GetInt("MaskPickup"), 1);
    EXPECT_EQ(store().GetInt("RopPickup1"), 5);
    EXPECT_EQ(store().GetInt("BallPickup", -1), 0);
    EXPECT_EQ(store().GetInt("Card_4_Picked"), 1);
    for (const char* k : {"Hammerobj1", "Door1Pickup", "GameCompleted", "Interact", "Card_5_Picked"})
        EXPECT_FALSE(store().HasKey(k)) << k;
}

TEST_F(SavedProgress, ContinueIsOfferedForStoryProgressUntilTheStoryIsComplete) {
    struct Case {
        std::vector<std::pair<std::string, int>> stored;
        bool offered;
    };
    // Cards 2 to 27 and the found-item flags count as progress; card 1, door 1, Door1Pickup,
    // mirrors, Hammerobj1 and painting pieces do not. GameCompleted withdraws the offer only at
    // exactly 1, so the last row, with 2, is still offered.
    const std::vector<Case> cases = {
        {{}, false},
        {{{"Card_1_Picked", 1}, {"Door_1_Unlocked", 1}, {"Door1Pickup", 1}, {"Mirror_2", 1}}, false},
        {{{"Card_2_Picked", 1}}, true},
        {{{"Card_27_Picked", 1}}, true},
        {{{"Card_28_Picked", 1}}, false},
        {{{"Card_5_Picked", 2}}, false},  // a card counts only when it holds exactly 1
        {{{"ScrewPickup", 1}}, true},
        {{{"BallPickup", -1}}, true},     // a found-item flag counts when it is not 0
        {{{"HammerPickup1", 0}, {"RopPickup1", 0}}, false},
        {{{"Hammerobj1", 1}, {"PaintingPart_0", 1}}, false},
        {{{"Card_9_Picked", 1}, {"RopPickup1", 1}, {"GameCompleted", 1}}, false},
        {{{"Card_9_Picked", 1}, {"GameCompleted", 2}}, true},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Empties the store between rows, since a card left from one row would make the next one
        // offer Continue.
        store().DeleteAll();
        for (const auto& [k, v] : cases[i].stored) store().SetInt(k, v);
        EXPECT_EQ(progress::ContinueOffered(), cases[i].offered) << "case " << i;
    }
}

TEST_F(SavedProgress, FirstRunsGiveTheStartingMoneyOnce) {
    EXPECT_FALSE(progress::ContinueOffered());
    progress::FirstRunVehicleMoney();
    progress::FirstRunShopMoney();
    EXPECT_EQ(keys::TotalEarning.Get(), 500);
    EXPECT_EQ(keys::Earning.Get(), 100);
    keys::TotalEarning.Set(120);
    // A balance spent down to 0 must not look like a first run, or a player could get the money
    // again.
    keys::Earning.Set(0);
    progress::FirstRunVehicleMoney();
    progress::FirstRunShopMoney();
    EXPECT_EQ(keys::TotalEarning.Get(), 120);
    EXPECT_EQ(keys::Earning.Get(), 0);
}

// Game code reaches the store only through the catalogue, so no key is spelled twice.
TEST_F(SavedProgress, GameCodeReachesTheStoreOnlyThroughTheCatalogue) {
    const char* source = std::getenv("QUILL_SOURCE_DIR");
    // Without the variable the test fails instead of passing unchecked, and no path is built from
    // a null pointer.
    ASSERT_NE(source, nullptr);
    int files = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::path(source) / "game")) {
        const fs::path& p = entry.path();
        if (p.extension() != ".cpp" && p.extension() != ".h") continue;
        ++files;
        // The stem drops the extension, so this exempts both the header and the source of the
        // catalogue.
        if (p.stem() == "saved_progress") continue;
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        // A plain text search, so one of these words in a comment or a string counts as a use too.
        for (const char* word : {"GamePrefs", "PrefsStore", "prefs/prefs.h", "Prefs&"})
            EXPECT_EQ(text.str().find(word), std::string::npos) << p << " uses " << word;
    }
    // Guards against a wrong directory: with no files found, the loop would check nothing and
    // still pass.
    EXPECT_GT(files, 5);
}

// --- durability ----------------------------------------------------------------------------

// Every story key whose writer saves at once, in the order a play-through writes them.
std::vector<SavedKey<int>> SavedAtOnceStoryKeys() {
    // The order matters, because the kill test picks its kill points by index. The first loop adds
    // 4 keys for each of 25 numbers (100), then come 4 for cards and doors 26 and 27, 4 mirrors
    // and 3 single keys: 111 in all.
    std::vector<SavedKey<int>> out;
    for (int n = 0; n <= 24; ++n) {
        // Cards and doors count from 1 but pieces from 0, hence n + 1.
        out.push_back(keys::CardPicked(n + 1));
        out.push_back(keys::DoorUnlocked(n + 1));
        out.push_back(keys::PaintingPart(n));
        out.push_back(keys::PlacedPart(n));
    }
    for (int c : {26, 27}) {
        out.push_back(keys::CardPicked(c));
        out.push_back(keys::DoorUnlocked(c));
    }
    for (int m = 0; m <= 3; ++m) out.push_back(keys::Mirror(m));
    for (const IntKey* k : {&keys::QuizInteractCompleted, &keys::IntroShown, &keys::GameCompleted})
        out.push_back(k->key());
    return out;
}

// A child plays the story's saved writes into a file store and is killed with SIGKILL right
// after the save of write number `last`; everything saved before the kill is in the file.
TEST_F(SavedProgress, StoryKeysSavedAtOnceSurviveAKillRightAfterTheirSave) {
    // The process id keeps test runs going on at the same time out of each other's files.
    const fs::path dir = fs::path(::testing::TempDir()) / ("quill-saved-" + std::to_string(getpid()));
    fs::remove_all(dir);
    const std::string path = (dir / "prefs.sqlite").string();
    const std::vector<SavedKey<int>> story = SavedAtOnceStoryKeys();
    // Each saved-at-once row of the catalogue is among them.
    for (const SavedKeyInfo* row : AllSavedKeys()) {
        // Ties the hand-written list to the catalogue: a new row marked savedAtOnce fails here
        // until its key is added to the list.
        if (!row->savedAtOnce) continue;
        bool found = false;
        for (const SavedKey<int>& k : story) found |= &k.info() == row;
        EXPECT_TRUE(found) << row->prefix;
    }

    // Kills after the first write, the second, one in the middle and the last. Index 57 is 4 * 14
    // + 1, so n is 14 and the key is door 15.
    for (size_t last : {size_t(0), size_t(1), size_t(57), story.size() - 1}) {
        SCOPED_TRACE("killed after write " + std::to_string(last));
        // A file left from the previous round would already hold saved keys and could hide a lost
        // write.
        fs::remove_all(dir);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // The child builds its own World and makes it current, so the handles write to the
            // file and not to its copy of the fixture's store.
            World world;
            world.MakeCurrent();
            std::string error;
            // _exit leaves without running destructors or exit handlers, so the child does not go
            // through the parent's test shutdown. Code 2 means that the file did not open.
            if (!world.GetSystem<PrefsStore>().OpenFile(path, error)) _exit(2);
            GamePrefs::Store().SetInt("unsaved", 1);  // flushed by nobody before the kill
            for (size_t i = 0; i < story.size(); ++i) {
                story[i].Set(1);
                progress::Save();
                // SIGKILL cannot be caught, so no destructor or late flush runs. Only what Save
                // has already put in the file can be read back.
                if (i == last) raise(SIGKILL);
            }
            // Reached only if the loop ends without the kill.
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        // Death by SIGKILL is the one accepted ending; a child that left with code 2 or 3 fails
        // here with its status shown.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;

        TestWorld reader;
        reader.world.MakeCurrent();
        std::string error;
        ASSERT_TRUE(reader.world.GetSystem<PrefsStore>().OpenFile(path, error)) << error;
        // Checks both sides of the kill: keys up to last hold 1, and later ones read 0, which
        // shows that the child stopped where it was meant to.
        for (size_t i = 0; i < story.size(); ++i)
            ASSERT_EQ(story[i].Get(), i <= last ? 1 : 0) << story[i].name();
        // The write before the first save went out with it, as every pending write does.
        EXPECT_EQ(GamePrefs::Store().GetInt("unsaved"), 1);
    }
    fs::remove_all(dir);
}

}  // namespace
}  // namespace quill
