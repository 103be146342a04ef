// A character's health and death: provoking its brain when hurt, the backstab, and dying
// either as a rag doll (with its gun dropped as a pickup) or by swapping in a prepared dead
// body, which a body remover takes away later.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/ui/ui_controls.h"
#include "game/weapons/damage_receivers.h"

namespace quill {

class AudioClip;
class QuillomarAI;
class Rigidbody;

// Takes a dead body away after its stay time; a weapon pickup lying on it survives it.
class QuillomarRemoveBody : public Component {
public:
    float startTime = 0;
    float bodyStayTime = 15;  // s
    Ref<GameObject> GunPickup;

    static void Describe(Fields<QuillomarRemoveBody>& f);

    void Start() override;
    void FixedUpdate() override;
};

class QuillomarCharacterDamage : public Component, public CharacterDamageReceiver {
public:
    std::vector<UICall> onDie;  // scene: calls run once at death
    Ref<QuillomarAI> AIComponent;
    Ref<QuillomarRemoveBody> RemoveBodyComponent;
    float hitPoints = 100;
    float initialHitPoints = 100;
    float attackForce = 2.75f;       // impulse factor on the hit part of a rag doll
    Ref<GameObject> gunItem;         // "template:NAME": the weapon pickup dropped at death
    Ref<Transform> gunObj;           // the gun model in the hand
    Ref<GameObject> gunInst;         // the dropped pickup
    Vector3 gunItemRotation{0, 180, 180};  // degrees, about the pickup's own axes
    std::vector<Ref<Rigidbody>> bodies;    // the rag doll's bodies, found on enabling
    bool ragdollActive = false;
    bool ragdollState = false;       // bodies kinematic, the animator drives the model
    Ref<GameObject> deadReplacement; // "template:NAME": the dead body swapped in
    Ref<Transform> dead;
    Asset<AudioClip> dieSound;
    bool notParent = false;          // a swap death removes the parent object
    bool removeBody = false;
    float bodyStayTime = 15;         // s
    float gunStayTime = -1;          // s; 0 or less keeps the dropped gun
    float sloMoDeathChance = 0;
    bool sloMoBackstab = true;
    float sloMoDeathTime = 0.9f;
    float sloMoBackstabTime = 0.9f;
    Vector3 attackerPos2{0, 0, 0};
    Vector3 attackDir2{0, 0, 0};
    Ref<Transform> myTransform;
    bool explosionCheck = false;
    uint32_t raymask = 1u << 13;     // where the swap death looks for the part to push

    // Deaths of characters since the gameplay HUD last reset it.
    static int DeadNumber;

    static void Describe(Fields<QuillomarCharacterDamage>& f);

    void OnEnable() override;
    void Update() override;

    bool DamageAIEnabled() const override;
    void ApplyDamage(float damage, const Vector3& attackDir, const Vector3& attackerPos, Transform* attacker,
                     bool isPlayer, bool isExplosion, Rigidbody* hitBody, float bodyForce) override;
    void Die();
    void RagDollDie(Rigidbody* hitBody, float bodyForce);

private:
    void Provoke(Transform* attacker, bool isPlayer);
    // Death steps shared by both paths: the sound, and leaving the registry and the spawner.
    void AnnounceDeath();
    void HandOverRemover(QuillomarRemoveBody* remover);
    Routine PushRagdoll(Ref<Rigidbody> hitBody);
    void DropGun();
    // Every collider of the brain stops touching other.
    void IgnoreOwnColliders(Collider& other);
};

// The player's bullet time for duration seconds.
void StartBulletTime(QuillomarAI* brain, float duration);

// Poses dst like src, bone by like-named bone.
void CopyTransformsRecurse(const Transform& src, Transform& dst);

}  // namespace quill
