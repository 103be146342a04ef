// Impact particles and sounds by surface, bullet marks, tracers and explosion particles.
#include "game/weapons/weapon_effects.h"

#include <cmath>

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/render/camera.h"
#include "engine/render/particles.h"
#include "game/player/camera_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/weapons/fade_out_decals.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/surface_table.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Each call pairs a text key with a pointer to a member and returns something that can be called
// again, so the keys run on in chains. The softRange closing the sounds chain comes right after
// hitVolumeAmt and matches its 0 to 1 scale.
void QuillomarWeaponEffects::Describe(Fields<QuillomarWeaponEffects>& f) {
    using E = QuillomarWeaponEffects;
    f("PlayerWeaponsComponent", &E::PlayerWeaponsComponent)("WeaponBehaviorComponent", &E::WeaponBehaviorComponent)(
        "FPSWalkerComponent", &E::FPSWalkerComponent)("CameraControlComponent", &E::CameraControlComponent)(
        "weaponObj", &E::weaponObj);
    f("dirtImpact", &E::dirtImpact)("metalImpact", &E::metalImpact)("woodImpact", &E::woodImpact)(
        "waterImpact", &E::waterImpact)("glassImpact", &E::glassImpact)("fleshImpact", &E::fleshImpact)(
        "stoneImpact", &E::stoneImpact)("explosion", &E::explosion)("explosionObj", &E::explosionObj);
    f("npcTracerParticles", &E::npcTracerParticles)("playerTracerParticles", &E::playerTracerParticles)(
        "bubbleParticles", &E::bubbleParticles);
    f("dirtMarksID", &E::dirtMarksID)("metalMarksID", &E::metalMarksID)("woodMarksID", &E::woodMarksID)(
        "glassMarksID", &E::glassMarksID)("stoneMarksID", &E::stoneMarksID)("dirtMarksMeleeID", &E::dirtMarksMeleeID)(
        "metalMarksMeleeID", &E::metalMarksMeleeID)("woodMarksMeleeID", &E::woodMarksMeleeID)(
        "markObjID", &E::markObjID);
    f("defaultImpactSounds", &E::defaultImpactSounds)("defaultImpactSoundsMelee", &E::defaultImpactSoundsMelee)(
        "metalImpactSounds", &E::metalImpactSounds)("metalImpactSoundsMelee", &E::metalImpactSoundsMelee)(
        "woodImpactSounds", &E::woodImpactSounds)("woodImpactSoundsMelee", &E::woodImpactSoundsMelee)(
        "waterImpactSounds", &E::waterImpactSounds)("glassImpactSounds", &E::glassImpactSounds)(
        "fleshImpactSounds", &E::fleshImpactSounds)("fleshImpactSoundsMelee", &E::fleshImpactSoundsMelee)(
        "stoneImpactSounds", &E::stoneImpactSounds)("stoneImpactSoundsMelee", &E::stoneImpactSoundsMelee)(
        "hitSound", &E::hitSound)("hitVolumeAmt", &E::hitVolumeAmt).softRange(0, 1);
    f("impactObj", &E::impactObj)("partSys", &E::partSys)("tracerParticles", &E::tracerParticles)(
        "numParticlesAlive", &E::numParticlesAlive)("rotateParticle", &E::rotateParticle)("randvel", &E::randvel);
    f("waterSplash", &E::waterSplash)("rippleEffect", &E::rippleEffect)("bubblesEffect", &E::bubblesEffect)(
        "splashTrail", &E::splashTrail)("impactObjID", &E::impactObjID);
}

// Fills in just the references that are still empty, so those assigned beforehand stay. The order
// matters: the weapon root is settled before its player weapons are looked up, and the camera
// control is found before the walker, which is reached through that control's playerObj. Without a
// main camera the last two may stay null, so BulletTracers checks both before use.
void QuillomarWeaponEffects::Start() {
    if (!weaponObj) weaponObj = &gameObject();
    if (!PlayerWeaponsComponent) PlayerWeaponsComponent = weaponObj->GetComponent<QuillomarPlayerWeapons>();
    if (CameraControlComponent && FPSWalkerComponent) return;
    Camera* cam = Camera::MainOf(world());
    if (!cam) return;
    if (!CameraControlComponent) CameraControlComponent = cam->GetComponent<QuillomarCameraControl>();
    if (QuillomarCameraControl* control = CameraControlComponent.get())
        if (!FPSWalkerComponent && control->playerObj)
            FPSWalkerComponent = control->playerObj->GetComponent<QuillomarFPSRigidBodyWalker>();
}

// A rate of 0.5 rounds to 0 and one of 1.5 to 2, so an emitter with a very low rate can give an
// empty burst.
int EmitCount(const ParticleEmitter& emitter) { return int(std::nearbyint(emitter.emissionRate)); }

// --- impacts -------------------------------------------------------------------------------

