// The hub's aiming state, crosshair, hit marker, bullet time and menu key.
#include <cmath>

#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_rect.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/ui/in_game_menu.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/weapon_behavior.h"
#include "game/weapons/weapon_pivot.h"

namespace quill {

namespace {
// Works out whether the player is aiming and how the crosshair, the hit marker and the speed of
// time respond. AimingState turns the zoom key into zoomed and stamps zoomStopTime; the crosshair
// methods read these to show and fade the crosshair, and LateUpdate places it. UpdateHitTime opens
// a short window that UpdateHitmarker acts on. MenuKey and BulletTime both drive the global time
// scale, and a scale of zero makes BulletTime stop easing. SetUpCrosshair has to come before the
// crosshair methods, since it finds the images and records the original color.
void EnableImage(const Ref<UIImage>& image, bool on) {
    if (UIImage* i = image.get()) i->setEnabled(on);
}
}  // namespace

void QuillomarFPSPlayer::SetUpCrosshair() {
    if (GameObject* obj = crosshairUiObj.get()) {
        if (!crosshairUiImage) crosshairUiImage = obj->GetComponent<UIImage>();
        if (!crosshairUiRect) crosshairUiRect = obj->GetComponent<UIRect>();
    }
    if (GameObject* obj = hitmarkerUiObj.get()) {
        if (!hitmarkerUiImage) hitmarkerUiImage = obj->GetComponent<UIImage>();
        if (!hitmarkerUiRect) hitmarkerUiRect = obj->GetComponent<UIRect>();
    }
    UIImage* crosshair = crosshairUiImage.get();
    UIImage* marker = hitmarkerUiImage.get();
    if (crosshair) crosshair->sprite = aimingReticle;
    if (marker) {
        marker->sprite = hitmarkerReticle;
        marker->setEnabled(false);
    }
    pickupReticleColor.a = 0.95f;
    // The crosshair's own color is captured before the disabled branch can overwrite it, because
    // its alpha is what CrosshairAlpha returns to.
    if (crosshair) initialReticleColor = crosshair->color;
    if (crosshairEnabled) {
        reticleColor.a = initialReticleColor.a;
        if (marker) marker->color = hitmarkerColor;
    } else {
        reticleColor.a = 0;
        if (crosshair) crosshair->color = reticleColor;
        if (marker) marker->color = reticleColor;
    }
}

// The menu key shows or hides the in-game menu and freezes or restores the time scale.
void QuillomarFPSPlayer::MenuKey() {
    const QuillomarInputControl* in = InputComponent.get();
    QuillomarMainMenu* menu = MainMenuComponent.get();
    if (!in || !in->menuPress || !menu || !menu->useMainMenu) return;
    menuDisplayed = !menuDisplayed;
    menu->setEnabled(menuDisplayed);
    // The running scale is saved before freezing, so a menu opened during bullet time at 0.5
    // returns to 0.5 and not to full speed.
    if (Time::timeScale() > 0) {
        menuTime = Time::timeScale();
        Time::setTimeScale(0);
    } else {
        Time::setTimeScale(menuTime);
    }
}

void QuillomarFPSPlayer::BulletTime() {
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (const QuillomarInputControl* in = InputComponent.get(); in && in->bulletTimePress) {
        bulletTimeActive = !bulletTimeActive;
        if (walker) walker->moveSpeedMult = bulletTimeActive ? std::max(sloMoMoveSpeed, 1.0f) : 1.0f;
    }
    float scale = Time::timeScale();
    if (AudioSource* fx = otherfx.get()) fx->pitch = scale;
    if (AudioSource* fx = hitmarkfx.get()) fx->pitch = scale;
    if (scale <= 0 || restarting) return;  // the menu froze time: nothing eases

    // The physics step shrinks with time: a step of 0.02 at scale 0.5 becomes 0.01, so physics
    // still runs as often in real time.
    Time::setFixedDeltaTime(initialFixedTime * scale);
    const float step = 3 * Time::deltaTime();
    if (bulletTimeActive) {
        if (!bullettimefxstate) {
            PlayOnOtherfx(enterBulletTimeFx);
            bullettimefxstate = true;
        }
        scale = MoveTowards(scale, bulletTimeSpeed, step);
    } else {
        if (bullettimefxstate) {
            PlayOnOtherfx(exitBulletTimeFx);
            if (walker) walker->moveSpeedMult = 1;
            bullettimefxstate = false;
        }
        // Within 0.05 of normal the scale snaps to 1, so 0.96 becomes 1 at once; a scale above 1
        // snaps too.
        scale = 1 - std::fabs(scale) > 0.05f ? MoveTowards(scale, 1, step) : 1.0f;
    }
    Time::setTimeScale(scale);
}

// Only raises and lowers the flag; BulletTime does the easing and the sounds when it sees the
// change. The end is checked every 0.1 s, so it may come slightly late.
Routine QuillomarFPSPlayer::ActivateBulletTime(float duration) {
    if (bulletTimeActive) co_return;  // a running bullet time is not extended
    bulletTimeActive = true;
    const float start = Time::time();
    while (Time::time() <= start + duration) co_await WaitForSeconds(0.1f);
    bulletTimeActive = false;
}

void QuillomarFPSPlayer::ZoomDelay() {
    const QuillomarIronsights* sights = IronsightsComponent.get();
    if (!sights) return;
    switch (sights->zoomMode) {
        case kZoomHold: zoomDelay = 0; break;
        case kZoomToggle: zoomDelay = 999; break;
        // With 0.4, a press released after 0.2 s leaves aiming on until the next press, while one
        // held for 0.6 s ends with the key.
        case kZoomBoth: zoomDelay = 0.4f; break;
        default: break;
    }
}

// A press toggles aiming; a release after more than zoomDelay ends it. With the hold mode's
// zero delay this aims while held, with the toggle mode's long one each press flips it.
void QuillomarFPSPlayer::AimingState() {
    const QuillomarInputControl* in = InputComponent.get();
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!in || !walker) return;
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    const QuillomarIronsights* sights = IronsightsComponent.get();
    const float now = Time::time();
    const float ts = Time::timeScale();

