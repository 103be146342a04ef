// Characters' shots and blows: aim, tracer, the first hit that is not the shooter, damage.
#include "game/npc/npc_attack.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/renderers.h"
#include "game/npc/ai.h"
#include "game/npc/character_damage.h"
#include "game/npc/location_damage.h"
#include "game/player/camera_control.h"
#include "game/player/lean_collider_damage.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/damage_receivers.h"
#include "game/weapons/weapon_effects.h"

namespace quill {

namespace {
// Closer than this the shot goes exactly to the aim point.
constexpr float kExactAimRange = 2.5f;
// The brain's call to Fire makes one shot, and Update repeats the call until the burst is used up
// or the target is gone. FireOneShot picks the aim point, casts the ray and gives the first
// foreign collider to HitCollider, which pushes the body and chooses the damage receiver by layer.
// The calls are tied together by shared state: Fire opens the burst and stamps shootStartTime,
// Update closes it, and LateUpdate times the muzzle flash from the same stamp. The player's walker
// and weapon effects are looked up once per enabling and serve the aim height, tracers and
// impacts.
bool IsPlayerLayer(int layer) { return layer == 11 || layer == 20; }
}  // namespace

void QuillomarNPCAttack::Describe(Fields<QuillomarNPCAttack>& f) {
    using A = QuillomarNPCAttack;
    f("AIComponent", &A::AIComponent)("WeaponEffectsComponent", &A::WeaponEffectsComponent)("FPSWalker", &A::FPSWalker)
     ("playerObj", &A::playerObj)("myTransform", &A::myTransform)("inaccuracy", &A::inaccuracy).min(0)
     ("fireRate", &A::fireRate).min(0)("burstShots", &A::burstShots).min(0)("randomShots", &A::randomShots).min(0)
     ("force", &A::force)("damage", &A::damage)("isMeleeAttack", &A::isMeleeAttack)("damageAmt", &A::damageAmt)
     ("doneShooting", &A::doneShooting)("shotsFired", &A::shotsFired)("randBurstState", &A::randBurstState)
     ("randShotsAmt", &A::randShotsAmt)("shooting", &A::shooting)("reloading", &A::reloading)
     ("mFlashState", &A::mFlashState)("rayOrigin", &A::rayOrigin)("targetPos", &A::targetPos)
     ("targetDir", &A::targetDir)("muzzleFlash", &A::muzzleFlash)("muzzleFlashTransform", &A::muzzleFlashTransform)
     ("firesnd", &A::firesnd)("fireFxRandPitch", &A::fireFxRandPitch)("aSource", &A::aSource)
     ("shootStartTime", &A::shootStartTime);
    f.operation("Fire", &A::Fire);
}

void QuillomarNPCAttack::OnEnable() {
    myTransform = &transform();
    if (muzzleFlash) muzzleFlashTransform = &muzzleFlash->transform();
    AIComponent = GetComponent<QuillomarAI>();
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world())) {
        playerObj = control->playerObj;
        if (GameObject* player = playerObj.get()) {
            FPSWalker = player->GetComponent<QuillomarFPSRigidBodyWalker>();
            if (auto* hub = player->GetComponent<QuillomarFPSPlayer>(); hub && hub->weaponObj)
                WeaponEffectsComponent = hub->weaponObj->GetComponent<QuillomarWeaponEffects>();
        }
        // Used when the player's own component led to no weapon effects.
        if (!WeaponEffectsComponent && control->weaponObj)
            WeaponEffectsComponent = control->weaponObj->GetComponent<QuillomarWeaponEffects>();
    }
    aSource = GetComponent<AudioSource>();
    // Two intervals in the past, so neither pacing nor flash sees a recent shot: at a rate of
    // 0.097 this is -0.194, and at time 0 the interval is already over.
    shootStartTime = -2 * fireRate;
}

