// Pickups: giving weapons and cartridges, the carry limit, and the spawn that refills a spot.
#include "game/weapons/pickups.h"

#include <algorithm>

#include "engine/assets/registry.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "game/player/camera_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/weapons/fade_out_decals.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

namespace {

// The player's weapon list, and no pushing between the pickup and the player's body.
QuillomarPlayerWeapons* FindPlayerWeapons(Component& pickup) {
    // The main camera's control leads to both the player object and the weapon object. Without it
    // there is no weapon list, and taking the pickup does nothing.
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(pickup.world());
    if (!control) return nullptr;
    if (GameObject* player = control->playerObj.get())
        if (auto* walker = player->GetComponent<QuillomarFPSRigidBodyWalker>(); walker && walker->capsule)
            for (Collider* c : pickup.gameObject().GetComponentsInChildren<Collider>(true))
                PhysicsWorld::Of(pickup.world()).IgnoreCollision(*c, *walker->capsule, true);
    return control->weaponObj ? control->weaponObj->GetComponent<QuillomarPlayerWeapons>() : nullptr;
}

// Plays at three quarters volume, fully positional, with distances from 1 to 500 metres. The sound
// sits on a pooled object, so it goes on after the pickup itself is destroyed.
void PlayAt(const Asset<AudioClip>& clip, const Component& at) {
    if (clip) QuillomarPlayAudioAtPos::PlayClipAt(clip, at.transform().position(), 0.75f, 1, 1, 1, 500);
}

}  // namespace

// Has to run before a pickup is destroyed or recycled, because marks and arrows parented to it
// would otherwise share its fate.
void FreePickupMarksAndArrows(GameObject& pickup) {
    QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
    for (QuillomarFadeOutDecals* mark : pickup.GetComponentsInChildren<QuillomarFadeOutDecals>(true)) {
        // A mark is moved by its parent when it has one, so that the pair stays together.
        Transform* root = mark->transform().parent() ? mark->transform().parent() : &mark->transform();
        // For a mark parented directly to the pickup, root is the pickup itself. Moving that would
        // put the whole pickup under the pool and switch it off.
        if (&root->gameObject() == &pickup) continue;
        // Without a pool the mark is merely detached. It is deactivated in both cases.
        root->SetParent(pool ? pool->myTransform.get() : nullptr, true);
        root->gameObject().SetActive(false);
    }
    for (QuillomarArrowObject* arrow : pickup.GetComponentsInChildren<QuillomarArrowObject>(true)) arrow->Drop();
}

// --- weapon pickup ----------------------------------------------------------------------

void QuillomarWeaponPickup::Describe(Fields<QuillomarWeaponPickup>& f) {
    using P = QuillomarWeaponPickup;
    f("weaponNumber", &P::weaponNumber)("weaponObj", &P::weaponObj)("weaponToDrop", &P::weaponToDrop)
     ("removeOnUse", &P::removeOnUse)("removeTime", &P::removeTime)("startTime", &P::startTime)
     ("pickupSound", &P::pickupSound)("fullSound", &P::fullSound)("weaponPickupReticle", &P::weaponPickupReticle)
     ("myTransform", &P::myTransform)("PlayerWeaponsComponent", &P::PlayerWeaponsComponent);
    f.operation("PickUpItem", &P::PickUpItem).operation("RemovePickup", &P::RemovePickup)
     .operation("FreePooledObjects", &P::FreePooledObjects);
}

void QuillomarWeaponPickup::Start() {
    myTransform = &transform();
    startTime = Time::time();
    PlayerWeaponsComponent = FindPlayerWeapons(*this);
    // A number outside the order leaves weaponObj as it was. If that is empty, PickUpItem returns
    // without a sound.
    if (QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get())
        if (weaponNumber >= 0 && weaponNumber < int(weapons->weaponOrder.size()))
            weaponObj = weapons->weaponOrder[size_t(weaponNumber)];
}

