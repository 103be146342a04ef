// What a shot does to the weapon and the view: the kick and view climb, the muzzle flash,
// light and smoke, barrel smoke, shells and tracers; and the weapon's roll and angles.
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "game/player/cam_and_weap_anims.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_effects.h"
#include "game/weapons/shell_ejection.h"
#include "game/weapons/weapon_behavior.h"
#include "game/weapons/weapon_pivot.h"

namespace quill {

// Gives the camera a random jolt and, where view climb is on, feeds the mouse look's recoil from
// the same random side and up values. The kick amounts are settled first because the random ranges
// are scaled from them.
void QuillomarWeaponBehavior::WeaponKick() {
    if (ThirdPerson() || !mainCamTransform) return;
    if ((Zoomed() || Prone()) && !IsMelee()) {
        kickUpAmt = kickUp;
        kickSideAmt = kickSide;
        kickRollAmt = kickRoll;
    } else {
        // Unsteady stances kick harder but roll half as much. A kickUp of 2 becomes 3.5, or 5.5
        // when moving in a crouch, against a plain 2 when zoomed or prone. Melee takes this branch
        // even when zoomed.
        kickRollAmt = 0.5f * kickRoll;
        const bool crouchMoving = Crouched() && (horizontal != 0 || vertical != 0);
        const float k = crouchMoving ? 2.75f : 1.75f;
        kickUpAmt = kickUp * k;
        kickSideAmt = kickSide * k;
    }
    // Side can go either way, while up stays on one side of zero: a kickUpAmt of 3.5 gives 5.25 to
    // 7 degrees.
    const float side = Random::Range(-2 * kickSideAmt, 2 * kickSideAmt);
    const float up = Random::Range(1.5f * kickUpAmt, 2 * kickUpAmt);
    QuillomarSmoothMouseLook* look = MouseLookComponent.get();
    const bool freeAim = look && look->dzAiming;
    if (!freeAim) {
        // Either sign is equally likely, but values near zero are left out so the roll can be
        // noticed. A kickRollAmt of 2 gives 1 to 2 in size, and randZkick 1.5 to 3. In free aim
        // randZkick keeps its last value.
        const float roll = Random::value() > 0.5f ? Random::Range(0.5f * kickRollAmt, kickRollAmt)
                                                  : Random::Range(-kickRollAmt, -0.5f * kickRollAmt);
        randZkick = 1.5f * roll;
    }
    Transform& cam = *mainCamTransform;
    const Vector3 e = cam.localEulerAngles();
    kickRotation = Euler(e.x - up, e.y - side, e.z);
    // Just a tenth of the way to the kicked rotation is covered, so a 6 degree kick moves the view
    // by about 0.6 degrees per shot.
    cam.setLocalRotation(Slerp(cam.localRotation(), kickRotation, 0.1f));

    // Free aim has had its camera jolt by now but gets no climb. The test for look also guards the
    // recoil writes below.
    if (!useViewClimb || freeAim || !look) return;
    if (useRecoilIncrease) {
        // The factor is 1.2 up to shotsBeforeRecoil and then grows with the burst. With a limit of
        // 4 and viewKickIncrease at 1.2 the exponent is 1, so the fifth shot gives 2 and the sixth
        // 3. Prone is tested first and stays at 0.5 however long the burst.
        const float d = Prone() ? 0.5f
                        : bulletsJustFired > shotsBeforeRecoil
                            ? std::pow(float(bulletsJustFired - shotsBeforeRecoil + 1), 1.2f / viewKickIncrease)
                            : 1.2f;
        // For an up of 6 and viewClimbUp of 1, a factor of 1.2 adds 0.15, where the plain branch
        // below adds 0.75.
        if (viewClimbUp > 0) look->recoilY += d / 6 * (up * 0.125f * viewClimbUp);
        // The side part is random and tends to cancel out over a burst; viewClimbRight is a steady
        // push, so it accumulates.
        if (viewClimbSide > 0 || viewClimbRight > 0)
            look->recoilX += d * 0.5f * (side * 0.25f * viewClimbSide + viewClimbRight);
    } else {
        if (viewClimbUp > 0) look->recoilY += up * 0.125f * viewClimbUp;
        if (viewClimbSide > 0 || viewClimbRight > 0) look->recoilX += side * 0.25f * viewClimbSide + viewClimbRight;
    }
}

// The flash's additive material shows the tint at twice its alpha, as flash shaders do, so
// a shot's 0.4..0.5 reads as a near-white burst.
static Color FlashTint(const Color& tint) { return Color{tint.r, tint.g, tint.b, std::min(1.0f, tint.a * 2)}; }

// Where smoke and tracers start: beside the view (the offset's x to the right, y up, unless
// left out), just ahead of the camera.
static Vector3 BesideTheView(const Transform& cam, const Vector3& offset, float forward, const Vector3& look,
                             bool useX, bool useY) {
    // The forward distance follows the camera, while the offset's z follows the look direction
    // passed in, which can differ from the camera's when the weapon is aimed apart from the view.
    Vector3 p = cam.position();
    if (useX) p += cam.right() * offset.x;
    if (useY) p += cam.up() * offset.y;
    return p + cam.forward() * forward + look * offset.z;
}

// Smoke and tracers leave the third-person model's muzzle in that view (when it has one),
// otherwise beside the view.
Transform* QuillomarWeaponBehavior::ThirdPersonMuzzle() const {
    // Null also means that the model has no muzzle point, and callers then fall back to a place
    // beside the view.
    return ThirdPerson() ? thirdPersonSmokePos.get() : nullptr;
}

// Aimed down the sights smoke rises from the middle of the view, except from a weapon aimed
// freely inside the screen (besideWhenFreeAiming), which keeps its place beside it.
Vector3 QuillomarWeaponBehavior::SmokePosition(const Vector3& offset, bool besideWhenFreeAiming) const {
    // Returns before the camera is needed. Past this point mainCamTransform is used without a
    // check, so callers must test it first.
    if (const Transform* tp = ThirdPersonMuzzle()) return tp->position();
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const bool beside = !Zoomed() || (besideWhenFreeAiming && hub && hub->dzAiming);
    return BesideTheView(*mainCamTransform, offset, smokeForward, weaponLookDirection, beside, beside);
}

// The flash drawn in this view: the third-person model's in third person (none when the
// model has none: the first-person weapon is shrunk away there).
MeshRenderer* QuillomarWeaponBehavior::FlashInView() const {
    return ThirdPerson() ? TPmuzzleRenderer.get() : FPmuzzleRenderer.get();
}

// In third person the routine first waits for muzzActive, or for a reload to end the wait. View
// and water are looked at after that, so they match the moment the flash appears. Under water the
// light and muzzle smoke are left out and the flash takes the water tint.
Routine QuillomarWeaponBehavior::MuzzFlash() {
    if (!muzzleFlash) co_return;
    while (!muzzActive && ThirdPerson() && !reloading()) co_await NextFrame{};
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    const bool underWater = walker && walker->holdingBreath;
    if (!underWater) {
        if (Light* light = muzzleLightObj.get(); light && !ThirdPerson()) {
            light->setEnabled(true);
            light->intensity = 8;
            // MuzzleFade measures its delay from this time, so each new shot that lights up holds
            // the light again.
            muzzleLightTime_ = Time::time();
        }
        if (ParticleEmitter* smoke = muzzleSmokeParticles.get(); smoke && useMuzzleSmoke && mainCamTransform) {
            smoke->startColor.a = muzzleSmokeAlpha;
            smoke->transform().setPosition(SmokePosition(muzzleSmokeOffset, false));
            smoke->Emit(int(std::nearbyint(smoke->emissionRate)));
        }
    }
    // The flag lets one barrel smoke routine run at a time. Setting it after the start works
    // because BarrelSmoke has a 0.45 second wait before the point where it clears the flag.
    if (barrelSmokeParticles && useBarrelSmoke && bulletsJustFired >= barrelSmokeShots && !barrelSmokeActive) {
        StartRoutine("BarrelSmoke", BarrelSmoke());
        barrelSmokeActive = true;
    }
    const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    const Color tint = underWater && weapons ? weapons->waterMuzzleFlashColor : Color{1, 1, 1, 1};
    // This holds the undoubled alpha; FlashTint doubles it for the material, so 0.45 shows as 0.9.
    // MuzzleFade goes on lowering this value rather than the material's.
    muzzleFlashColor = Color{tint.r, tint.g, tint.b, Random::Range(0.4f, 0.5f)};
    muzzleRendererComponent = FlashInView();
    if (MeshRenderer* flash = muzzleRendererComponent.get()) {
        flash->material.color = FlashTint(muzzleFlashColor);
        flash->setEnabled(true);
    }
    if (ThirdPerson())
        if (MeshRenderer* tp = TPmuzzleRenderer.get())
            tp->transform().Rotate(Vector3(0, 0, Random::Range(0.0f, 360.0f)), Space::Self);
    // A random turn about the barrel's axis keeps successive flashes from looking alike.
    muzzleFlash->setLocalRotation(Euler(0, 0, Random::Range(0.0f, 360.0f)));
}

// The flash loses its strength quickly and the light goes out shortly after the shot. Only
// the flash of the current view shows.
void QuillomarWeaponBehavior::MuzzleFade() {
    const float dt = Time::deltaTime();
    MeshRenderer* inView = FlashInView();
    // The view can change while a flash is lit, and the fade below handles just the renderer in
    // view, so the other one is switched off here.
    for (MeshRenderer* other : {FPmuzzleRenderer.get(), TPmuzzleRenderer.get()})
        if (other && other != inView && other->enabled()) other->setEnabled(false);
    if (inView && inView->enabled()) {
        // Scaled by frame time, so the fade lasts equally long at any frame rate: from 0.4 with a
        // reduction of 8 per second it takes 0.05 seconds.
        muzzleFlashColor.a = std::max(0.0f, muzzleFlashColor.a - muzzleFlashReduction * dt);
        inView->material.color = FlashTint(muzzleFlashColor);
        if (muzzleFlashColor.a <= 0) inView->setEnabled(false);
    }
    if (Light* light = muzzleLightObj.get(); light && light->enabled()) {
        if (ThirdPerson()) {
            light->setEnabled(false);
        } else if (Time::time() - muzzleLightTime_ > muzzleLightDelay) {
            light->intensity -= muzzleLightReduction * dt;
            if (light->intensity <= 0) light->setEnabled(false);
        }
    }
}

Routine QuillomarWeaponBehavior::BarrelSmoke() {
    while (!muzzActive && ThirdPerson()) co_await NextFrame{};
    // Taken before the wait, so those 0.45 seconds count towards barrelSmokeDuration: a duration
    // of 2 leaves about 1.55 seconds of smoke.
    const float start = Time::time();
    co_await WaitForSeconds{0.45f};
    ParticleEmitter* smoke = barrelSmokeParticles.get();
    while (smoke && Time::time() - start < barrelSmokeDuration) {
        const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
        const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
        const float now = Time::time();
        // A melee swing, running or an off-hand throw ends the smoke for good, whereas firing
        // below just pauses it while its time runs on.
        if ((meleeActive && now - lastMeleeTime < meleeAttackTime) || (walker && walker->canRun) ||
            (weapons && weapons->offhandThrowActive))
            break;
        const bool firing = InputComponent && InputComponent->fireHold && !reloading() && now - shootStartTime <= 0.1f;
        if (!firing && mainCamTransform) {
            smoke->transform().setPosition(SmokePosition(barrelSmokeOffset, true));
            // At a time scale of 0 the elapsed time stands still, so emitting here would pile up
            // particles during a pause.
            if (Time::timeScale() > 0) smoke->Emit(int(std::nearbyint(smoke->emissionRate)));
        }
        co_await NextFrame{};
    }
    // Reached from the loop's break as well as its normal end; if it were skipped, MuzzFlash would
    // not start barrel smoke again.
    barrelSmokeActive = false;
}

Routine QuillomarWeaponBehavior::SpawnShell() {
    // 1.
    while (!muzzActive && ThirdPerson() && !reloading()) co_await NextFrame{};
    if (shellEjectDelay > 0) co_await WaitForSeconds{shellEjectDelay};
    // 2. Where it leaves the weapon.
    const QuillomarFPSPlayer* player = FPSPlayerComponent.get();
    // Read once after the waits and used for both the ejection point and the casing, so the two
    // agree.
    const bool dzAiming = player && player->dzAiming;
    if (ThirdPerson() && shellEjectPositionTP) shellEjectPos = shellEjectPositionTP;
    else if (shellEjectPositionZoom && Zoomed() && !dzAiming) shellEjectPos = shellEjectPositionZoom;
    else shellEjectPos = shellEjectPosition;
    Transform* eject = shellEjectPos.get();
    if (!eject) co_return;
    // 3.
    GameObject* spent = SpawnPooled(shellRBPoolIndex, eject->position(), eject->rotation());
    shell = spent;
    if (!spent) co_return;
    Vector3 scale = shellScale;
    // Large casings shrink and small ones grow in third person: an x of 4 becomes 2.6, while 2
    // becomes 3.
    if (ThirdPerson()) scale *= shellScale.x > 3 ? 0.65f : 1.5f;
    spent->transform().setLocalScale(scale);
    // 4. The casing rides with the weapon's frame until it lets go.
    Rigidbody* body = spent->GetComponent<Rigidbody>();
    QuillomarShellEjection* ejection = spent->GetComponent<QuillomarShellEjection>();
    if (ejection) {
        // The casing comes from a pool and may still be running routines of its last use, which
        // would act on this new throw.
        ejection->StopAllRoutines();
        ejection->playerObj = playerObj;
        ejection->dzAiming = dzAiming;
        ejection->PlayerRigidbodyComponent = playerObj ? playerObj->GetComponent<Rigidbody>() : nullptr;
        ejection->WeaponBehaviorComponent = this;
        ejection->RigidbodyComponent = body;
        ejection->FPSPlayerComponent = FPSPlayerComponent;
        ejection->gunObj = &gameObject();
        ejection->RBPoolIndex = shellRBPoolIndex;
    }
    // It rides with the weapon it left: in third person the body's model, not the shrunken
    // first-person one.
    const Transform* frame = ThirdPerson() && shellEjectPositionTP ? shellEjectPositionTP.get() : shellEjectPosition.get();
    spent->SetActive(false);
    // The parent is the ejection point's own parent, not the point, and the change is made while
    // the casing is inactive.
    spent->transform().SetParent(frame ? frame->parent() : nullptr);
    spent->SetActive(true);
    // 5. Thrown out to the side, up and a little forward.
    const float r1 = Random::value(), r2 = Random::value(), r3 = Random::value();
    // Each axis varies on its own: with all three settings at 1, side is 0.7 to 1.1, up 0.6 to 1.1
    // and forward 0.4 to 0.6.
    shellEjectDirection = {shellSide * (0.7f + 0.4f * r1), shellUp * (0.6f + 0.5f * r2),
                           shellForward * (0.4f + 0.2f * r3)};
    if (body) {
        // A reused body would otherwise add the motion of its last throw to this one.
        body->setVelocity(Vector3(0));
        body->setAngularVelocity(Vector3(0));
        body->maxAngularVelocity = 1000;
        // The direction is local, so it is turned by the ejection point in third person and by the
        // weapon itself in first person. Small casings get half as much force again in third
        // person.
        const Vector3 impulse = ThirdPerson()
                                    ? eject->TransformDirection(shellEjectDirection) * (shellScale.x < 3 ? 1.5f : 1.0f)
                                    : transform().TransformDirection(shellEjectDirection);
        body->AddForce(impulse * shellForce, ForceMode::Impulse);
    }
    // 6.
    if (ejection) ejection->InitializeShell();
}

// Works out where the tracer starts and which way it goes, then leaves the choice of emitter and
// the underwater case to BulletTracers.
Routine QuillomarWeaponBehavior::EmitTracers(Vector3 tracerDirection) {
    while (!muzzActive && ThirdPerson()) co_await NextFrame{};
    if (!mainCamTransform) co_return;
    QuillomarWeaponEffects* effects = WeaponEffectsComponent.get();
    if (const Transform* tp = ThirdPersonMuzzle()) {
        // The swim distance is 0 here, so bubbles start right at the model's muzzle.
        if (effects) effects->BulletTracers(lookDirection + tracerDirection, tp->position(), tracerDistTp, 0, true);
        co_return;
    }
    const Vector3 along = weaponLookDirection + tracerDirection;
    // When zoomed the sideways offset is dropped, putting the tracer on the view's centre line,
    // but the height offset still applies.
    tracerOrigin = BesideTheView(*mainCamTransform, tracerOffset, smokeForward, weaponLookDirection, !Zoomed(), true);
    if (effects) effects->BulletTracers(along, tracerOrigin, tracerDist, tracerSwimDist, true);
}

// The model rolls with the strafe, the sway, the bob, a raised block or a stab in the back,
// about the muzzle.
void QuillomarWeaponBehavior::WeaponRoll() {
    GameObject* mesh = weaponMesh.get();
    if (!mesh) return;
    const float now = Time::time();
    const float dt = Time::deltaTime();
    float target = 0;
    // The special rolls wait until fireRate has passed since the shot began, so the model heads
    // back towards level during an attack. A possible backstab wins over a raised block.
    if (now - shootStartTime > fireRate) {
        if (CanBackstab()) target = backstabRoll;
        else if (zoomIsBlock && Zoomed()) target = blockRoll;
    }
    weapRollAmtSmoothed = SmoothDampAngle(weapRollAmtSmoothed, target, rollAngleVel, 0.1f, dt);
    const float strafe = FPSWalkerComponent ? FPSWalkerComponent->inputX : 0;
    // Closes a share of the gap per frame: 14 percent at a frame time of 0.02.
    strafeSmoothed = Lerp(strafeSmoothed, strafe, 7 * dt);
    const QuillomarIronsights* sights = IronsightsComponent.get();
    const float side = sights ? sights->side : 0;
    const float pivotRoll = WeaponPivotComponent ? WeaponPivotComponent->animOffsetTarg.z : 0;
    const float bobRoll = CamAndWeapAnimsComponent && sights
                              ? CamAndWeapAnimsComponent->weapAngleAnim.z * sights->weapAngleBobAmt.z
                              : 0;
    rollRot = initialRollAngle + weapRollAmtSmoothed + side * rollSwayAmt + pivotRoll - strafeSmoothed * strafeRoll -
              bobRoll;
    Transform& model = mesh->transform();
    // The turn still needed is measured from the model's actual roll, so errors do not add up over
    // frames. DeltaAngle takes the short way round: from 350 to 5 is +15, not -345.
    rollNeutralAngle = DeltaAngle(model.localEulerAngles().z, rollRot);
    // Aimed down the sights the model settles back where it was authored.
    if (Zoomed() && !zoomIsBlock)
        model.setLocalPosition(MoveTowards(model.localPosition(), meshRestPosition_, 0.05f * dt));
    const Transform* pivot = muzzleFlash ? muzzleFlash.get() : shotOrigin.get();
    // Tiny turns are skipped, and without a muzzle or shot origin there is no point to turn about.
    if (!pivot || std::fabs(rollNeutralAngle) < 1e-4f) return;
    model.RotateAround(pivot->position(), model.forward(), rollNeutralAngle);
}

void QuillomarWeaponBehavior::WeaponAngles() {
    const float dt = Time::deltaTime();
    const float pivotYaw = WeaponPivotComponent ? WeaponPivotComponent->animOffsetTarg.y : 0;
    // Each axis keeps its own angle and velocity between calls, which the damping needs to stay
    // smooth. The pivot's offset enters through yaw here; its roll part is used by WeaponRoll.
    gunAngles.x = SmoothDampAngle(gunAngles.x, gunAnglesTarget.x, gunAngleVel.x, 0.14f, dt);
    gunAngles.y = SmoothDampAngle(gunAngles.y, gunAnglesTarget.y + pivotYaw, gunAngleVel.y, 0.14f, dt);
    gunAngles.z = SmoothDampAngle(gunAngles.z, gunAnglesTarget.z, gunAngleVel.z, 0.14f, dt);
    // Written whole from gunAngles, so a local rotation set on this transform elsewhere is
    // replaced at the next call.
    transform().setLocalEulerAngles(gunAngles);
}

}  // namespace quill