bool QuillomarNPCAttack::TargetStillThere() const {
    const QuillomarAI* brain = AIComponent.get();
    return brain && (brain->TargetIsPlayerOrLean() || brain->TargetIsLiveNpc());
}

void QuillomarNPCAttack::Update() {
    const float now = Time::time();
    // Lets the next Fire shoot as soon as the interval has passed.
    if (now > shootStartTime + fireRate) shooting = false;
    // doneShooting is cleared only by a shot, so this loop continues a burst but never opens one.
    // With burstShots 3 and one extra shot, the brain's call makes the first and this branch the
    // other three. With both amounts at 0, the first shot already fails the test.
    if (!doneShooting && shotsFired < burstShots + randShotsAmt && TargetStillThere()) {
        Fire();
        // Drawn once per burst. The upper end is excluded, so randomShots 3 adds 0, 1 or 2.
        if (!randBurstState) {
            randShotsAmt = randomShots > 0 ? Random::Range(0, randomShots) : 0;
            randBurstState = true;
        }
        return;
    }
    // Reached when the burst is complete or its target is lost, and on idle frames. Without the
    // reset, the next burst would start with the old count.
    shotsFired = 0;
    doneShooting = true;
    randBurstState = false;
}

void QuillomarNPCAttack::LateUpdate() {
    MeshRenderer* flash = muzzleFlash.get();
    if (!flash) return;
    // The flash lasts about a third of the interval: 0.032 s at a rate of 0.097.
    if (Time::time() - shootStartTime < 0.33f * fireRate) {
        // Each shot raises the flag once, and showing the flash lowers it, which allows the other
        // branch to switch the flash off.
        if (mFlashState) {
            flash->setEnabled(true);
            mFlashState = false;
        }
    } else if (!mFlashState) {
        flash->setEnabled(false);
    }
}

void QuillomarNPCAttack::HideMuzzleFlash() {
    if (MeshRenderer* flash = muzzleFlash.get()) flash->setEnabled(false);
}

void QuillomarNPCAttack::Fire() {
    if (reloading) {
        shooting = false;
        return;
    }
    // A call inside the interval makes no shot. One that finds the interval over only clears the
    // flag and leaves the shot to the next call.
    if (shooting) {
        if (Time::time() - shootStartTime > fireRate) shooting = false;
        return;
    }
    FireOneShot();
    // Stamped after the shot, because FireOneShot enables the component, and OnEnable would put
    // this time back into the past.
    shootStartTime = Time::time();
    shooting = true;
    doneShooting = false;
}

// Needs a brain; FireOneShot checks for one before calling.
Vector3 QuillomarNPCAttack::AimPoint() const {
    const QuillomarAI& brain = *AIComponent;
    Vector3 aim = brain.lastVisibleTargetPosition;
    if (Distance(transform().position(), aim) <= kExactAimRange) return aim;
    // The axes are drawn separately, so at an inaccuracy of 0.5 the point can move by up to about
    // 0.87 in total.
    const Vector3 scatter(Random::Range(-inaccuracy, inaccuracy), Random::Range(-inaccuracy, inaccuracy),
                          Random::Range(-inaccuracy, inaccuracy));
    aim += scatter;
    const QuillomarFPSRigidBodyWalker* walker = FPSWalker.get();
    const bool low = walker && (walker->crouched || walker->prone);
    // An empty TargetAIComponent stands for the player as target. The registry sets
    // targetEyeHeight to a quarter of the capsule's height, so a capsule of 2 raises the aim by
    // 0.5.
    if (!brain.TargetAIComponent && !low) {
        // A standing player is shot at higher up.
        const GameObject* player = playerObj.get();
        aim += (player ? player->transform().up() : vec3::up) * brain.targetEyeHeight;
    }
    return aim;
}

