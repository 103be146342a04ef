// A spent casing: thrown by the weapon that fired it, it spins, rides with the weapon's frame
// for a moment so it does not lag behind a moving player, then flies free with the player's
// velocity, clinks once when it lands and goes back to the pool after its lifetime.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/routine.h"

namespace quill {

class AudioClip;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarPlayerWeapons;
class QuillomarWeaponBehavior;
class Rigidbody;

class QuillomarShellEjection : public Component {
public:
    // --- set by the weapon's shell routine before InitializeShell ---
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;  // the weapon that fired it
    Ref<Rigidbody> RigidbodyComponent;                     // its own
    Ref<Rigidbody> PlayerRigidbodyComponent;
    Ref<GameObject> playerObj;
    Ref<GameObject> gunObj;
    bool dzAiming = false;  // the shot was fired free-aiming
    int RBPoolIndex = 0;    // its pool entry

    // --- found by InitializeShell ---
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<Transform> myTransform;

    std::vector<Asset<AudioClip>> shellSounds;  // landing sounds, one picked at random

    bool parentState = true;  // still riding with the weapon's frame
    bool soundState = true;   // the landing sound has not played yet
    float shellRotateUp = 0.25f, shellRotateSide = 0.25f;  // spin, copied from the weapon
    int shellDuration = 5;    // seconds it lies before going back, copied from the weapon
    float startTime = 0;
    float shellRemovalTime = 0;

    static void Describe(Fields<QuillomarShellEjection>& f);

    void Awake() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;

    // A fresh flight: the references are set and the launch impulse given.
    void InitializeShell();
    // Once per frame until the casing leaves the weapon's frame.
    Routine CalcShellPos();

private:
    void Release(bool addPlayerVelocity, bool horizontalOnly);
};

}  // namespace quill
