// One weapon the player can hold: its fire gates and modes, the shot clock, the shot routine
// with its spread, the hand-over of hits, ammunition, reloads, melee swings, the kick, the
// muzzle flash, light and smoke, shells, tracers, the roll and the smoothed angles.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "engine/math/math.h"
#include "engine/physics/collision.h"

namespace quill {

class Animator;
class AudioClip;
class AudioSource;
class CapsuleCollider;
class Light;
class MeshRenderer;
class ModelRenderer;
class ParticleEmitter;
class QuillomarAmmoText;
class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarInputControl;
class QuillomarIronsights;
class QuillomarPlayerWeapons;
class QuillomarSmoothMouseLook;
class QuillomarWeaponEffects;
class QuillomarWeaponPivot;
class QuillomarCamAndWeapAnims;

class QuillomarWeaponBehavior : public Component {
public:
    // --- identity and carrying ---
    int weaponNumber = 0;          // position in the weapon order; 0 is the empty hands
    bool haveWeapon = false;       // the player carries it
    bool cycleSelect = true;       // reached by next/previous cycling
    bool droppable = true;
    bool addsToTotalWeaps = true;  // counts against the carry limit
    bool dropWillDupe = false;     // from an endless pickup: never dropped
    bool unarmed = false;          // the empty hands: no firing logic
    Ref<GameObject> weaponMesh;    // the first-person model; its animator is the weapon animator
    Ref<GameObject> weaponDropObj; // "template:NAME": the pickup a drop throws

    // --- ammunition ---
    int ammo = 150;              // reserve cartridges, 0..maxAmmo
    int bulletsLeft = 0;         // in the magazine, 0..bulletsPerClip
    int bulletsPerClip = 30;     // magazine capacity, >= 0
    int bulletsToReload = 50;    // per reload step; below bulletsPerClip loads shell by shell
    int maxAmmo = 999;
    bool doReload = true;        // has a magazine; false takes every shot from ammo
    bool nonReloadWeapon = false;// without a magazine, stays in hand when empty
    float meleeSwingDelay = 0;   // seconds from swing to hit; non-zero marks a melee weapon

    // --- damage and reach ---
    int damage = 10;             // per ray hit
    float damageAmt = 0;
    int force = 200;             // push on a hit rigid body
    float range = 100;           // metres of a shot ray and of melee reach, > 0
    float rangeAmt = 0;
    int bulletMask = ~((1 << 2) | (1 << 11) | (1 << 12) | (1 << 20));  // layers shots hit
    int liquidMask = 0;          // bulletMask without layer 18, for the cast beneath water
    int hitCount = 0;            // flesh hits of the current shot

    // --- rate of fire and modes ---
    float fireRate = 0.097f;     // seconds between shots, > 0
    bool semiAuto = false;
    bool burstFire = false;
    bool burstAndAuto = false;   // mode cycling passes through burst too
    int burstShots = 3;
    bool fireModeSelectable = false;
    bool fireOnRelease = false;  // pull and release (bows, grenades)
    bool fireableUnderwater = true;
    bool disableFiring = false;  // no firing in the third-person view
    float readyTime = 0.6f;      // seconds after selection before it fires, >= 0
    float offhandThrowReadyMod = 0.4f;
    float recoveryTimeAmt = 0.4f;  // seconds after a sprint before it fires; set at start
    bool PistolSprintAnim = false;

    // --- runtime state of firing ---
    bool canShoot = true;
    bool shooting = false;
    bool sprintState = true;     // up, not lowered for sprinting
    bool sprintAnimState = false;// the weapon object shows its sprint pose
    float recoveryTime = 0;
    float startTime = 0;         // game time of the last selection
    float readyTimeAmt = 0.6f;
    bool isOffhandThrow = false;
    bool semiState = false;
    bool burstState = false;
    bool burstHold = false;
    int burstShotsFired = 0;
    bool fireModeState = false;
    bool cantFireState = false;
    bool waterFireState = false;
    bool hideAnimState = false;
    float shootStartTime = -16;  // game time of the last shot
    int bulletsJustFired = 0;    // shots in the current string of fire
    bool thirdpersonState = false;
    float horizontal = 0;
    float vertical = 0;

