// Barrels and mines: fuses, blasts, chain reactions and what is left afterwards.
#include "game/world/explosives.h"

#include <algorithm>
#include <unordered_set>

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/render_scene.h"
#include "game/player/camera_control.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/pickups.h"
#include "game/weapons/weapon_effects.h"
#include "game/world/blast.h"
#include "game/world/prop_parts.h"

namespace quill {

namespace {

using Kind = PropDamageReceiver::Kind;

// The player's weapon effects and hub, through the main camera.
void FindPlayer(World& world, Ref<QuillomarWeaponEffects>& effects, Ref<QuillomarFPSPlayer>& hub) {
    // Effects that are already set are kept, while the hub is taken anew whenever the control has
    // a player object. Without a camera control both stay as they were.
    QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world);
    if (!control) return;
    if (!effects && control->weaponObj) effects = control->weaponObj->GetComponent<QuillomarWeaponEffects>();
    if (control->playerObj) hub = control->playerObj->GetComponent<QuillomarFPSPlayer>();
}

// Slow motion lowers the blast.
float BlastPitch() { return Random::Range(0.75f * Time::timeScale(), Time::timeScale()); }

// Every solid collider of the blast's layers within reach, each object once: a body of two
// colliders (the player's capsule and sphere) is hurt and pushed once.
std::vector<Collider*> Reached(const Vector3& centre, float reach, int mask, const GameObject& self) {
    std::vector<Collider*> out;
    // Starting the set with the blast's own object keeps it out of the result.
    std::unordered_set<const GameObject*> seen{&self};
    // Of an object with several colliders, the first one the overlap returns stands for it.
    for (Collider* c : Physics::OverlapSphere(centre, reach, uint32_t(mask), QueryTriggerInteraction::Ignore))
        if (seen.insert(&c->gameObject()).second) out.push_back(c);
    return out;
}

}  // namespace

// --- explosive -----------------------------------------------------------------------------

void QuillomarExplosiveObject::Describe(Fields<QuillomarExplosiveObject>& f) {
    using E = QuillomarExplosiveObject;
    f("WeaponEffectsComponent", &E::WeaponEffectsComponent)("hitPoints", &E::hitPoints)
     ("initialHitPoints", &E::initialHitPoints)("explosionDamage", &E::explosionDamage)
     ("damageDelay", &E::damageDelay).min(0)("explosionDamageAmt", &E::explosionDamageAmt)
     ("blastForce", &E::blastForce)("radius", &E::radius).above(0)("blastMask", &E::blastMask)
     ("myTransform", &E::myTransform)("detonated", &E::detonated)("audioPlayed", &E::audioPlayed)
     ("objectPoolIndex", &E::objectPoolIndex).min(0)("aSource", &E::aSource)("hitCollider", &E::hitCollider)
     ("hitRigidbody", &E::hitRigidbody);
    // ResetExplosiveObject is offered by name as well as being called before a pooled copy is
    // recycled.
    f.operation("ApplyDamage", &E::ApplyDamage).operation("ResetExplosiveObject", &E::ResetExplosiveObject);
}

void QuillomarExplosiveObject::Start() {
    myTransform = &transform();
    FindPlayer(world(), WeaponEffectsComponent, player_);
    // Taken before any damage that follows, since ResetExplosiveObject restores this number.
    initialHitPoints = hitPoints;
    if (!aSource) aSource = GetComponent<AudioSource>();
    mesh_ = PropMesh(gameObject());
    // The first solid collider is the one switched off after the blast; triggers are passed over.
    for (Collider* c : gameObject().GetComponents<Collider>())
        if (!c->isTrigger) {
            ownCollider_ = c;
            break;
        }
}

// Health goes on falling after the fuse is lit, but detonated is set before the routine starts, so
// a second hit during the delay cannot start a second blast. From 100, hits of 60 and 60 leave 40
// and then -20, and the second lights the fuse.
void QuillomarExplosiveObject::ApplyDamage(float damage) {
    hitPoints -= damage;
    if (hitPoints > 0 || detonated) return;
    detonated = true;
    StartRoutine("Detonate", Detonate());
}

Routine QuillomarExplosiveObject::Detonate() {
    co_await WaitForSeconds{damageDelay};
    // Read after the wait, so a barrel pushed during its fuse blows up where it has come to be.
    const Vector3 centre = transform().position();
    if (QuillomarWeaponEffects* effects = WeaponEffectsComponent.get()) effects->ExplosionEffect(centre);
    if (RenderComponent* mesh = mesh_.get()) mesh->setEnabled(false);
    if (AudioSource* sound = aSource.get()) {
        sound->pitch = BlastPitch();
        sound->Play();
    }
    // Set even without a sound source, because DetectDestroyed waits for it.
    audioPlayed = true;
    HurtAround(centre);
    // A pooled copy keeps its collider on, since ResetExplosiveObject turns only the mesh back on.
    if (objectPoolIndex == 0)
        if (Collider* own = ownCollider_.get()) own->setEnabled(false);
    StartRoutine("DetectDestroyed", DetectDestroyed());
}

