// Arrows: flight, sticking, riding a moving body, lying as a pickup, dropping, recycling.
// Grenades: the fuse.
#include "game/weapons/projectiles.h"

#include "engine/assets/registry.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/render_scene.h"
#include "game/player/camera_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/damage_receivers.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/pickups.h"
#include "game/weapons/weapon_effects.h"
#include "game/world/explosives.h"

namespace quill {

// --- arrow ------------------------------------------------------------------------------

void QuillomarArrowObject::Describe(Fields<QuillomarArrowObject>& f) {
    using A = QuillomarArrowObject;
    f("damage", &A::damage)("damageAdd", &A::damageAdd)("damageAddAmt", &A::damageAddAmt)("force", &A::force)
     ("waitDuration", &A::waitDuration).min(0)("hitCheckDist", &A::hitCheckDist)("velFactor", &A::velFactor).range(0, 1)
     ("visibleDelay", &A::visibleDelay)("objectPoolIndex", &A::objectPoolIndex)("rayMask", &A::rayMask)
     ("scale", &A::scale)("initialColSize", &A::initialColSize)("hit", &A::hit)("falling", &A::falling)
     ("hitTime", &A::hitTime)("startTime", &A::startTime)("hitCol", &A::hitCol)("emptyObject", &A::emptyObject)
     ("myRigidbody", &A::myRigidbody)("myBoxCol", &A::myBoxCol)("myMeshRenderer", &A::myMeshRenderer)
     ("AmmoPickupComponent", &A::AmmoPickupComponent)("FPSPlayerComponent", &A::FPSPlayerComponent);
    f.operation("InitializeProjectile", &A::InitializeProjectile).operation("DeleteEmptyObj", &A::DeleteEmptyObj);
}

// The references looked up here may stay null, so the other methods test each one before use. The
// player component is reached through the main camera's control and serves only to report hits.
void QuillomarArrowObject::Awake() {
    myRigidbody = GetComponent<Rigidbody>();
    myBoxCol = GetComponent<BoxCollider>();
    myMeshRenderer = gameObject().GetComponentInChildren<RenderComponent>(true);
    AmmoPickupComponent = GetComponent<QuillomarAmmoPickup>();
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world()); control && control->playerObj)
        FPSPlayerComponent = control->playerObj->GetComponent<QuillomarFPSPlayer>();
}

// Undoes what the last flight's HitTarget and Drop left behind: the hit and falling flags, the
// kinematic body, the solid box, the tag and the parent.
void QuillomarArrowObject::InitializeProjectile() {
    CancelInvoke("DeleteEmptyObj");  // a last flight's anchor timer must not reach this one's
    hit = falling = false;
    if (QuillomarAmmoPickup* pickup = AmmoPickupComponent.get()) pickup->setEnabled(false);
    if (RenderComponent* mesh = myMeshRenderer.get()) mesh->setEnabled(false);
    // HitTarget doubles the box's width and height on each hit, so without this reset a reused
    // arrow would keep growing: 0.05 to 0.1 on the first hit, 0.2 on the second.
    if (BoxCollider* box = myBoxCol.get()) box->setSize(initialColSize);
    startTime = Time::time();

    if (Rigidbody* body = myRigidbody.get()) {
        body->isKinematic = false;
        body->interpolation = RigidbodyInterpolation::Interpolate;
    }
    if (BoxCollider* box = myBoxCol.get()) {
        box->isTrigger = true;
        box->Refresh();
    }
    gameObject().tag = "Untagged";
    if (QuillomarObjectPool* pool = QuillomarObjectPool::instance.get()) transform().SetParent(pool->myTransform.get(), true);
    // Set after the reparenting, because a local scale counts relative to the parent the arrow has
    // now.
    transform().setLocalScale(scale);
    DeleteEmptyObj();
}

