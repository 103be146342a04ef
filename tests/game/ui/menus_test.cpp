// The main menu's buttons, the level list, the vehicle screen and the weapon shop against the
// saved progress: Continue, New Game, the counters, the money and the purchases.
#include <gtest/gtest.h>

#include "engine/assets/scene_manager.h"
#include "engine/core/game_object.h"
#include "engine/ui/ui_controls.h"
#include "engine/ui/ui_graphics.h"
#include "game/player_state/saved_progress.h"
#include "game/ui/level_selection.h"
#include "game/ui/main_menu.h"
#include "game/ui/vehicle_selection.h"
#include "game/ui/weapon_shop.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// A missing object or UIText comes back as a message naming its path instead of a null
// dereference, so a failed comparison prints what could not be found and the test carries on.
std::string TextOf(TestWorld& t, const std::string& path) {
    UIText* text = t.Get<UIText>(path);
    return text ? text->text : "<no text at " + path + ">";
}

// A hidden object and a misspelt path both give false, so a false result says more when a sibling
// under the same parent is checked to be true, as with L1/Face and L1/Lock.
bool Shown(TestWorld& t, const std::string& path) { return t.Find(path) != nullptr; }  // active objects only

// --- the main menu ---

constexpr const char* kMenu = R"({ "objects": [
  { "name": "Menu", "components": [ { "type": "Canvas" },
      { "type": "QuillomarMainMenuScript", "Loading": "Loading", "HelpPanel": "Help", "AdsCount": "Hints",
        "helpTextHuntingMode": "Hunting", "removeadscount": "Remove", "continueBtn": "Continue" } ] },
  { "name": "Loading", "active": false }, { "name": "Help", "active": false },
  { "name": "Continue", "active": false },
  { "name": "Hints", "components": [ { "type": "UIText" } ] },
  { "name": "Remove", "components": [ { "type": "UIText" } ] },
  { "name": "Hunting", "components": [ { "type": "UIText", "text": "FIND AND KILL ALL GHOST TO COMPLETE YOUR LEVEL" } ] } ] })";

TEST(MainMenu, ContinueIsOfferedOnlyForUnfinishedProgress) {
    struct Case {
        const char* what;
        // The writes to the store that make up the case. It is a plain function pointer, so the
        // lambdas in the table cannot capture anything.
        void (*before)();
        bool offered;
    } cases[] = {
        {"a fresh store", [] {}, false},
        {"card 5 held", [] { keys::CardPicked(5).Set(1); }, true},
        {"only card 1 held (it is never reset)", [] { keys::CardPicked(1).Set(1); }, false},
        {"the mask taken", [] { keys::MaskPickup.Set(1); }, true},
        {"the story completed", [] { keys::CardPicked(5).Set(1); keys::GameCompleted.Set(1); }, false},
    };
    // The third row expects no Continue straight after a row that stored card 5, so the table
    // relies on a new TestWorld starting with none of the previous row's keys.
    for (const Case& c : cases) {
        TestWorld t;
        // The keys go in after the world exists and before the scene loads, so the menu already
        // finds them on its first frame. Continue is inactive in kMenu, so finding it means the
        // script switched it on.
        c.before();
        ASSERT_EQ(t.Load(kMenu), "");
        t.Step();
        EXPECT_EQ(t.Find("Continue") != nullptr, c.offered) << c.what;
    }
}