// Damage falls in a straight line from the centre to nothing at radius, and only targets whose
// origin is in plain view of the centre are hurt or pushed.
void QuillomarExplosiveObject::HurtAround(const Vector3& centre) {
    Blast blast;
    blast.centre = centre;
    blast.attacker = &transform();
    blast.player = player_.get();
    blast.propOrder = {Kind::Breakable, Kind::AppleFall, Kind::Explosive, Kind::Mine};
    for (Collider* c : Reached(centre, radius, blastMask, gameObject())) {
        GameObject& target = c->gameObject();
        const Vector3 origin = target.transform().position();
        const float d = Distance(centre, origin);
        // Shielded unless the first thing on the way to its origin is the target itself.
        RaycastHit firstHit;
        // A target almost at the centre counts as seen without a ray, as there would be no
        // direction to cast it in. The ray tests all layers, so things outside blastMask shield
        // too.
        const bool seen = d < 1e-4f || Physics::Raycast(centre, origin - centre, &firstHit, 2 * radius, kAllLayers,
                                                        QueryTriggerInteraction::Ignore);
        if (!seen) continue;
        hitCollider = target.GetComponent<Collider>();
        // At 3.5 of 7 metres, 200 becomes 200 * (1 - 0.5) = 100. The clamp covers a large collider
        // that reaches into the sphere while its origin lies outside, which gives 0.
        explosionDamageAmt = explosionDamage * std::clamp(1 - d / radius, 0.0f, 1.0f);
        // Under one point the target is skipped altogether, so it is not pushed either.
        if (explosionDamageAmt < 1) continue;
        if (d >= 1e-4f && firstHit.collider != hitCollider.get()) continue;
        blast.damage = explosionDamageAmt;
        HurtByBlast(target, blast);
        hitRigidbody = target.GetComponent<Rigidbody>();
        PushByBlast(target, centre, blastForce, radius);
    }
    // These two describe the target in hand only, so they are emptied once the loop is done.
    hitCollider = nullptr;
    hitRigidbody = nullptr;
}

Routine QuillomarExplosiveObject::DetectDestroyed() {
    while (!audioPlayed || (aSource && aSource->isPlaying())) co_await WaitForSeconds{0.2f};
    if (objectPoolIndex != 0) {
        // Made whole before it goes back, so the pool holds a copy that is ready for its next use.
        ResetExplosiveObject();
        if (QuillomarObjectPool* pool = QuillomarObjectPool::instance.get())
            pool->RecyclePooledObj(objectPoolIndex, &gameObject());
        co_return;
    }
    // Has to come before Destroy, while the object and what hangs on it still exist.
    FreePickupMarksAndArrows(gameObject());
    world().Destroy(&gameObject());
}

// Clearing detonated is what lets ApplyDamage light the fuse again.
void QuillomarExplosiveObject::ResetExplosiveObject() {
    detonated = audioPlayed = false;
    hitPoints = initialHitPoints;
    if (RenderComponent* mesh = mesh_.get()) mesh->setEnabled(true);
}

// --- mine ----------------------------------------------------------------------------------

void QuillomarMineExplosion::Describe(Fields<QuillomarMineExplosion>& f) {
    using M = QuillomarMineExplosion;
    f("WeaponEffectsComponent", &M::WeaponEffectsComponent)("explosionDamage", &M::explosionDamage)
     ("damageDelay", &M::damageDelay).min(0)("blastForce", &M::blastForce)("explosionFX", &M::explosionFX)
     ("beepFx", &M::beepFx)("radius", &M::radius).min(0)("isRadiusCollider", &M::isRadiusCollider)
     ("blastMask", &M::blastMask)("initPosMask", &M::initPosMask)("myTransform", &M::myTransform)
     ("audioPlayed", &M::audioPlayed)("triggered", &M::triggered)("detonated", &M::detonated)
     ("randomSpawnChance", &M::randomSpawnChance).range(0, 1);
    f.operation("ApplyDamage", &M::ApplyDamage);
}

// Several spheres may exist, and the first that is a trigger is taken. Callers must allow for
// null.
SphereCollider* QuillomarMineExplosion::TriggerSphere() const {
    for (SphereCollider* sphere : gameObject().GetComponentsInChildren<SphereCollider>(true))
        if (sphere->isTrigger) return sphere;
    return nullptr;
}

