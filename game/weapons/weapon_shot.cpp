// A weapon's shot: the fire gates and the shot clock, the shot routine with its spread, ray
// casts, melee casts and projectiles, and the hand-over of every hit to what was hit.
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/damage_receivers.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/projectiles.h"
#include "game/weapons/weapon_effects.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Each gate returns before a shot is committed, though a refused call can still change
// cantFireState, waterFireState and the clock fields. Once past the last gate, the sound is played
// or queued, the clock moves on by one fireRate, any reload is broken off and FireOneShot does the
// actual shooting.
void QuillomarWeaponBehavior::Fire() {
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!walker) return;
    const float now = Time::time();

    // 1. Rounds, and one shot per press for semi auto.
    if (!meleeActive) {
        // The rounds come from bulletsLeft for a weapon that reloads and straight from ammo for
        // one that does not; FireOneShot takes the round from the same counter.
        if (doReload ? bulletsLeft <= 0 : ammo <= 0) return;
        if (semiAuto && semiState) return;
    }
    // 2. View.
    if (CameraRotating() || (disableFiring && ThirdPerson())) return;
    // 3. Under water.
    if (walker->holdingBreath && !(meleeActive || (fireableUnderwater && !walker->lowerGunForSwim))) {
        // cantFireState is cleared with the first refusal, so holding the trigger under water
        // clicks once instead of on every call.
        if (cantFireState) {
            if (AudioSource* fx = otherfx.get(); fx && noammoSnd) fx->PlayOneShot(noammoSnd, 1);
            cantFireState = false;
            waterFireState = true;
        }
        return;
    }
    // 4. Reloads: a shotgun part-way through loading may fire once two steps are in.
    if (!meleeActive) {
        if (doReload) {
            if (!IsShellByShell()) {
                if (reloading()) return;
            } else if (reloading()) {
                // With bulletsToReload at 1, a shotgun still loading needs at least 2 rounds in it
                // and more than reloadTime since reloadEndTime before it may break off the load.
                if (bulletsLeft < 2 * bulletsToReload || now - reloadEndTime <= reloadTime) return;
            } else if (bulletsLeft <= 0) {
                return;
            }
        } else if (ammo <= 0) {
            return;
        }
    }
    // 5-7. Raised, recovered from a sprint, ready after the switch.
    if (!((canShoot && !Switching()) || doReleaseFire || meleeActive)) return;
    // A bash, a shot fired on release and the third-person view all skip the sprint recovery, but
    // the switch delay on the next line holds for them too.
    if (!(now > recoveryTime + recoveryTimeAmt || ThirdPerson() || doReleaseFire || meleeActive)) return;
    if (!(now > startTime + readyTimeAmt)) return;

    // 8-10. The shot clock runs on the audio clock for fast weapons, else on game time.
    const double audioNow = AudioSettings::dspTime();
    // A repeated audio clock reading, equal to oldTime, counts as no usable clock and falls
    // through to game time, as does a fireRate of 0.3 or more.
    if (audioNow != oldTime && fireRate < 0.3f) {
        time = audioNow;
        audioDisabled = false;
    } else {
        time = now;
        if (!audioDisabled) {
            // The two clocks have different origins, so times stored from one mean nothing on the
            // other. They are zeroed once on entering game time; audioDisabled keeps later calls
            // from wiping the spacing between shots.
            lastFireTime = nextFireTime = 0;
            audioDisabled = true;
        }
    }
    // With lastFireTime 10.0, nextFireTime 10.1 and fireRate 0.1, a call at 10.07 stops here
    // because it is before 10.08. A call at 10.09 goes on and, with a schedulingTime of 0.05, also
    // passes the last gate, since 10.09 is later than 10.05.
    if (time < lastFireTime + 0.8 * fireRate) return;
    // After a pause the next shot is due at once. During steady fire nextFireTime is left alone,
    // so the shots stay on an even grid.
    if (time > lastFireTime + firingPauseMinimumTime) nextFireTime = time;
    // 11. Slow motion spaces shots by game time as well.
    if (Time::timeScale() < 1 && now - shootStartTime < fireRate) return;
    // 12.
    if (time <= nextFireTime - schedulingTime) return;

    firePitch = Random::Range(0.96f, 1.0f);
    if (meleeActive) {
        if (AudioSource* fire = firefx.get(); fire && meleeSnd) fire->PlayOneShot(meleeSnd, fireVol);
        silentShots = true;
    } else {
        // Only at normal speed can the sound be queued for the exact moment the shot is due; at
        // any other time scale it plays immediately.
        if (Time::timeScale() == 1) PlayerAltAutoFireSources(nextFireTime);
        else if (AudioSource* fire = firefx.get(); fire && fireSnd) fire->PlayOneShot(fireSnd, fireVol);
        // Restores the weapon's own setting, which an earlier bash may have overwritten with true.
        silentShots = initialSilentShots;
    }
    // The due time is stored, not the time of this call, so calls that come slightly early or late
    // do not shift the rhythm: a shot due at 10.1 puts the next at 10.2 even when accepted at
    // 10.09.
    lastFireTime = nextFireTime;
    nextFireTime += fireRate;
    if (doReload && IsShellByShell()) {
        bulletsReloaded = 0;
        // A stamp of -16 lies before the game's start, so no interval measured from the abandoned
        // load can look recent.
        reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
    }
    // A previous shot still waiting in its swing delay is dropped here, so two shot routines never
    // run side by side.
    StopRoutine("FireOneShot");
    StartRoutine("FireOneShot", FireOneShot());
    StopRoutine("Reload");
    setReloading(false);
    if (AudioSource* fx = otherfx.get()) fx->clip = {};
    if (!IsMelee() && !meleeActive) {
        // SprayDirection reads this count to widen the spread during a long burst, so it has to go
        // up before the routine works out its directions.
        ++bulletsJustFired;
        StartRoutine("MuzzFlash", MuzzFlash());
        if (spawnShell) StartRoutine("SpawnShell", SpawnShell());
    }
    // shootStartTime feeds the slow-motion gate above. While the walker holds an object, neither
    // it nor shooting is set, and a pending doReleaseFire stays pending.
    if (!walker->holdingObject) {
        shootStartTime = now;
        shooting = true;
        doReleaseFire = false;
    }
}

