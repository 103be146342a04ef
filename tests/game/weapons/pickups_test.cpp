// Weapon and ammunition pickups against the player's own weapons: topping up, the full
// sound, the carry limit, endless pickups, grenades that come with their first round, the
// use button, and the spawn that puts a taken weapon back.
#include "engine/audio/audio_system.h"
#include "game/weapons/pickups.h"
#include "tests/game/weapons/weapon_rig_fixture.h"

namespace quill {
namespace {

// Positions in the rig's weapon order.
constexpr int kPistol = 1, kShotgun = 3, kRifle = 5, kGrenade = 6;

// A pickup floating in front of the player's eyes, in reach of the use button.
std::string Pickup(const std::string& name, const std::string& component, const std::string& fields,
                   float z = 1.2f) {
    // The object ends with a comma so that several pickups can be joined with + into one list. The
    // caller's fields come last in the component, so they are passed without a trailing comma.
    return R"({ "name": ")" + name + R"(", "tag": "Usable", "transform": { "position": [0, 1.85, )" + FormatNumber(z) +
           R"(] }, "components": [ { "type": "BoxCollider", "size": [0.4, 0.4, 0.4] },
                 { "type": ")" + component + R"(", "pickupSound": "pickup_item", "fullSound": "ui_denied", )" + fields +
           " } ] },";
}

// Each test lays out different pickups, so the rig is made by Build inside the test and not in
// SetUp. The helpers below dereference it and need Build to have run first.
class PickupTest : public ::testing::Test {
protected:
    std::unique_ptr<WeaponRigFixture> rig;

