// Weapons and ammunition lying in the world: taken with the use button, a weapon pickup
// gives its weapon (or a magazine for one carried), an ammunition pickup cartridges for
// one weapon, and a weapon spawn puts a new pickup in place a while after one was taken.
#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include <string>

namespace quill {

class AudioClip;
class QuillomarPlayerWeapons;
class QuillomarWeaponBehavior;

// What taking a pickup leaves behind: bullet marks go back to the pool and stuck arrows drop.
void FreePickupMarksAndArrows(GameObject& pickup);

class QuillomarWeaponPickup : public Component {
public:
    int weaponNumber = 0;            // the weapon's position in the weapon order
    Ref<GameObject> weaponObj;       // that weapon, found at start
    int weaponToDrop = 0;
    bool removeOnUse = true;         // false: an endless pickup that stays
    float removeTime = 0;            // seconds a dropped pickup lies before it goes, set by its dropper
    float startTime = 0;
    Asset<AudioClip> pickupSound;
    Asset<AudioClip> fullSound;      // the weapon is full or cannot be taken
    std::string weaponPickupReticle;  // crosshair sprite while aimed at; empty: the hub's own
    Ref<Transform> myTransform;
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;

    static void Describe(Fields<QuillomarWeaponPickup>& f);

    void Start() override;
    // The "PickUpItem" message of the use button; user is the player object.
    void PickUpItem(GameObject* user);
    void RemovePickup();
    void FreePooledObjects();
    // Removes the pickup after waitTime seconds (a dead character's dropped gun).
    Routine DestroyWeapon(float waitTime);

private:
    // Gives up a carried weapon to make room: silently for endless or duplicating pickups, else dropped.
    void GiveUp(int position, QuillomarWeaponBehavior& taken);
};

class QuillomarAmmoPickup : public Component {
public:
    int weaponNumber = 0;
    int ammoToAdd = 1;               // cartridges, >= 0
    bool removeOnUse = true;
    int objectPoolIndex = 0;         // 0: not pooled, destroyed when taken
    Asset<AudioClip> pickupSound;
    Asset<AudioClip> fullSound;
    std::string ammoPickupReticle;    // crosshair sprite while aimed at; empty: the hub's own
    Ref<GameObject> weaponObj;
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<Transform> myTransform;

    static void Describe(Fields<QuillomarAmmoPickup>& f);

    void Start() override;
    void PickUpItem(GameObject* user);
    void FreePooledObjects();
};

class QuillomarWeaponSpawn : public Component {
public:
    Ref<GameObject> gunTemplate;     // "template:NAME": the pickup to keep in place
    float spawnTime = 30;            // seconds from taking to the next copy, >= 0
    Ref<GameObject> gunInstance;     // the copy lying in the world
    float timeLeft = 0;

    static void Describe(Fields<QuillomarWeaponSpawn>& f);

    void Update() override;
};

}  // namespace quill