    // --- projectiles and pellets ---
    int projectileCount = 1;      // rays or projectiles per shot
    int projectilePoolIndex = 0;  // 0: a ray; else the pool entry of the projectile
    float projSpawnForward = 0.5f;
    float projectileForce = 0;
    bool pullProjectileForce = false;
    float minimumProjForce = 1.5f;
    float projRotUp = 0;
    float projRotSide = 0;
    float fuseTime = 2;           // grenade fuse at zero hold, seconds
    Ref<GameObject> projectile;
    float projectileForceAmt = 0;

    // --- pull and release ---
    float pullTime = 0.5f;
    float pullTimer = 0.5f;
    float releaseTime = 0.5f;
    float releaseTimer = 0.5f;
    float maxHoldTime = 3;
    float fireHoldTimer = 0;
    float fireHoldMult = 0;       // hold fraction, 0..1
    bool pullAnimState = false;
    bool releaseAnimState = false;
    bool fireOnReleaseState = false;
    bool doReleaseFire = false;
    bool doCamPullAnim1 = false, doCamPullAnim2 = false, doCamReleaseAnim1 = false, doCamReleaseAnim2 = false;
    float CamPullAnim1speed = 1, CamPullAnim2speed = 1, CamReleaseAnim1speed = 1, CamReleaseAnim2speed = 1;
    Asset<AudioClip> pullSnd;
    int tpWeaponAnimType = 0;  // the body's arms: 0 unarmed, 1-2 melee, 3 pistol, 5 shotgun, 6 bow
    float pullBackAmt = 0;

    // --- spread ---
    float shotSpread = 0;
    float shotSpreadAmt = 0;
    bool useRecoilIncrease = false;
    int shotsBeforeRecoil = 4;
    float aimDirRecoilIncrease = 2;

    // --- shot clock and sound ---
    Asset<AudioClip> fireSnd;
    float fireVol = 0.9f;
    float firePitch = 1;
    Asset<AudioClip> noammoSnd;
    double nextFireTime = 0;
    double lastFireTime = 0;
    double schedulingTime = 0.1;
    double firingPauseMinimumTime = 0.05;
    double time = 0;
    double oldTime = 0;
    float oldTimeChecked = 0;
    bool audioDisabled = false;
    bool curAutofireAsource = false;
    bool silentShots = false;
    bool initialSilentShots = false;

    // --- aiming geometry ---
    Vector3 weaponRayOrigin{0, 0, 0};
    Vector3 weaponRayDirection{0, 0, 1};
    Vector3 weaponLookDirection{0, 0, 1};
    Vector3 direction{0, 0, 1};
    Vector3 lookDirection{0, 0, 1};
    Vector3 origin{0, 0, 0};      // shot origin point
    Ref<Transform> shotOrigin;    // optional
    float shotOriginDist = 0.5f;

    // --- read by aiming, blocking and the crosshair ---
    bool showAimingCrosshair = true;
    bool showZoomedCrosshair = false;
    bool canZoom = true;
    bool canJumpZoom = false;
    float zoomFOV = 55;
    bool fpZoomForTp = false;
    bool verticalWeapon = false;
    bool zoomIsBlock = false;
    float blockDefenseAmt = 0.5f;   // fraction of a blocked hit taken away, 0..1
    float blockCoverage = 0.45f;    // dot of view and attacker direction a block covers, -1..1
    bool onlyBlockMelee = false;
    bool hitCancelsBlock = true;
    bool shootFromBlock = false;
    Asset<AudioClip> blockSound;
    // Poses in front of the camera, metres: at the hip, aimed down the sights, raised for a
    // backstab, and the offsets of walking, crouching and sprinting.
    float unzoomXPosition = -0.02f;
    float unzoomYPosition = 0.0127f;
    float unzoomZPosition = 0;
    float zoomXPosition = -0.07f;
    float zoomYPosition = 0.032f;
    float zoomZPosition = 0;
    float backstabXPosition = -0.07f;
    float backstabYPosition = 0.032f;
    float backstabZPosition = 0;
    float crouchWalkYPosition = -0.01f;
    float crouchYPosition = -0.005f;
    float crouchXPosition = -0.005f;
    float walkYPosition = -0.008f;
    float sprintXPosition = 0.075f;
    float sprintYPosition = 0.0075f;
    float sprintZPosition = 0;
    // Scales of the bob clips' weapon motion per stance (position, angles).
    Vector3 walkBobAngles{1, 1, 1}, walkBobPosition{1, 1, 1};
    Vector3 sprintBobAngles{1, 1, 1}, sprintBobPosition{1, 1, 1};
    Vector3 zoomBobAngles{1, 1, 1}, zoomBobPosition{1, 1, 1};
    Vector3 crouchBobAngles{1, 1, 1}, crouchBobPosition{1, 1, 1};
    Vector3 proneBobAngles{1, 1, 1}, proneBobPosition{1, 1, 1};
    float idleSwayAmt = 1, swimIdleSwayAmt = 1, zoomIdleSwayAmt = 1;  // breathing sway scales, >= 0
    float strafeSideUnzoom = 0.5f, strafeSideZoom = 0.2f, strafeSideSprint = 0.2f;  // sideways lag of a strafe
    float zoomFOVTp = 0;         // aimed field of view in third person; 0 keeps zoomFOV
    float zoomFOVDz = 53;        // aimed field of view while free aiming, degrees
    float zoomSensitivity = 0.3f;// look sensitivity factor while aimed, > 0
    // Free-aim window: how far the weapon turns before the view follows, degrees.
    float horizontalDZ = 48, verticalDZUpper = 31, verticalDZLower = 12;
    float swayAmountUnzoomed = 1, swayAmountZoomed = 1;  // gun sway scales, >= 0