// An arrow is in one of three states: flying (hit false), stuck (hit true), or loose (hit and
// falling both true). The flying branch returns early, so the timer and the lost-support check
// below apply only after a hit.
void QuillomarArrowObject::Update() {
    const float now = Time::time();
    if (RenderComponent* mesh = myMeshRenderer.get(); mesh && !mesh->enabled() && now - startTime >= visibleDelay)
        mesh->setEnabled(true);

    if (!hit) {
        // Looks further ahead the harder it was drawn, so a fast arrow cannot pass through.
        if (Physics::Raycast(transform().position(), transform().forward(), &arrowRayHit,
                             hitCheckDist * (1 + 3 * velFactor), uint32_t(rayMask), QueryTriggerInteraction::Ignore))
            HitTarget();
        // HitTarget may just have set hit, so it is tested again; turning the arrow now would
        // spoil the angle at which it stuck. The speed threshold is there because a velocity near
        // zero gives no direction to look along.
        if (!hit && !falling)
            if (Rigidbody* body = myRigidbody.get(); body && glm::length(body->velocity()) > 0.01f)
                transform().setRotation(LookRotation(body->velocity()));
        return;
    }

    // Drop leaves hitTime alone, so the wait runs from the impact even for a loose arrow: hit at
    // 10 s and dropped at 25 s with a wait of 30, it is recycled at 40 s.
    if (now - hitTime >= waitDuration) {
        Recycle();
        return;
    }
    const Collider* stuckIn = hitCol.get();
    // The collider may have been destroyed or switched off since the hit. The falling flag keeps
    // Drop from running again on every later frame.
    if (!falling && (!stuckIn || !stuckIn->isActiveAndEnabled())) Drop();
}

// Leaves hit true, so the arrow does not go back to searching for targets, and leaves the pickup
// enabled by HitTarget as it is.
void QuillomarArrowObject::Drop() {
    // Out of what it stuck in, so it falls on its own even when that goes away.
    if (QuillomarObjectPool* pool = QuillomarObjectPool::instance.get()) transform().SetParent(pool->myTransform.get(), true);
    else transform().SetParent(nullptr, true);
    if (Rigidbody* body = myRigidbody.get()) {
        body->isKinematic = false;
        body->interpolation = RigidbodyInterpolation::Interpolate;
        body->WakeUp();
    }
    if (BoxCollider* box = myBoxCol.get()) {
        // As a trigger the arrow would fall through the ground; a solid box lets it come to rest.
        box->isTrigger = false;
        box->Refresh();
    }
    gameObject().tag = "Usable";
    falling = true;
}

void QuillomarArrowObject::Recycle() {
    QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
    if (pool) transform().SetParent(pool->myTransform.get(), true);
    // Runs after the arrow has left the anchor, so only the anchor itself is destroyed.
    DeleteEmptyObj();
    if (pool) pool->RecyclePooledObj(objectPoolIndex, &gameObject());
}

