// What a hit leaves behind: impact particles and sounds chosen by the surface, bullet marks
// taken from the pool, tracers of shots and the explosion particles. One component on the
// player's weapon root; the character attacks and arrows use it too.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class AudioClip;
class Collider;
class ParticleEmitter;
class QuillomarCameraControl;
class QuillomarFPSRigidBodyWalker;
class QuillomarPlayerWeapons;
class QuillomarWeaponBehavior;
struct RaycastHit;

// Particles per burst: the emitter's rate per second taken to the nearest whole number,
// halves to even.
int EmitCount(const ParticleEmitter& emitter);

class QuillomarWeaponEffects : public Component {
public:
    // --- references, found at start-up; the current weapon is read again at every impact ---
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<GameObject> weaponObj;

    // --- impact objects: each has children with particle emitters, moved to every hit ---
    Ref<GameObject> dirtImpact, metalImpact, woodImpact, waterImpact, glassImpact, fleshImpact, stoneImpact;
    Ref<GameObject> explosion;     // explosion particles, moved to each blast
    Ref<GameObject> explosionObj;  // the one in use

    // --- tracers ---
    Ref<ParticleEmitter> npcTracerParticles;     // NPC shots and the third-person view
    Ref<ParticleEmitter> playerTracerParticles;  // first-person shots
    Ref<ParticleEmitter> bubbleParticles;        // bubble trail under water

    // --- marks: pool indices of the mark templates, one picked at random per mark ---
    std::vector<int> dirtMarksID, metalMarksID, woodMarksID, glassMarksID, stoneMarksID;
    std::vector<int> dirtMarksMeleeID, metalMarksMeleeID, woodMarksMeleeID;
    int markObjID = 0;

    // --- impact sounds per surface ---
    std::vector<Asset<AudioClip>> defaultImpactSounds, defaultImpactSoundsMelee;
    std::vector<Asset<AudioClip>> metalImpactSounds, metalImpactSoundsMelee;
    std::vector<Asset<AudioClip>> woodImpactSounds, woodImpactSoundsMelee;
    std::vector<Asset<AudioClip>> waterImpactSounds, glassImpactSounds;
    std::vector<Asset<AudioClip>> fleshImpactSounds, fleshImpactSoundsMelee;
    std::vector<Asset<AudioClip>> stoneImpactSounds, stoneImpactSoundsMelee;
    Asset<AudioClip> hitSound;  // the last impact's sound; kept when the chosen list is empty
    float hitVolumeAmt = 1;     // volume of the last impact sound, 0..1

    // --- runtime ---
    Ref<GameObject> impactObj;
    Ref<ParticleEmitter> partSys;
    Ref<ParticleEmitter> tracerParticles;
    int numParticlesAlive = 0;   // particles turned by the last emission
    bool rotateParticle = false; // the surface's particles go along the hit normal
    float randvel = 0;           // speed given to the last turned particle, m/s

    // --- water effects, used by the water zone ---
    Ref<GameObject> waterSplash, rippleEffect, bubblesEffect, splashTrail;
    int impactObjID = 0;

    static void Describe(Fields<QuillomarWeaponEffects>& f);

    void Start() override;

    // Particles and sound of one hit, by the surface of hitcol.
    void ImpactEffects(Collider* hitcol, const Vector3& hitPoint, bool NpcAttack, bool meleeAttack,
                       const Vector3& rayNormal);
    // Emits the emitter's rate of particles; on a turning surface they fly along direction.
    void EmitRotatedParticle(ParticleEmitter* partSysToRotate, const Vector3& direction);
    // A mark from the pool stuck on what the hit found.
    void BulletMarks(const RaycastHit& hit, bool meleeAttack);
    // One tracer (or bubble trail under water) of a shot from position along direction.
    void BulletTracers(const Vector3& direction, const Vector3& position, float tracerDist, float tracerDistSwim,
                       bool isPlayer);
    // The explosion particles at position.
    void ExplosionEffect(const Vector3& position);

private:
    float PlayerHitVolume() const;
};

}  // namespace quill