    // --- reload ---
    float reloadTime = 1.75f;      // a magazine reload or one shell, seconds
    float reloadLastTime = 1.2f;   // the closing animation after the last shell, seconds
    float reloadStartTime = -16;
    float reloadEndTime = -16;
    float reloadLastStartTime = -16;
    bool lastReload = false;
    bool sprintReloadState = false;
    int bulletsNeeded = 0;
    int bulletsReloaded = 0;
    Asset<AudioClip> reloadSnd, reloadLastSnd, readySnd;

    // --- melee ---
    float tpMeleeSwingDelay = 1;
    bool offhandMeleeAttack = false;
    float meleeAttackTime = 0.3f;
    float offhandMeleeDelay = 0.15f;
    float offhandMeleeRange = 1.5f;
    float offhandMeleeDamage = 100;
    bool allowDownwardMelee = true;
    bool meleeIfNoAmmo = false;
    bool meleeActive = false;
    bool meleeBlendState = false;
    float lastMeleeTime = -16;
    bool swingSide = false;
    Asset<AudioClip> meleeSnd;

    // --- kick and view climb ---
    bool useWeaponKick = true;
    float kickUp = 7, kickSide = 2, kickRoll = 15;  // degrees
    float kickUpAmt = 0, kickSideAmt = 0, kickRollAmt = 20;
    float randZkick = 0;
    Quaternion kickRotation{1, 0, 0, 0};
    float kickBackAmtUnzoom = -0.025f, kickBackAmtZoom = -0.0175f;
    bool useViewClimb = false;
    float viewClimbUp = 1, viewClimbSide = 1, viewClimbRight = 0.75f;
    float viewKickIncrease = 1.75f;

    // --- muzzle flash, light and smoke ---
    Ref<Transform> muzzleFlash;          // the flash object and the muzzle point
    Ref<MeshRenderer> FPmuzzleRenderer;  // found on muzzleFlash at start
    Ref<MeshRenderer> muzzleRendererComponent;  // the flash in use: the third-person one in that view
    Color muzzleFlashColor{1, 1, 1, 0};  // alpha is the flash's strength
    float muzzleFlashReduction = 6.5f;   // alpha lost per second
    Ref<Light> muzzleLightObj;
    float muzzleLightDelay = 0.1f;       // seconds before the light fades
    float muzzleLightReduction = 100;    // intensity lost per second
    bool muzzActive = true;
    bool useMuzzleSmoke = false;
    Ref<ParticleEmitter> muzzleSmokeParticles;
    Vector3 muzzleSmokeOffset{0, 0, 0};
    float muzzleSmokeAlpha = 0.25f;
    float smokeForward = 0.15f;
    bool useBarrelSmoke = true;
    int barrelSmokeShots = 0;
    Ref<ParticleEmitter> barrelSmokeParticles;
    Vector3 barrelSmokeOffset{0, 0, 0};
    float barrelSmokeDuration = 0.35f;
    bool barrelSmokeActive = false;

