// Thrown and shot projectiles: arrows that fly along their velocity, stick in what they hit
// and lie there as ammunition pickups, and grenades whose fuse the throw sets.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"
#include "engine/physics/collision.h"

namespace quill {

class BoxCollider;
class Collider;
class QuillomarAmmoPickup;
class QuillomarExplosiveObject;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class RenderComponent;
class Rigidbody;

class QuillomarArrowObject : public Component {
public:
    float damage = 50;             // hit points taken by what it hits
    float damageAdd = 20;          // extra damage at a full draw
    float damageAddAmt = 0;        // damageAdd x the draw, set at launch
    float force = 3;               // impulse given to a hit rigid body
    float waitDuration = 30;       // seconds stuck before it goes back to the pool, >= 0
    float hitCheckDist = 0.4f;     // metres looked ahead at no draw; x4 at a full draw
    float velFactor = 0;           // the draw, 0..1, set at launch
    float visibleDelay = 0;        // seconds hidden after launch
    int objectPoolIndex = 0;       // its pool entry, set at launch
    int rayMask = ~((1 << 2) | (1 << 11) | (1 << 12) | (1 << 20));  // scene: what it hits
    Vector3 scale{1, 1, 1};        // scene: its scale in flight
    Vector3 initialColSize{0.05f, 0.05f, 0.8f};  // scene: the box collider's size in flight
    bool hit = false;
    bool falling = false;
    float hitTime = 0;
    float startTime = 0;
    Ref<Collider> hitCol;
    Ref<GameObject> emptyObject;   // the anchor it hangs on in a moving body
    RaycastHit arrowRayHit;
    Ref<Rigidbody> myRigidbody;
    Ref<BoxCollider> myBoxCol;
    Ref<RenderComponent> myMeshRenderer;
    Ref<QuillomarAmmoPickup> AmmoPickupComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;

    static void Describe(Fields<QuillomarArrowObject>& f);

    void Awake() override;
    void Update() override;

    // Ready for a new flight: hidden, a trigger, no pickup; the shot sets the draw next.
    void InitializeProjectile();
    void HitTarget();
    void DeleteEmptyObj();
    // Becomes a loose body that falls and can be picked up.
    void Drop();

private:
    void Recycle();
    void DamageTarget(GameObject& target, float amount);
};

class QuillomarGrenadeObject : public Component {
public:
    float fuseTimeAmt = 2;            // seconds from the throw to the blast, set by the throw
    float startTime = 0;
    Ref<QuillomarExplosiveObject> ExplosiveObjectComponent;  // on the same object unless set

    static void Describe(Fields<QuillomarGrenadeObject>& f);

    void OnEnable() override;
    void Update() override;
};

}  // namespace quill
