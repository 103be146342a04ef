// Carrying weapons through the named controls: number keys, the wheel and the cycle buttons,
// holstering, the switch that ignores input while it runs, the HUD's ammunition line,
// dropping (a pickup is thrown), the death drop, ammunition given by pickups, and the weapon
// in the run summary.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/app/summary.h"
#include "engine/physics/rigidbody.h"
#include "tests/support/expect.h"
#include "tests/game/weapons/weapon_rig_fixture.h"

namespace quill {
namespace {

TEST(PlayerWeapons, TheRigStartsWithThePistolInHandInTheWeaponOrder) {
    WeaponRigFixture rig;
    ASSERT_EQ(rig.error, "");
    const char* order[] = {"Hands", "Pistol", "Knife", "Shotgun", "Bow", "Rifle", "Grenade"};
    ASSERT_EQ(rig.weapons().weaponOrder.size(), std::size(order));
    for (int i = 0; i < int(std::size(order)); ++i) {
        EXPECT_EQ(rig.weaponAt(i).gameObject().name, order[i]);
        EXPECT_EQ(rig.weaponAt(i).weaponNumber, i);
        EXPECT_EQ(rig.weaponAt(i).gameObject().activeSelf(), i == 1);
    }
    EXPECT_EQ(rig.weapons().currentWeapon, 1);
    EXPECT_EQ(rig.hub().WeaponBehaviorComponent.get(), &rig.weaponAt(1));
    EXPECT_FALSE(rig.weaponAt(0).haveWeapon);  // taking up a weapon leaves the empty hands
}

TEST(PlayerWeapons, NumberKeysSelectAndKeysOneAndFiveToggleTheHands) {
    WeaponRigFixture rig;
    ASSERT_EQ(rig.error, "");
    struct Press { int key; int expected; };
    const Press presses[] = {{3, 3}, {3, 3}, {5, 5}, {5, 0}, {1, 1}, {1, 0}, {2, 2}, {9, 2}};
    for (const Press& p : presses) {
        SCOPED_TRACE(p.key);
        rig.Select(p.key);
        EXPECT_EQ(rig.weapons().currentWeapon, p.expected);
        EXPECT_TRUE(rig.weaponAt(p.expected).gameObject().activeSelf());
    }
}

TEST(PlayerWeapons, TheWheelAndTheCycleButtonsGoRoundTheOwnedWeapons) {
    WeaponRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.weaponAt(3).haveWeapon = false;  // no shotgun: cycling passes it by
    const auto wheel = [&](float v) {
        rig.t.SetAxis("Mouse Scroll Wheel", v);
        rig.t.Step();
        rig.t.SetAxis("Mouse Scroll Wheel", 0);
        rig.t.StepSeconds(1.0f);
        return rig.weapons().currentWeapon;
    };
    EXPECT_EQ(wheel(1), 2);
    EXPECT_EQ(wheel(1), 4);
    EXPECT_EQ(wheel(-1), 2);
    EXPECT_EQ(wheel(-1), 1);
    EXPECT_EQ(wheel(-1), 6);  // past the first owned weapon: round to the last
    EXPECT_EQ(wheel(1), 1);   // past the last: round to the first (the hands are not owned)
    rig.Tap("Select Next Weapon");
    rig.t.StepSeconds(1.0f);
    EXPECT_EQ(rig.weapons().currentWeapon, 2);
    rig.Tap("Select Previous Weapon");
    rig.t.StepSeconds(1.0f);
    EXPECT_EQ(rig.weapons().currentWeapon, 1);
}

TEST(PlayerWeapons, NoOtherSelectionIsTakenWhileASwitchRuns) {
    WeaponRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.Tap("Select Weapon 3");
    rig.t.StepSeconds(0.3f);
    EXPECT_TRUE(rig.weapons().switching);
    rig.Tap("Select Weapon 5");
    rig.t.StepSeconds(1.0f);
    EXPECT_EQ(rig.weapons().currentWeapon, 3);
    // The new weapon comes up from below and settles at the hip.
    EXPECT_NEAR(rig.weapon().transform().localPosition().y, rig.weapon().unzoomYPosition, 0.01f);
}

TEST(PlayerWeapons, HolsteringPutsTheWeaponAwayAndTheKeyBringsItBack) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    const Vector3 hands = rig.weaponAt(0).transform().localPosition();
    rig.Tap("Holster Weapon");
    rig.t.StepSeconds(1.0f);
    EXPECT_EQ(rig.weapons().currentWeapon, 0);
    EXPECT_FALSE(rig.weaponAt(5).gameObject().activeSelf());
    rig.Tap("Fire");  // the empty hands do not shoot
    rig.t.Step();
    EXPECT_EQ(rig.weaponAt(5).bulletsLeft, 30);
    rig.Select(5);
    EXPECT_EQ(rig.weapons().currentWeapon, 5);

