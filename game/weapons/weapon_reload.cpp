// A weapon's reloads (by magazine, or shell by shell as a chain of steps), the per-frame
// reload management that breaks them off, completes and starts them, and the off-hand bash.
#include <algorithm>
#include <cmath>

#include "engine/anim/animator.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Moves what the magazine misses from the reserve, or all of the reserve when it has less.
void QuillomarWeaponBehavior::MoveMagazine() {
    // With a magazine of 30, 12 rounds left and 10 in reserve, 18 are needed but 10 move, leaving
    // 22 and an empty reserve. The sum of both counts stays the same.
    bulletsNeeded = bulletsPerClip - bulletsLeft;
    const int moved = std::min(bulletsNeeded, ammo);
    bulletsLeft += moved;
    ammo -= moved;
}

// A magazine reload is one run that waits and then moves the rounds. A shell-by-shell reload loads
// one step per run and starts the routine again, so the checks at the top are repeated for every
// step.
Routine QuillomarWeaponBehavior::Reload() {
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!walker) co_return;
    // Sprinting blocks a reload only with the movement input past 0.75 on an axis, and not if the
    // sprint is being cancelled or reloading in a sprint is allowed.
    const bool sprintingAway = walker->sprintActive &&
                               (std::fabs(walker->inputX) > 0.75f || std::fabs(walker->inputY) > 0.75f) &&
                               !walker->cancelSprint && !walker->sprintReload;
    if (meleeActive || walker->hideWeapon || Time::timeSinceLevelLoad() <= 2 || sprintingAway || ammo < 1) co_return;

    if (QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) hub->zoomed = false;
    const bool magazine = !IsShellByShell();
    if (magazine) {
        if (AudioSource* fx = otherfx.get(); fx && reloadSnd) {
            fx->clip = reloadSnd;
            fx->volume = 1;
            fx->Play();
        }
        const bool rifleCamera = weaponNumber == 5 || weaponNumber == 6 || weaponNumber == 7;
        SetCameraTrigger(PistolSprintAnim ? "CamReloadPistol" : rifleCamera ? "CamReloadAK47" : "CamReloadMP5", 1);
        SetWeaponTrigger("Reload");
    }
    // Set before the wait, so that CheckForReload and ReloadManagement don't start a second reload
    // meanwhile.
    setReloading(true);
    reloadStartTime = Time::time();
    burstState = false;
    burstShotsFired = 0;

    // The first shell goes in at once; every later step waits for its time.
    if (magazine || bulletsReloaded >= 1) co_await WaitForSeconds{reloadTime};

    // Counted after the wait and before this step's shells go in; the checks below rely on that
    // earlier count.
    bulletsNeeded = bulletsPerClip - bulletsLeft;
    if (magazine) {
        setReloading(false);
        MoveMagazine();
        co_return;
    }

    // A step never overfills: with bulletsToReload at 2 and one round missing, one moves.
    // bulletsReloaded still grows by the full step, as it measures progress for firing through a
    // reload. A reserve too small for the step is emptied.
    const int wanted = std::min(bulletsToReload, bulletsNeeded);
    if (wanted > 0) {
        if (ammo >= wanted) {
            bulletsLeft += wanted;
            ammo -= wanted;
            bulletsReloaded += bulletsToReload;
        } else {
            bulletsLeft += ammo;
            ammo = 0;
        }
    }
    // True only when the magazine was already full before this run. From 6 of 8, loading singly,
    // two runs add shells and the third ends here.
    if (bulletsNeeded < 1) {
        setReloading(false);
        bulletsReloaded = 0;
        co_return;
    }

    // The next step; it finds the magazine full after the last shell and ends the chain.
    StartRoutine("Reload", Reload());
    SetWeaponTrigger("Reload");
    SetCameraTrigger("CamReloadSingle", 1);
    Asset<AudioClip> sound;
    const bool prone = FPSWalkerComponent && FPSWalkerComponent->prone;
    // With one shell per step, 2 needed means another follows and 1 needed means this was the
    // last. An emptied reserve also counts as the last, whatever is still missing.
    if (bulletsNeeded > bulletsToReload && ammo > 0) {
        sound = reloadSnd;
        if (!prone) SetBodyTrigger("ReloadSingle");
    } else {
        sound = reloadLastSnd;
        SetWeaponTrigger("Neutral");
        if (!prone) SetBodyTrigger("ReloadLast");
        if (tpUseShotgunAnims) SetTriggerIfPresent(tpShotgunAnim.get(), "Pump");
        reloadLastStartTime = Time::time();
        setReloading(false);
    }
    if (AudioSource* fx = otherfx.get(); fx && sound) {
        // The pitch follows the time scale, so at half speed it lies between 0.475 and 0.5.
        const float ts = Time::timeScale();
        fx->pitch = Random::Range(0.95f * ts, ts);
        fx->PlayOneShot(sound, 1);
    }
    // Marks the end of this step, not of the whole chain; ReloadManagement measures from it before
    // a held trigger may break in.
    reloadEndTime = Time::time();
}

