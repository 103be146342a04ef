// The player's own body: the full model the third-person view shows (only its shadow in first
// person) and a first-person copy without head and upper arms, so that looking down shows
// legs and torso. Places both under the player by stance, feeds their animators with the
// movement and weapon state, shows the held weapon's third-person models and bends the
// spine, chest and head towards the aim after the animators have posed the bones.
#pragma once

#include <vector>

#include "engine/anim/controller.h"
#include "engine/anim/parameter_id.h"
#include "engine/assets/asset.h"
#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class Animator;
class MeshRenderer;
class ModelRenderer;
class QuillomarCameraControl;
class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarGunSway;
class QuillomarInputControl;
class QuillomarPlayerWeapons;
class QuillomarSmoothMouseLook;
class QuillomarThirdPersonWeapons;
class QuillomarWeaponBehavior;

// "MoveState" of the body animators.
enum BodyMoveState { kStanding = 0, kSprinting = 1, kCrouched = 2, kInAir = 3, kSwimming = 4, kSwimmingReady = 5,
                     kProne = 6, kDead = 7 };
// "ArmsState" of the model's animator.
enum BodyArmsState { kArmsRelaxed = 0, kArmsAiming = 1, kArmsFired = 2, kArmsReloading = 3, kArmsSwitching = 4,
                     kArmsBlocking = 5 };
// The weapon animation types treated specially.
enum TpWeaponAnim { kTpUnarmed = 0, kTpMelee1 = 1, kTpMelee2 = 2, kTpPistol = 3, kTpShotgun = 5, kTpBow = 6 };

class QuillomarPlayerCharacter : public Component {
public:
    // --- references (found at start) ---
    Ref<Animator> anim;                 // the model's animator, among the children
    Ref<Transform> headBone, chestBone, spineBone;
    Ref<GameObject> playerObj;
    Ref<Transform> playerTransform;
    Ref<GameObject> weaponObj;
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarFPSRigidBodyWalker> walkerComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarSmoothMouseLook> SmoothMouseLookComponent;
    Ref<QuillomarCameraControl> CameraControlComponent;
    Ref<QuillomarGunSway> GunSwayComponent;
    Ref<QuillomarWeaponBehavior> WeaponBehaviorComponent;  // the weapon in hand, copied each frame
    Ref<QuillomarPlayerWeapons> PlayerWeaponsComponent;
    Ref<Transform> myTransform;
    Ref<Transform> mainCamTransform;
    std::vector<Ref<ModelRenderer>> AllSkinnedMeshes;  // every model renderer under the body, inactive ones too
    std::vector<Ref<MeshRenderer>> AllMeshRenderers;   // every mesh renderer under the body, inactive ones too
    Ref<QuillomarThirdPersonWeapons> weaponModels;

    // --- first-person body ---
    Ref<GameObject> fpBodyObj;
    Ref<Transform> fpBodyTransform;
    Ref<Animator> fpBodyAnim;
    std::vector<Ref<ModelRenderer>> fpBodySkinnedMesh;
    Asset<AnimatorController> fpBodyController;  // scene: the first-person body's controller
    bool displayVisibleBody = true;              // false: no body at all in first person

    Vector3 weaponModelParentAngles{355.03f, 276.66f, 269.42f};  // holder in the right hand, local degrees

    // --- body turning ---
    float bodyAng = 0, bodyAngAmt = 0;
    Vector3 tempBodyAngles{0, 0, 0};
    float rotAngleAmt = 0;
    float facingAngleDelta = 0;
    float turnTimer = 0;
    float forwardYawAng = 0;             // scene: yaw offset while walking in first person
    float idleYawAng = 0;                // scene: yaw offset standing still armed
    float idleYawAngUnarmed = 0;         // scene: yaw offset standing still unarmed
    float yawAngUnarmedCrouchStrafe = -25;
    float idleYawAngAmt = 0;

    // --- bone aiming ---
    float boneSpeed = 4;
    float boneSpeedAmt = 4;
    float boneAng1 = 0, boneAng1Amt = 0;
    float aimOffset = 0;                 // scene: extra head turn while aiming
    float aimOffsetAmt = 0;
    float swimFireAng = 0;               // scene: body yaw while aiming in the water
    float swimFireAngAmt = 0;
    float headRotation = 0.7f;           // share of the body's twist the head takes back, 0..1
    float headRotationCrouch = 0.4f;
    bool rotateHead = false;             // the head follows the aim this frame
    Vector3 spineAngles{0, 0, 0}, chestAngles{0, 0, 0};
    Vector3 spineAnglesAmt{0, 0, 0}, chestAnglesAmt{0, 0, 0};  // the bend targets
    // Spine and chest bend per degree of look pitch: standing, prone and drawing a bow (scene).
    float mLookAng = 0, mLookAng2 = 0, mLookAngProne = 0, mLookAngProne2 = 0, mLookAngBow = 0, mLookAngBow2 = 0;
    float angOffset = 0;

