// One body part of a character: scales the player's damage for the part, hands every hit
// to the character's damage and plays the head-shot sound on a killing head shot.
#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "game/weapons/damage_receivers.h"

namespace quill {

class AudioClip;
class QuillomarAI;

class QuillomarLocationDamage : public Component, public LocationDamageReceiver {
public:
    Ref<QuillomarAI> AIComponent;  // scene: the character this part belongs to
    float damageMultiplier = 1;    // on the player's damage only
    float damageForce = 2.75f;
    Asset<AudioClip> headShot;     // set on the head only
    bool headShotState = false;    // the head-shot sound has played
    float sloMoKillChance = 0;
    float sloMoTime = 0.9f;
    Ref<Transform> myTransform;
    Ref<Rigidbody> thisRigidBody;

    static void Describe(Fields<QuillomarLocationDamage>& f);

    void OnEnable() override;
    void OnCollisionEnter(const Collision& collision) override;

    bool DamageAIEnabled() const override;
    void ApplyDamage(float damage, const Vector3& attackDir, const Vector3& attackerPos, Transform* attacker,
                     bool isPlayer, bool isExplosion) override;
};

inline constexpr const char* kBodyPartWithoutBrainMessage =
    "<color=red>LocationDamage:</color> NPC body part hit without reference to its main AI script component, please "
    "set reference in inspector.";

}  // namespace quill