bool QuillomarWeaponBehavior::CheckForReload() {
    const QuillomarInputControl* in = InputComponent.get();
    // Refuses during a reload, with an empty reserve or full magazine, within fireRate of the last
    // shot, or while fire is held. The result tells whether a reload was started.
    if (reloading() || ammo <= 0 || !doReload || bulletsLeft >= bulletsPerClip ||
        Time::time() - shootStartTime <= fireRate || (in && in->fireHold))
        return false;
    // While this is true, BreakOffReload won't seat the magazine early.
    sprintReloadState = true;
    StartRoutine("Reload", Reload());
    return true;
}

void QuillomarWeaponBehavior::ReloadKey() {
    const QuillomarInputControl* in = InputComponent.get();
    if (in && in->reloadPress) CheckForReload();
}

void QuillomarWeaponBehavior::ReloadManagement() {
    // The walker and input references are used unchecked here, so both must be set before this is
    // called.
    const QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    const QuillomarInputControl& in = *InputComponent;
    const float now = Time::time();
    const bool sprintAway =
        walker.sprintActive && walker.moving && !(walker.sprintReload || in.fireHold || walker.cancelSprint);
    // A held trigger breaks in only after at least two steps, so with single shells two must be
    // loaded, and once more than reloadTime has passed since the last step.
    const bool fireThroughShells = in.fireHold && IsShellByShell() && bulletsReloaded >= 2 * bulletsToReload &&
                                   now - reloadEndTime > reloadTime;
    if (sprintAway || fireThroughShells || walker.hideWeapon) {
        BreakOffReload();
        return;
    }
    // Starts a reload by itself once the magazine is empty, after the last shot's fireRate
    // interval and with at least one round in reserve.
    if (bulletsLeft <= 0 && now - shootStartTime > fireRate && (canShoot || walker.sprintReload) && ammo >= 1 &&
        !reloading() && !Switching() && !walker.hideWeapon && Ready())
        StartRoutine("Reload", Reload());
}

// A sprint, a shot or hiding the weapon ends a reload; a magazine more than half in is
// seated at once (once per reload key press or completion).
void QuillomarWeaponBehavior::BreakOffReload() {
    if (!reloading()) return;
    // Clearing the flag isn't enough: the waiting routine must be stopped too, or it would still
    // move the rounds when its wait ran out.
    setReloading(false);
    StopRoutine("Reload");
    if (IsShellByShell()) {
        bulletsReloaded = 0;
        // A time well in the past lets elapsed-time checks pass even just after the start, when
        // the clock is near 0.
        reloadStartTime = reloadEndTime = reloadLastStartTime = -16;
    }
    SetCameraTrigger("CamIdle", 1);
    // With a reloadTime of 2 and a start at 10, the rounds move if the break comes after 11. The
    // return skips the sound stop below, so the reload sound plays out.
    if (!IsShellByShell() && Time::time() > reloadStartTime + 0.5f * reloadTime && !sprintReloadState) {
        MoveMagazine();
        sprintReloadState = true;
        return;
    }
    if (AudioSource* fx = otherfx.get()) {
        fx->Stop();
        fx->clip = {};
    }
    if (!IsShellByShell()) SetWeaponTrigger("Reload");
}

void QuillomarWeaponBehavior::OffhandMelee() {
    const QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    const QuillomarInputControl& in = *InputComponent;
    const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    const float now = Time::time();
    const float pitch = MouseLookComponent ? MouseLookComponent->inputY : 0;
    // Only the start of a bash depends on these conditions. The pitch must be above -70 unless
    // allowDownwardMelee is set.
    if (!walker.holdingObject && !walker.hideWeapon && !CameraRotating() && (pitch > -70 || allowDownwardMelee)) {
        // The fire button also bashes when meleeIfNoAmmo is set and both magazine and reserve are
        // empty, except on a melee weapon.
        const bool pressed = in.meleePress || (meleeIfNoAmmo && !IsMelee() && ammo == 0 && bulletsLeft == 0 && in.firePress);
        if (pressed && !meleeActive && now - shootStartTime > fireRate && now - lastMeleeTime > meleeAttackTime &&
            !(weapons && weapons->offhandThrowActive) && fireHoldMult == 0 && Ready() && !(walker.prone && walker.moving) &&
            !burstState) {
            // Set before Fire is called. Reload also gives up while it is true.
            meleeActive = true;
            lastMeleeTime = now;
            meleeBlendState = true;
            lastFireTime = nextFireTime = 0;
            // A running reload is dropped without moving its rounds, so the bash never completes
            // it.
            StopRoutine("Reload");
            setReloading(false);
            if (AudioSource* fx = otherfx.get()) fx->clip = {};
            Fire();
        }
    }
    // Ends even when the view turned steeply down during the bash, so it never sticks.
    if (meleeActive && now - lastMeleeTime > meleeAttackTime) {
        meleeActive = false;
        if (IsShellByShell()) meleeBlendState = false;
    }
}

}  // namespace quill