TEST(MainMenu, NewGameClearsTheStoryAndLoadsTheHotelTwoSecondsLater) {
    TestWorld t;
    // Cards and doors are set at both ends of their range, 1 and 12, because the reset has to
    // clear the one end and leave the other alone.
    keys::CardPicked(1).Set(1);
    keys::CardPicked(12).Set(1);
    keys::DoorUnlocked(1).Set(1);
    keys::DoorUnlocked(12).Set(1);
    keys::Door1Pickup.Set(1);
    keys::PaintingPart(3).Set(1);
    keys::GameCompleted.Set(1);
    keys::Mirror(2).Set(1);
    keys::TotalEarning.Set(321);
    ASSERT_EQ(t.Load(kMenu), "");
    t.Step();
    // No frame is stepped between this call and the check of Loading, so the cleared keys, the
    // emptied help text and the indicator must all be done inside NewGame. Only the scene change
    // may wait.
    t.Get<QuillomarMainMenuScript>("Menu")->NewGame();
    EXPECT_EQ(keys::CardPicked(12).Get(), 0);
    EXPECT_EQ(keys::DoorUnlocked(12).Get(), 0);
    EXPECT_EQ(keys::PaintingPart(3).Get(), 0);
    // These two must be gone from the store altogether. A stored 0 would pass the Get checks above
    // but fail here.
    EXPECT_FALSE(keys::GameCompleted.Exists());
    EXPECT_FALSE(keys::Mirror(2).Exists());
    // Card 1, door 1, the secret door and the money are not the story's.
    EXPECT_EQ(keys::CardPicked(1).Get(), 1);
    EXPECT_EQ(keys::DoorUnlocked(1).Get(), 1);
    EXPECT_EQ(keys::Door1Pickup.Get(), 1);
    EXPECT_EQ(keys::TotalEarning.Get(), 321);
    EXPECT_EQ(TextOf(t, "Hunting"), "");
    EXPECT_NE(t.Find("Loading"), nullptr);

    SceneManager& scenes = t.world.GetSystem<SceneManager>();
    // The two waits bracket the delay: 1.9 s is still short of two seconds, and 1.9 + 0.2 = 2.1 s
    // is past it. The margin of 0.1 s on either side keeps the result from hanging on a single
    // frame.
    t.StepSeconds(1.9f);
    // A scene that cannot be loaded leaves its name in lastError, so the name's absence shows that
    // the request has not been made too early.
    EXPECT_EQ(scenes.lastError().find("QuillomarGamePlay"), std::string::npos);
    EXPECT_NE(t.Find("Menu"), nullptr) << "the menu stays while the indicator is drawn";
    t.StepSeconds(0.2f);
    // The hotel is loaded (or, where it is not authored yet, asked for by name).
    EXPECT_TRUE(scenes.activeScene() == "QuillomarGamePlay" || scenes.lastError().find("QuillomarGamePlay") != std::string::npos)
        << scenes.activeScene() << " / " << scenes.lastError();
}

TEST(MainMenu, TheCountersReadTheStoreAndTheHintButtonOpensThePanelAtFive) {
    TestWorld t;
    ASSERT_EQ(t.Load(kMenu), "");
    t.Step();
    EXPECT_EQ(TextOf(t, "Hints"), "0/5");
    EXPECT_EQ(TextOf(t, "Remove"), "0/45");

    auto* menu = t.Get<QuillomarMainMenuScript>("Menu");
    // Four is the last count below the threshold. WatchAds then sets the Disclose flag and leaves
    // the panel shut, while at five the same call opens it.
    keys::Help.Set(4);
    menu->WatchAds();
    EXPECT_EQ(keys::Disclose.Get(), 1);
    EXPECT_EQ(t.Find("Help"), nullptr) << "four hints: an advertisement, no panel";
    keys::Help.Set(5);  // the reward arrives later; the counter follows it
    // Nothing tells the menu that the store has changed. The label has to pick up the new count by
    // itself within these three frames.
    t.Step(3);
    EXPECT_EQ(TextOf(t, "Hints"), "5/5");
    menu->WatchAds();
    EXPECT_NE(t.Find("Help"), nullptr);

    keys::RMHelp.Set(44);
    menu->RemoveAds();
    EXPECT_EQ(keys::RemoveAds.Get(), 1);
    EXPECT_EQ(keys::AdsUnlock.Get(), 0);
    // No frame passes between this write and the call, so RemoveAds has to read the store itself
    // and not the label. At 44 it left AdsUnlock at 0, and at 45 it sets it to 1.
    keys::RMHelp.Set(45);
    menu->RemoveAds();
    EXPECT_EQ(keys::AdsUnlock.Get(), 1);
    t.Step(3);
    EXPECT_EQ(TextOf(t, "Remove"), "45/45");
}

// --- the level list ---