// Shots take turns on two sources, because scheduling a clip on a source that is still sounding
// would cut off the tail of the previous shot. Without aSource2 both turns fall to firefx.
void QuillomarWeaponBehavior::PlayerAltAutoFireSources(double playTime) {
    AudioSource* first = firefx.get();
    AudioSource* second = aSource2 ? aSource2.get() : first;
    if (!first || !fireSnd) return;
    first->clip = fireSnd;
    second->clip = fireSnd;
    AudioSource* source = curAutofireAsource ? first : second;
    source->volume = fireVol;
    source->PlayScheduled(playTime);
    curAutofireAsource = !curAutofireAsource;
}

// A melee attack waits for its swing and then makes one cast; a gun spends its round first and
// then sends out its rays or projectiles. MeleeCast and HitObject read meleeActive again after the
// waits, so it must keep its value until the cast is done or the bash would use the weapon's own
// range and damage.
Routine QuillomarWeaponBehavior::FireOneShot() {
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (meleeActive && walker && walker->canRun) co_await WaitForSeconds{0.15f};
    // HitObject counts flesh hits against this to limit the effects of one shot, so it starts from
    // zero for every shot.
    hitCount = 0;
    const bool melee = IsMelee() || meleeActive;
    if (melee) {
        // Melee weapons alternate left and right swings; a bash always goes left, a stab in
        // the back always comes from the right.
        if ((!swingSide && !CanBackstab()) || meleeActive) {
            SetCameraTrigger("CamMeleeSwingLeft", 1.6f);
            if (meleeActive) {
                SetWeaponTrigger("Melee");
                SetBodyTrigger("OffhandMelee");
            } else {
                SetWeaponTrigger("MeleeSwingLeft");
                SetBodyTrigger("SwingLeft");
                // True means the next swing goes right. A backstab comes from the right as well
                // and clears the flag, so the swing after it goes left.
                swingSide = true;
            }
        } else {
            SetCameraTrigger("CamMeleeSwingRight", 1.7f);
            SetWeaponTrigger("MeleeSwingRight");
            SetBodyTrigger("SwingRight");
            swingSide = false;
        }
        co_await WaitForSeconds{meleeActive ? offhandMeleeDelay : ThirdPerson() ? tpMeleeSwingDelay : meleeSwingDelay};
    } else {
        if (useWeaponKick) {
            WeaponKick();
            SetWeaponTrigger("Fire");
        }
        // One round is spent per shot, not per pellet: with projectileCount 8 the counter still
        // drops by 1. It also drops when projectileCount is 0 and nothing is sent out.
        if (doReload) --bulletsLeft;
        else --ammo;
        if (burstFire) ++burstShotsFired;
        // The player's body in the third-person view fires too.
        SetBodyTrigger("Fire");
        if (tpUseShotgunAnims) SetTriggerIfPresent(tpShotgunAnim.get(), "Pump");
        SetTriggerIfPresent(tpPistolAnim.get(), "Fire");
    }

    if (projectileCount <= 0) co_return;
    for (int i = 0; i < projectileCount; ++i) {
        // Drawn anew on each pass, so every pellet of a shotgun gets its own deviation. Melee
        // leaves the loop after one cast, whatever projectileCount says.
        direction = SprayDirection();
        if (melee) {
            MeleeCast();
            break;
        }
        // Pool index 0 stands for a plain ray shot; any other index names the pool the projectile
        // is taken from.
        if (projectilePoolIndex == 0) CastShot();
        else LaunchProjectile();
    }
}

