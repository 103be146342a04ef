// Moves the player's physics body: ground test, input smoothing, speeds, steps, slopes,
// jumping, falls, stances, sprint with stamina, leaning, swimming and drowning.
#pragma once

#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"
#include "engine/physics/physics.h"

namespace quill {

class Animator;
class AudioClip;
class CapsuleCollider;
class Rigidbody;
class SphereCollider;
class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarFootsteps;
class QuillomarPlayerCharacter;
class QuillomarInputControl;
class QuillomarSmoothMouseLook;
class QuillomarWeaponBehavior;
class QuillomarWeaponPivot;

// How the "Sprint" button switches sprinting.
enum class sprintType { hold = 0, toggle = 1, both = 2 };
template <> struct EnumNames<sprintType> {
    static constexpr const char* names[] = {"hold", "toggle", "both"};
};

class QuillomarFPSRigidBodyWalker : public Component {
public:
    // --- references (found at start unless set in the scene) ---
    Ref<QuillomarSmoothMouseLook> SmoothMouseLookComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;  // the weapon in hand, copied from the hub every step
    Ref<QuillomarFootsteps> FootstepsComponent;  // on the camera rig
    Ref<QuillomarPlayerCharacter> PlayerCharacterComponent;  // the body model registers itself; may be absent
    Ref<GameObject> mainObj;    // scene: the player template's root object
    Ref<GameObject> weaponObj;  // scene
    Ref<GameObject> CameraObj;  // scene: the camera rig, parent of the main camera
    Ref<Transform> myTransform;
    Ref<Transform> mainCamTransform;
    Ref<Animator> CameraAnimatorComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<Rigidbody> RigidbodyComponent;
    Ref<GameObject> PlayerCharacterObj;  // scene, optional body model
    Ref<GameObject> leanObj;             // scene: child carrying the lean capsule
    Ref<CapsuleCollider> capsule;
    Ref<SphereCollider> sphereCol;
    Ref<CapsuleCollider> leanCol;

    Vector3 upVec{0, 1, 0};    // world up
    Vector3 myUpVec{0, 1, 0};  // the body's up at start

    // --- movement tuning ---
    float walkSpeed = 4;                   // m/s, >= 0
    float jumpSpeed = 4;                   // jump height parameter, m, >= 0; rescaled at start
    float climbSpeed = 4;                  // ladder speed, m/s, >= 0
    float moveSpeedMult = 1;               // walking speed factor, > 0; set to 1 at start
    float InputLerpSpeed = 12;             // input smoothing rate, 1/s, > 0
    float diagonalStrafeAmt = 0.7071f;     // per-axis factor when moving diagonally, 0..1
    float backwardSpeedPercentage = 0.6f;  // speed factor backwards, 0..1
    float strafeSpeedPercentage = 0.8f;    // speed factor strafing only, 0..1
    float zoomSpeedPercentage = 0.6f;      // speed factor while aiming, 0..1
    bool allowJumping = true;
    float antiBunnyHopFactor = 0.35f;      // seconds after landing before the next jump, >= 0
    int slopeLimit = 40;                   // steepest walkable slope, degrees, 0..90
    float maxStepHeight = 0.8f;            // highest step lifted onto, m, >= 0
    float stepDelay = 0.1f;                // seconds between two step lifts, >= 0
    bool lowerMoveFriction = true;         // slippery while moving, grippy while standing
    float verticalSpeedLimit = 9;          // cap on upward speed, m/s, >= 0
    float fallDamageThreshold = 5.5f;      // fall height without damage, m, >= 0
    float fallDamageMultiplier = 2;        // damage per metre fallen, <= 0 disables
    int maxVelocityChange = 5;             // largest horizontal velocity change per step, m/s, >= 0
    // Layers the walker's casts hit; by default all but 2 (ignore casts), 11 (the player's body),
    // 12 (shells), 18 (water surfaces, there for shots) and 20 (the lean collider), so the casts
    // never meet the player itself nor stand it on water.
    int clipMask = ~((1 << 2) | (1 << 11) | (1 << 12) | (1 << 18) | (1 << 20));
    Asset<AudioClip> landfx;               // landing sound, picked by surface at run time
    float standingCapsuleheight = 2;       // capsule height standing, m, > 0
    float eyeHeight = -0.4f;               // eye offset from the capsule top reference, m

