// Where the weapons reach the scene's effects and object pool: one place to wire them.
#pragma once

#include "engine/math/math.h"

namespace quill {

class Collider;
class GameObject;
struct RaycastHit;

namespace weapon_fx {

// Impact particles and sound of one hit at point; a mark too when mark is set.
void Impact(const RaycastHit& hit, const Vector3& point, bool meleeAttack, bool mark);
// One tracer of a player shot from position along direction.
void Tracer(const Vector3& direction, const Vector3& position, float tracerDist, float tracerDistSwim);
// The next copy of a pool entry, active and placed; null without a pool or copies.
GameObject* SpawnPooled(int poolIndex, const Vector3& position, const Quaternion& rotation);

}  // namespace weapon_fx
}  // namespace quill
