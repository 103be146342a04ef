// The player rig with its weapons on a floor, driven through the named controls: past the
// first two seconds (when switching and reloads start to listen) with a weapon in hand.
#pragma once

#include <string>

#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "tests/game/player_state/player_rig_fixture.h"

namespace quill {

class WeaponRigFixture : public PlayerRigFixture {
public:
    // Every weapon is owned; the one at `first` is in hand and ready.
    explicit WeaponRigFixture(const std::string& extraObjects = "", int first = 1)
        : PlayerRigFixture(extraObjects, OwnAll()) {
        if (!error.empty()) return;
        t.StepSeconds(2.2f);
        if (first != weapons().currentWeapon) Select(first);
        t.StepSeconds(1.0f);
    }

    static std::string OwnAll() {
        std::string o = R"(, "overrides": {)";
        const char* names[] = {"Knife", "Shotgun", "Bow", "Rifle", "Grenade"};
        for (int i = 0; i < 5; ++i)
            o += std::string(i ? "," : "") + R"("Weapons/Pivot/Aim/Bob/)" + names[i] + R"(": {"QuillomarWeaponBehavior": {"haveWeapon": true}})";
        return o + "}";
    }

    QuillomarPlayerWeapons& weapons() const { return *hub().PlayerWeaponsComponent; }
    QuillomarWeaponBehavior& weapon() const { return *weapons().CurrentWeaponBehaviorComponent; }
    QuillomarWeaponBehavior& weaponAt(int i) const { return *weapons().WeaponAt(i); }
    QuillomarIronsights& sights() const { return *player->GetComponent<QuillomarIronsights>(); }

    // Picks a weapon with its number key and waits until it is ready to fire.
    void Select(int number) {
        Tap("Select Weapon " + std::to_string(number));
        t.StepSeconds(1.0f);
    }

    // Holds fire for a while and returns the shots it took from the magazine.
    int HoldFire(float seconds) {
        const int before = weapon().bulletsLeft;
        t.Hold("Fire");
        t.StepSeconds(seconds);
        t.Release("Fire");
        t.Step();
        return before - weapon().bulletsLeft;
    }
};

}  // namespace quill