    // Derived at start.
    float capsuleCheckRadius = 0.45f;
    float capsuleCastHeight = 0.9f;
    float rayCastHeight = 2.6f;
    float playerHeightMod = -0.24f;

    // --- movement state ---
    float inputX = 0;
    float inputY = 0;
    float inputXSmoothed = 0;
    float inputYSmoothed = 0;
    float InputXLerpSpeed = 12;
    float InputYLerpSpeed = 12;
    float speed = 4;
    float speedAmtX = 1;
    float speedAmtY = 1;
    bool zoomSpeed = false;  // set by the iron sights while aiming
    float zoomSpeedAmt = 1;
    float limitStrafeSpeed = 1;
    bool grounded = false;
    bool rayTooSteep = false;
    bool capsuleTooSteep = false;
    Vector3 velocity{0, 0, 0};
    Vector3 moveDirection{0, 0, 0};
    Vector3 velocityChange{0, 0, 0};
    Vector3 checkDirection{0, 0, 0};
    Vector3 p1{0, 0, 0};
    Vector3 p2{0, 0, 0};
    Vector3 sweepBase{0, 0, 0};
    Vector3 sweepHeight{0, 0, 0};
    float capsuleCastDist = 0;
    RaycastHit rayHit;
    RaycastHit capHit;
    RaycastHit hit2;
    RaycastHit stepHit;
    RaycastHit stepHit2;
    float stepDist = 0;
    float lastStepTime = -64;
    float cameraSmoothSpeedAmt = 0.075f;
    float airTime = 0;
    bool airTimeState = false;
    bool falling = false;
    float fallStartLevel = 0;
    float fallingDistance = 0;
    bool jumping = false;
    float jumpTimer = 0;
    bool jumpfxstate = true;
    bool jumpBtn = true;
    float landStartTime = 0;
    bool landState = false;
    bool moving = false;
    bool frictionState = false;
    bool playerParented = false;
    bool parentState = false;
    float lowpos = 0;
    Vector3 eyePos{0, 0, 0};
    float verticalSpeedAmt = 4;
    bool climbing = false;       // set by ladders and edges
    bool noClimbingSfx = false;
    bool holdingObject = false;  // set by the object dragger
    float dropTime = 0;

    // Water state, written by water zones.
    bool inWater = false;
    bool swimming = false;
    bool belowWater = false;
    bool holdingBreath = false;
    bool canWaterJump = true;
    bool drowning = false;
    float swimStartTime = 0;
    float diveStartTime = 0;
    float drownStartTime = 0;
    float swimSpeed = 4;               // m/s, >= 0
    float swimmingVerticalSpeed = 0;   // buoyancy, m/s, + rises
    float holdBreathDuration = 15;     // seconds under water before drowning hurts, >= 0
    float drownDamage = 7;             // damage every 1.75 s once the breath is gone, >= 0

    // --- sprint tuning ---
    bool allowSprinting = true;
    float sprintSpeed = 9;                   // m/s, >= 0
    sprintType sprintMode = sprintType::both;
    float sprintDelay = 0.4f;                // seconds separating a tap from a hold; set by the mode
    bool limitedSprint = true;
    float staminaForSprint = 5;              // seconds of running, > 0
    bool sprintRegenWait = true;             // after running out, wait and refill at once
    float sprintRegenTime = 3;               // wait before the refill, seconds, >= 0
    bool catchBreathSound = true;
    bool forwardSprintOnly = true;
    bool sprintReload = false;               // reloading allowed while sprinting
    bool jumpCancelsSprint = false;