    // --- tracers ---
    bool useTracers = true;
    Vector3 tracerOffset{0, 0, 0};
    float tracerDist = 0;
    float tracerSwimDist = 0;
    float tracerDistTp = 0;  // from the third-person model's muzzle
    Vector3 tracerOrigin{0, 0, 0};

    // --- shells ---
    bool spawnShell = false;
    int shellRBPoolIndex = 0;
    Ref<Transform> shellEjectPosition;
    Ref<Transform> shellEjectPositionZoom;  // optional: used aimed down the sights
    Ref<Transform> shellEjectPos;           // the one the last shell left from
    Vector3 shellScale{1, 1, 1};
    float shellEjectDelay = 0;
    float shellForce = 0.2f;
    float shellUp = 0.75f, shellSide = 1, shellForward = 0.1f;
    float shellDuration = 5;
    float shellRotateUp = 0.25f, shellRotateSide = 0.25f;
    Vector3 shellEjectDirection{0, 0, 0};
    Ref<GameObject> shell;

    // --- roll and angles ---
    float weapRollAmt = 1;
    float weapRollAmtSmoothed = 0;
    float rollAngleVel = 0;
    float strafeSmoothed = 0;
    float blockRoll = 30;
    float backstabRoll = 30;      // degrees while a stab in the back is offered
    float rollSwayAmt = 30;
    float strafeRoll = 0.5f;
    float initialRollAngle = 0;
    float rollRot = 0;
    float rollNeutralAngle = 0;
    Vector3 gunAnglesTarget{0, 0, 0};
    Vector3 gunAngles{0, 0, 0};
    Vector3 gunAngleVel{0, 0, 0};

    // --- references, found at start ---
    Ref<Transform> myTransform;
    Ref<Transform> mainCamTransform;
    Ref<GameObject> playerObj;
    Ref<GameObject> weaponObj;
    Ref<Animator> WeaponObjAnimatorComponent;  // the weapon object's own: sprint and switch poses
    Ref<Animator> CameraAnimatorComponent;
    Ref<Animator> WeaponAnimatorComponent;     // on weaponMesh
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarIronsights> IronsightsComponent;
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarSmoothMouseLook> MouseLookComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<QuillomarWeaponEffects> WeaponEffectsComponent;
    Ref<QuillomarWeaponPivot> WeaponPivotComponent;          // its jump and landing offsets turn the weapon
    Ref<QuillomarCamAndWeapAnims> CamAndWeapAnimsComponent;  // the bob's roll, through the iron sights
    Ref<CapsuleCollider> capsule;
    Ref<QuillomarAmmoText> ammoText;  // the HUD's, on the hub's ammunition object
    Ref<AudioSource> firefx;    // the weapon root's source 0, also the first automatic-fire source
    Ref<AudioSource> otherfx;   // source 1: every other weapon sound
    Ref<AudioSource> aSource2;  // source 2: the second automatic-fire source

    // --- the player's body in the third-person view (given by the body model at its start) ---
    bool tpUseShotgunAnims = false;     // the body pumps a shotgun between shots
    bool tpOffhandMeleeIsBash = false;  // the off-hand attack is a bash with the weapon
    float tpSwingTimeL = 0.14f;         // seconds the body holds a left swing
    float tpSwingTimeR = 0.25f;         // seconds the body holds a right swing
    Ref<Animator> PlayerModelAnim;      // the body model's animator
    Ref<Animator> tpPistolAnim;         // the third-person model's own animators
    Ref<Animator> tpShotgunAnim;
    Ref<Animator> tpBowAnim;
    Ref<Transform> thirdPersonSmokePos;
    Ref<Transform> shellEjectPositionTP;
    Ref<MeshRenderer> TPmuzzleRenderer;
    // Drawn by a second camera at twenty times the size, or by the main camera at its own size.
    float pointRange1Cam = 10;          // muzzle light range with one camera, m, > 0
    float pointRange2Cam = 10;          // with two cameras, m, > 0