    // A blocked press stays blocked until the key is let go, so holding it cannot resume aiming by
    // itself.
    if (!in->zoomHold) blockState = false;
    // Whatever makes this false counts as a release, so starting a reload with the key held goes
    // through the same branch as letting go.
    const bool press = in->zoomHold && weapon && weapon->canZoom && !blockState && !(sights && sights->reloading) &&
                       !walker->proneMove && !walker->hideWeapon;
    if (press) {
        if (!zoomStartState) {
            zoomStart = now;
            zoomStartState = true;
            zoomEndState = false;
            if (zoomEnd - now < zoomDelay * ts) zoomed = !zoomed;
        }
    } else if (!zoomEndState) {
        zoomEnd = now;
        zoomEndState = true;
        zoomStartState = false;
        // The delay is scaled because the clock runs with game time: at half speed 0.4 becomes
        // 0.2, which is the same wait for the player.
        if (now - zoomStart > zoomDelay * ts) zoomed = false;
    }

    if (walker->proneMove) {
        zoomEndState = true;
        zoomStartState = false;
        zoomed = false;
        if (!zoomBtnState) {
            zoomStopTime = now;
            zoomBtnState = true;
        }
    } else if (zoomed) {
        // zoomBtnState is false while aiming and turns true when the stop time is stamped, so
        // zoomStopTime marks the moment aiming ended and does not creep forward.
        zoomBtnState = false;
    } else if (!zoomBtnState) {
        zoomStopTime = now;
        zoomBtnState = true;
    }
}

// Clearing the state lets a second hit inside the 0.3 s window sound again, and the new time
// restarts that window.
void QuillomarFPSPlayer::UpdateHitTime() {
    hitTime = Time::time();
    hitMarkerState = false;
}

void QuillomarFPSPlayer::UpdateHitmarker() {
    if (Time::time() < hitTime + 0.3f) {
        const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
        // A melee hit is felt, not marked.
        if (!hitMarkerState && weapon && weapon->meleeSwingDelay == 0 && !weapon->meleeActive) {
            EnableImage(hitmarkerUiImage, true);
            if (AudioSource* fx = hitmarkfx.get(); fx && hitMarker) fx->PlayOneShot(hitMarker, 1);
            hitMarkerState = true;
        }
    } else {
        hitMarkerState = false;
        EnableImage(hitmarkerUiImage, false);
    }
}