    // Nothing raises the empty hands, so each selection finds them where they were.
    for (int round = 0; round < 3; ++round) {
        rig.Tap("Holster Weapon");
        rig.t.StepSeconds(1.0f);
        ASSERT_EQ(rig.weapons().currentWeapon, 0);
        ExpectNear(rig.weaponAt(0).transform().localPosition(), hands);
        rig.Select(5);
    }
    EXPECT_NEAR(rig.weapon().transform().localPosition().y, rig.weapon().unzoomYPosition, 0.01f)
        << "a weapon still comes up from below and settles at the hip";
}

// The HUD's ammunition line is shown for a weapon that spends cartridges and hidden for
// the empty hands, a melee weapon, or a player who does not want it.
TEST(PlayerWeapons, TheAmmunitionLineComesAndGoesWithTheWeaponInHand) {
    WeaponRigFixture rig;
    ASSERT_EQ(rig.error, "");
    const GameObject* line = rig.hub().ammoUiObj.get();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->activeSelf());
    struct Case { const char* name; int key; int weapon; bool shown; };
    const Case cases[] = {
        {"the knife", 2, 2, false}, {"the bow", 4, 4, true}, {"the pistol", 1, 1, true},
        {"the empty hands", 1, 0, false}, {"the rifle", 5, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.Select(c.key);
        ASSERT_EQ(rig.weapons().currentWeapon, c.weapon);
        EXPECT_EQ(line->activeSelf(), c.shown);
    }
    rig.hub().showAmmo = false;
    rig.Select(3);
    EXPECT_FALSE(line->activeSelf()) << "the shotgun, with the line switched off";
}

TEST(PlayerWeapons, DroppingThrowsAPickupAndTheNextWeaponComesUp) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    const size_t objectsBefore = rig.t.world.objects().size();
    rig.Tap("Drop Weapon");
    rig.t.Step();
    EXPECT_FALSE(rig.weaponAt(5).haveWeapon);
    GameObject* pickup = rig.t.Find("PickupRifle");
    ASSERT_NE(pickup, nullptr);
    EXPECT_EQ(pickup->tag, "Usable");
    EXPECT_GT(rig.t.world.objects().size(), objectsBefore);
    const Vector3 from = pickup->transform().position();
    rig.t.StepSeconds(1.0f);
    EXPECT_GT(Distance(pickup->transform().position(), from), 0.2f);  // thrown and fallen
    EXPECT_EQ(rig.weapons().currentWeapon, 6);  // the next owned weapon
    EXPECT_EQ(rig.weapons().totalWeapons, 4);   // knife, shotgun, bow, grenade
}

TEST(PlayerWeapons, TheBackupWeaponStaysAndComesUpWhenTheLastOtherIsDropped) {
    WeaponRigFixture rig("", 2);
    ASSERT_EQ(rig.error, "");
    for (int i : {3, 4, 5, 6}) rig.weaponAt(i).haveWeapon = false;
    rig.weapons().UpdateTotalWeapons();
    rig.Tap("Drop Weapon");
    rig.t.StepSeconds(1.0f);
    EXPECT_EQ(rig.weapons().currentWeapon, 1);
    rig.Tap("Drop Weapon");  // the pistol cannot be dropped
    rig.t.StepSeconds(0.5f);
    EXPECT_TRUE(rig.weaponAt(1).haveWeapon);
    EXPECT_EQ(rig.weapons().currentWeapon, 1);
}

TEST(PlayerWeapons, DyingDropsTheWeaponInHandOnce) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    rig.hub().ApplyDamage(500);
    rig.t.StepSeconds(1.0f);
    EXPECT_TRUE(rig.weapons().deadDropped);
    EXPECT_FALSE(rig.weaponAt(5).haveWeapon);
    EXPECT_EQ(rig.weapons().currentWeapon, 0);
    EXPECT_NE(rig.t.Find("PickupRifle"), nullptr);
}

TEST(PlayerWeapons, PickupsGiveWeaponsAndAmmunitionUpToTheCap) {
    WeaponRigFixture rig;
    ASSERT_EQ(rig.error, "");
    rig.weaponAt(5).haveWeapon = false;
    EXPECT_TRUE(rig.weapons().GiveWeapon(5, 500));
    EXPECT_TRUE(rig.weaponAt(5).haveWeapon);
    EXPECT_EQ(rig.weaponAt(5).ammo, rig.weaponAt(5).maxAmmo);
    EXPECT_FALSE(rig.weapons().GiveAmmo(12, 10));
}

TEST(PlayerWeapons, TheSummaryReportsTheWeaponInHand) {
    WeaponRigFixture rig("", 5);
    ASSERT_EQ(rig.error, "");
    rig.HoldFire(0.35f);
    const Json summary = BuildSummary(rig.t.world, "test", 1);
    const Json& weapon = summary["player"]["weapon"];
    EXPECT_EQ(weapon["number"], 5);
    EXPECT_EQ(weapon["name"], "Rifle");
    EXPECT_EQ(weapon["ammo"], 90);
    EXPECT_EQ(weapon["bulletsLeft"], rig.weapon().bulletsLeft);
    EXPECT_LT(rig.weapon().bulletsLeft, 30);
}

}  // namespace
}  // namespace quill