    // first is the place in the weapon order of the weapon in hand at the start. The function has
    // to return void because ASSERT_EQ leaves it with a plain return.
    void Build(const std::string& objects, int first = kShotgun) {
        rig = std::make_unique<WeaponRigFixture>(objects, first);
        ASSERT_EQ(rig->error, "");
    }
    QuillomarPlayerWeapons& weapons() const { return rig->weapons(); }
    QuillomarWeaponBehavior& at(int i) const { return rig->weaponAt(i); }
    GameObject* Find(const std::string& name) const { return rig->t.Find(name); }
    // Each comparison adds 0 or 1, so the result is how many started sounds used this clip. Tests
    // can then tell a sound played once from one repeated on later frames.
    int Played(const std::string& clip) const {
        int n = 0;
        for (const auto& s : AudioSystem::Of(rig->t.world).started()) n += s.clip == clip;
        return n;
    }
    // Setting the flag alone would leave totalWeapons stale, and tests derive the carry limit from
    // it. The weapon in hand is not changed here.
    void Disown(int i) {
        at(i).haveWeapon = false;
        weapons().UpdateTotalWeapons();
    }
    // A short tap of the use button; the pickup is taken on the frame after the release.
    void TapUse() {
        rig->Tap("Use");
        rig->t.Step(2);
    }
};

TEST_F(PickupTest, AnOwnedGunIsToppedUpByTheUseButtonAndAFullOneLeavesThePickup) {
    Build(Pickup("Rifle Pickup", "QuillomarWeaponPickup", R"("weaponNumber": 5)"));
    QuillomarWeaponBehavior& rifle = at(kRifle);
    rifle.ammo = rifle.maxAmmo;
    TapUse();
    EXPECT_EQ(Played("ui_denied"), 1);
    ASSERT_NE(Find("Rifle Pickup"), nullptr);
    EXPECT_EQ(rifle.ammo, rifle.maxAmmo);

    // Five rounds short of the cap, so the pickup now has something to give and is used up where
    // the full rifle left it in place.
    rifle.ammo = rifle.maxAmmo - 5;
    rig->t.StepSeconds(0.5f);
    TapUse();
    EXPECT_EQ(rifle.ammo, rifle.maxAmmo) << "a magazine's worth, capped";
    EXPECT_EQ(Played("pickup_item"), 1);
    // One more frame runs before the lookup, so that the removal of the used pickup has taken
    // effect.
    rig->t.Step();
    EXPECT_EQ(Find("Rifle Pickup"), nullptr);
}

TEST_F(PickupTest, ANewWeaponIsCarriedAndTakenInHand) {
    Build(Pickup("Rifle Pickup", "QuillomarWeaponPickup", R"("weaponNumber": 5)"));
    Disown(kRifle);
    // Counted after the rifle is taken away: knife, shotgun, bow and grenade make 4, so the pickup
    // must bring it to 5.
    const int before = weapons().totalWeapons;
    // Calling PickUpItem directly leaves out aiming and the use button, which the test above
    // covers.
    rig->t.Get<QuillomarWeaponPickup>("Rifle Pickup")->PickUpItem(rig->player);
    // Long enough for the switch to the new weapon to finish before the weapon in hand is checked.
    rig->t.StepSeconds(1.5f);
    EXPECT_TRUE(at(kRifle).haveWeapon);
    EXPECT_FALSE(at(kRifle).dropWillDupe);
    EXPECT_EQ(weapons().currentWeapon, kRifle);
    EXPECT_EQ(weapons().totalWeapons, before + 1);
    EXPECT_EQ(Find("Rifle Pickup"), nullptr);
}

TEST_F(PickupTest, AtTheCarryLimitTheWeaponInHandIsDroppedForTheNewOne) {
    Build(Pickup("Rifle Pickup", "QuillomarWeaponPickup", R"("weaponNumber": 5)"));
    Disown(kRifle);
    // The limit is set to what is carried now, so there is no free place and the rifle can only
    // come in if another weapon goes out.
    weapons().maxWeapons = weapons().totalWeapons;
    ASSERT_EQ(weapons().currentWeapon, kShotgun);
    rig->t.Get<QuillomarWeaponPickup>("Rifle Pickup")->PickUpItem(rig->player);
    rig->t.StepSeconds(1.5f);
    EXPECT_FALSE(at(kShotgun).haveWeapon);
    EXPECT_NE(Find("PickupShotgun"), nullptr) << "thrown into the world";
    EXPECT_TRUE(at(kRifle).haveWeapon);
    EXPECT_EQ(weapons().currentWeapon, kRifle);
    // One weapon out and one in: the count ends at the limit, not above it.
    EXPECT_EQ(weapons().totalWeapons, weapons().maxWeapons);
}

TEST_F(PickupTest, AnEndlessPickupStaysAndItsWeaponIsGivenUpWithoutMakingACopy) {
    Build(Pickup("Rifle Rack", "QuillomarWeaponPickup", R"("weaponNumber": 5, "removeOnUse": false)") +
          Pickup("Shotgun Pickup", "QuillomarWeaponPickup", R"("weaponNumber": 3)", 3));
    Disown(kRifle);
    auto* rack = rig->t.Get<QuillomarWeaponPickup>("Rifle Rack");
    rack->PickUpItem(rig->player);
    rig->t.StepSeconds(1.5f);
    EXPECT_TRUE(at(kRifle).haveWeapon);
    // The flag marks a weapon whose pickup stayed in the world. Throwing a pickup for it as well
    // would leave two rifles where there was one.
    EXPECT_TRUE(at(kRifle).dropWillDupe);
    EXPECT_NE(Find("Rifle Rack"), nullptr);
    rack->PickUpItem(rig->player);
    EXPECT_EQ(Played("ui_denied"), 1) << "an endless pickup gives nothing more to a carried weapon";

    // Full up, with the rack's rifle in hand: taking the shotgun gives the rifle up silently.
    Disown(kShotgun);
    // Knife, bow, rifle and grenade fill all 4 places once the shotgun is gone, so taking it back
    // forces the rifle out.
    weapons().maxWeapons = weapons().totalWeapons;
    rig->t.Get<QuillomarWeaponPickup>("Shotgun Pickup")->PickUpItem(rig->player);
    rig->t.StepSeconds(1.5f);
    EXPECT_FALSE(at(kRifle).haveWeapon);
    // The mark goes with the weapon, so it does not carry over to a rifle picked up later from an
    // ordinary pickup.
    EXPECT_FALSE(at(kRifle).dropWillDupe);
    EXPECT_EQ(Find("PickupRifle"), nullptr) << "no copy of the rack's rifle";
    EXPECT_TRUE(at(kShotgun).haveWeapon);
    EXPECT_EQ(weapons().currentWeapon, kShotgun);
}

TEST_F(PickupTest, AmmunitionFillsTheReserveAndAGrenadeComesWithItsFirstRound) {
    Build(Pickup("Shells", "QuillomarAmmoPickup", R"("weaponNumber": 3, "ammoToAdd": 8)") +
          Pickup("Grenade Crate", "QuillomarAmmoPickup", R"("weaponNumber": 6, "ammoToAdd": 2)", 3) +
          Pickup("More Shells", "QuillomarAmmoPickup", R"("weaponNumber": 3, "ammoToAdd": 8)", 4));
    QuillomarWeaponBehavior& shotgun = at(kShotgun);
    // Three shells short against a box of 8: the reserve stops at the cap and the box is still
    // used up.
    shotgun.ammo = shotgun.maxAmmo - 3;
    rig->t.Get<QuillomarAmmoPickup>("Shells")->PickUpItem(rig->player);
    EXPECT_EQ(shotgun.ammo, shotgun.maxAmmo);
    rig->t.Step();
    EXPECT_EQ(Find("Shells"), nullptr);
    // The reserve is full now, so the second box is refused and stays. The single denied sound
    // also shows that the first box was accepted without one.
    rig->t.Get<QuillomarAmmoPickup>("More Shells")->PickUpItem(rig->player);
    EXPECT_EQ(Played("ui_denied"), 1);
    EXPECT_NE(Find("More Shells"), nullptr);

    Disown(kGrenade);
    // Emptied first, so the 2 rounds checked below come from the crate's ammoToAdd alone. Unlike
    // the shells, this ammunition pickup also has to hand over the weapon and bring it up.
    at(kGrenade).ammo = 0;
    rig->t.Get<QuillomarAmmoPickup>("Grenade Crate")->PickUpItem(rig->player);
    rig->t.StepSeconds(1.5f);
    EXPECT_EQ(at(kGrenade).ammo, 2);
    EXPECT_TRUE(at(kGrenade).haveWeapon);
    EXPECT_EQ(weapons().currentWeapon, kGrenade);
}

TEST_F(PickupTest, ASpawnPutsItsWeaponBackThirtySecondsAfterItWasTaken) {
    Build(R"({ "name": "Rifle Spot", "transform": { "position": [4, 0.2, 6] },
               "components": [ { "type": "QuillomarWeaponSpawn", "gunTemplate": "template:PickupRifle" } ] },)");
    auto* spot = rig->t.Get<QuillomarWeaponSpawn>("Rifle Spot");
    ASSERT_TRUE(spot->gunInstance);
    // The distance leaves half a metre for the gun to lie a little off the spawn's own position.
    EXPECT_LT(Distance(spot->gunInstance->transform().position(), {4, 0.2f, 6}), 0.5f);
    Disown(kRifle);
    spot->gunInstance->GetComponent<QuillomarWeaponPickup>()->PickUpItem(rig->player);
    rig->t.Step();
    // The reference tests false once the taken gun is gone, which is how the spawn's empty state
    // is seen here.
    EXPECT_FALSE(spot->gunInstance);
    EXPECT_TRUE(at(kRifle).haveWeapon);
    // Just short of the thirty seconds: 29.5 s and the single frame above must not bring the gun
    // back, while the further 0.6 s below passes the mark at a little over 30.1 s.
    rig->t.StepSeconds(29.5f);
    EXPECT_FALSE(spot->gunInstance);
    EXPECT_LE(spot->timeLeft, spot->spawnTime);
    rig->t.StepSeconds(0.6f);
    ASSERT_TRUE(spot->gunInstance);
    EXPECT_EQ(spot->gunInstance->name, "PickupRifle");
}

}  // namespace
}  // namespace quill