    // --- stance and lean tuning ---
    bool allowCrouch = true;
    bool allowProne = true;
    bool allowLeaning = true;
    float crouchSpeedPercentage = 0.55f;   // speed factor crouched, 0..1
    float proneSpeedPercentage = 0.45f;    // speed factor prone, 0..1
    float crouchDelay = 0.57f;             // seconds between crouch changes, >= 0
    float proneDelay = 0.8f;               // seconds between prone changes, >= 0
    float standingCamHeight = 0.89f;       // camera above the body origin, m
    float crouchingCamHeight = 0.45f;      // m
    float proneCamHeight = -0.2f;          // m
    float crouchingCapsuleHeight = 1.25f;  // m, > 0; prone uses this / 1.15
    float leanDistance = 0.75f;            // sideways lean, m; <= 0 disables leaning
    float standLeanAmt = 1;                // lean distance factor standing, >= 0
    float crouchLeanAmt = 1;               // lean distance factor crouched, >= 0
    bool lowerGunForClimb = true;
    bool lowerGunForSwim = true;
    bool lowerGunForHold = true;

    // --- sprint, stance and lean state ---
    bool canRun = true;
    bool sprintActive = false;
    float sprintStart = -2;
    float sprintEnd = 0;
    bool sprintStartState = false;
    bool sprintEndState = false;
    bool cancelSprint = false;
    float sprintStopTime = 0;
    bool sprintStopState = true;
    float staminaForSprintAmt = 5;
    bool staminaDepleted = false;
    bool breathFxState = false;
    bool crouched = false;
    bool crouchRisen = false;
    bool crouchState = false;
    float lastCrouchTime = 0;
    bool prone = false;
    bool proneRisen = false;
    bool proneState = false;
    bool proneMove = false;
    float lastProneTime = -16;  // set at start so the first press goes prone at once
    float midPos = 0.9f;        // target camera height above the body origin, m
    float camDampSpeed = 0.1f;  // smoothing time of the camera height, seconds
    float crouchSpeedAmt = 1;
    float proneSpeedAmt = 1;
    float leanAmt = 0;          // target lean, m, + is right
    float leanPos = 0;          // smoothed lean, m
    float leanVel = 0;
    float leanFactorAmt = 1;
    Vector3 leanCheckPos{0, 0, 0};
    Vector3 leanCheckPos2{0, 0, 0};
    bool hideWeapon = false;
    bool hideState = false;

    static void Describe(Fields<QuillomarFPSRigidBodyWalker>& f);

    void OnEnable() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnCollisionEnter(const Collision& collision) override;
    void OnCollisionStay(const Collision& collision) override;
    void OnCollisionExit(const Collision& collision) override;

    // Hands fall damage to the hub.
    void CalculateFallingDamage(float fallDistance);

private:
    void ReadInput(float dt);
    void ClimbSteps();
    void LandFromFall();
    void UpdateSpeeds(float dt);
    void Sprint();
    void CancelSprint();
    void RunAndStamina(float dt);
    void StanceSpeeds(float dt);
    void CapsuleAndCameraHeight(float dt);
    void Lean(float dt);
    void LowerWeapon();
    void DetectGround();
    void ChooseLandingSound();
    void CheckSlope();
    void Move();
    void ApplyGravity();
    void Crouch();
    void Prone();
    void UpdateFriction();
    void JumpAndLand();
    void PlayLanding();
    float SwimVerticalSpeed() const;
    void Buoyancy(float dt);
    void HoldBreath();
    // The downward sweep from p1 to p2 over capsuleCastHeight used while swimming.
    bool SwimSweepHitsBottom() const;

    bool StandingCapsuleClear() const;
    bool WaistCapsuleClear() const;
    bool CrouchingCapsuleClear() const;
    // A contact with the mover ended while the body still stands over it (the capsule
    // shrinks while crouching and the body drops a little): the ride goes on until the mover
    // is no longer just below the feet.
    bool StillOverMover(const GameObject& mover) const;
    void LetGoOfMover();
    Vector3 FootPoint() const;  // the lowest point of the capsule below the body's centre
    float CapsuleBottom() const;
    float CapsuleHeight() const;
    float CapsuleRadius() const;
    bool PitchedUpWhileProne() const;
    void PlayClip(const Asset<AudioClip>& clip, float volume = 1) const;
    QuillomarWeaponPivot* WeaponPivot() const;

    bool capHitFound_ = false;  // the last ground sweep hit something
};

}  // namespace quill
