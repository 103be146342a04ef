// Things the player uses to regain health, hunger and thirst, and the small props that make
// the world answer: a fruit that drops, props placed by chance, fences and bushes that rustle.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "game/weapons/damage_receivers.h"

namespace quill {

class AudioClip;
class AudioSource;
class Collider;
class QuillomarFPSPlayer;
class QuillomarFootsteps;
class Rigidbody;

// What the three pickups share: finding the player, letting it walk through the item, the
// sounds and the removal.
class QuillomarPickup : public Component {
public:
    bool removeOnUse = true;
    Asset<AudioClip> pickupSound;  // played at the item when used
    Asset<AudioClip> fullSound;    // played at the item when the player cannot use it
    Ref<GameObject> playerObj;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<Transform> myTransform;

    void Start() override;
    // Hands bullet marks back to the pool and drops arrows stuck in the item before it goes.
    void FreePooledObjects();

protected:
    template <class T> static void DescribeCommon(Fields<T>& f);
    // pickupSound and removal when used, fullSound when refused.
    void Used(bool used);
};

class QuillomarHealthPickup : public QuillomarPickup {
public:
    float healthToAdd = 25;
    std::string healthPickupReticle;  // crosshair sprite while aimed at; empty: the hub's own

    static void Describe(Fields<QuillomarHealthPickup>& f);
    void PickUpItem(GameObject* user);
};

class QuillomarFoodPickup : public QuillomarPickup {
public:
    int hungerToRemove = 15;
    int healthToRestore = 5;

    static void Describe(Fields<QuillomarFoodPickup>& f);
    void PickUpItem();
};

class QuillomarDrinkPickup : public QuillomarPickup {
public:
    int thirstToRemove = 15;
    int healthToRestore = 5;

    static void Describe(Fields<QuillomarDrinkPickup>& f);
    void PickUpItem();
};

// Hangs without gravity until hit or touched, then drops with its sound.
class QuillomarAppleFall : public Component, public PropDamageReceiver {
public:
    Ref<Transform> myTransform;

    static void Describe(Fields<QuillomarAppleFall>& f);
    void Awake() override;
    void OnCollisionEnter(const Collision& collision) override;
    Kind damageKind() const override { return Kind::AppleFall; }
    void ApplyDamage(float damage) override;

private:
    void Fall();
};

// Removes its object at start by chance.
class QuillomarObjRandomSpawnChance : public Component {
public:
    float randomSpawnChance = 1;  // probability the object exists, 0..1

    static void Describe(Fields<QuillomarObjRandomSpawnChance>& f);
    void Start() override;
};

// A trigger on a fence: rattles when the player or an NPC brushes it, at most once a second.
class QuillomarFenceRustle : public Component {
public:
    std::vector<Asset<AudioClip>> fenceRustles;
    float rustleVol = 1;
    float lastRustleTime = 0;

    static void Describe(Fields<QuillomarFenceRustle>& f);
    void OnTriggerEnter(Collider& other) override;
};

// A trigger in foliage: rustles for every body that enters, with the player's foliage clips.
class QuillomarFoliageRustle : public Component {
public:
    Ref<AudioSource> rustleFx;
    Ref<QuillomarFootsteps> FootstepsComponent;

    static void Describe(Fields<QuillomarFoliageRustle>& f);
    void Start() override;
    void OnTriggerEnter(Collider& other) override;
};

// The layers of the player's body and of NPCs, which brush props.
bool BrushesProps(const Collider& other);

}  // namespace quill
