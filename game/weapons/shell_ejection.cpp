// The casing's flight: spin, a moment on the weapon's frame, release, one landing clink.
#include "game/weapons/shell_ejection.h"

#include "engine/assets/registry.h"
#include "engine/audio/audio_clip.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "game/player/camera_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Carries one pooled casing from launch to recycling. InitializeShell copies spin and lifetime
// from the firing weapon, gives the impulses and starts CalcShellPos, which waits frame by frame
// for the moment to call Release. Update sends the casing back to the pool by a clock set at
// launch, whatever the routine is doing, and OnCollisionEnter plays the landing sound. The weapon
// reference and the casing's body have to be set before InitializeShell, as it skips the copying
// or the impulses without them.
void QuillomarShellEjection::Describe(Fields<QuillomarShellEjection>& f) {
    using S = QuillomarShellEjection;
    f("FPSPlayerComponent", &S::FPSPlayerComponent)("WeaponBehaviorComponent", &S::WeaponBehaviorComponent)
     ("RigidbodyComponent", &S::RigidbodyComponent)("PlayerRigidbodyComponent", &S::PlayerRigidbodyComponent)
     ("playerObj", &S::playerObj)("gunObj", &S::gunObj)("dzAiming", &S::dzAiming)("RBPoolIndex", &S::RBPoolIndex)
     ("FPSWalkerComponent", &S::FPSWalkerComponent)("PlayerWeaponsComponent", &S::PlayerWeaponsComponent)
     ("myTransform", &S::myTransform)("shellSounds", &S::shellSounds)("parentState", &S::parentState)
     ("soundState", &S::soundState)("shellRotateUp", &S::shellRotateUp)("shellRotateSide", &S::shellRotateSide)
     ("shellDuration", &S::shellDuration).min(0)("startTime", &S::startTime)
     ("shellRemovalTime", &S::shellRemovalTime);
}

void QuillomarShellEjection::Awake() {
    myTransform = &transform();
    if (!RigidbodyComponent) RigidbodyComponent = GetComponent<Rigidbody>();
}

void QuillomarShellEjection::InitializeShell() {
    // 1. The player, its weapons and walker, through the main camera.
    if (const QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world()))
        if (control->FPSPlayerComponent) FPSPlayerComponent = control->FPSPlayerComponent;
    if (QuillomarFPSPlayer* player = FPSPlayerComponent.get()) {
        PlayerWeaponsComponent = player->PlayerWeaponsComponent;
        FPSWalkerComponent = player->FPSWalkerComponent;
    }
    // 2. A fresh flight with the weapon's spin and lifetime.
    parentState = soundState = true;
    if (const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get()) {
        shellRotateUp = weapon->shellRotateUp;
        shellRotateSide = weapon->shellRotateSide;
        // The lifetime is cut to whole seconds: 5.9 on the weapon gives 5 here.
        shellDuration = int(weapon->shellDuration);
    }
    startTime = Time::time();
    shellRemovalTime = startTime + float(shellDuration);
    // 3 and 4. Tumbling end over end one way or the other, and a little about its length.
    if (Rigidbody* body = RigidbodyComponent.get()) {
        // A casing from the pool may still spin from its last flight, so the impulses start from
        // rest.
        body->setAngularVelocity(Vector3(0));
        // Raised before the torques so that a lower limit does not cap the spin.
        body->maxAngularVelocity = 1000;
        // The sign flips for about half the casings. With 0.25 on the weapon the end-over-end
        // impulse lies between 0.0625 and 0.225, either way.
        if (Random::value() < 0.5f) shellRotateUp = -shellRotateUp;
        body->AddRelativeTorque(Vector3(0, Random::Range(0.1f, 0.12f) * shellRotateSide, 0), ForceMode::Impulse);
        body->AddRelativeTorque(Vector3(Random::Range(0.25f, 0.9f) * shellRotateUp, 0, 0), ForceMode::Impulse);
    }
    // 5.
    StopRoutine("CalcShellPos");
    // The earlier routine is stopped first, or a reused casing could have two loops deciding its
    // release.
    StartRoutine("CalcShellPos", CalcShellPos());
}

Routine QuillomarShellEjection::CalcShellPos() {
    while (parentState) {
        const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
        const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
        const QuillomarFPSPlayer* player = FPSPlayerComponent.get();
        const float parentTime = weapons ? weapons->shellParentTime : 0.5f;
        const float dzParentTime = weapons ? weapons->shellDzParentTime : 0.1f;
        const float btParentTime = weapons ? weapons->shellBtParentTime : 0.2f;
        const bool bulletTime = player && player->bulletTimeActive;
        const float held = Time::time() - startTime;
        // In bullet time its own limit replaces the normal one: with the fallback values, 0.2
        // instead of 0.5 seconds.
        const bool timeUp = held > (bulletTime ? btParentTime : parentTime);
        if (walker && walker->playerParented) {
            // On a moving platform the casing keeps the whole of the player's motion.
            if (timeUp) Release(true, false);
        } else {
            const bool sprinting = walker && walker->sprintActive && !walker->cancelSprint;
            const bool proneMoving = walker && walker->prone && walker->moving;
            // Off a platform several things end the ride early. A free-aimed shot with the
            // fallback times goes after 0.1 seconds instead of 0.5.
            if (timeUp || (dzAiming && held > dzParentTime) || (weapons && weapons->switching) || sprinting ||
                proneMoving) {
                const bool walking = walker && walker->moving && !walker->sprintActive && !walker->canRun;
                // The player's velocity is passed on at a walk alone, and without its vertical
                // part, so a jump or fall does not carry over to the casing.
                Release(walking, true);
            }
        }
        if (parentState) co_await NextFrame{};
    }
}

void QuillomarShellEjection::Release(bool addPlayerVelocity, bool horizontalOnly) {
    transform().SetParent(nullptr);
    if (Rigidbody* body = RigidbodyComponent.get(); body && addPlayerVelocity)
        if (const Rigidbody* playerBody = PlayerRigidbodyComponent.get()) {
            Vector3 v = playerBody->velocity();
            if (horizontalOnly) v.y = 0;
            body->AddForce(v, ForceMode::VelocityChange);
        }
    parentState = false;
}

void QuillomarShellEjection::Update() {
    if (Time::time() < shellRemovalTime) return;
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    // Without a pool the casing stays and the test runs again next frame. The weapon's own pool
    // index is preferred; the stored one serves when the weapon is gone.
    if (QuillomarObjectPool* pool = QuillomarObjectPool::instance.get())
        pool->RecyclePooledObj(weapon ? weapon->shellRBPoolIndex : RBPoolIndex, &gameObject());
}

void QuillomarShellEjection::OnCollisionEnter(const Collision&) {
    if (!soundState) return;
    // Cleared before the sound list is checked, so the first contact counts as the landing even
    // with nothing to play.
    soundState = false;
    if (shellSounds.empty()) return;
    const Asset<AudioClip>& clip = shellSounds[size_t(Random::Range(0, int(shellSounds.size())))];
    QuillomarPlayAudioAtPos::PlayClipAt(clip, transform().position(), 0.75f, 1, 1, 1, 500);
}

}  // namespace quill