// The spread is a sideways offset per unit forward, and the result is not normalised. With
// shotSpread 0.06, a selectable weapon set to semi auto and zoomed gives 0.06 / 5 = 0.012, and
// crouching makes it 0.009. With growth 1 and r1 at 0.25, the sideways offset is 0.009 * (1 - 0.5)
// = 0.0045.
Vector3 QuillomarWeaponBehavior::SprayDirection() {
    const bool semiSelected = fireModeSelectable && semiAuto;
    float base;
    if (Zoomed() && !IsMelee()) base = semiSelected ? shotSpread / 5 : shotSpread / 3;
    else base = semiSelected ? shotSpread * 0.5f : shotSpread;
    shotSpreadAmt = Crouched() ? base * 0.75f : base;
    float growth = 1;
    if (useRecoilIncrease) {
        // The factor stays at 1.2 until the burst is longer than shotsBeforeRecoil and then
        // climbs. With shotsBeforeRecoil 4, aimDirRecoilIncrease 1.2 and the sixth shot, it is (6
        // - 4 + 1) to the power 1, so 3. A larger aimDirRecoilIncrease makes it climb more slowly.
        growth = bulletsJustFired > shotsBeforeRecoil
                     ? std::pow(float(bulletsJustFired - shotsBeforeRecoil + 1), 1.2f / aimDirRecoilIncrease)
                     : 1.2f;
    }
    const float r1 = Random::value(), r2 = Random::value();
    const Vector3 local{growth * shotSpreadAmt * (1 - 2 * r1), growth * shotSpreadAmt * (1 - 2 * r2), 1};
    if (ThirdPerson() && mainCamTransform) return mainCamTransform->TransformDirection(local);
    return transform().TransformDirection(local);
}