void QuillomarNPCAttack::FireOneShot() {
    QuillomarAI* brain = AIComponent.get();
    if (!brain) return;
    // These three fields are set in this order because the direction needs both points, and
    // HitCollider later reads targetDir.
    targetPos = AimPoint();
    rayOrigin = transform().position() + vec3::up * brain->eyeHeight;
    targetDir = Normalized(targetPos - rayOrigin);

    // The tracer starts at the muzzle, while the ray that decides the hit starts at eye height.
    if (muzzleFlashTransform && WeaponEffectsComponent)
        WeaponEffectsComponent->BulletTracers(targetDir, muzzleFlashTransform->position(), -3, 0, false);

    // The first collider the physics lists that is not the shooter's own.
    const float reach = Distance(rayOrigin, targetPos);
    // The ray ends at the aim point, so things behind it are not struck. A zero direction casts
    // nothing, but the sound and the shot count still follow.
    if (targetDir != Vector3(0)) {
        const std::vector<RaycastHit> hits = PhysicsWorld::Of(world()).RaycastAll(
            rayOrigin, targetDir, reach, brain->searchMask, QueryTriggerInteraction::UseGlobal);
        for (const RaycastHit& hit : hits) {
            // The ray starts at the shooter's own eyes and may meet its own colliders first.
            if (!hit.collider || hit.collider->transform().IsChildOf(transform())) continue;
            HitCollider(hit);
            break;
        }
    }

    if (AudioSource* source = aSource.get()) {
        source->clip = firesnd;
        source->pitch = Random::Range(fireFxRandPitch, 1.0f);
        // Dividing by the source's volume cancels it: at 0.5 the scale is 1.6, and the product
        // stays 0.8. The volume check keeps the division from meeting zero.
        if (source->volume > 0 && firesnd) source->PlayOneShot(firesnd, 0.8f / source->volume);
    }
    ++shotsFired;
    mFlashState = true;
    // The rest of the burst and the flash depend on this component's frame updates.
    setEnabled(true);
}

void QuillomarNPCAttack::HitCollider(const RaycastHit& hit) {
    Collider& collider = *hit.collider;
    GameObject& struck = collider.gameObject();
    // A force acts over one physics step, so dividing by the step makes the push independent of
    // its length. A force of 20 at a step of 0.02 becomes 10, and 10 over 0.02 s gives 0.2.
    if (Rigidbody* body = collider.attachedRigidbody())
        body->AddForceAtPosition(force * targetDir / (Time::fixedDeltaTime() * 100), hit.point, ForceMode::Force);
    if (!IsPlayerLayer(struck.layer()) && WeaponEffectsComponent)
        WeaponEffectsComponent->ImpactEffects(&collider, hit.point, true, isMeleeAttack, hit.normal);

    damageAmt = Random::Range(damage, 2 * damage);
    Transform& me = transform();
    // Layers without a case still get the push and the impact effects, but no damage.
    switch (struck.layer()) {
        case 0: DamageByLayer(struck, damageAmt, targetDir, me.position(), &me); break;
        case 11:
            if (auto* player = struck.GetComponent<QuillomarFPSPlayer>()) player->ApplyDamage(damageAmt, &me, isMeleeAttack);
            if (auto* lean = struck.GetComponent<QuillomarLeanColliderDamage>()) lean->ApplyDamage(damageAmt);
            break;
        case 20:  // the player's lean capsule passes the hit on
            if (auto* lean = struck.GetComponent<QuillomarLeanColliderDamage>()) lean->ApplyDamage(damageAmt);
            break;
        // Both receivers are told the hit is not the player's, so a body part passes the amount on
        // unscaled and plays no head-shot sound.
        case 13:
            if (auto* character = struck.GetComponent<QuillomarCharacterDamage>())
                character->ApplyDamage(damageAmt, Vector3(0), me.position(), &me, false, false, nullptr, 0);
            if (auto* part = struck.GetComponent<QuillomarLocationDamage>())
                part->ApplyDamage(damageAmt, Vector3(0), me.position(), &me, false, false);
            break;
        default: break;
    }
}

}  // namespace quill