// Shotgun pellets and automatic fire would drown each other out at full volume.
float QuillomarWeaponEffects::PlayerHitVolume() const {
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    if (!weapon || weapon->meleeActive) return 1.0f;  // an off-hand attack
    // Tested before semiAuto, so a semi-automatic weapon firing several projectiles gets 0.2 per
    // hit rather than 1.0.
    if (weapon->projectileCount > 1) return 0.2f;
    return weapon->semiAuto ? 1.0f : 0.8f;
}

// The tag of the object hit picks a surface row, which decides the impact object, the sound list
// and whether particles follow the normal. Later steps read these choices from members:
// EmitRotatedParticle needs rotateParticle and PlayerHitVolume needs WeaponBehaviorComponent, so
// both must be set before those calls.
void QuillomarWeaponEffects::ImpactEffects(Collider* hitcol, const Vector3& hitPoint, bool NpcAttack, bool meleeAttack,
                                           const Vector3& rayNormal) {
    if (!hitcol) return;
    if (const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get())
        WeaponBehaviorComponent = weapons->CurrentWeaponBehaviorComponent;
    const SurfaceRow& row = SurfaceFor(hitcol->gameObject().tag);
    // The row holds pointers to members, so the table names a field and this component supplies
    // the object.
    impactObj = this->*row.impact;
    rotateParticle = row.rotateParticles;
    const std::vector<Asset<AudioClip>>& sounds = this->*(meleeAttack ? row.soundsMelee : row.sounds);
    // The first clip stands for the whole list: if it is unset, the clip of the previous impact is
    // kept, as with an empty list. The index relies on Range leaving out its upper bound, so three
    // clips give 0, 1 or 2.
    if (!sounds.empty() && sounds.front()) hitSound = sounds[size_t(Random::Range(0, int(sounds.size())))];

    // A surface without an impact object skips the particles but still gets its sound.
    if (GameObject* impact = impactObj.get()) {
        impact->SetActive(true);
        impact->transform().setPosition(hitPoint);
        for (Transform* child : impact->transform().children()) {
            ParticleEmitter* emitter = child->gameObject().GetComponent<ParticleEmitter>();
            if (!emitter) continue;
            partSys = emitter;
            EmitRotatedParticle(emitter, rayNormal);
        }
    }

    hitVolumeAmt = NpcAttack ? 1.0f : PlayerHitVolume();
    QuillomarPlayAudioAtPos::PlayClipAt(hitSound, hitPoint, hitVolumeAmt, 1, 1, 3, 500);
}

void QuillomarWeaponEffects::EmitRotatedParticle(ParticleEmitter* partSysToRotate, const Vector3& direction) {
    if (!partSysToRotate) return;
    // The count is taken once, because the loop below uses the same number to find the particles
    // this call added.
    const int n = EmitCount(*partSysToRotate);
    if (n <= 0) return;
    partSysToRotate->Emit(n);
    if (!rotateParticle) return;
    // The newest particles are the last ones; turn those just emitted along the normal.
    std::vector<Particle>& live = partSysToRotate->particles();
    numParticlesAlive = int(live.size());
    const float startSpeed = partSysToRotate->startSpeed;
    // With 50 particles alive after a burst of 8, indices 42 to 49 are turned. The max keeps the
    // start at 0 when fewer are alive than were asked for.
    for (int i = std::max(0, numParticlesAlive - n); i < numParticlesAlive; ++i) {
        // About half the particles are slow and half fast, which spreads the burst along the
        // normal. At a startSpeed of 4 the slow ones get 0.4 to 4 and the fast ones 5 to 7.
        if (Random::value() > 0.5f)
            randvel = startSpeed * Clamp(Random::value(), 0.1f, 1.0f);
        else
            randvel = startSpeed + startSpeed * Clamp(Random::value(), 0.25f, 0.75f);
        Particle& p = live[size_t(i)];
        // Velocities are held in the emitter's simulation space, so a local-space emitter needs
        // the world direction turned into its own axes first.
        p.velocity = partSysToRotate->worldSpace ? direction * randvel
                                                 : partSysToRotate->transform().InverseTransformDirection(direction) *
                                                       randvel;
    }
}

// --- marks ---------------------------------------------------------------------------------