TEST(LevelList, OpensOneLevelAndUnlocksTheNextOnDemand) {
    TestWorld t;
    // Every button starts with its Lock shown and its Face hidden. Level 1 therefore looks open
    // only if the script swaps the two, and level 2 has to keep the authored state.
    ASSERT_EQ(t.Load(R"({ "objects": [
      { "name": "List", "components": [ { "type": "QuillomarLevelSelection",
          "levelButton": ["L1", "L2", "L3"], "loading": "Loading", "helpTextHuntingMode": "Hunting",
          "levelScene": "GhostHuntOfThisBuild" } ] },
      { "name": "Loading", "active": false },
      { "name": "Hunting", "components": [ { "type": "UIText" } ] },
      { "name": "L1", "components": [ { "type": "UIButton" } ], "children": [ { "name": "Lock" }, { "name": "Face", "active": false } ] },
      { "name": "L2", "components": [ { "type": "UIButton" } ], "children": [ { "name": "Lock" }, { "name": "Face", "active": false } ] },
      { "name": "L3", "components": [ { "type": "UIButton" } ], "children": [ { "name": "Lock" }, { "name": "Face", "active": false } ] } ] })"),
              "");
    t.Step();
    EXPECT_EQ(keys::UnlockedLevel.Get(), 1);
    EXPECT_TRUE(Shown(t, "L1/Face"));
    EXPECT_FALSE(Shown(t, "L1/Lock"));
    EXPECT_TRUE(Shown(t, "L2/Lock"));

    auto* list = t.Get<QuillomarLevelSelection>("List");
    list->LoadLevel(2);  // still locked: nothing happens
    EXPECT_EQ(keys::Level.Get(), 1);
    EXPECT_EQ(TextOf(t, "Hunting"), "");

    // Raises the unlocked level from 1 to 2, counts the unlock in UnlockLevelAdd and swaps the
    // button's children at once, with no frame in between. The same LoadLevel(2) that was ignored
    // above is then accepted.
    list->unlocklevelbutton();
    EXPECT_EQ(keys::UnlockedLevel.Get(), 2);
    EXPECT_EQ(keys::UnlockLevelAdd.Get(), 1);
    EXPECT_TRUE(Shown(t, "L2/Face"));
    list->LoadLevel(2);
    EXPECT_EQ(keys::Level.Get(), 2);
    EXPECT_EQ(TextOf(t, "Hunting"), "FIND AND KILL ALL GHOST TO COMPLETE YOUR LEVEL");
    EXPECT_NE(t.Find("Loading"), nullptr);
    t.Step();  // the scene named by the build, not a built-in one (this one does not exist)
    // The scene's name can reach the error text only through the levelScene field, so finding it
    // there proves that the field decided what was loaded.
    EXPECT_NE(t.world.GetSystem<SceneManager>().lastError().find("GhostHuntOfThisBuild"), std::string::npos);
}

// --- the vehicle screen ---

constexpr const char* kGarage = R"({ "objects": [
  { "name": "Screen", "components": [ { "type": "QuillomarVehicleSelection", "totalEarningTxt": "Money",
      "unlockDialog": "Unlock", "insuficientCash": "NoCash", "buyBtn": "Buy", "lockedImage": "Lock",
      "vehicleList": ["V1", "V2", "V3"], "Vehicle2Price": 1000, "Vehicle3Price": 2000 } ] },
  { "name": "Money", "components": [ { "type": "UIText" } ] },
  { "name": "Unlock", "active": false }, { "name": "NoCash", "active": false },
  { "name": "Buy", "active": false }, { "name": "Lock", "active": false },
  { "name": "V1" }, { "name": "V2", "active": false }, { "name": "V3", "active": false } ] })";

TEST(VehicleScreen, FirstRunMoneyTheDialogsAndAPurchase) {
    struct Case {
        // Stored before Next is pressed on the second vehicle, which costs 1000. The three sums
        // lie just below, on and just above that price.
        int money;
        bool dialog;  // else "insufficient cash"
    } cases[] = {{999, false}, {1000, false}, {1001, true}};  // the dialog wants more than the price
    for (const Case& c : cases) {
        TestWorld t;
        ASSERT_EQ(t.Load(kGarage), "");
        t.Step();
        EXPECT_EQ(keys::TotalEarning.Get(), 500) << "first run";
        EXPECT_EQ(TextOf(t, "Money"), " $ 500");
        EXPECT_EQ(keys::VehicleOwned(1).Get(), 1);
        // The case's sum replaces the starting 500, which the first frame on a fresh store has
        // already handed out and shown.
        keys::TotalEarning.Set(c.money);
        auto* screen = t.Get<QuillomarVehicleSelection>("Screen");
        screen->RightFun();
        t.Step();
        EXPECT_TRUE(screen->isLocked);
        EXPECT_NE(t.Find("Buy"), nullptr);
        // On a locked vehicle this opens one of two dialogs, and the two checks demand exactly
        // one. With 1000 in hand and a price of 1000 it is still the refusal.
        screen->NextBtnFun();
        EXPECT_EQ(t.Find("Unlock") != nullptr, c.dialog) << c.money;
        EXPECT_EQ(t.Find("NoCash") != nullptr, !c.dialog) << c.money;
    }

    // The purchase itself accepts equal money, and never goes below zero.
    TestWorld t;
    ASSERT_EQ(t.Load(kGarage), "");
    t.Step();
    keys::TotalEarning.Set(1000);
    auto* screen = t.Get<QuillomarVehicleSelection>("Screen");
    screen->RightFun();
    // The confirmation is called directly because the dialog would not open for exactly 1000. The
    // purchase compares differently: 1000 covers 1000, leaving 0.
    screen->UnlockYesFun();
    EXPECT_EQ(keys::TotalEarning.Get(), 0);
    EXPECT_EQ(keys::VehicleOwned(2).Get(), 1);
    // The whole string is compared, spaces included. After a purchase the sign stands behind the
    // amount, where the label at the start has it in front.
    EXPECT_EQ(TextOf(t, "Money"), " 0 $");
    screen->RightFun();  // the third costs 2000: refused
    screen->UnlockYesFun();
    EXPECT_EQ(keys::TotalEarning.Get(), 0);
    EXPECT_EQ(keys::VehicleOwned(3).Get(), 0);
}