// Relies on PlayerWeaponsComponent being set, which PickUpItem has checked. The silent branch only
// clears haveWeapon and leaves the recount to PickUpItem, while DropWeapon throws a copy into the
// world and recounts itself.
void QuillomarWeaponPickup::GiveUp(int position, QuillomarWeaponBehavior& taken) {
    QuillomarPlayerWeapons& weapons = *PlayerWeaponsComponent;
    QuillomarWeaponBehavior* given = weapons.WeaponAt(position);
    if (!given) return;
    if (!removeOnUse || given->dropWillDupe || taken.dropWillDupe) {
        given->haveWeapon = false;  // no copy is made of a weapon from an endless pickup
        given->dropWillDupe = false;
        taken.dropWillDupe = true;
    } else {
        weapons.DropWeapon(position);
    }
}

// A weapon already carried yields one magazine or a refusal. A new one first makes room if the
// carry limit is reached, then is given and selected.
void QuillomarWeaponPickup::PickUpItem(GameObject* /*user*/) {
    QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    QuillomarWeaponBehavior* weapon = weaponObj ? weaponObj->GetComponent<QuillomarWeaponBehavior>() : nullptr;
    if (!weapons || !weapon) return;

    if (weapon->haveWeapon) {
        // Refused when the ammunition is full, when the pickup is endless, or when the weapon is
        // melee and has no use for cartridges.
        if (weapon->ammo >= weapon->maxAmmo || !removeOnUse || weapon->IsMelee()) {
            PlayAt(fullSound, *this);
            return;
        }
        // With 80 rounds, a magazine of 30 and a maximum of 100 the result is 100, and the other
        // 10 are lost with the pickup.
        weapon->ammo = std::min(weapon->ammo + weapon->bulletsPerClip, weapon->maxAmmo);
        RemovePickup();
        return;
    }

    // Weapons that do not count toward the total are taken without giving anything up.
    if (weapons->totalWeapons == weapons->maxWeapons && weapon->addsToTotalWeaps) {
        const QuillomarWeaponBehavior* current = weapons->CurrentWeaponBehaviorComponent.get();
        if (current && current->droppable) {
            GiveUp(weapons->currentWeapon, *weapon);
        } else {
            // The first carried droppable weapon from the current position on, then from the start.
            const int count = int(weapons->weaponOrder.size());
            // Stays at -1 when no carried weapon may be dropped, and then nothing is given up.
            weaponToDrop = -1;
            for (int k = 0; k < count && weaponToDrop < 0; ++k) {
                // The remainder wraps the search: with 5 positions and number 3 in hand it tries
                // 3, 4, 0, 1, 2.
                const int i = (weapons->currentWeapon + k) % count;
                const QuillomarWeaponBehavior* w = weapons->WeaponAt(i);
                if (w && w->haveWeapon && w->droppable) weaponToDrop = i;
            }
            if (weaponToDrop >= 0) GiveUp(weaponToDrop, *weapon);
        }
    }

    // Must be set for the selection below to succeed, since SelectWeapon turns down a weapon that
    // is not carried.
    weapon->haveWeapon = true;
    // Remembers that the weapon came from an endless pickup. The drop key then refuses it, which
    // keeps the player from multiplying weapons.
    weapon->dropWillDupe = !removeOnUse;
    weapons->StartSelect(weaponNumber);
    // Recounts here because a weapon given up silently has not yet left the total.
    weapons->UpdateTotalWeapons();
    RemovePickup();
}

// An endless pickup plays its sound and stays. Otherwise the marks and arrows are freed before the
// object is destroyed.
void QuillomarWeaponPickup::RemovePickup() {
    PlayAt(pickupSound, *this);
    if (!removeOnUse) return;
    FreePooledObjects();
    world().Destroy(&gameObject());
}

void QuillomarWeaponPickup::FreePooledObjects() { FreePickupMarksAndArrows(gameObject()); }

// Checks the elapsed time once a frame. A waitTime of 0 or less removes the pickup without waiting
// for a frame.
Routine QuillomarWeaponPickup::DestroyWeapon(float waitTime) {
    const float start = Time::time();
    while (Time::time() - start < waitTime) co_await NextFrame{};
    FreePooledObjects();
    world().Destroy(&gameObject());
}