    // --- shading in the sun's shade ---
    // The weapon darkens to shadeColor while the sun is hidden from the player's eyes.
    bool shadeWeapon = false;
    bool manualShadingMode = false;     // another component sets shaded
    bool shaded = false;
    Ref<Transform> sunLightObj;         // copied from the weapons component
    Color shadeColor{0.5f, 0.5f, 0.5f, 1};
    bool ignoreMeshShading = false;     // shade only materialList, not the weapon mesh's models
    std::vector<Ref<ModelRenderer>> materialList;  // the weapon mesh's models are added at start
    float updateInterval = 0.25f;       // seconds between looks at the sun, >= 0
    float lastUpdate = -16;
    Vector3 litPos{0, 0, 0};
    Color smoothedColor{1, 1, 1, 1};

    // --- the weapon-mounted light ---
    bool useLight = false;
    bool lightOn = false;               // kept per weapon across switches
    Ref<Transform> lightBaseObj;        // the beam takes its rotation
    bool flipLightFacing = false;       // the beam points along -Z of lightBaseObj
    bool useZoomSwitch = false;         // the zoom button toggles the light too
    Ref<GameObject> FlashlightObject;   // shown only while the light is on
    Ref<MeshRenderer> lightConeMesh;
    Ref<Light> spot;
    Ref<Light> point;
    Asset<AudioClip> lightSnd;          // the switch's click

    static void Describe(Fields<QuillomarWeaponBehavior>& f);

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

    // Re-arms the weapon when it becomes the current one.
    void InitializeWeapon();
    // One request to shoot; nothing happens unless every gate passes.
    void Fire();
    Routine FireOneShot();
    // The world direction of one ray, not normalised.
    Vector3 SprayDirection();
    // Damage and effects of one ray or melee hit.
    void HitObject(const RaycastHit& hit, const Vector3& directionArg, bool isSecondCast);
    void PlayerAltAutoFireSources(double playTime);
    void CancelWeaponPull(bool neutralAnim);
    // Starts a reload when one may start; true when it did.
    bool CheckForReload();
    Routine Reload();
    void WeaponKick();
    Routine MuzzFlash();
    Routine BarrelSmoke();
    Routine SpawnShell();
    Routine EmitTracers(Vector3 tracerDirection);
    // Shows or hides the light's beam, spill, cone and lamp together.
    void SetLightParts(bool on);

    bool IsMelee() const { return meleeSwingDelay != 0; }
    bool IsShellByShell() const { return bulletsToReload != bulletsPerClip; }
    bool reloading() const;
    void setReloading(bool value) const;

private:
    void GatherReferences();
    bool Ready() const;
    bool ThirdPerson() const;
    bool CameraRotating() const;
    bool Zoomed() const;
    bool Prone() const;
    bool Crouched() const;
    bool Switching() const;
    void SetWeaponTrigger(const char* trigger) const;
    void SetCameraTrigger(const char* trigger, float speed) const;
    // The body model's and the third-person models' animators answer only the triggers
    // their controllers define; the others are left alone.
    static void SetTriggerIfPresent(Animator* anim, const char* trigger);
    void SetBodyTrigger(const char* trigger) const;
    bool CanBackstab() const;
    void RaiseOrLower();
    void DryFire();
    void FireModeSwitch();
    void SprintPose();
    void PullAndRelease();
    void FireInput();
    void BurstContinuation();
    void ReloadManagement();
    void BreakOffReload();
    void ReloadKey();
    void OffhandMelee();
    void MoveMagazine();
    void MuzzleFade();
    Transform* ThirdPersonMuzzle() const;
    Vector3 SmokePosition(const Vector3& offset, bool besideWhenFreeAiming) const;
    MeshRenderer* FlashInView() const;
    void WeaponRoll();
    void WeaponAngles();
    void ShadeWeapon();
    void WeaponLightToggle();
    void PlaceWeaponLight();
    void CastShot();
    void MeleeCast();
    void LaunchProjectile();
    // The next copy of a pool entry, placed; null without a pool or such an entry.
    static GameObject* SpawnPooled(int poolIndex, const Vector3& position, const Quaternion& rotation);
    float ObjectAnimationProgress() const;

    Vector3 meshRestPosition_{0, 0, 0};
    Vector3 meshRestScale_{1, 1, 1};
    float muzzleLightTime_ = -16;
    float lastOldTimeRecord_ = -16;
    bool firstGameTimeShot_ = true;
};

}  // namespace quill