void QuillomarMineExplosion::Start() {
    myTransform = &transform();
    FindPlayer(world(), WeaponEffectsComponent, player_);
    if (isRadiusCollider) {
        // The trigger child needs only its parent's mine; without one, OnTriggerEnter does
        // nothing.
        if (Transform* parent = transform().parent()) mine_ = parent->gameObject().GetComponent<QuillomarMineExplosion>();
    } else {
        mesh_ = PropMesh(gameObject());
        box_ = GetComponent<BoxCollider>();
        aSource_ = GetComponent<AudioSource>();
        if (const SphereCollider* sphere = TriggerSphere()) {
            // The largest axis scales the sphere, and abs keeps a mirrored object's scale
            // positive. A sphere of radius 2 under a scale of (1, 1.5, 1) gives 3, and damage then
            // reaches 4.5.
            const Vector3 scale = glm::abs(sphere->transform().lossyScale());
            radius = sphere->radius * std::max({scale.x, scale.y, scale.z});
        }
        // Settles on the ground below it, its up axis along the surface.
        const Vector3 up = transform().up();
        // The ray runs down the mine's own axis, not the world's. If it finds no ground within 2
        // metres, the mine stays as it was placed.
        if (Physics::Raycast(transform().position(), -up, &hitInit, 2, uint32_t(initPosMask),
                             QueryTriggerInteraction::Ignore)) {
            transform().setRotation(FromToRotation(up, hitInit.normal) * transform().rotation());
            transform().setPosition(hitInit.point);
        }
    }
    // A chance of 1 keeps every mine; at 0.25 about three in four are removed.
    if (Random::value() > randomSpawnChance) world().Destroy(&gameObject());
}

// Acts only on the trigger child and sets off the parent's mine. The parent's detonated flag is
// tested first, so a mine already going off is not started twice.
void QuillomarMineExplosion::OnTriggerEnter(Collider& other) {
    QuillomarMineExplosion* mine = mine_.get();
    if (!isRadiusCollider || !mine || other.isTrigger || mine->detonated) return;
    const int layer = other.gameObject().layer();
    // Objects on these two layers set it off with or without a rigid body; anything else needs
    // one.
    if (layer != 11 && layer != 13 && !other.attachedRigidbody()) return;
    detonated = true;
    // triggered has to be set before Detonate starts, because it chooses between the beep and the
    // immediate blast.
    mine->triggered = mine->detonated = true;
    if (SphereCollider* sphere = mine->TriggerSphere()) sphere->setEnabled(false);
    // Runs on the mine, whose sound, mesh and box the routine uses; the trigger child never fills
    // in its own.
    mine->StartRoutine("Detonate", mine->Detonate());
}

// The amount is ignored: any hit sets the mine off. The trigger child takes no damage, so only the
// mine itself answers.
void QuillomarMineExplosion::ApplyDamage(float) {
    if (isRadiusCollider || detonated) return;
    detonated = true;
    if (SphereCollider* sphere = TriggerSphere()) sphere->setEnabled(false);
    StartRoutine("Detonate", Detonate());
    StartRoutine("DetectDestroyed", DetectDestroyed());
}

Routine QuillomarMineExplosion::Detonate() {
    AudioSource* sound = aSource_.get();
    if (triggered) {
        if (sound && beepFx) {
            sound->clip = beepFx;
            sound->Play();
        }
        co_await WaitForSeconds{damageDelay};
    }
    const Vector3 centre = transform().position();
    if (QuillomarWeaponEffects* effects = WeaponEffectsComponent.get()) effects->ExplosionEffect(centre);
    if (RenderComponent* mesh = mesh_.get()) mesh->setEnabled(false);
    if (sound && explosionFX) {
        sound->clip = explosionFX;
        sound->pitch = BlastPitch();
        sound->Play();
    }
    audioPlayed = true;
    if (!triggered) co_await WaitForSeconds{damageDelay};
    HurtAround(centre);
    // The box may go only after HurtAround, whose line test counts a target as reached when the
    // line ends on this very box.
    if (BoxCollider* box = box_.get()) box->setEnabled(false);
}

// Everything reached takes the full explosionDamage, near or far.
void QuillomarMineExplosion::HurtAround(const Vector3& centre) {
    Blast blast;
    blast.centre = centre;
    blast.damage = explosionDamage;
    blast.player = player_.get();
    blast.propOrder = {Kind::Breakable, Kind::Explosive, Kind::Mine, Kind::AppleFall};
    // The search goes half as far again as the trigger sphere: 3 metres give 4.5. The mine's box
    // must lie on a layer of blastMask, or the line test cannot find it.
    for (Collider* c : Reached(centre, 1.5f * radius, blastMask, gameObject())) {
        GameObject& target = c->gameObject();
        // Reached only when nothing of the blast's layers stands between it and the mine.
        if (!Physics::Linecast(target.transform().position(), centre, &hit, uint32_t(blastMask),
                               QueryTriggerInteraction::Ignore) ||
            hit.collider != box_.get())
            continue;
        HurtByBlast(target, blast);
        // The push is given the plain radius, not the wider reach of the search.
        PushByBlast(target, centre, blastForce, radius);
    }
}

// Checks twice a second and holds the object until its own sound has ended, as destroying it
// sooner would cut the blast short. A trigger child would wait here for ever; ApplyDamage, which
// starts this, turns it away.
Routine QuillomarMineExplosion::DetectDestroyed() {
    while (isRadiusCollider || !audioPlayed || (aSource_ && aSource_->isPlaying())) co_await WaitForSeconds{0.5f};
    FreePickupMarksAndArrows(gameObject());
    world().Destroy(&gameObject());
}

}  // namespace quill