    // --- model placement ---
    float slerpSpeed = 14;
    float slerpSpeedAmt = 14;
    Vector3 dampvel{0, 0, 0};
    Vector3 tempBodyPosition{0, 0, 0};
    Vector3 tempSmoothedPos{0, 0, 0};
    float modelPosSmoothSpeed = 0;
    float modelStandScale = 1.4f;
    float modelCrouchScale = 1.1f;
    float modelScaleAmt = 1.1f;
    float tpMeshScale = 0.95f;
    float modelPitch = -7;
    float modelPitchCrouch = -7;
    float modelPitchRun = -20;
    float modelPitchAmt = 0;
    float modelForward = -0.35f;
    float modelForwardSprint = -0.35f;
    float modelForwardCrouch = -0.3f;
    float modelForwardDown = -4.5f;
    float sprintStrafeRight = 0;         // scene: sideways shift while sprinting sideways
    float modelForwardAmt = 0;
    float modelRightAmt = 0;
    float modelUpFP = -0.15f;
    float modelUp = 1.8f;
    float modelUpCrouch = 1.1f;
    float modelUpCrouchUnarmed = 0.05f;
    float modelUpRun = 1.1f;
    float modelUpAmt = 0;
    float verticalPos = 0;               // height of the last teleport

    // --- animation state ---
    float idleTime = -32, moveTime = -32;
    Vector2 moveInputs{0, 0}, moveSmoothed{0, 0};
    float inputSmoothingSpeed = 4;
    float fireTime = -32;
    float fireUpTime = 2;
    float fireShotTime = 0.4f;
    float forwardSpeedAmt = 0;
    float sprintTime = -32;
    float proneMoveTime = -32;
    bool proneState = false;
    float proneStanceTime = -32;
    int proneTransition = 0;
    float proneTransitionLength = 0.7f;
    float weapDownTime = -32;
    int moveDir = 0;
    int moveState = 0;
    bool fpTorsoAlwaysAims = false;      // scene
    float torsoLayerWeight = 0, torsoLayerWeight2 = 0;
    bool reloadStartTimeState = false;
    float reloadStartTime = -32;
    float reloadDurationAmt = 0;
    float reloadDurationRifle = 2.25f;
    float reloadDurationPistol = 1;
    float reloadDurationShotgun = 1;
    float swimBlendAmt = 0, swimBlend = 0;
    float switchDuration = 0.3f;
    int lastWeapon = -1;
    bool meleeMove = false;
    float fireDelay = 1;
    float offhandMeleeTime = 0.14f;
    float arrowVisibleDelay = 0.4f;
    bool offhandState = false;
    bool tpModeState = false;
    bool deadState = false;
    float tpswitchTime = 0;              // set by the camera control when the view returns to first person

    static void Describe(Fields<QuillomarPlayerCharacter>& f);

    void Start() override;
    void Update() override;
    void LateUpdate() override;

    // Shows the held weapon's third-person models when the weapon number changed.
    void SelectCurrentWeapon();
    // Both animators exist.
    bool initialised() const;

private:
    void MakeFirstPersonBody();
    void AttachWeaponModels();
    void PlaceFirstPerson(bool unarmed, float dt);
    void PlaceThirdPerson();
    void ApplyVisibility();
    void SetBoth(AnimatorParameterId id, int value);
    void SetBoth(AnimatorParameterId id, float value);
    void SetBothDamped(AnimatorParameterId id, float value, float dampTime, float dt);
    void HideAllRows();
    void Arms(bool unarmed, bool aiming, bool firingRecently, float dt);

    bool lastTpView_ = false;
    bool viewApplied_ = false;
    bool lastProne_ = false;
    bool proneLeftState_ = false;
    float proneLeftTime_ = -32;
    bool offhandPulled_ = false;
    bool deadHidden_ = false;
    bool reloadingLast_ = false;
    int weaponLastFrame_ = -1;
    Vector3 spineTarget_{0, 0, 0}, chestTarget_{0, 0, 0};
};

}  // namespace quill
