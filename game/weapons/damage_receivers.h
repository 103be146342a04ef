// What a shot or a swing can hurt. The characters, their body parts and the props derive
// from these beside Component, so a weapon finds them on the hit collider's object by kind
// (the hit's layer says which kinds to look for) and calls their own ApplyDamage.
#pragma once

#include "engine/math/math.h"

namespace quill {

class GameObject;
class Rigidbody;
class Transform;

// A character (layer 13) taking a hit as a whole.
class CharacterDamageReceiver {
public:
    virtual ~CharacterDamageReceiver() = default;
    // Its brain runs: dead or disabled characters take no more hits.
    virtual bool DamageAIEnabled() const = 0;
    virtual void ApplyDamage(float damage, const Vector3& attackDir, const Vector3& attackerPos, Transform* attacker,
                             bool isPlayer, bool isExplosion, Rigidbody* hitBody, float bodyForce) = 0;
};

// One body part of a character (layer 13), which scales the hit for the part.
class LocationDamageReceiver {
public:
    virtual ~LocationDamageReceiver() = default;
    virtual bool DamageAIEnabled() const = 0;
    virtual void ApplyDamage(float damage, const Vector3& attackDir, const Vector3& attackerPos, Transform* attacker,
                             bool isPlayer, bool isExplosion) = 0;
};

// A prop: breakables (layers 0 and 1), explosives, mines and falling fruit (layer 0).
class PropDamageReceiver {
public:
    // Layer 0 asks the fruit first, then the first present of the other three.
    enum class Kind { AppleFall, Breakable, Explosive, Mine };
    virtual ~PropDamageReceiver() = default;
    virtual Kind damageKind() const = 0;
    virtual void ApplyDamage(float damage) = 0;
};

// Hands a player's hit to what the target is, by its layer: a character and its body part
// (13), a breakable (1), falling fruit, then the first breakable, explosive or mine (0).
// True when something took the hit (the player's hit marker shows it).
bool DamageByLayer(GameObject& target, float damage, const Vector3& attackDir, const Vector3& attackerPos,
                   Transform* attacker);

}  // namespace quill
