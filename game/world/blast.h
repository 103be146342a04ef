// What a blast does to one thing it reached: hurts it by its layer and pushes its body.
#pragma once

#include <array>

#include "engine/math/math.h"
#include "game/weapons/damage_receivers.h"

namespace quill {

class GameObject;
class QuillomarFPSPlayer;
class Transform;

struct Blast {
    Vector3 centre{0, 0, 0};
    float damage = 0;                  // for this target, after any fall-off
    Transform* attacker = nullptr;     // what the characters take the hit from
    QuillomarFPSPlayer* player = nullptr;  // the player's hub, for its body's layer
    // Props on layer 0 take the hit on the first of these kinds they carry.
    std::array<PropDamageReceiver::Kind, 4> propOrder{};
};

// Characters (13) take it as an explosion from the centre, the player (11) as a plain hit,
// a prop (0) on its first receiver by the blast's order; other layers are not hurt.
void HurtByBlast(GameObject& target, const Blast& blast);

// The target's rigid body is thrown by force x its mass, less with distance up to radius,
// lifted as if the blast were 3 below its centre.
void PushByBlast(GameObject& target, const Vector3& centre, float force, float radius);

}  // namespace quill