void QuillomarWeaponEffects::BulletMarks(const RaycastHit& hit, bool meleeAttack) {
    Collider* hitcol = hit.collider;
    if (!hitcol) return;
    GameObject& hitObject = hitcol->gameObject();
    const SurfaceRow& row = SurfaceFor(hitObject.tag);
    // The member pointer is null for a surface that has no marks of this kind, hence the test
    // before it is applied.
    const SurfaceRow::Marks marksField = meleeAttack ? row.marksMelee : row.marks;
    const std::vector<int>* marks = marksField ? &(this->*marksField) : nullptr;
    // Chosen ahead of the suppression test, so markObjID can change even when no mark is placed.
    if (marks && !marks->empty()) markObjID = (*marks)[size_t(Random::Range(0, int(marks->size())))];

    if (SuppressesMarks(hitObject.tag, hitObject.layer())) return;
    // Without a mark list for the surface there is nothing to place (index 0 is the sounds' ring).
    if (!marks || marks->empty()) return;
    QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
    if (!pool) return;
    // Lifted 0.025 off the surface along the normal, so the mark does not lie in the same plane
    // and flicker against it.
    GameObject* root = pool->SpawnPooledObj(markObjID, hit.point + hit.normal * 0.025f, QuatIdentity());
    if (!root || root->transform().childCount() == 0) return;
    Transform& mark = *root->transform().GetChild(0);
    if (QuillomarFadeOutDecals* fade = mark.gameObject().GetComponent<QuillomarFadeOutDecals>()) fade->InitializeDecal();

    // The mark is detached while its root is moved to the target, rescaled and turned; otherwise
    // those changes would carry over to it. Its rotation and scale are then worked out free of any
    // parent.
    mark.SetParent(nullptr);
    // Takes the shortest turn that brings the mark's up axis onto the hit normal, so its local y
    // points out of the surface.
    mark.setRotation(FromToRotation(mark.up(), hit.normal) * mark.rotation());
    Vector3 markScale = mark.localScale();

    // The root follows the object that was hit and cancels its scale, so the mark keeps its size.
    Transform& target = hit.transform ? *hit.transform : hitcol->transform();
    Transform& rootTransform = root->transform();
    rootTransform.SetParent(&target);
    rootTransform.setLocalScale(vec3::one);
    rootTransform.setRotation(target.rotation());
    auto isOne = [](const Vector3& s) { return SqrMagnitude(s - vec3::one) < 1e-10f; };
    const Transform* targetParent = target.parent();
    // A target scaled (2, 1, 4) gives the root (0.5, 1, 0.25), and the product is 1 on each axis.
    // An unscaled target under a parent scaled 2 gives 0.5 instead. Scale is looked for on the
    // target first and then one level up, no further.
    if (isOne(target.localScale()) && targetParent) {
        if (!isOne(targetParent->localScale())) rootTransform.setLocalScale(vec3::one / targetParent->localScale());
    } else {
        rootTransform.setLocalScale(vec3::one / target.localScale());
    }

    mark.SetParent(&rootTransform);
    if (!meleeAttack) {
        // One random amount goes to both x and z, so the mark keeps its outline better than with
        // two separate ones; y, along the normal, is untouched. A scale of 1 becomes 0.75 to 1.25.
        const float grow = Random::Range(-0.25f, 0.25f);
        markScale.x += grow;
        markScale.z += grow;
    }
    // Set after the mark is back under the root, so the saved size replaces whatever local scale
    // the reparenting left.
    mark.setLocalScale(markScale);
    const int degrees = meleeAttack ? Random::Range(-70, 70) : Random::Range(-50, 50);
    // Spinning about the normal through the hit point varies the look of repeated marks while they
    // stay flat on the surface.
    mark.RotateAround(hit.point, hit.normal, float(degrees));
}

// --- tracers and explosions ----------------------------------------------------------------

void QuillomarWeaponEffects::BulletTracers(const Vector3& direction, const Vector3& position, float tracerDist,
                                           float tracerDistSwim, bool isPlayer) {
    const QuillomarCameraControl* control = CameraControlComponent.get();
    const bool thirdPerson = control && control->thirdPersonActive;
    tracerParticles = (!isPlayer || thirdPerson) ? npcTracerParticles : playerTracerParticles;

    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (walker && walker->holdingBreath) {
        ParticleEmitter* bubbles = bubbleParticles.get();
        if (!bubbles) return;
        // Bubbles start behind the given position, against the shot, while a tracer starts ahead
        // of it.
        bubbles->transform().setPosition(position - direction * tracerDistSwim);
        // A zero direction gives no heading, so the emitter then keeps its former one.
        if (SqrMagnitude(direction) > 0) bubbles->transform().setForward(direction);
        bubbles->Emit(EmitCount(*bubbles));
        return;
    }
    ParticleEmitter* tracer = tracerParticles.get();
    if (!tracer) return;
    tracer->transform().setPosition(position + direction * tracerDist);
    tracer->Emit(EmitCount(*tracer));
    std::vector<Particle>& live = tracer->particles();
    numParticlesAlive = int(live.size());
    if (live.empty()) return;
    // The direction is not normalized here, so its length scales the tracer's speed as well as its
    // starting distance.
    const Vector3 velocity = direction * tracer->startSpeed;
    // The newest particle is the last one, and it alone is given the shot's velocity.
    live.back().velocity = tracer->worldSpace ? velocity : tracer->transform().InverseTransformDirection(velocity);
}

// Moves the one shared explosion object to the blast and fires the emitters on its direct
// children; the object's rotation is left alone.
void QuillomarWeaponEffects::ExplosionEffect(const Vector3& position) {
    GameObject* blast = explosion.get();
    if (!blast) return;
    blast->transform().setPosition(position);
    explosionObj = blast;
    for (Transform* child : blast->transform().children())
        if (ParticleEmitter* emitter = child->gameObject().GetComponent<ParticleEmitter>())
            emitter->Emit(EmitCount(*emitter));
}


}  // namespace quill