void QuillomarFPSPlayer::CrosshairVisibility() {
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    if (!weapon) return;
    const float now = Time::time();
    const bool reloading = IronsightsComponent && IronsightsComponent->reloading;
    const bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
    const bool shown = (!reloading && (!zoomed || (dzAiming && !weapon->zoomIsBlock) || weapon->showZoomedCrosshair)) ||
                       thirdPerson;
    if (shown) {
        // When the two counts are equal no extra wait applies; otherwise the crosshair waits for
        // the last reload step's time to pass. Aiming must also have ended more than 0.2 s ago.
        const bool reloadOver = weapon->bulletsPerClip == weapon->bulletsToReload ||
                                now > weapon->reloadLastStartTime + weapon->reloadLastTime;
        if (reloadOver && now > zoomStopTime + 0.2f && !crosshairVisibleState) {
            EnableImage(crosshairUiImage, true);
            crosshairVisibleState = true;
        }
    } else if ((weapon->meleeSwingDelay == 0 || weapon->zoomIsBlock) && !weapon->unarmed && crosshairVisibleState) {
        // A weapon with a meleeSwingDelay that does not block on zoom, or an unarmed one, does not
        // get here, so its crosshair stays as it was.
        EnableImage(crosshairUiImage, false);
        crosshairVisibleState = false;
    }
}

void QuillomarFPSPlayer::CrosshairAlpha() {
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    float a = 0;
    if (crosshairEnabled && weapon && weapon->showAimingCrosshair) {
        const QuillomarWeaponPivot* pivot = WeaponPivotComponent.get();
        const bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
        // This branch has a fourth outcome: in first person, neither zoomed nor in
        // swayLeadingMode, alpha stays 0.
        if (pivot && pivot->deadzoneZooming) {
            if (thirdPerson) a = initialReticleColor.a;
            else if (zoomed) a = 1;
            else if (pivot->swayLeadingMode) a = initialReticleColor.a;
        } else if (pivot && pivot->deadzoneLooking) {
            a = 1;
        } else {
            a = initialReticleColor.a;
        }
    }
    reticleColor.a = a;
    if (UIImage* image = crosshairUiImage.get()) image->color = reticleColor;
}

// After every update: the crosshair sits where the weapon aims while it aims freely.
void QuillomarFPSPlayer::LateUpdate() {
    Vector3 p(0.5f, 0.5f, 0);
    const QuillomarSmoothMouseLook* look = MouseLookComponent.get();
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    const Transform* camT = mainCamTransform.get();
    const Camera* cam = camT ? camT->gameObject().GetComponent<Camera>() : nullptr;
    if (look && (look->dzAiming || raycastCrosshair) && weapon && !weapon->unarmed && cam) {
        RaycastHit hit;
        // The crosshair goes to what the weapon points at within 100 units. On a miss it uses a
        // point 200 units out along the pivot child's forward, or the camera's if there is no
        // child.
        if (Physics::Raycast(camT->position(), weapon->weaponLookDirection, &hit, 100, rayMask)) {
            p = cam->WorldToViewportPoint(hit.point);
        } else {
            const QuillomarWeaponPivot* pivot = WeaponPivotComponent.get();
            const Transform* child = pivot ? pivot->childTransform.get() : nullptr;
            const Vector3 forward = child ? child->forward() : camT->forward();
            p = cam->WorldToViewportPoint(weapon->origin + forward * 200.0f);
        }
    }
    camCrosshairPos = p;
    const Vector2 anchor(p.x, p.y);
    // Setting both anchors to one point moves the element without stretching it. Without free
    // aiming or raycastCrosshair that point is the screen centre.
    for (UIRect* rect : {crosshairUiRect.get(), hitmarkerUiRect.get()})
        if (rect) rect->anchorMin = rect->anchorMax = anchor;
    hitmarkerColor.a = crosshairEnabled ? 0.7f : 0.0f;  // a disabled crosshair keeps its marker hidden too
    if (UIImage* marker = hitmarkerUiImage.get()) marker->color = hitmarkerColor;
}

}  // namespace quill
