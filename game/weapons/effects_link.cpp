// Where the weapons reach the scene's effects and object pool: one place to wire them.
#include "game/weapons/effects_link.h"

namespace quill::weapon_fx {

// The scene-wide effects and pool are wired here when they join the game; until then
// hits, tracers and pooled objects show nothing.
void Impact(const RaycastHit&, const Vector3&, bool, bool) {}
void Tracer(const Vector3&, const Vector3&, float, float) {}
GameObject* SpawnPooled(int, const Vector3&, const Quaternion&) { return nullptr; }

}  // namespace quill::weapon_fx
