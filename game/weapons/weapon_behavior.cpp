// One weapon the player can hold: start-up, selection, and the per-frame firing logic (the
// weapon lowered for sprinting, dry fire, fire modes, the sprint pose, pull and release,
// the fire input and bursts).
#include "game/weapons/weapon_behavior.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "game/player/cam_and_weap_anims.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/ui/hud_texts.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_effects.h"
#include "game/weapons/weapon_pivot.h"

namespace quill {

// Runs one held weapon. Awake stores its rest pose and starting values once, InitializeWeapon
// renews the references and the ready clock at a selection, and Update does the frame's work in a
// fixed order: aim ray, RaiseOrLower, fire modes, sprint pose, then pull and release, fire input
// and burst. These steps talk through shared fields: RaiseOrLower writes canShoot for the later
// ones, PullAndRelease arms doReleaseFire for FireInput, and FireInput sets burstState for
// BurstContinuation. The reload flag lives on the sights component. Describe ties field names to
// members and sets limits for some.
void QuillomarWeaponBehavior::Describe(Fields<QuillomarWeaponBehavior>& f) {
    using W = QuillomarWeaponBehavior;
    f("weaponNumber", &W::weaponNumber)("haveWeapon", &W::haveWeapon)("cycleSelect", &W::cycleSelect)
     ("droppable", &W::droppable)("addsToTotalWeaps", &W::addsToTotalWeaps)("dropWillDupe", &W::dropWillDupe)
     ("unarmed", &W::unarmed)("weaponMesh", &W::weaponMesh)("weaponDropObj", &W::weaponDropObj);
    f("ammo", &W::ammo)("bulletsLeft", &W::bulletsLeft)("bulletsPerClip", &W::bulletsPerClip).min(0)
     ("bulletsToReload", &W::bulletsToReload)("maxAmmo", &W::maxAmmo)("doReload", &W::doReload)
     ("nonReloadWeapon", &W::nonReloadWeapon)("meleeSwingDelay", &W::meleeSwingDelay);
    f("damage", &W::damage)("damageAmt", &W::damageAmt)("force", &W::force)("range", &W::range).above(0)
     ("rangeAmt", &W::rangeAmt)("bulletMask", &W::bulletMask)("liquidMask", &W::liquidMask)("hitCount", &W::hitCount);
    // fireRate is a time in seconds between shots, not shots per second: the code compares it with
    // the time since shootStartTime.
    f("fireRate", &W::fireRate).above(0)("semiAuto", &W::semiAuto)
     ("burstFire", &W::burstFire)("burstAndAuto", &W::burstAndAuto)
     ("burstShots", &W::burstShots)("fireModeSelectable", &W::fireModeSelectable)("fireOnRelease", &W::fireOnRelease)
     ("fireableUnderwater", &W::fireableUnderwater)
     ("disableFiring", &W::disableFiring)("readyTime", &W::readyTime).min(0)
     ("offhandThrowReadyMod", &W::offhandThrowReadyMod)("recoveryTimeAmt", &W::recoveryTimeAmt)
     ("PistolSprintAnim", &W::PistolSprintAnim);
    f("canShoot", &W::canShoot)("shooting", &W::shooting)("sprintState", &W::sprintState)
     ("sprintAnimState", &W::sprintAnimState)("recoveryTime", &W::recoveryTime)("startTime", &W::startTime)
     ("readyTimeAmt", &W::readyTimeAmt)("isOffhandThrow", &W::isOffhandThrow)("semiState", &W::semiState)
     ("burstState", &W::burstState)("burstHold", &W::burstHold)("burstShotsFired", &W::burstShotsFired)
     ("fireModeState", &W::fireModeState)("cantFireState", &W::cantFireState)("waterFireState", &W::waterFireState)
     ("hideAnimState", &W::hideAnimState)("shootStartTime", &W::shootStartTime)
     ("bulletsJustFired", &W::bulletsJustFired)("thirdpersonState", &W::thirdpersonState)
     ("horizontal", &W::horizontal)("vertical", &W::vertical);
    f("projectileCount", &W::projectileCount)("projectilePoolIndex", &W::projectilePoolIndex)
     ("projSpawnForward", &W::projSpawnForward)("projectileForce", &W::projectileForce)
     ("pullProjectileForce", &W::pullProjectileForce)("minimumProjForce", &W::minimumProjForce)
     ("projRotUp", &W::projRotUp)("projRotSide", &W::projRotSide)("fuseTime", &W::fuseTime)
     ("projectile", &W::projectile)("projectileForceAmt", &W::projectileForceAmt);
    f("pullTime", &W::pullTime)("pullTimer", &W::pullTimer)("releaseTime", &W::releaseTime)
     ("releaseTimer", &W::releaseTimer)("maxHoldTime", &W::maxHoldTime)("fireHoldTimer", &W::fireHoldTimer)
     ("fireHoldMult", &W::fireHoldMult).range(0, 1)
     ("pullAnimState", &W::pullAnimState)("releaseAnimState", &W::releaseAnimState)
     ("fireOnReleaseState", &W::fireOnReleaseState)("doReleaseFire", &W::doReleaseFire)
     ("doCamPullAnim1", &W::doCamPullAnim1)("doCamPullAnim2", &W::doCamPullAnim2)
     ("doCamReleaseAnim1", &W::doCamReleaseAnim1)("doCamReleaseAnim2", &W::doCamReleaseAnim2)
     ("CamPullAnim1speed", &W::CamPullAnim1speed)("CamPullAnim2speed", &W::CamPullAnim2speed)
     ("CamReleaseAnim1speed", &W::CamReleaseAnim1speed)("CamReleaseAnim2speed", &W::CamReleaseAnim2speed)
     ("pullSnd", &W::pullSnd)("tpWeaponAnimType", &W::tpWeaponAnimType)("pullBackAmt", &W::pullBackAmt);
    f("shotSpread", &W::shotSpread)("shotSpreadAmt", &W::shotSpreadAmt)("useRecoilIncrease", &W::useRecoilIncrease)
     ("shotsBeforeRecoil", &W::shotsBeforeRecoil)("aimDirRecoilIncrease", &W::aimDirRecoilIncrease);
    f("fireSnd", &W::fireSnd)("fireVol", &W::fireVol)("firePitch", &W::firePitch)("noammoSnd", &W::noammoSnd)
     ("nextFireTime", &W::nextFireTime)("lastFireTime", &W::lastFireTime)("schedulingTime", &W::schedulingTime)
     ("firingPauseMinimumTime", &W::firingPauseMinimumTime)("time", &W::time)("oldTime", &W::oldTime)
     ("oldTimeChecked", &W::oldTimeChecked)("audioDisabled", &W::audioDisabled)
     ("curAutofireAsource", &W::curAutofireAsource)("silentShots", &W::silentShots)
     ("initialSilentShots", &W::initialSilentShots);
    f("weaponRayOrigin", &W::weaponRayOrigin)("weaponRayDirection", &W::weaponRayDirection)
     ("weaponLookDirection", &W::weaponLookDirection)("direction", &W::direction)("lookDirection", &W::lookDirection)
     ("origin", &W::origin)("shotOrigin", &W::shotOrigin)("shotOriginDist", &W::shotOriginDist);
    f("showAimingCrosshair", &W::showAimingCrosshair)("showZoomedCrosshair", &W::showZoomedCrosshair)
     ("canZoom", &W::canZoom)("canJumpZoom", &W::canJumpZoom)("zoomFOV", &W::zoomFOV)("fpZoomForTp", &W::fpZoomForTp)
     ("verticalWeapon", &W::verticalWeapon)("zoomIsBlock", &W::zoomIsBlock)
     ("blockDefenseAmt", &W::blockDefenseAmt).range(0, 1)
     ("blockCoverage", &W::blockCoverage).range(-1, 1)
     ("onlyBlockMelee", &W::onlyBlockMelee)("hitCancelsBlock", &W::hitCancelsBlock)
     ("shootFromBlock", &W::shootFromBlock)("blockSound", &W::blockSound)("unzoomXPosition", &W::unzoomXPosition)
     ("unzoomYPosition", &W::unzoomYPosition)("unzoomZPosition", &W::unzoomZPosition)
     ("zoomXPosition", &W::zoomXPosition)("zoomYPosition", &W::zoomYPosition)("zoomZPosition", &W::zoomZPosition)
     ("backstabXPosition", &W::backstabXPosition)("backstabYPosition", &W::backstabYPosition)
     ("backstabZPosition", &W::backstabZPosition)("crouchWalkYPosition", &W::crouchWalkYPosition)
     ("crouchYPosition", &W::crouchYPosition)("crouchXPosition", &W::crouchXPosition)
     ("walkYPosition", &W::walkYPosition)("sprintXPosition", &W::sprintXPosition)
     ("sprintYPosition", &W::sprintYPosition)("sprintZPosition", &W::sprintZPosition)
     ("walkBobAngles", &W::walkBobAngles)("walkBobPosition", &W::walkBobPosition)
     ("sprintBobAngles", &W::sprintBobAngles)("sprintBobPosition", &W::sprintBobPosition)
     ("zoomBobAngles", &W::zoomBobAngles)("zoomBobPosition", &W::zoomBobPosition)
     ("crouchBobAngles", &W::crouchBobAngles)("crouchBobPosition", &W::crouchBobPosition)
     ("proneBobAngles", &W::proneBobAngles)("proneBobPosition", &W::proneBobPosition)
     ("idleSwayAmt", &W::idleSwayAmt).min(0)("swimIdleSwayAmt", &W::swimIdleSwayAmt).min(0)
     ("zoomIdleSwayAmt", &W::zoomIdleSwayAmt).min(0)("strafeSideUnzoom", &W::strafeSideUnzoom)
     ("strafeSideZoom", &W::strafeSideZoom)("strafeSideSprint", &W::strafeSideSprint)
     ("zoomFOVTp", &W::zoomFOVTp).min(0)("zoomFOVDz", &W::zoomFOVDz).range(1, 179)
     ("zoomSensitivity", &W::zoomSensitivity).above(0)("horizontalDZ", &W::horizontalDZ).min(0)
     ("verticalDZUpper", &W::verticalDZUpper).min(0)("verticalDZLower", &W::verticalDZLower).min(0)
     ("swayAmountUnzoomed", &W::swayAmountUnzoomed).min(0)("swayAmountZoomed", &W::swayAmountZoomed).min(0);
    f("reloadTime", &W::reloadTime)("reloadLastTime", &W::reloadLastTime)("reloadStartTime", &W::reloadStartTime)
     ("reloadEndTime", &W::reloadEndTime)("reloadLastStartTime", &W::reloadLastStartTime)("lastReload", &W::lastReload)
     ("sprintReloadState", &W::sprintReloadState)("bulletsNeeded", &W::bulletsNeeded)
     ("bulletsReloaded", &W::bulletsReloaded)("reloadSnd", &W::reloadSnd)("reloadLastSnd", &W::reloadLastSnd)
     ("readySnd", &W::readySnd);
    f("tpMeleeSwingDelay", &W::tpMeleeSwingDelay)("offhandMeleeAttack", &W::offhandMeleeAttack)
     ("meleeAttackTime", &W::meleeAttackTime)("offhandMeleeDelay", &W::offhandMeleeDelay)
     ("offhandMeleeRange", &W::offhandMeleeRange)("offhandMeleeDamage", &W::offhandMeleeDamage)
     ("allowDownwardMelee", &W::allowDownwardMelee)("meleeIfNoAmmo", &W::meleeIfNoAmmo)("meleeActive", &W::meleeActive)
     ("meleeBlendState", &W::meleeBlendState)("lastMeleeTime", &W::lastMeleeTime)("swingSide", &W::swingSide)
     ("meleeSnd", &W::meleeSnd);
    f("useWeaponKick", &W::useWeaponKick)("kickUp", &W::kickUp)("kickSide", &W::kickSide)("kickRoll", &W::kickRoll)
     ("kickUpAmt", &W::kickUpAmt)("kickSideAmt", &W::kickSideAmt)("kickRollAmt", &W::kickRollAmt)
     ("randZkick", &W::randZkick)("kickRotation", &W::kickRotation)("kickBackAmtUnzoom", &W::kickBackAmtUnzoom)
     ("kickBackAmtZoom", &W::kickBackAmtZoom)("useViewClimb", &W::useViewClimb)("viewClimbUp", &W::viewClimbUp)
     ("viewClimbSide", &W::viewClimbSide)("viewClimbRight", &W::viewClimbRight)
     ("viewKickIncrease", &W::viewKickIncrease);
    f("muzzleFlash", &W::muzzleFlash)("FPmuzzleRenderer", &W::FPmuzzleRenderer)
     ("muzzleRendererComponent", &W::muzzleRendererComponent)
     ("muzzleFlashColor", &W::muzzleFlashColor)("muzzleFlashReduction", &W::muzzleFlashReduction)
     ("muzzleLightObj", &W::muzzleLightObj)("muzzleLightDelay", &W::muzzleLightDelay)
     ("muzzleLightReduction", &W::muzzleLightReduction)("muzzActive", &W::muzzActive)
     ("useMuzzleSmoke", &W::useMuzzleSmoke)("muzzleSmokeParticles", &W::muzzleSmokeParticles)
     ("muzzleSmokeOffset", &W::muzzleSmokeOffset)("muzzleSmokeAlpha", &W::muzzleSmokeAlpha)
     ("smokeForward", &W::smokeForward)("useBarrelSmoke", &W::useBarrelSmoke)("barrelSmokeShots", &W::barrelSmokeShots)
     ("barrelSmokeParticles", &W::barrelSmokeParticles)("barrelSmokeOffset", &W::barrelSmokeOffset)
     ("barrelSmokeDuration", &W::barrelSmokeDuration)("barrelSmokeActive", &W::barrelSmokeActive);
    f("useTracers", &W::useTracers)("tracerOffset", &W::tracerOffset)("tracerDist", &W::tracerDist)
     ("tracerSwimDist", &W::tracerSwimDist)("tracerDistTp", &W::tracerDistTp)("tracerOrigin", &W::tracerOrigin);
    f("spawnShell", &W::spawnShell)("shellRBPoolIndex", &W::shellRBPoolIndex)
     ("shellEjectPosition", &W::shellEjectPosition)("shellEjectPositionZoom", &W::shellEjectPositionZoom)
     ("shellEjectPos", &W::shellEjectPos)("shellScale", &W::shellScale)
     ("shellEjectDelay", &W::shellEjectDelay)("shellForce", &W::shellForce)("shellUp", &W::shellUp)
     ("shellSide", &W::shellSide)("shellForward", &W::shellForward)("shellDuration", &W::shellDuration)
     ("shellRotateUp", &W::shellRotateUp)("shellRotateSide", &W::shellRotateSide)
     ("shellEjectDirection", &W::shellEjectDirection)("shell", &W::shell);
    f("weapRollAmtSmoothed", &W::weapRollAmtSmoothed)("rollAngleVel", &W::rollAngleVel)
     ("strafeSmoothed", &W::strafeSmoothed)("weapRollAmt", &W::weapRollAmt)("blockRoll", &W::blockRoll)
     ("backstabRoll", &W::backstabRoll)("rollSwayAmt", &W::rollSwayAmt)
     ("strafeRoll", &W::strafeRoll)("initialRollAngle", &W::initialRollAngle)("rollRot", &W::rollRot)
     ("rollNeutralAngle", &W::rollNeutralAngle)("gunAnglesTarget", &W::gunAnglesTarget)("gunAngles", &W::gunAngles)
     ("gunAngleVel", &W::gunAngleVel);
    f("myTransform", &W::myTransform)("mainCamTransform", &W::mainCamTransform)("playerObj", &W::playerObj)
     ("weaponObj", &W::weaponObj)("WeaponObjAnimatorComponent", &W::WeaponObjAnimatorComponent)
     ("CameraAnimatorComponent", &W::CameraAnimatorComponent)("WeaponAnimatorComponent", &W::WeaponAnimatorComponent)
     ("FPSPlayerComponent", &W::FPSPlayerComponent)("FPSWalkerComponent", &W::FPSWalkerComponent)
     ("IronsightsComponent", &W::IronsightsComponent)("PlayerWeaponsComponent", &W::PlayerWeaponsComponent)
     ("InputComponent", &W::InputComponent)("MouseLookComponent", &W::MouseLookComponent)
     ("CameraControlComponent", &W::CameraControlComponent)("WeaponEffectsComponent", &W::WeaponEffectsComponent)
     ("WeaponPivotComponent", &W::WeaponPivotComponent)("CamAndWeapAnimsComponent", &W::CamAndWeapAnimsComponent)
     ("capsule", &W::capsule)("ammoText", &W::ammoText)("firefx", &W::firefx)
     ("otherfx", &W::otherfx)("aSource2", &W::aSource2)
     ("tpUseShotgunAnims", &W::tpUseShotgunAnims)("tpOffhandMeleeIsBash", &W::tpOffhandMeleeIsBash)
     ("tpSwingTimeL", &W::tpSwingTimeL).min(0)("tpSwingTimeR", &W::tpSwingTimeR).min(0)
     ("PlayerModelAnim", &W::PlayerModelAnim)("tpPistolAnim", &W::tpPistolAnim)("tpShotgunAnim", &W::tpShotgunAnim)
     ("tpBowAnim", &W::tpBowAnim)("thirdPersonSmokePos", &W::thirdPersonSmokePos)
     ("shellEjectPositionTP", &W::shellEjectPositionTP)("TPmuzzleRenderer", &W::TPmuzzleRenderer)
     ("pointRange1Cam", &W::pointRange1Cam).above(0)("pointRange2Cam", &W::pointRange2Cam).above(0);
    f("shadeWeapon", &W::shadeWeapon)("manualShadingMode", &W::manualShadingMode)("shaded", &W::shaded)
     ("sunLightObj", &W::sunLightObj)("shadeColor", &W::shadeColor)("ignoreMeshShading", &W::ignoreMeshShading)
     ("materialList", &W::materialList)("updateInterval", &W::updateInterval).min(0)("lastUpdate", &W::lastUpdate)
     ("litPos", &W::litPos)("smoothedColor", &W::smoothedColor);
    f("useLight", &W::useLight)("lightOn", &W::lightOn)("lightBaseObj", &W::lightBaseObj)
     ("flipLightFacing", &W::flipLightFacing)("useZoomSwitch", &W::useZoomSwitch)
     ("FlashlightObject", &W::FlashlightObject)("lightConeMesh", &W::lightConeMesh)("spot", &W::spot)
     ("point", &W::point)("lightSnd", &W::lightSnd);
    f.operation("InitializeWeapon", &W::InitializeWeapon)
     .operation("Fire", &W::Fire)
     .operation("CancelWeaponPull", &W::CancelWeaponPull);
}


// --- small helpers --------------------------------------------------------------------

bool QuillomarWeaponBehavior::reloading() const {
    // The flag belongs to the sights component, not to this weapon, so another weapon using the
    // same sights sees the same value. Without sights it reads as false and setReloading does
    // nothing.
    const QuillomarIronsights* sights = IronsightsComponent.get();
    return sights && sights->reloading;
}

void QuillomarWeaponBehavior::setReloading(bool value) const {
    if (QuillomarIronsights* sights = IronsightsComponent.get()) sights->reloading = value;
}

// Counted from the selection that set startTime. With startTime 10 and readyTimeAmt 0.6 the weapon
// is ready once the clock has passed 10.6; at exactly 10.6 it is not.
bool QuillomarWeaponBehavior::Ready() const { return Time::time() > startTime + readyTimeAmt; }

bool QuillomarWeaponBehavior::ThirdPerson() const {
    const QuillomarCameraControl* cam = CameraControlComponent.get();
    return cam && cam->thirdPersonActive;
}

bool QuillomarWeaponBehavior::CameraRotating() const {
    const QuillomarCameraControl* cam = CameraControlComponent.get();
    return cam && cam->rotating;
}

bool QuillomarWeaponBehavior::Zoomed() const {
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    return hub && hub->zoomed;
}

bool QuillomarWeaponBehavior::Prone() const {
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    return walker && walker->prone;
}

bool QuillomarWeaponBehavior::Crouched() const {
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    return walker && walker->crouched;
}

bool QuillomarWeaponBehavior::Switching() const {
    const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    return weapons && weapons->switching;
}

void QuillomarWeaponBehavior::SetWeaponTrigger(const char* trigger) const {
    if (Animator* anim = WeaponAnimatorComponent.get()) anim->SetTrigger(trigger);
}

void QuillomarWeaponBehavior::SetCameraTrigger(const char* trigger, float speed) const {
    if (Animator* anim = CameraAnimatorComponent.get()) {
        // The speed applies to the whole animator, not just this clip, and stays in force until
        // something sets it again.
        anim->speed = speed;
        anim->SetTrigger(trigger);
    }
}

void QuillomarWeaponBehavior::SetTriggerIfPresent(Animator* anim, const char* trigger) {
    // Accepts a null animator and one whose controller has no such parameter, which
    // SetWeaponTrigger does not check for.
    if (anim && anim->HasParameter(trigger)) anim->SetTrigger(trigger);
}

void QuillomarWeaponBehavior::SetBodyTrigger(const char* trigger) const {
    SetTriggerIfPresent(PlayerModelAnim.get(), trigger);
}

bool QuillomarWeaponBehavior::CanBackstab() const {
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    return hub && hub->canBackstab;
}

// How far the weapon object's own animation (switch and sprint poses) has played, 0..1+;
// 1 without an animator.
float QuillomarWeaponBehavior::ObjectAnimationProgress() const {
    const Animator* anim = WeaponObjAnimatorComponent.get();
    // Without an animator there is no pose to wait for, so 1 lets the callers' tests against 0.65
    // pass.
    return anim ? anim->GetCurrentStateInfo(0).normalizedTime : 1.0f;
}

GameObject* QuillomarWeaponBehavior::SpawnPooled(int poolIndex, const Vector3& position, const Quaternion& rotation) {
    QuillomarObjectPool* pool = QuillomarObjectPool::instance.get();
    // Index 0 is refused as well as negatives and anything past the registry's end: with 12
    // entries, 1 to 11 pass. The result can be null, so it has to be checked before use.
    if (!pool || poolIndex < 1 || poolIndex >= int(pool->objRegistry.size())) return nullptr;
    return pool->SpawnPooledObj(poolIndex, position, rotation);
}

// --- start-up and selection -------------------------------------------------------------

void QuillomarWeaponBehavior::GatherReferences() {
    myTransform = &transform();
    // The order matters: the camera leads to the player and the weapon root, the player to its own
    // components, and the hub to mouse look and pivot. The method runs again at a selection, so
    // whatever changed since Awake is picked up.
    if (GameObject* cam = world().FindWithTag("MainCamera")) {
        mainCamTransform = &cam->transform();
        CameraControlComponent = cam->GetComponent<QuillomarCameraControl>();
        CameraAnimatorComponent = cam->GetComponent<Animator>();
    }
    if (const QuillomarCameraControl* cam = CameraControlComponent.get()) {
        playerObj = cam->playerObj;
        weaponObj = cam->weaponObj;
    }
    WeaponObjAnimatorComponent = GetComponent<Animator>();
    WeaponAnimatorComponent = weaponMesh ? weaponMesh->GetComponent<Animator>() : nullptr;
    if (GameObject* player = playerObj.get()) {
        FPSPlayerComponent = player->GetComponent<QuillomarFPSPlayer>();
        FPSWalkerComponent = player->GetComponent<QuillomarFPSRigidBodyWalker>();
        IronsightsComponent = player->GetComponent<QuillomarIronsights>();
        InputComponent = player->GetComponent<QuillomarInputControl>();
        capsule = player->GetComponent<CapsuleCollider>();
        if (const QuillomarFPSPlayer* hub = FPSPlayerComponent.get(); hub && !ammoText)
            if (const GameObject* ui = hub->ammoUiObj.get()) ammoText = ui->GetComponent<QuillomarAmmoText>();
    }
    if (const QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) {
        // Either can come back null when the hub has not filled it in yet; the fallbacks further
        // down cover that.
        MouseLookComponent = hub->MouseLookComponent;
        WeaponPivotComponent = hub->WeaponPivotComponent;
    }
    if (const QuillomarIronsights* sights = IronsightsComponent.get())
        CamAndWeapAnimsComponent = sights->CamAndWeapAnimsComponent;
    // Those two may not have started yet at the first selection.
    if (!CamAndWeapAnimsComponent && mainCamTransform && mainCamTransform->parent())
        CamAndWeapAnimsComponent = mainCamTransform->parent()->gameObject().GetComponent<QuillomarCamAndWeapAnims>();
    if (!MouseLookComponent && mainCamTransform && mainCamTransform->parent())
        MouseLookComponent = mainCamTransform->parent()->gameObject().GetComponent<QuillomarSmoothMouseLook>();
    if (GameObject* root = weaponObj.get()) {
        PlayerWeaponsComponent = root->GetComponent<QuillomarPlayerWeapons>();
        WeaponEffectsComponent = root->GetComponent<QuillomarWeaponEffects>();
        if (!WeaponPivotComponent) WeaponPivotComponent = root->GetComponentInChildren<QuillomarWeaponPivot>(true);
        // The order of the audio sources on the weapon root decides their roles: the first plays
        // the shot, the second the draw, pull and click sounds, the third is a further fire
        // source. Reordering them would swap the sounds. A root with fewer leaves the later ones
        // null, which is why their uses test first.
        const std::vector<AudioSource*> sources = root->GetComponents<AudioSource>();
        firefx = sources.size() > 0 ? sources[0] : nullptr;
        otherfx = sources.size() > 1 ? sources[1] : nullptr;
        aSource2 = sources.size() > 2 ? sources[2] : nullptr;
    }
}

// Runs once, when the weapon object first becomes active (before its first selection).
void QuillomarWeaponBehavior::Awake() {
    GatherReferences();
    if (GameObject* mesh = weaponMesh.get()) {
        // The rest pose is taken here and not at selection: Update shrinks the mesh to 0.001 in
        // third person, and a later reading could store that as the normal scale.
        meshRestPosition_ = mesh->transform().localPosition();
        meshRestScale_ = mesh->transform().localScale();
        initialRollAngle = mesh->transform().localEulerAngles().z;
    }
    if (AudioSource* fire = firefx.get()) fire->clip = fireSnd;
    // Inactive renderers are included. Since the list is added to and not cleared, running this a
    // second time would enter them twice.
    if (GameObject* mesh = weaponMesh.get(); mesh && !ignoreMeshShading)
        for (ModelRenderer* model : mesh->GetComponentsInChildren<ModelRenderer>(true)) materialList.emplace_back(model);
    if (muzzleFlash) FPmuzzleRenderer = muzzleFlash->gameObject().GetComponent<MeshRenderer>();
    if (!unarmed) {
        if (!IsMelee()) {
            if (MeshRenderer* flash = FPmuzzleRenderer.get()) flash->setEnabled(false);
            if (Light* light = muzzleLightObj.get()) light->setEnabled(false);
            // Brings a stored count into range: 40 in a 30-round magazine becomes 30. Clamping
            // needs bulletsPerClip not to be negative, which the limit in Describe sees to.
            bulletsLeft = Clamp(bulletsLeft, 0, bulletsPerClip);
        } else {
            bulletsLeft = bulletsPerClip;
        }
    }
    // The number of projectiles is tested before the fire mode: a semi-automatic weapon with 8
    // projectiles gets 2, with a single one 3.5, and a single-projectile automatic 6.5.
    muzzleFlashReduction = projectileCount >= 2 ? 2.0f : semiAuto ? 3.5f : 6.5f;
    // Same layers as the shot mask with bit 18 cleared; a mask of bits 0 and 18 keeps just bit 0.
    liquidMask = bulletMask & ~(1 << 18);
    // A start before time 0 makes the weapon count as not having just fired: at time 0 the gap is
    // already 1 second, past the 0.2 second test in Update.
    shootStartTime = -1;
    shotSpreadAmt = shotSpread;
    initialSilentShots = silentShots;
    ammo = Clamp(ammo, 0, maxAmmo);
    bulletsToReload = Clamp(bulletsToReload, 0, bulletsPerClip);
    recoveryTimeAmt = PistolSprintAnim ? 0.2f : 0.4f;
}

void QuillomarWeaponBehavior::InitializeWeapon() {
    GatherReferences();
    if (AudioSource* fire = firefx.get()) {
        fire->clip = fireSnd;
        fire->spatialBlend = 0;
    }
    if (AudioSource* second = aSource2.get()) second->clip = fireSnd;
    firingPauseMinimumTime = fireRate;

    // Has to come before the ready sound below: it stops otherfx, the source that plays it. With
    // false no Neutral trigger is sent, which leaves the animator to Ready.
    CancelWeaponPull(false);
    muzzActive = true;
    // The ammunition line only means something for a weapon that spends cartridges. A
    // player hidden by a cutscene gets the HUD back with the player, not here.
    if (const QuillomarFPSPlayer* hub = FPSPlayerComponent.get()) {
        if (GameObject* canvas = hub->canvasObj.get(); canvas && hub->gameObject().activeInHierarchy())
            canvas->SetActive(true);
        if (GameObject* ammoUi = hub->ammoUiObj.get()) ammoUi->SetActive(hub->showAmmo && !unarmed && !IsMelee());
    }
    if (const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get()) {
        if (weapons->sunLightObj) sunLightObj = weapons->sunLightObj;
        shadeColor = weapons->shadeColor;
    }

    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    // A weapon without a magazine is spent once its reserve is gone, so it is hidden at once;
    // nonReloadWeapon is exempt.
    if (!doReload && !nonReloadWeapon && ammo <= 0 && walker) walker->hideWeapon = true;
    if (useLight) SetLightParts(lightOn);

    const bool armed = !unarmed;
    // A magazine weapon counts even when empty, as doReload alone is enough; so does a melee
    // weapon.
    const bool hasRounds = ammo > 0 || doReload || IsMelee();
    // Outside a switch, or in the first 2 seconds of a level, the ready delay is not restarted and
    // no draw sound or animation plays; startTime and readyTimeAmt keep what they had.
    if (armed && hasRounds && Time::timeSinceLevelLoad() > 2 && Switching()) {
        // A reload cut short by the switch could leave the shared flag set, and the burst check
        // and fire-mode switch would stay blocked by it.
        StopRoutine("Reload");
        setReloading(false);
        startTime = Time::time();
        gunAngles = gunAnglesTarget;
        transform().setLocalEulerAngles(gunAngles);
        const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
        if (isOffhandThrow) {
            // The mark holds for one selection. With readyTime 0.6 and a factor of 0.5 the weapon
            // is ready after 0.3 seconds, without draw sound or Ready trigger.
            isOffhandThrow = false;
            readyTimeAmt = readyTime * offhandThrowReadyMod;
        } else {
            readyTimeAmt = readyTime;
            if (AudioSource* fx = otherfx.get(); fx && readySnd) fx->PlayOneShot(readySnd, 1);
            // While an offhand throw is under way the draw animation is left out, though the delay
            // and the sound are kept.
            if (!(weapons && weapons->offhandThrowActive)) SetWeaponTrigger("Ready");
        }
    }
}

void QuillomarWeaponBehavior::CancelWeaponPull(bool neutralAnim) {
    // Returns the pull to its start so the next press draws from zero. An already armed
    // doReleaseFire is left alone, and so is releaseTimer.
    fireOnReleaseState = pullAnimState = releaseAnimState = false;
    fireHoldTimer = fireHoldMult = 0;
    if (AudioSource* fx = otherfx.get()) fx->Stop();
    if (neutralAnim && !unarmed) SetWeaponTrigger("Neutral");
}

// --- every frame --------------------------------------------------------------------------

void QuillomarWeaponBehavior::Update() {
    const float now = Time::time();
    const float dt = Time::deltaTime();
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    QuillomarInputControl* in = InputComponent.get();
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const Transform* cam = mainCamTransform.get();
    // RaiseOrLower, DryFire, FireModeSwitch, SprintPose, PullAndRelease and FireInput dereference
    // the walker or the input without a test, so they may run only after this check.
    if (!walker || !in || !hub || !cam) return;

    if (Time::timeScale() > 0 && dt > 0) {
        horizontal = walker->inputX;
        vertical = walker->inputY;

        // The shot ray starts at the camera and follows the weapon root's aim.
        weaponRayOrigin = cam->position();
        const Transform* parent = transform().parent();
        // Aim comes from the parent's facing, so the weapon's own local rotation does not bend the
        // shot line; without a parent its own facing is used.
        weaponRayDirection = Normalized(parent ? parent->forward() : transform().forward());
        // The origin was just set to the camera position, so the two cancel and the ray direction
        // is left: (0,0,1) becomes (0,0,20) and normalises back to (0,0,1).
        weaponLookDirection = Normalized(weaponRayOrigin + weaponRayDirection * 20.0f - cam->position());

        if (GameObject* mesh = weaponMesh.get()) {
            // The stored state limits the write to the frame in which the view changes. Shrinking
            // instead of deactivating keeps the mesh object active.
            if (ThirdPerson() && !thirdpersonState) {
                mesh->transform().setLocalScale(Vector3(0.001f));
                thirdpersonState = true;
            } else if (!ThirdPerson() && thirdpersonState) {
                mesh->transform().setLocalScale(meshRestScale_);
                thirdpersonState = false;
            }
        }
        // Rewritten in each running frame of third person: a readyTime of 1 becomes 0.2, whatever
        // the selection had set.
        if (ThirdPerson()) readyTimeAmt = readyTime * 0.2f;

        if (!doReload && !nonReloadWeapon && ammo < 1) walker->hideWeapon = true;

        // An explicit origin wins. Otherwise the point lies behind the muzzle: a muzzle at z 10
        // facing +z with distance 0.5 gives 9.5. With neither, origin keeps its last value.
        if (shotOrigin) origin = shotOrigin->position();
        else if (muzzleFlash) origin = muzzleFlash->position() - muzzleFlash->forward() * shotOriginDist;

        // The HUD's ammunition: magazine and reserve, or the reserve alone without a magazine.
        if (QuillomarAmmoText* text = ammoText.get(); text && !unarmed) {
            text->ammoGui = bulletsLeft;
            text->ammoGui2 = ammo;
            if (!IsMelee()) text->showMags = doReload;
        }

        if (!unarmed) {
            if (hub->hitPoints >= 1) {
                // With reloadLastStartTime 20 and reloadLastTime 1.5 this holds until the clock
                // reaches 21.5.
                lastReload = now - reloadLastStartTime < reloadLastTime;
                if (doReload && !meleeActive) ReloadManagement();
                // Goes before the others because it decides canShoot and sprintState, which the
                // dry click, the mode switch and the sprint pose read in this same frame.
                RaiseOrLower();
                DryFire();
                FireModeSwitch();
                // A pause ends the run of shots: with fireRate 0.1 the count restarts once 0.3
                // seconds have gone by since the last shot.
                if (now - shootStartTime > fireRate + 0.2f) bulletsJustFired = 0;
            }
            SprintPose();
        }
    }

    // Sounds follow the time scale, also while it stands still.
    const float ts = Time::timeScale();
    if (AudioSource* fx = otherfx.get()) fx->pitch = ts;
    if (AudioSource* fire = firefx.get()) {
        fire->pitch = firePitch * ts;
        if (AudioSource* second = aSource2.get()) second->pitch = fire->pitch;
    }
    // Leaves only after the pitches are written, so the sources also take the pitch 0 of a paused
    // game.
    if (ts <= 0) return;

    MuzzleFade();
    if (!unarmed && hub->hitPoints > 0) {
        ReloadKey();
        // Before FireInput, so a shot armed here can go off in the same frame.
        if (fireOnRelease) PullAndRelease();
        if (offhandMeleeAttack) OffhandMelee();
        FireInput();
        // After FireInput, which merely marks a burst as begun; the first Fire call thus comes in
        // the frame of the press.
        BurstContinuation();
        if (now - shootStartTime > 0.2f) shooting = false;
    }
    // The pull logic has stopped for a dead player and can no longer finish the throw, so the
    // offhand mark is cleared here for an armed shot.
    if (hub->hitPoints < 1 && doReleaseFire)
        if (QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get()) weapons->offhandThrowActive = false;
    if (!unarmed) WeaponAngles();
    ShadeWeapon();
    if (useLight) WeaponLightToggle();
}

void QuillomarWeaponBehavior::LateUpdate() {
    if (Time::timeScale() > 0 && Time::deltaTime() > 0 && !unarmed) WeaponRoll();
    // After the camera has moved this frame, so the beam does not trail the view.
    if (useLight) PlaceWeaponLight();
}

// The weapon is lowered while the player really sprints and comes up for anything that
// needs it ready; coming up starts the recovery time before it may fire.
void QuillomarWeaponBehavior::RaiseOrLower() {
    QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    const QuillomarInputControl& in = *InputComponent;
    QuillomarIronsights* sights = IronsightsComponent.get();
    QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();

    // Recovery is timed from the change from lowered to raised. Calling this while already raised
    // leaves recoveryTime alone, so staying up does not restart the wait.
    auto raise = [&](bool listedReason) {
        if (!sprintState) {
            recoveryTime = Time::time();
            sprintState = true;
        }
        canShoot = true;
        if (listedReason) sprintReloadState = false;
    };
    auto lower = [&] {
        sprintState = false;
        canShoot = false;
    };

    if (walker.hideWeapon) {
        // Repeated while the weapon stays hidden, so no half-finished draw is left to carry on
        // when it returns.
        CancelWeaponPull(false);
        hideAnimState = true;
        if (weapons) weapons->pullGrenadeState = weapons->grenadeThrownState = weapons->offhandThrowActive = false;
        // On a ladder and under water the gun goes down out of the way and cannot shoot;
        // carrying something or an empty grenade hand leaves it up.
        const bool climbing = walker.climbing && walker.lowerGunForClimb;
        // Both cases also need the walker's own setting. Climbing with lowerGunForClimb off takes
        // the raise branch, and canShoot stays true.
        const bool underwater = walker.holdingBreath && walker.lowerGunForSwim;
        if (climbing || underwater) {
            if (sights) sights->climbMove = IsMelee() ? -1.4f : -0.4f;
            lower();
        } else {
            raise(false);
        }
        return;
    }
    hideAnimState = false;
    if (sights) sights->climbMove = 0;
    // Any one of these keeps the weapon up, even during a sprint. Plain walking passes by the
    // first clause; holding fire counts unless prone; a melee weapon's zoom does not count, nor
    // does a reload while sprintReload is on.
    const bool listed = (!walker.sprintActive && !walker.prone) || (reloading() && !walker.sprintReload) ||
                        walker.crouched || (Zoomed() && !IsMelee()) || walker.cancelSprint ||
                        (!walker.grounded && walker.jumping) || walker.fallingDistance > 0.75f ||
                        (in.fireHold && !walker.prone);
    if (listed) {
        raise(true);
        return;
    }
    // With forwardSprintOnly a purely sideways sprint does not lower the weapon: inputX 1 and
    // inputY 0 give false, and it is raised. Lying prone, the same input counts as movement and
    // lowers it.
    bool moving = walker.forwardSprintOnly ? std::fabs(walker.inputY) > 0 : walker.moving;
    if (walker.prone && std::fabs(walker.inputX) > 0) moving = true;
    if (moving) lower();
    else raise(false);
}

// Holding fire on an empty magazine weapon clicks once per press.
void QuillomarWeaponBehavior::DryFire() {
    const QuillomarInputControl& in = *InputComponent;
    const float now = Time::time();
    // Letting go rearms the click and clears waterFireState, which bars release weapons in
    // FireInput.
    if (!in.fireHold) {
        cantFireState = true;
        waterFireState = false;
        // Audio clock and game time are stored as a pair, at least 2 seconds apart and never while
        // fire is held, so a long burst keeps the pair from before it.
        if (now - lastOldTimeRecord_ >= 2) {
            oldTime = AudioSettings::dspTime();
            oldTimeChecked = now;
            lastOldTimeRecord_ = now;
        }
        return;
    }
    // Both the magazine and the reserve must be empty; with rounds in reserve there is no click.
    // The pose has to be past 0.65, so a weapon still being brought up stays quiet.
    if (sprintState && cantFireState && doReload && bulletsLeft <= 0 && ammo <= 0 && !meleeIfNoAmmo &&
        ObjectAnimationProgress() > 0.65f) {
        if (AudioSource* fx = otherfx.get(); fx && noammoSnd) fx->PlayOneShot(noammoSnd, 1);
        shooting = false;
        cantFireState = false;
    }
}

// Semi, burst and full auto in turn (semi and one other without burstAndAuto).
void QuillomarWeaponBehavior::FireModeSwitch() {
    const QuillomarInputControl& in = *InputComponent;
    if (!in.fireModePress && !in.padDpadUpPress) {
        // The switch works again only after both buttons have been up, so a held button changes
        // the mode once.
        fireModeState = true;
        return;
    }
    if (!fireModeState || !canShoot || reloading() || ObjectAnimationProgress() <= 0.65f) return;
    // A burst in progress and an armed release shot are dropped before the mode is touched, even
    // on a weapon whose mode is fixed.
    burstState = false;
    burstShotsFired = 0;
    doReleaseFire = false;
    if (!fireModeSelectable) return;
    // With burstAndAuto the presses go semi, burst, full auto and back: semiAuto off and burstFire
    // on, then burstFire off, then semiAuto on. Without it burstFire never changes here, so semi
    // alternates with burst if that is set and with full auto if not.
    if (semiAuto) {
        semiAuto = false;
        if (burstAndAuto && !burstFire) burstFire = true;
        muzzleFlashReduction = projectileCount >= 2 ? 2.0f : 6.5f;
    } else {
        if (burstAndAuto && burstFire) burstFire = false;
        else semiAuto = true;
        muzzleFlashReduction = projectileCount >= 2 ? 2.0f : 3.5f;
    }
    fireModeState = false;
    if (AudioSource* fx = otherfx.get(); fx && noammoSnd) fx->PlayOneShot(noammoSnd, 1);
}

void QuillomarWeaponBehavior::SprintPose() {
    const QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    Animator* anim = WeaponObjAnimatorComponent.get();
    // Getting up from prone counts as up until midPos reaches standingCamHeight, so the sprint
    // pose does not start halfway.
    const bool risingFromProne = !walker.proneRisen && walker.midPos < walker.standingCamHeight && !walker.prone;
    const bool up = canShoot || walker.hideWeapon || walker.crouched || risingFromProne || reloading() ||
                    walker.cancelSprint || !walker.moving;
    if (up) {
        // The early returns make both the trigger and the time stamp below happen on a change of
        // pose alone. Without them the trigger would be sent again frame after frame.
        if (!sprintAnimState) return;
        if (anim) anim->SetTrigger("SprintingReverse");
        sprintAnimState = false;
    } else {
        if (sprintAnimState) return;
        if (anim) anim->SetTrigger("Sprinting");
        sprintAnimState = true;
    }
    if (weapons) weapons->sprintSwitchTime = Time::time();
}

// Bows and grenades: holding draws (the hold fraction grows), letting go plays the release
// and arms the shot, which then fires through the fire input.
void QuillomarWeaponBehavior::PullAndRelease() {
    const QuillomarFPSRigidBodyWalker& walker = *FPSWalkerComponent;
    const QuillomarInputControl& in = *InputComponent;
    QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    const float now = Time::time();
    const bool displaying = weapons && weapons->displayingGrenade;
    // Leaves the pull as it stands: timers and flags are taken up again when the obstacle is gone,
    // unless RaiseOrLower has cancelled the pull for a hidden weapon.
    if (ammo <= 0 || meleeActive || CameraRotating() || displaying || walker.holdingObject || walker.hideWeapon ||
        hideAnimState)
        return;

    const bool offhand = weapons && weapons->offhandThrowActive;
    const bool isGrenade = weapons && weapons->grenadeWeapon == weaponNumber;
    // An offhand throw ignores the fire button and follows pullGrenadeState instead. Two waits
    // hold back a new draw: fireRate since the last shot and releaseTime since the last release.
    const bool pulling = ((in.fireHold && !offhand) || (isGrenade && weapons->pullGrenadeState)) &&
                         now - shootStartTime > fireRate && now - releaseTimer > releaseTime;
    if (pulling) {
        // With maxHoldTime 2, half a second of holding gives 0.25. A maxHoldTime of 0 never gets
        // in here, so there is no division by zero.
        if (fireHoldTimer < maxHoldTime) {
            fireHoldTimer += Time::deltaTime();
            fireHoldMult = fireHoldTimer / maxHoldTime;
        }
        // Runs once per draw. releaseAnimState stays set until the release time is over, so a new
        // draw cannot begin on top of an unfinished release.
        if (!pullAnimState && !releaseAnimState) {
            SetWeaponTrigger("Pull");
            if (tpWeaponAnimType == 6) {
                SetBodyTrigger("BowPull");
                if (!walker.prone) SetTriggerIfPresent(tpBowAnim.get(), "BowPull");
            }
            if (doCamPullAnim1) SetCameraTrigger("CamMeleeSwingRight", CamPullAnim1speed);
            if (doCamPullAnim2) SetCameraTrigger("CamSwitch", CamPullAnim2speed);
            if (AudioSource* fx = otherfx.get(); fx && pullSnd) {
                fx->clip = pullSnd;
                fx->volume = 1;
                fx->Play();
            }
            pullTimer = now;
            pullAnimState = releaseAnimState = fireOnReleaseState = true;
            // A shot armed earlier that has not gone off must not fire during the new draw.
            doReleaseFire = false;
        }
        // Checked after the draw has begun, so a quick tap on the grenade key still gives a throw:
        // with fire not held, the next frame moves on to the release.
        if (isGrenade && weapons->pullGrenadeState && !in.grenadeHold) weapons->pullGrenadeState = false;
        return;
    }
    if (fireOnReleaseState) {
        // A short press is stretched: with pullTime 0.4 and the button let go at 0.1, the release
        // waits until 0.4 has passed and the weapon is ready.
        if (now - pullTimer > pullTime && Ready()) {
            pullAnimState = false;
            releaseTimer = now;
            if (!(doReload && reloading())) {
                SetWeaponTrigger("Fire");
                if (tpWeaponAnimType == 7) SetBodyTrigger("Throw");
                SetTriggerIfPresent(tpBowAnim.get(), "Release");
                if (doCamReleaseAnim1) SetCameraTrigger("CamMeleeSwingRight", CamReleaseAnim1speed);
                if (doCamReleaseAnim2) SetCameraTrigger("CamSwitch", CamReleaseAnim2speed);
            }
            fireOnReleaseState = false;
        }
        // Ends here even in the frame that starts the release, so the shot is armed in a later
        // frame at the earliest.
        return;
    }
    // With releaseTime 0.3, a release at 5.0 arms the shot just after 5.3. releaseAnimState tells
    // a pending shot from the idle case, which passes through this block as well.
    if (now - releaseTimer > releaseTime) {
        if (releaseAnimState && !(doReload && reloading())) {
            doReleaseFire = true;
            if (AudioSource* fx = otherfx.get()) fx->Stop();
        }
        releaseAnimState = false;
        if (offhand && isGrenade) weapons->grenadeThrownState = true;
    }
}

void QuillomarWeaponBehavior::FireInput() {
    const QuillomarInputControl& in = *InputComponent;
    // A release weapon always wants to fire, button or not, since its shot comes after the button
    // is let go; doReleaseFire decides instead.
    const bool wanted = in.fireHold || fireOnRelease;
    const bool barred = fireOnRelease ? (!doReleaseFire || waterFireState) : meleeActive;
    if (!wanted || barred) {
        // Letting go, or being barred, opens the way for the next semi shot and the next burst.
        semiState = false;
        burstHold = false;
        return;
    }
    // While carrying something the fire button throws it instead; a semi-automatic weapon
    // then waits for the next press.
    if (FPSWalkerComponent && FPSWalkerComponent->holdingObject) {
        semiState = true;
        return;
    }
    // Semi auto before burst: a weapon that alternates burst and semi keeps burstFire set.
    if (semiAuto) {
        // One call per press: semiState stays set until the button is let go, whether or not Fire
        // brought a shot.
        if (!semiState) Fire();
        semiState = true;
    } else if (burstFire) {
        // Marks the burst and fires nothing; the Fire calls come from BurstContinuation, so the
        // burst runs on after the button is let go. burstHold keeps a held button from starting a
        // second one.
        if (!burstState && !burstHold) {
            burstState = true;
            if (burstShotsFired < burstShots) burstHold = true;
        }
    } else {
        Fire();
    }
}

void QuillomarWeaponBehavior::BurstContinuation() {
    if (!burstState || !burstFire || semiAuto) return;
    // With burstShots 3 the burst ends in the frame that finds three rounds counted. Lowering,
    // reloading or switching cuts it short, and the count goes back to 0 so the next burst is a
    // full one.
    if (!canShoot || reloading() || Switching() || !Ready() || burstShotsFired >= burstShots) {
        burstState = false;
        burstShotsFired = 0;
        return;
    }
    // Called in each frame of the burst; its end is judged by burstShotsFired and not by the
    // number of calls.
    Fire();
}

}  // namespace quill