// --- ammunition pickup ------------------------------------------------------------------

void QuillomarAmmoPickup::Describe(Fields<QuillomarAmmoPickup>& f) {
    using P = QuillomarAmmoPickup;
    f("weaponNumber", &P::weaponNumber)("ammoToAdd", &P::ammoToAdd).min(0)("removeOnUse", &P::removeOnUse)
     ("objectPoolIndex", &P::objectPoolIndex)("pickupSound", &P::pickupSound)("fullSound", &P::fullSound)
     ("ammoPickupReticle", &P::ammoPickupReticle)("weaponObj", &P::weaponObj)
     ("WeaponBehaviorComponent", &P::WeaponBehaviorComponent)("PlayerWeaponsComponent", &P::PlayerWeaponsComponent)
     ("myTransform", &P::myTransform);
    f.operation("PickUpItem", &P::PickUpItem).operation("FreePooledObjects", &P::FreePooledObjects);
}

void QuillomarAmmoPickup::Start() {
    myTransform = &transform();
    PlayerWeaponsComponent = FindPlayerWeapons(*this);
    if (QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get()) {
        if (weaponNumber >= 0 && weaponNumber < int(weapons->weaponOrder.size()))
            weaponObj = weapons->weaponOrder[size_t(weaponNumber)];
        // Null for a number outside the order, in which case PickUpItem does nothing.
        WeaponBehaviorComponent = weapons->WeaponAt(weaponNumber);
    }
}

void QuillomarAmmoPickup::PickUpItem(GameObject* /*user*/) {
    QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    if (!weapon) return;
    if (weapon->ammo >= weapon->maxAmmo) {
        PlayAt(fullSound, *this);
        return;
    }
    // Anything above the maximum is lost: 95 rounds plus 20 with a maximum of 100 gives 100.
    weapon->ammo = std::min(weapon->ammo + ammoToAdd, weapon->maxAmmo);
    PlayAt(pickupSound, *this);
    // Grenades and a bow's arrows come with their first cartridge.
    if (!weapon->doReload && !weapon->nonReloadWeapon && !weapon->haveWeapon)
        if (QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get()) {
            // Marked as carried before the selection, which would otherwise be refused.
            weapon->haveWeapon = true;
            weapons->StartSelect(weaponNumber);
            weapons->UpdateTotalWeapons();
        }
    if (!removeOnUse) return;
    FreePooledObjects();
    QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
    // Index 0 can mean "not pooled" because that entry holds the temporary audio objects. A pooled
    // pickup is only deactivated and goes back to its ring. Without a pool it is destroyed.
    if (objectPoolIndex != 0 && pool) pool->RecyclePooledObj(objectPoolIndex, &gameObject());
    else world().Destroy(&gameObject());
}

void QuillomarAmmoPickup::FreePooledObjects() { FreePickupMarksAndArrows(gameObject()); }

// --- weapon spawn -----------------------------------------------------------------------

void QuillomarWeaponSpawn::Describe(Fields<QuillomarWeaponSpawn>& f) {
    using S = QuillomarWeaponSpawn;
    f("gunTemplate", &S::gunTemplate)("spawnTime", &S::spawnTime).min(0)
     ("gunInstance", &S::gunInstance)("timeLeft", &S::timeLeft);
}

void QuillomarWeaponSpawn::Update() {
    // While the copy exists the countdown is held at its full length, so it begins in the first
    // frame after the copy is gone.
    if (gunInstance) {
        timeLeft = spawnTime;
        return;
    }
    // The cap matters when timeLeft starts above spawnTime: 50 with a spawnTime of 30 drops to 30
    // at once. Starting from the default 0, the first copy appears on the first update.
    timeLeft = std::min(timeLeft - Time::deltaTime(), spawnTime);
    if (timeLeft > 0 || !gunTemplate) return;
    // The copy is not parented to the spawn, so it can move about freely.
    gunInstance = world().Instantiate(*gunTemplate, transform().position(), transform().rotation());
    timeLeft = spawnTime;
}

}  // namespace quill
