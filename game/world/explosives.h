// Things that blow up: a barrel or gas can with health and a short fuse whose damage falls off
// with distance and sets off its neighbours, and a mine that goes off when stepped on (after
// a beep) or when shot, hurting everything it can see in reach at full strength.
#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/physics/collision.h"
#include "game/weapons/damage_receivers.h"

namespace quill {

class AudioClip;
class AudioSource;
class BoxCollider;
class Collider;
class QuillomarFPSPlayer;
class QuillomarWeaponEffects;
class RenderComponent;
class Rigidbody;
class SphereCollider;

class QuillomarExplosiveObject : public Component, public PropDamageReceiver {
public:
    Ref<QuillomarWeaponEffects> WeaponEffectsComponent;  // the player's, at start-up
    float hitPoints = 100;
    float initialHitPoints = 100;  // copied from hitPoints at start-up; a pooled reuse restores it
    float explosionDamage = 200;   // at the centre, nothing at radius
    float damageDelay = 0.2f;      // seconds from the last of its health to the blast
    float explosionDamageAmt = 0;  // for the target being processed
    float blastForce = 15;         // push, times each body's mass
    float radius = 7;              // reach of damage and push
    int blastMask = 0;             // layers the blast reaches
    Ref<Transform> myTransform;
    bool detonated = false;        // the fuse is lit: more damage starts nothing
    bool audioPlayed = false;
    int objectPoolIndex = 0;       // non-zero: a pooled copy that goes back under this entry
    Ref<AudioSource> aSource;      // plays the blast; its clip is authored
    Ref<Collider> hitCollider;     // the target being processed
    Ref<Rigidbody> hitRigidbody;

    static void Describe(Fields<QuillomarExplosiveObject>& f);

    void Start() override;
    Kind damageKind() const override { return Kind::Explosive; }
    void ApplyDamage(float damage) override;
    // A pooled explosive whole again: health, mesh, fuse.
    void ResetExplosiveObject();

    Routine Detonate();
    Routine DetectDestroyed();

private:
    void HurtAround(const Vector3& centre);

    Ref<RenderComponent> mesh_;
    Ref<Collider> ownCollider_;
    Ref<QuillomarFPSPlayer> player_;
};

// The mine itself and the child with its trigger sphere (isRadiusCollider) both carry one.
class QuillomarMineExplosion : public Component, public PropDamageReceiver {
public:
    Ref<QuillomarWeaponEffects> WeaponEffectsComponent;  // the player's, at start-up
    float explosionDamage = 200;   // to everything reached, no fall-off
    float damageDelay = 0.2f;      // stepped on: beep to blast; shot: blast to damage
    float blastForce = 15;         // push, times each body's mass
    Asset<AudioClip> explosionFX, beepFx;
    float radius = 0;              // the trigger sphere's, at start-up; damage reaches 1.5 x this
    bool isRadiusCollider = false; // set on the trigger child
    int blastMask = 0;             // layers hurt, and layers that shield
    int initPosMask = 0;           // ground the mine settles on
    Ref<Transform> myTransform;
    bool audioPlayed = false;
    bool triggered = false;        // set off by its trigger
    bool detonated = false;        // set off at all
    RaycastHit hit, hitInit;       // the last shielding test; the ground test
    float randomSpawnChance = 1;   // probability the mine exists at all

    static void Describe(Fields<QuillomarMineExplosion>& f);

    void Start() override;
    void OnTriggerEnter(Collider& other) override;
    Kind damageKind() const override { return Kind::Mine; }
    void ApplyDamage(float damage) override;

    Routine Detonate();
    Routine DetectDestroyed();

private:
    void HurtAround(const Vector3& centre);
    SphereCollider* TriggerSphere() const;

    Ref<RenderComponent> mesh_;
    Ref<BoxCollider> box_;
    Ref<AudioSource> aSource_;
    Ref<QuillomarMineExplosion> mine_;  // the trigger child's parent
    Ref<QuillomarFPSPlayer> player_;
};

}  // namespace quill