// One ray of a gun: from the camera (third person: from over the player's shoulder towards
// what the camera aims at), continued beneath water.
void QuillomarWeaponBehavior::CastShot() {
    // mainCamTransform must be set before a shot gets here; it is dereferenced without a test.
    const Transform& cam = *mainCamTransform;
    const uint32_t mask = uint32_t(bulletMask);
    RaycastHit hit;
    bool found = false;
    if (ThirdPerson() && playerObj) {
        const Transform& player = playerObj->transform();
        const Vector3 p = player.position() + player.up() * 0.8f;
        const float d = Distance(cam.position(), p);
        // Used when the aiming ray meets nothing: a point about 20 units out along the camera's
        // view. The ray itself starts as far from the camera as the shoulder is, so things between
        // camera and player do not catch it.
        Vector3 aim = cam.position() + (cam.forward() + direction) * 20.0f;
        RaycastHit aimHit;
        if (Physics::Raycast(cam.position() + cam.forward() * d, cam.forward() + direction, &aimHit, range, mask))
            aim = aimHit.point;
        lookDirection = Distance(aim, p) < 0.00001f ? Vector3(0) : Normalized(aim - p);
        const float m = 0.9f * Distance(player.position(), cam.position());
        // The shoulder ray decides whether there is a hit at all. Something closer than 1.5 is hit
        // directly, so cover right beside the player stops the shot even if the camera sees past
        // it. Anything farther is cast again from near the camera, so the impact lies where the
        // camera aims.
        if (Physics::Raycast(p, lookDirection, &hit, range, mask)) {
            if (hit.distance < 1.5f) {
                HitObject(hit, lookDirection, false);
                found = true;
            } else if (Physics::Raycast(cam.position() + cam.forward() * m, cam.forward() + direction, &hit, range,
                                        mask)) {
                HitObject(hit, cam.forward() + direction, false);
                found = true;
            }
        }
    } else {
        const bool freeAim = MouseLookComponent && MouseLookComponent->dzAiming;
        // Without free aim, direction already points along the weapon. With free aim it is added
        // to weaponLookDirection so the ray follows where the weapon has turned.
        const Vector3 along = freeAim ? weaponLookDirection + direction : direction;
        if (Physics::Raycast(cam.position(), along, &hit, range, mask)) {
            HitObject(hit, weaponLookDirection + direction, false);
            found = true;
        }
    }
    if (found) {
        const GameObject* object = hit.gameObject();
        RaycastHit below;
        // The water surface has already taken the first hit. The second ray starts there and
        // passes isSecondCast, so what lies below is damaged but shows no impact effect or mark.
        if (object && object->CompareTag("Water") &&
            Physics::Raycast(hit.point, direction, &below, range, uint32_t(liquidMask)))
            HitObject(below, direction, true);
    }
    if (useTracers) StartRoutine(EmitTracers(direction));
}

// A swing reaches out from the camera as a thin sphere, or as a ray when the sphere finds
// nothing; only the first hit counts.
void QuillomarWeaponBehavior::MeleeCast() {
    const Transform& cam = *mainCamTransform;
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    const QuillomarCameraControl* control = CameraControlComponent.get();
    const float heightMod = walker ? walker->playerHeightMod : 0;
    const uint32_t mask = uint32_t(bulletMask);
    // With a range of 2 and a playerHeightMod of 0.5, the sphere reaches 2 + 2 * 0.5 * 0.5 = 2.5,
    // while the fallback ray stays at 2.
    rangeAmt = meleeActive ? offhandMeleeRange : range;
    const float radius = 0.3f * (capsule ? capsule->radius : 0.5f);
    RaycastHit hit;
    if (ThirdPerson()) {
        // In third person the camera stands back from the player, so its zoom distance is added to
        // the reach.
        const float zoom = control ? control->zoomDistance : 0;
        if (Physics::SphereCast(cam.position(), radius, cam.forward(), &hit,
                                rangeAmt + zoom + rangeAmt * heightMod * 0.5f, mask) ||
            Physics::Raycast(cam.position(), cam.forward(), &hit, rangeAmt + zoom, mask))
            HitObject(hit, cam.forward(), false);
        return;
    }
    if (Physics::SphereCast(cam.position(), radius, weaponLookDirection + direction, &hit,
                            rangeAmt + rangeAmt * heightMod * 0.5f, mask) ||
        Physics::Raycast(cam.position(), weaponLookDirection + direction, &hit, rangeAmt, mask))
        HitObject(hit, direction, false);
}