void QuillomarArrowObject::HitTarget() {
    Collider* col = arrowRayHit.collider;
    if (!col) return;
    const QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world());
    const auto* walker = control && control->playerObj ? control->playerObj->GetComponent<QuillomarFPSRigidBodyWalker>() : nullptr;
    // Returning before hit is set means the arrow flies on past the player's own capsule and other
    // arrows, and Update casts again next frame.
    if ((walker && col == walker->capsule.get()) || col->GetComponent<QuillomarArrowObject>()) return;

    hitCol = col;
    if (Rigidbody* body = myRigidbody.get()) {
        body->isKinematic = true;
        body->interpolation = RigidbodyInterpolation::None;
    }
    gameObject().tag = "Usable";
    if (BoxCollider* box = myBoxCol.get()) box->setSize({box->size.x * 2, box->size.y * 2, box->size.z});  // easy to pick up
    if (QuillomarAmmoPickup* pickup = AmmoPickupComponent.get()) pickup->setEnabled(true);
    transform().setPosition(arrowRayHit.point);

    Transform& colTransform = col->transform();
    // The body is sought on the collider's object and then on its direct parent, no higher.
    // Without one the arrow gets no anchor and keeps its present parent.
    Rigidbody* moving = col->GetComponent<Rigidbody>();
    if (!moving && colTransform.parent()) moving = colTransform.parent()->gameObject().GetComponent<Rigidbody>();
    if (moving) {
        moving->AddForce(transform().forward() * force, ForceMode::Impulse);
        // An anchor in the body carries the arrow along with it.
        GameObject* anchor = world().CreateObject("Arrow Anchor", &colTransform);
        anchor->transform().setPositionAndRotation(arrowRayHit.point, colTransform.rotation());
        emptyObject = anchor;
        transform().SetParent(&anchor->transform(), true);
        // One second later than the recycling in Update, which normally removes the anchor first;
        // the call then finds emptyObject null and does nothing.
        Invoke("DeleteEmptyObj", waitDuration + 1);
    }

    GameObject& target = col->gameObject();
    // With the default values a half draw gives 50 + 20 x 0.5 = 60.
    const float amount = damage + damageAddAmt;
    const Vector3 attackerPos = control ? control->transform().position() : transform().position();
    if (DamageByLayer(target, amount, transform().forward(), attackerPos, &transform()))
        if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->UpdateHitTime();
    if (target.layer() == 13) {
        // Sits in the body rather than on its surface.
        const Vector3 centre = col->bounds().center;
        const Vector3 towardsHit = arrowRayHit.point - centre;
        // A hit 0.4 from the centre of the bounds is pulled in to 0.15 along the same line. The
        // length test avoids normalizing a zero vector when the hit point is the centre.
        if (glm::length(towardsHit) > 1e-5f) transform().setPosition(centre + glm::normalize(towardsHit) * 0.15f);
    }

    if (control && control->weaponObj)
        if (auto* effects = control->weaponObj->GetComponent<QuillomarWeaponEffects>())
            effects->ImpactEffects(col, arrowRayHit.point, false, true, arrowRayHit.normal);

    // The wait starts here, and from the next frame Update treats the arrow as stuck. If the
    // damage above disabled the target's collider, that frame drops the arrow.
    hitTime = Time::time();
    hit = true;
}

// May be called at any time, with or without an anchor. An arrow still hanging on the anchor is
// moved out first, since destroying a parent takes its children with it.
void QuillomarArrowObject::DeleteEmptyObj() {
    if (GameObject* anchor = emptyObject.get()) {
        if (transform().parent() == &anchor->transform()) {
            QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
            transform().SetParent(pool ? pool->myTransform.get() : nullptr, true);
        }
        world().Destroy(anchor);
    }
    emptyObject = nullptr;
}

// --- grenade ----------------------------------------------------------------------------

void QuillomarGrenadeObject::Describe(Fields<QuillomarGrenadeObject>& f) {
    using G = QuillomarGrenadeObject;
    f("fuseTimeAmt", &G::fuseTimeAmt)("startTime", &G::startTime)
     ("ExplosiveObjectComponent", &G::ExplosiveObjectComponent);
}

// The fuse restarts each time the component is enabled, so a reused grenade gets its full time
// again.
void QuillomarGrenadeObject::OnEnable() {
    startTime = Time::time();
    if (!ExplosiveObjectComponent) ExplosiveObjectComponent = GetComponent<QuillomarExplosiveObject>();
}

void QuillomarGrenadeObject::Update() {
    // Enabled at 10 s with a fuse of 2, the grenade passes this test from 12 s on.
    if (Time::time() - startTime < fuseTimeAmt) return;
    // One more than it can take: the explosive's own logic blows it up.
    if (QuillomarExplosiveObject* explosive = ExplosiveObjectComponent.get())
        explosive->ApplyDamage(explosive->hitPoints + 1);
}

}  // namespace quill