TEST(VehicleScreen, StepsWrapAroundAndShowOneVehicle) {
    TestWorld t;
    ASSERT_EQ(t.Load(kGarage), "");
    t.Step();
    auto* screen = t.Get<QuillomarVehicleSelection>("Screen");
    // From index 0 a step left lands on the last of the three vehicles, index 2, and the step
    // right below returns to 0. The objects are looked up without a frame between, so the calls
    // themselves must switch them.
    screen->LeftFun();
    EXPECT_EQ(screen->activeObjectIdx, 2);
    EXPECT_NE(t.Find("V3"), nullptr);
    EXPECT_EQ(t.Find("V1"), nullptr);
    screen->RightFun();
    EXPECT_EQ(screen->activeObjectIdx, 0);
    EXPECT_NE(t.Find("V1"), nullptr);
    EXPECT_EQ(t.Find("V3"), nullptr);
}

// --- the weapon shop ---

constexpr const char* kShop = R"({ "objects": [
  { "name": "Shop", "components": [ { "type": "QuillomarWeapons", "Leftbutton": "Left", "RightButton": "Right",
      "BuyButton": "Buy", "SelectButton": "Select", "LowBalancePanel": "Low", "Guns": ["G0", "G1", "G2"],
      "Price": [0, 60, 250], "TotalPrice": "Money", "GunsPrice": "Price" } ] },
  { "name": "Left" }, { "name": "Right" }, { "name": "Buy" }, { "name": "Select", "active": false },
  { "name": "Low", "active": false }, { "name": "G0" }, { "name": "G1" }, { "name": "G2" },
  { "name": "Money", "components": [ { "type": "UIText" } ] },
  { "name": "Price", "components": [ { "type": "UIText" } ] } ] })";

TEST(WeaponShop, BuysWithTheShopMoneyAndRefusesWithoutIt) {
    TestWorld t;
    ASSERT_EQ(t.Load(kShop), "");
    t.Step();
    // The shop has a purse of its own: Earning starts at 100, apart from the TotalEarning that the
    // vehicle screen spends.
    EXPECT_EQ(keys::Earning.Get(), 100) << "first run";
    EXPECT_EQ(TextOf(t, "Money"), "100");
    EXPECT_EQ(keys::WeaponsUnlock(0).Get(), 1) << "the starting weapon is owned";
    EXPECT_EQ(TextOf(t, "Price"), "0");
    // The scene is authored with Left, Buy and all three guns active and Select hidden. These
    // checks therefore see the script's work: nothing lies left of index 0, an owned weapon offers
    // Select in place of Buy, and the other guns are put away.
    EXPECT_EQ(t.Find("Left"), nullptr);
    EXPECT_EQ(t.Find("Buy"), nullptr);
    EXPECT_NE(t.Find("Select"), nullptr);
    EXPECT_EQ(t.Find("G1"), nullptr);

    auto* shop = t.Get<QuillomarWeapons>("Shop");
    shop->nextbutt();
    EXPECT_EQ(shop->Gunsindex, 1);
    EXPECT_EQ(TextOf(t, "Price"), "Price: 60");
    EXPECT_NE(t.Find("Buy"), nullptr);
    EXPECT_EQ(t.Find("Select"), nullptr);
    // The second weapon costs 60, so 100 - 60 = 40 remains. Its price label goes blank once it is
    // owned.
    shop->BuyButt();
    EXPECT_EQ(keys::Earning.Get(), 40);
    EXPECT_EQ(TextOf(t, "Money"), "40");
    EXPECT_EQ(keys::WeaponsUnlock(1).Get(), 1);
    EXPECT_EQ(TextOf(t, "Price"), "");

    shop->nextbutt();
    EXPECT_EQ(t.Find("Right"), nullptr) << "the last weapon";
    shop->nextbutt();  // the list does not wrap
    EXPECT_EQ(shop->Gunsindex, 2);
    // The third weapon costs 250 against the 40 left. The refusal opens the low balance panel and
    // must touch neither the purse nor the unlock key.
    shop->BuyButt();
    EXPECT_NE(t.Find("Low"), nullptr);
    EXPECT_EQ(keys::Earning.Get(), 40);
    EXPECT_EQ(keys::WeaponsUnlock(2).Get(), 0);

    // Steps back from index 2 to the owned weapon at 1. Next, unlike nextbutt, does not browse: it
    // stores the index on show as the chosen weapon.
    shop->Prevbutt();
    shop->Next();
    EXPECT_EQ(keys::Guns.Get(), 1);
}

}  // namespace
}  // namespace quill