// Bows and grenades throw a pooled object from in front of the camera: an arrow's damage and
// look-ahead grow with the draw, a grenade's fuse shortens with the hold.
void QuillomarWeaponBehavior::LaunchProjectile() {
    const Transform& cam = *mainCamTransform;
    const bool freeAim = MouseLookComponent && MouseLookComponent->dzAiming;
    float spawnDistance = freeAim ? 0.5f : projSpawnForward;
    // In third person this replaces both other distances, so the object appears near the player
    // and not right in front of the camera.
    if (ThirdPerson() && playerObj) spawnDistance = 0.9f * Distance(playerObj->transform().position(), cam.position());
    GameObject* thrown = SpawnPooled(projectilePoolIndex, cam.position() + cam.forward() * spawnDistance,
                                                cam.rotation());
    projectile = thrown;
    if (thrown) {
        // The object appears close to the player's capsule and would otherwise bump into it on
        // leaving.
        if (Collider* own = thrown->GetComponent<Collider>(); own && capsule) Physics::IgnoreCollision(*own, *capsule);
        if (auto* arrow = thrown->GetComponent<QuillomarArrowObject>()) {
            arrow->InitializeProjectile();
            arrow->damageAddAmt = arrow->damageAdd * fireHoldMult;
            arrow->velFactor = fireHoldMult;
            arrow->objectPoolIndex = projectilePoolIndex;
            // Hidden for a moment where the camera would see it appear inside the view.
            const Camera* view = cam.gameObject().GetComponent<Camera>();
            const bool close = (view && view->nearClipPlane < 0.1f) || ThirdPerson();
            arrow->visibleDelay = close && !freeAim ? 0.2f : 0.0f;
        }
        if (Rigidbody* body = thrown->GetComponent<Rigidbody>()) {
            // A pooled body may still carry motion from its last throw, and the impulse below
            // would add to it.
            body->setVelocity(Vector3(0));
            body->setAngularVelocity(Vector3(0));
            // With projectileForce 30, minimumProjForce 5 and a half draw of 0.5, the impulse is
            // 30 * 0.5 + 5 = 20.
            projectileForceAmt =
                pullProjectileForce ? projectileForce * fireHoldMult + minimumProjForce : projectileForce;
            body->AddForce((ThirdPerson() ? cam.forward() : direction) * projectileForceAmt, ForceMode::Impulse);
            if (projRotUp > 0 || projRotSide > 0) {
                // This caps how fast the body may turn, so it is raised before the torque is
                // applied.
                body->maxAngularVelocity = 10;
                body->AddRelativeTorque({Random::Range(projRotUp, 1.5f * projRotUp),
                                         Random::Range(projRotSide, 1.5f * projRotSide), 0},
                                        ForceMode::Impulse);
            }
        }
        // With a fuseTime of 4 and a hold of 0.75, the fuse is 4 * 0.25 + 0.2 = 1.2; a full hold
        // still leaves 0.2.
        if (auto* grenade = thrown->GetComponent<QuillomarGrenadeObject>())
            grenade->fuseTimeAmt = fuseTime * (1 - fireHoldMult) + 0.2f;
    }
    // Cleared last, because damage, force and fuse above all read the hold, and cleared even when
    // the pool gave nothing.
    fireHoldTimer = fireHoldMult = 0;
}

void QuillomarWeaponBehavior::HitObject(const RaycastHit& hit, const Vector3& directionArg, bool isSecondCast) {
    // The force is scaled to the physics step: a force of 10 gives 5 at a step of 0.02 and 10 at a
    // step of 0.01. Bodies without gravity are not pushed.
    if (Rigidbody* body = hit.rigidbody; body && body->useGravity)
        body->AddForceAtPosition(directionArg * (float(force) / (Time::fixedDeltaTime() * 100)), hit.point);

    damageAmt = meleeActive ? offhandMeleeDamage : float(damage);
    GameObject* target = hit.gameObject();
    if (!target) return;
    const Vector3 camPos = mainCamTransform ? mainCamTransform->position() : hit.point;
    if (DamageByLayer(*target, damageAmt, directionArg, camPos, &transform()))
        if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->UpdateHitTime();
    if (isSecondCast) return;

    const bool melee = IsMelee() || meleeActive;
    QuillomarWeaponEffects* effects = WeaponEffectsComponent.get();
    if (!effects) return;
    if (target->CompareTag("Flesh")) {
        // When eight pellets strike flesh, all eight do damage above but only the first three show
        // an effect.
        if (++hitCount > 3) return;
        // Pulls the effect 0.2 back towards the camera so it is not buried in the body.
        const Vector3 back = mainCamTransform ? mainCamTransform->forward() * 0.2f : Vector3(0);
        effects->ImpactEffects(hit.collider, hit.point - back, false, melee, hit.normal);
        return;
    }
    effects->ImpactEffects(hit.collider, hit.point, false, melee, hit.normal);
    // Flesh has returned by now and triggers are skipped, so marks go only on other, solid
    // surfaces.
    if (hit.collider && !hit.collider->isTrigger) effects->BulletMarks(hit, melee);
}

}  // namespace quill
