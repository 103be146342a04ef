// The player's own body: the full model the third-person view shows (only its shadow in first
// person) and a first-person copy without head and upper arms.
#include "game/player/player_character.h"

#include <cmath>

#include "engine/anim/animator.h"
#include "engine/anim/humanoid.h"
#include "engine/assets/field_codecs.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/renderers.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player/third_person_weapons.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/gun_sway.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

namespace {

// The controller parameters set here, named once.
namespace param {
// Each string has to match a parameter name in the animator controller. Only Climbing is looked up
// with HasParameter before it is set, so it alone may be absent.
const AnimatorParameterId WeaponType{"WeaponType"};
const AnimatorParameterId StrafeAmt{"StrafeAmt"};
const AnimatorParameterId MoveX{"MoveX"};
const AnimatorParameterId MoveY{"MoveY"};
const AnimatorParameterId MoveDir{"MoveDir"};
const AnimatorParameterId ProneTransition{"ProneTransition"};
const AnimatorParameterId SwimBlend{"SwimBlend"};
const AnimatorParameterId MoveState{"MoveState"};
const AnimatorParameterId ForwardSpeed{"ForwardSpeed"};
const AnimatorParameterId ShotgunAnim{"ShotgunAnim"};
const AnimatorParameterId OffhandMeleeBash{"OffhandMeleeBash"};
const AnimatorParameterId Climbing{"Climbing"};
const AnimatorParameterId Reload{"Reload"};
const AnimatorParameterId Idle{"Idle"};
const AnimatorParameterId ArmsState{"ArmsState"};
const AnimatorParameterId Pull{"Pull"};
const AnimatorParameterId Fire{"Fire"};
}  // namespace param

constexpr const char* kAvatarError =
    "<color=red>Player model avatar error:</color> Please check your player character setup and animator avatar "
    "reference.";
// Small but not zero: a zero scale would make the bone's matrix impossible to invert.
constexpr float kShrunk = 0.0001f;  // scale of the bones the first-person body hides

// Covers the share dt * k of the remaining gap per call, so repeated calls ease out. From 0 to 1
// with k = 5 and dt = 0.02 the first call gives 0.1 and the second 0.19. The clamp makes a very
// long frame land on the target instead of overshooting it.
float LerpK(float from, float to, float k, float dt) { return Lerp(from, to, Clamp01(dt * k)); }
float LerpAngleK(float from, float to, float k, float dt) { return LerpAngle(from, to, Clamp01(dt * k)); }
Vector3 LerpAnglesK(const Vector3& from, const Vector3& to, const Vector3& k, float dt) {
    return {LerpAngleK(from.x, to.x, k.x, dt), LerpAngleK(from.y, to.y, k.y, dt), LerpAngleK(from.z, to.z, k.z, dt)};
}
// Heading in degrees about the up axis: +Z gives 0, +X gives 90, -X gives -90. Only x and z are
// read, so a tilted vector gives the same answer as its flat projection.
float Yaw(const Vector3& forward) { return std::atan2(forward.x, forward.z) * kRad2Deg; }
void SetActive(const Ref<GameObject>& object, bool active) {
    if (GameObject* o = object.get()) o->SetActive(active);
}
}  // namespace

// Registers the fields and one operation by name. The private latches, such as lastProne_,
// reloadingLast_ and viewApplied_, are not listed: they only remember the previous frame for
// Update.
void QuillomarPlayerCharacter::Describe(Fields<QuillomarPlayerCharacter>& f) {
    using P = QuillomarPlayerCharacter;
    f("anim", &P::anim)("headBone", &P::headBone)("chestBone", &P::chestBone)("spineBone", &P::spineBone)
     ("playerObj", &P::playerObj)("playerTransform", &P::playerTransform)("weaponObj", &P::weaponObj)
     ("InputComponent", &P::InputComponent)("walkerComponent", &P::walkerComponent)
     ("FPSPlayerComponent", &P::FPSPlayerComponent)("SmoothMouseLookComponent", &P::SmoothMouseLookComponent)
     ("CameraControlComponent", &P::CameraControlComponent)("WeaponBehaviorComponent", &P::WeaponBehaviorComponent)
     ("PlayerWeaponsComponent", &P::PlayerWeaponsComponent)("myTransform", &P::myTransform)
     ("mainCamTransform", &P::mainCamTransform)("AllSkinnedMeshes", &P::AllSkinnedMeshes)
     ("AllMeshRenderers", &P::AllMeshRenderers)("weaponModels", &P::weaponModels)
     ("fpBodyObj", &P::fpBodyObj)("fpBodyTransform", &P::fpBodyTransform)("fpBodyAnim", &P::fpBodyAnim)
     ("fpBodySkinnedMesh", &P::fpBodySkinnedMesh)("fpBodyController", &P::fpBodyController)
     ("displayVisibleBody", &P::displayVisibleBody)("weaponModelParentAngles", &P::weaponModelParentAngles)
     ("bodyAng", &P::bodyAng)("bodyAngAmt", &P::bodyAngAmt)("tempBodyAngles", &P::tempBodyAngles)
     ("rotAngleAmt", &P::rotAngleAmt)("facingAngleDelta", &P::facingAngleDelta)("turnTimer", &P::turnTimer)
     ("forwardYawAng", &P::forwardYawAng)("idleYawAng", &P::idleYawAng)("idleYawAngUnarmed", &P::idleYawAngUnarmed)
     ("yawAngUnarmedCrouchStrafe", &P::yawAngUnarmedCrouchStrafe)("idleYawAngAmt", &P::idleYawAngAmt)
     ("boneSpeed", &P::boneSpeed)("boneSpeedAmt", &P::boneSpeedAmt)("boneAng1", &P::boneAng1)
     ("boneAng1Amt", &P::boneAng1Amt)("aimOffset", &P::aimOffset)("aimOffsetAmt", &P::aimOffsetAmt)
     ("swimFireAng", &P::swimFireAng)("swimFireAngAmt", &P::swimFireAngAmt)
     ("headRotation", &P::headRotation).range(0, 1)("headRotationCrouch", &P::headRotationCrouch).range(0, 1)
     ("rotateHead", &P::rotateHead)("spineAngles", &P::spineAngles)("chestAngles", &P::chestAngles)
     ("spineAnglesAmt", &P::spineAnglesAmt)("chestAnglesAmt", &P::chestAnglesAmt)("mLookAng", &P::mLookAng)
     ("mLookAng2", &P::mLookAng2)("mLookAngProne", &P::mLookAngProne)("mLookAngProne2", &P::mLookAngProne2)
     ("mLookAngBow", &P::mLookAngBow)("mLookAngBow2", &P::mLookAngBow2)("angOffset", &P::angOffset)
     ("slerpSpeed", &P::slerpSpeed)("slerpSpeedAmt", &P::slerpSpeedAmt)("dampvel", &P::dampvel)
     ("tempBodyPosition", &P::tempBodyPosition)("tempSmoothedPos", &P::tempSmoothedPos)
     ("modelPosSmoothSpeed", &P::modelPosSmoothSpeed)("modelStandScale", &P::modelStandScale)
     ("modelCrouchScale", &P::modelCrouchScale)("modelScaleAmt", &P::modelScaleAmt)("tpMeshScale", &P::tpMeshScale)
     ("modelPitch", &P::modelPitch)("modelPitchCrouch", &P::modelPitchCrouch)("modelPitchRun", &P::modelPitchRun)
     ("modelPitchAmt", &P::modelPitchAmt)("modelForward", &P::modelForward)
     ("modelForwardSprint", &P::modelForwardSprint)("modelForwardCrouch", &P::modelForwardCrouch)
     ("modelForwardDown", &P::modelForwardDown)("sprintStrafeRight", &P::sprintStrafeRight)
     ("modelForwardAmt", &P::modelForwardAmt)("modelRightAmt", &P::modelRightAmt)("modelUpFP", &P::modelUpFP)
     ("modelUp", &P::modelUp)("modelUpCrouch", &P::modelUpCrouch)("modelUpCrouchUnarmed", &P::modelUpCrouchUnarmed)
     ("modelUpRun", &P::modelUpRun)("modelUpAmt", &P::modelUpAmt)("verticalPos", &P::verticalPos)
     ("idleTime", &P::idleTime)("moveTime", &P::moveTime)("moveInputs", &P::moveInputs)
     ("moveSmoothed", &P::moveSmoothed)("inputSmoothingSpeed", &P::inputSmoothingSpeed)("fireTime", &P::fireTime)
     ("fireUpTime", &P::fireUpTime)("fireShotTime", &P::fireShotTime)("forwardSpeedAmt", &P::forwardSpeedAmt)
     ("sprintTime", &P::sprintTime)("proneMoveTime", &P::proneMoveTime)("proneState", &P::proneState)
     ("proneStanceTime", &P::proneStanceTime)("proneTransition", &P::proneTransition)
     ("proneTransitionLength", &P::proneTransitionLength).min(0)("weapDownTime", &P::weapDownTime)
     ("moveDir", &P::moveDir)("moveState", &P::moveState)("fpTorsoAlwaysAims", &P::fpTorsoAlwaysAims)
     ("torsoLayerWeight", &P::torsoLayerWeight)("torsoLayerWeight2", &P::torsoLayerWeight2)
     ("reloadStartTimeState", &P::reloadStartTimeState)("reloadStartTime", &P::reloadStartTime)
     ("reloadDurationAmt", &P::reloadDurationAmt)("reloadDurationRifle", &P::reloadDurationRifle)
     ("reloadDurationPistol", &P::reloadDurationPistol)("reloadDurationShotgun", &P::reloadDurationShotgun)
     ("swimBlendAmt", &P::swimBlendAmt)("swimBlend", &P::swimBlend)("switchDuration", &P::switchDuration)
     ("lastWeapon", &P::lastWeapon)("meleeMove", &P::meleeMove)("fireDelay", &P::fireDelay)
     ("offhandMeleeTime", &P::offhandMeleeTime)("arrowVisibleDelay", &P::arrowVisibleDelay)
     ("offhandState", &P::offhandState)("tpModeState", &P::tpModeState)("deadState", &P::deadState)
     ("tpswitchTime", &P::tpswitchTime);
    f.operation("SelectCurrentWeapon", &P::SelectCurrentWeapon);
}

// Update and LateUpdate do nothing until this holds. SetBoth, SetBothDamped and Arms use the
// animators without a check of their own and rely on it.
bool QuillomarPlayerCharacter::initialised() const { return anim && fpBodyAnim; }

// --- start ---------------------------------------------------------------------------------

void QuillomarPlayerCharacter::Start() {
    myTransform = &transform();
    weaponModels = gameObject().GetComponentInChildren<QuillomarThirdPersonWeapons>(true);
    if (weaponModels) weaponModels->gameObject().SetActive(true);
    // Weapon models can carry animators of their own, which AttachWeaponModels hands to the
    // weapons. Anything under the weapon holder is therefore skipped, and the first animator left
    // is the body's.
    for (Animator* a : gameObject().GetComponentsInChildren<Animator>(true))
        if (!weaponModels || !a->transform().IsChildOf(weaponModels->transform())) {
            anim = a;
            break;
        }
    if (!anim) {
        Log::Once(LogLevel::Error, "QuillomarPlayerCharacter on '" + gameObject().path() +
                                       "' has no Animator among its children; the body stays still.");
        // Leaving here skips all later setup: no first-person copy is made and neither the camera
        // control nor the walker gets a reference to this body.
        setEnabled(false);
        return;
    }
    headBone = anim->GetBoneTransform(HumanBone::Head);
    chestBone = anim->GetBoneTransform(HumanBone::Chest);
    spineBone = anim->GetBoneTransform(HumanBone::Spine);
    if (!headBone) Log::Once(LogLevel::Error, kAvatarError);
    // The Place methods write the body's position themselves each frame; motion taken from the
    // clips would be added on top and pull the body away from the player.
    anim->applyRootMotion = false;

    // The main camera's control supplies the player and weapon objects, from which the references
    // below are looked up. If no walker or player transform results, Update returns early on every
    // frame.
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world())) {
        CameraControlComponent = control;
        mainCamTransform = &control->transform();
        playerObj = control->playerObj;
        weaponObj = control->weaponObj;
    }
    if (GameObject* player = playerObj.get()) {
        playerTransform = &player->transform();
        walkerComponent = player->GetComponent<QuillomarFPSRigidBodyWalker>();
        FPSPlayerComponent = player->GetComponent<QuillomarFPSPlayer>();
        InputComponent = player->GetComponent<QuillomarInputControl>();
    }
    if (mainCamTransform && mainCamTransform->parent())
        SmoothMouseLookComponent = mainCamTransform->parent()->gameObject().GetComponent<QuillomarSmoothMouseLook>();
    if (GameObject* weapons = weaponObj.get()) {
        PlayerWeaponsComponent = weapons->GetComponent<QuillomarPlayerWeapons>();
        GunSwayComponent = weapons->GetComponent<QuillomarGunSway>();
    }
    // Inactive children are included, so the renderers of weapon models that are switched off are
    // collected too and ApplyVisibility can set them before they are ever shown.
    for (ModelRenderer* r : gameObject().GetComponentsInChildren<ModelRenderer>(true)) AllSkinnedMeshes.emplace_back(r);
    for (MeshRenderer* r : gameObject().GetComponentsInChildren<MeshRenderer>(true)) AllMeshRenderers.emplace_back(r);
    if (CameraControlComponent) {
        tpModeState = CameraControlComponent->thirdPersonActive;
        CameraControlComponent->PlayerCharacterComponent = this;
        CameraControlComponent->PlayerCharacterObj = &gameObject();
    }
    if (QuillomarFPSRigidBodyWalker* walker = walkerComponent.get()) {
        walker->PlayerCharacterComponent = this;
        walker->PlayerCharacterObj = &gameObject();
    }
    // The copy has to be made before AttachWeaponModels moves the left-hand and back models out to
    // the bones. Afterwards the copy would carry those models outside the holder that
    // MakeFirstPersonBody deletes.
    MakeFirstPersonBody();
    AttachWeaponModels();
    // Start the smoothed position at the player's feet, or the first SmoothDamp would glide the
    // body in from wherever the field stood.
    if (playerTransform) tempBodyPosition = playerTransform->position() - vec3::up * modelUp;
}

// Clones this whole object as a sibling, strips the clone down to a plain body, then records its
// animator and renderers. Being a sibling, it does not inherit this transform, so Update copies
// position, rotation and scale across every frame.
void QuillomarPlayerCharacter::MakeFirstPersonBody() {
    GameObject* copy = world().Instantiate(gameObject(), transform().position(), transform().rotation(),
                                           transform().parent());
    copy->name = gameObject().name + " (first person)";
    copy->transform().setLocalScale(transform().localScale());
    // The copy is only a body: no second driver, no weapon models.
    if (auto* driver = copy->GetComponent<QuillomarPlayerCharacter>()) {
        // The clone includes this very component, whose Start would clone the body again. It is
        // disabled as well as destroyed so that it stays idle even if the destruction only takes
        // effect later.
        driver->setEnabled(false);
        world().Destroy(driver);
    }
    // Remembered so the renderer loop below can leave out weapon renderers that are still found
    // under the holder after Destroy was called on it.
    const Transform* copyHolder = nullptr;
    if (auto* holder = copy->GetComponentInChildren<QuillomarThirdPersonWeapons>(true)) {
        copyHolder = &holder->transform();
        holder->gameObject().SetActive(false);
        world().Destroy(&holder->gameObject());
    }
    fpBodyObj = copy;
    fpBodyTransform = &copy->transform();
    // An animator beside a HumanoidBones component wins over one without. The first animator found
    // serves as a fallback, so a body lacking HumanoidBones still gets one.
    for (Animator* a : copy->GetComponentsInChildren<Animator>(true))
        if (a->GetComponent<HumanoidBones>() || !fpBodyAnim) fpBodyAnim = a;
    for (ModelRenderer* r : copy->GetComponentsInChildren<ModelRenderer>(true)) {
        if (copyHolder && r->transform().IsChildOf(*copyHolder)) continue;
        r->castShadows = false;  // the full model already casts the player's shadow
        r->shadowsOnly = false;
        fpBodySkinnedMesh.emplace_back(r);
    }
    if (Animator* a = fpBodyAnim.get()) {
        // Optional: without a controller of its own the copy keeps the one it was cloned with.
        if (fpBodyController) a->SetController(fpBodyController);
        a->applyRootMotion = false;
        Transform* head = a->GetBoneTransform(HumanBone::Head);
        Transform* leftArm = a->GetBoneTransform(HumanBone::LeftUpperArm);
        Transform* rightArm = a->GetBoneTransform(HumanBone::RightUpperArm);
        if (!head || !leftArm || !rightArm) Log::Once(LogLevel::Error, kAvatarError);
        // Child bones inherit the scale, so shrinking an upper arm also hides the forearm and hand
        // below it. A bone the avatar lacks is skipped; the error above has already reported it.
        for (Transform* bone : {head, leftArm, rightArm})
            if (bone) bone->setLocalScale(Vector3(kShrunk));
    }
}

// Hangs the weapon models on the body's bones and gives each weapon the references it needs from
// its model. Row i of the holder belongs to entry i of weaponOrder, and SelectCurrentWeapon
// compares the same index with currentWeapon, so both lists must stay in the same order.
void QuillomarPlayerCharacter::AttachWeaponModels() {
    QuillomarThirdPersonWeapons* holder = weaponModels.get();
    if (!holder) return;
    if (Transform* hand = anim->GetBoneTransform(HumanBone::RightHand)) {
        holder->transform().SetParent(hand, false);
        holder->transform().setLocalPosition(vec3::zero);
        holder->transform().setLocalScale(vec3::one);
        holder->transform().setLocalEulerAngles(weaponModelParentAngles);
    }
    const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    // Rows beyond the end of weaponOrder, or whose slot is empty, get no weapon links. Their
    // left-hand and back models are still moved to the bones.
    for (size_t i = 0; i < holder->thirdPersonWeaponModels.size(); ++i) {
        MultiDimensionalWeapons& row = holder->thirdPersonWeaponModels[i];
        QuillomarWeaponBehavior* weapon = nullptr;
        if (weapons && i < weapons->weaponOrder.size() && weapons->weaponOrder[i])
            weapon = weapons->weaponOrder[i]->GetComponent<QuillomarWeaponBehavior>();
        if (weapon) weapon->PlayerModelAnim = anim;
        if (row.weaponObject && weapon) {
            weapon->thirdPersonSmokePos = row.muzzleSmokePos;
            weapon->TPmuzzleRenderer = row.muzzleFlashRenderer;
            weapon->shellEjectPositionTP = row.shellEjectPos;
            Animator* own = row.weaponObject->GetComponentInChildren<Animator>(true);
            // The shotgun flag is tested first, so a pistol-type weapon that uses shotgun
            // animations gets tpShotgunAnim and no tpPistolAnim here. That matters in Update,
            // which sends the Reload and Idle triggers to tpPistolAnim alone.
            if (weapon->tpUseShotgunAnims) weapon->tpShotgunAnim = own;
            else if (weapon->tpWeaponAnimType == kTpPistol) weapon->tpPistolAnim = own;
        }
        // The left hand holds the second model. For a bow this is the bow itself, which is why its
        // animator is taken from here and not from weaponObject, the arrow.
        if (row.weaponObject2) {
            if (weapon && weapon->tpWeaponAnimType == kTpBow)
                weapon->tpBowAnim = row.weaponObject2->GetComponentInChildren<Animator>(true);
            if (Transform* hand = anim->GetBoneTransform(HumanBone::LeftHand))
                row.weaponObject2->transform().SetParent(hand, false);
        }
        if (row.weaponObjectBack && chestBone) row.weaponObjectBack->transform().SetParent(chestBone.get(), false);
    }
    // Everything starts hidden; SelectCurrentWeapon later shows the row of the weapon in hand.
    HideAllRows();
}

void QuillomarPlayerCharacter::HideAllRows() {
    if (!weaponModels) return;
    for (MultiDimensionalWeapons& row : weaponModels->thirdPersonWeaponModels) {
        SetActive(row.weaponObject, false);
        SetActive(row.weaponObject2, false);
        SetActive(row.weaponObjectBack, false);
    }
}

// Swaps the visible models when currentWeapon differs from lastWeapon and otherwise returns at
// once, so Arms can call it every frame. Going from weapon 1 to 3 hides row 1, shows row 3, sends
// the new WeaponType to both animators and stores 3. While no weapon component is known lastWeapon
// stays as it was, and the swap is tried again on the next call.
void QuillomarPlayerCharacter::SelectCurrentWeapon() {
    const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    if (!weapons || !weapon || weapons->currentWeapon == lastWeapon) return;
    const int current = weapons->currentWeapon;
    if (QuillomarThirdPersonWeapons* holder = weaponModels.get()) {
        const bool throwing = weapons->offhandThrowActive;
        for (size_t i = 0; i < holder->thirdPersonWeaponModels.size(); ++i) {
            MultiDimensionalWeapons& row = holder->thirdPersonWeaponModels[i];
            if (int(i) == current) {
                // A bow's right-hand model is its arrow, shown only while drawing.
                SetActive(row.weaponObject, weapon->tpWeaponAnimType != kTpBow);
                SetActive(row.weaponObject2, true);
                SetActive(row.weaponObjectBack, true);
            } else {
                SetActive(row.weaponObject, false);
                // During an offhand throw the other rows lose only their right-hand model;
                // left-hand and back models keep the state they had.
                if (!throwing) {
                    SetActive(row.weaponObject2, false);
                    SetActive(row.weaponObjectBack, false);
                }
            }
        }
    }
    if (anim) anim->SetInteger(param::WeaponType, weapon->tpWeaponAnimType);
    if (fpBodyAnim) fpBodyAnim->SetInteger(param::WeaponType, weapon->tpWeaponAnimType);
    lastWeapon = current;
}

// --- per frame -----------------------------------------------------------------------------

void QuillomarPlayerCharacter::SetBoth(AnimatorParameterId id, int value) {
    // Parameters that drive the legs and stance go to both bodies so that they stay in step. Those
    // for the arms, such as ArmsState and ShotgunAnim, are set on anim alone, since the copy's
    // arms are shrunk away.
    anim->SetInteger(id, value);
    fpBodyAnim->SetInteger(id, value);
}
void QuillomarPlayerCharacter::SetBoth(AnimatorParameterId id, float value) {
    anim->SetFloat(id, value);
    fpBodyAnim->SetFloat(id, value);
}
void QuillomarPlayerCharacter::SetBothDamped(AnimatorParameterId id, float value, float dampTime, float dt) {
    anim->SetFloat(id, value, dampTime, dt);
    fpBodyAnim->SetFloat(id, value, dampTime, dt);
}

// Eases yaw, forward shift, pitch, height and scale towards the values of the current stance, then
// places the body from them. Crouching is tested first, then prone or swimming, then sprinting,
// then standing. The caller must have checked walkerComponent and playerTransform. moveDir is
// still last frame's value here, because Update works it out after placement.
void QuillomarPlayerCharacter::PlaceFirstPerson(bool unarmed, float dt) {
    const QuillomarFPSRigidBodyWalker& walker = *walkerComponent;
    const Transform& player = *playerTransform;
    const float now = Time::time();
    // Targets for every stance but crouching, which replaces both, and sprinting, which moves
    // modelUpAmt and modelScaleAmt itself.
    float heightTarget = modelUpFP, scaleTarget = modelStandScale;
    if (walker.crouched) {
        const bool strafing = unarmed && walker.moving && (moveDir == 2 || moveDir == 3);
        rotAngleAmt = MoveTowards(rotAngleAmt, strafing ? yawAngUnarmedCrouchStrafe : 0.0f, dt * 100);
        modelForwardAmt = LerpK(modelForwardAmt, modelForwardCrouch, 1, dt);
        modelPitchAmt = MoveTowards(modelPitchAmt, modelPitchCrouch, dt * 32);
        heightTarget = unarmed ? modelUpCrouchUnarmed : modelUpCrouch;
        scaleTarget = modelCrouchScale;
    } else if (walker.prone || walker.swimming) {
        rotAngleAmt = MoveTowards(rotAngleAmt, 0.0f, dt * 100);
        modelForwardAmt = MoveTowards(modelForwardAmt, modelForwardDown, dt * 10);
        modelPitchAmt = MoveTowards(modelPitchAmt, modelPitch, dt * 32);
    } else if (walker.sprintActive) {
        rotAngleAmt = MoveTowards(rotAngleAmt, 0.0f, dt * 100);
        // Running left (2) shifts the body to the right and running right (3) shifts it to the
        // left, each by sprintStrafeRight.
        const float right = moveDir == 2 ? sprintStrafeRight : moveDir == 3 ? -sprintStrafeRight : 0.0f;
        modelRightAmt = LerpK(modelRightAmt, right, 7, dt);
        modelForwardAmt = LerpK(modelForwardAmt, modelForwardSprint, 1, dt);
        modelPitchAmt = MoveTowards(modelPitchAmt, modelPitchRun, dt * 32);
        modelUpAmt = MoveTowards(modelUpAmt, modelUpRun, dt * 8);
        modelScaleAmt = MoveTowards(modelScaleAmt, modelStandScale, dt);
    } else {
        if (walker.moving) {
            rotAngleAmt = MoveTowards(rotAngleAmt, forwardYawAng, dt * 100);
        } else {
            idleYawAngAmt = unarmed ? idleYawAngUnarmed : idleYawAng;
            // A direction of 2 or 3 while not walking comes from a turn on the spot or a melee
            // step. With idleYawAngAmt at 30, a 2 turns the body towards 70 and a 3 towards 10, at
            // 200 degrees per second; afterwards it returns at 100.
            if (moveDir == 2) rotAngleAmt = MoveTowards(rotAngleAmt, idleYawAngAmt + 40, dt * 200);
            else if (moveDir == 3) rotAngleAmt = MoveTowards(rotAngleAmt, idleYawAngAmt - 20, dt * 200);
            else rotAngleAmt = MoveTowards(rotAngleAmt, idleYawAngAmt, dt * 100);
        }
        modelForwardAmt = LerpK(modelForwardAmt, modelForward, 1, dt);
        modelPitchAmt = MoveTowards(modelPitchAmt, modelPitch, dt * 32);
    }
    // This is the exact opposite of the sprint branch's condition. That branch has already moved
    // these three values this frame, and moving them again here would pull them towards the wrong
    // targets.
    if (!walker.sprintActive || walker.crouched || walker.prone || walker.swimming) {
        modelUpAmt = MoveTowards(modelUpAmt, heightTarget, dt * 8);
        modelScaleAmt = MoveTowards(modelScaleAmt, scaleTarget, dt);
        modelRightAmt = LerpK(modelRightAmt, 0.0f, 7, dt);
    }

    Transform& me = transform();
    me.setLocalScale(Vector3(modelScaleAmt));
    // tempBodyPosition keeps only the smoothed base point. The forward and right shifts are added
    // when the position is set and never stored back, otherwise they would add up frame after
    // frame.
    tempBodyPosition = SmoothDamp(tempBodyPosition, player.position() - vec3::up * modelUpAmt, dampvel,
                                  modelPosSmoothSpeed, dt);
    const Vector3 forward = Normalized(ProjectOnPlane(player.forward(), vec3::up));
    const Vector3 right = Cross(vec3::up, forward);
    me.setPosition(tempBodyPosition + forward * modelForwardAmt + right * modelRightAmt);
    // The yaw offsets add up: a player facing 90 with rotAngleAmt at 30 and the other two at 0
    // gives a body yaw of 120.
    me.setRotation(Euler(modelPitchAmt, Yaw(forward) + rotAngleAmt + swimFireAngAmt + bodyAngAmt, 0));

    // The body is hidden for the moment of tpswitchTime itself, unless the player is sprinting.
    const bool show = now - tpswitchTime > 0.001f || walker.sprintActive;
    for (const Ref<ModelRenderer>& r : fpBodySkinnedMesh)
        if (r) r->setEnabled(show);
    // Used by the next frame's SmoothDamp. The tiny time after a hidden frame, or without a camera
    // control, makes the body land on its target almost at once instead of gliding there.
    modelPosSmoothSpeed = show && CameraControlComponent ? CameraControlComponent->lerpSpeedAmt : 0.0001f;
}

// Places the full model and hides the first-person copy. Update also comes here in first person
// when displayVisibleBody is off, so the model keeps following the player then.
void QuillomarPlayerCharacter::PlaceThirdPerson() {
    const Transform& player = *playerTransform;
    Transform& me = transform();
    me.setLocalScale(Vector3(tpMeshScale));
    const float smooth = CameraControlComponent ? CameraControlComponent->lerpSpeedAmt : 0.0f;
    // The capsule shrinks about its centre when crouching or lying down; the feet stay on the floor.
    const QuillomarFPSRigidBodyWalker& walker = *walkerComponent;
    // With a standing height of 2 and a capsule now 1.2 high, shrink is 0.4. The capsule's centre
    // sits 0.4 lower, so the model is lowered by 0.4 less and the feet end at the same height.
    // Without a capsule no correction is made.
    const float shrink = walker.capsule ? (walker.standingCapsuleheight - walker.capsule->height) * 0.5f : 0.0f;
    tempBodyPosition = SmoothDamp(tempBodyPosition, player.position() - vec3::up * (modelUp - shrink), dampvel, smooth,
                                  Time::deltaTime());
    me.setPosition(tempBodyPosition);
    const float yaw = Yaw(ProjectOnPlane(player.forward(), vec3::up));
    // This is the target facing, not the current one. Update compares the two afterwards to decide
    // on turn steps and on how fast to turn.
    tempBodyAngles = {0, yaw + swimFireAngAmt + bodyAngAmt, 0};
    me.setRotation(Slerp(me.rotation(), Euler(tempBodyAngles), Clamp01(Time::smoothDeltaTime() * slerpSpeedAmt)));
    for (const Ref<ModelRenderer>& r : fpBodySkinnedMesh)
        if (r) r->setEnabled(false);
}

// Acts only on the first call and when the view changes, so it does not overwrite renderers that
// are switched in between. For the same reason a change of displayVisibleBody reaches them only at
// the next change of view.
void QuillomarPlayerCharacter::ApplyVisibility() {
    if (viewApplied_ && lastTpView_ == tpModeState) return;
    viewApplied_ = true;
    lastTpView_ = tpModeState;
    // In first person the full model only casts the player's shadow.
    const bool shadowOnly = !tpModeState;
    for (const Ref<ModelRenderer>& r : AllSkinnedMeshes) {
        if (!r) continue;
        r->shadowsOnly = shadowOnly;
        r->castShadows = true;
        if (tpModeState && !displayVisibleBody) r->setEnabled(true);
        // With displayVisibleBody off the full model is disabled in first person, so it casts no
        // shadow either. With it on, the enabled flag is left alone and shadowsOnly does the
        // hiding.
        if (!tpModeState && !displayVisibleBody) r->setEnabled(false);
    }
    for (const Ref<MeshRenderer>& r : AllMeshRenderers) {
        if (!r) continue;
        r->shadowsOnly = shadowOnly;
        if (tpModeState && !displayVisibleBody) r->setEnabled(true);
        if (!tpModeState && !displayVisibleBody) r->setEnabled(false);
    }
}

void QuillomarPlayerCharacter::Update() {
    // While paused nothing here advances, but LateUpdate still applies the last spine, chest and
    // head angles.
    if (!initialised() || Time::timeScale() <= 0 || !walkerComponent || !playerTransform) return;
    const QuillomarFPSRigidBodyWalker& walker = *walkerComponent;
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const QuillomarInputControl* input = InputComponent.get();
    const QuillomarSmoothMouseLook* look = SmoothMouseLookComponent.get();
    QuillomarCameraControl* control = CameraControlComponent.get();
    const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    const float now = Time::time();
    const float dt = Time::deltaTime();
    const float d = input ? input->deadzone : 0.2f;

    // 1. The weapon in hand.
    WeaponBehaviorComponent = hub ? hub->WeaponBehaviorComponent : nullptr;
    QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    const int type = weapon ? weapon->tpWeaponAnimType : kTpUnarmed;
    const bool unarmed = type == kTpUnarmed;
    const bool bow = type == kTpBow;
    const bool aiming = hub && hub->zoomed;
    const bool melee = weapon && weapon->meleeActive;
    const bool pulling = weapon && weapon->pullAnimState;
    const bool throwing = weapons && weapons->offhandThrowActive;
    // Without a camera control the view counts as first person.
    tpModeState = control && control->thirdPersonActive;

    // 2-4. Placement, and the first-person body copies the model.
    if (!tpModeState && displayVisibleBody) PlaceFirstPerson(unarmed, dt);
    else PlaceThirdPerson();
    // Done in third person as well, although the copy is hidden there, so it already stands in the
    // right place when the view changes back.
    fpBodyTransform->setPositionAndRotation(transform().position(), transform().rotation());
    fpBodyTransform->setLocalScale(transform().localScale());
    // 5.
    ApplyVisibility();

    // 6. Movement input.
    moveInputs = {walker.inputX, walker.inputY};
    moveSmoothed = {LerpK(moveSmoothed.x, moveInputs.x, inputSmoothingSpeed, dt),
                    LerpK(moveSmoothed.y, moveInputs.y, inputSmoothingSpeed, dt)};
    SetBothDamped(param::MoveX, walker.inputX, 0.3f, dt);
    SetBothDamped(param::MoveY, walker.inputY, 0.4f, dt);
    // Both are timestamps used as timers. idleTime is the last frame without movement, so now >
    // idleTime + 0.6 means the player has been moving for more than 0.6 seconds. moveTime is the
    // last frame with movement, so now < moveTime + 0.35 means the player stopped less than 0.35
    // seconds ago.
    if (walker.moving) moveTime = now;
    else idleTime = now;

    // 7. Turning on the spot.
    const float horizontalDelta = look ? look->horizontalDelta : 0.0f;
    if (walker.swimming || (control && now < control->tpPressTime + 0.15f)) {
        facingAngleDelta = 0;
    } else if (tpModeState) {
        // In third person this is the angle in degrees still to turn, positive to the right. In
        // first person it is the smoothed mouse movement, a different scale, which is why step 8
        // uses 16 as its threshold for one and 0.4 for the other.
        facingAngleDelta = DeltaAngle(transform().eulerAngles().y, tempBodyAngles.y);
    } else {
        facingAngleDelta = LerpK(facingAngleDelta, horizontalDelta, 10, dt);
    }
    if (std::fabs(horizontalDelta) > 0.5f && (aiming || now < fireTime + fireUpTime * 0.4f)) {
        turnTimer += dt;
        // After more than 0.6 seconds of turning the view while aiming or just after a shot, a
        // turn step is forced: 16.5 lies just above the third-person threshold of 16.
        if (turnTimer > 0.6f) facingAngleDelta = 16.5f;
    } else {
        turnTimer = 0;
    }

    // 8. "MoveDir", from this frame's facing delta.
    const bool turningInPlace = std::fabs(facingAngleDelta) > (tpModeState ? 16.0f : 0.4f) &&
                                std::fabs(moveInputs.x) <= d && std::fabs(moveInputs.y) <= d;
    bool turnStep = false;
    forwardSpeedAmt = std::max(std::fabs(moveSmoothed.x), std::fabs(moveSmoothed.y));
    // A negative speed marks crawling backwards.
    if (walker.prone && moveInputs.y < -d) forwardSpeedAmt = -forwardSpeedAmt;
    const bool swungLeft = weapon && weapon->swingSide;
    // The order of the tests is the priority: forward (1) and back (4) come before right (3) and
    // left (2), so the diagonal input (0.7, 0.7) gives 1. With no input past the deadzone, a melee
    // step, the pause after stopping, a vertical swim stroke and a turn on the spot are tried in
    // that order.
    if (moveInputs.y > d) {
        moveDir = 1;
    } else if (moveInputs.y < -d) {
        moveDir = 4;
    } else if (moveInputs.x > d) {
        moveDir = 3;
        if (meleeMove) forwardSpeedAmt = 0.5f;
    } else if (meleeMove) {
        if (swungLeft && !walker.prone) {
            moveDir = 3;
            forwardSpeedAmt = 0.5f;
        } else if (moveInputs.x < -d || (!walker.prone && !swungLeft)) {
            moveDir = 2;
            forwardSpeedAmt = -0.4f;
        }
    } else if (moveInputs.x < -d) {
        moveDir = 2;
    } else if (now < moveTime + 0.35f) {
        // For 0.35 seconds after stopping the direction is held at 0, so a leftover facing
        // difference does not start a turn step at once.
        moveDir = 0;
    } else if (walker.swimming && input && (input->jumpHold || input->crouchHold)) {
        moveDir = 1;
        forwardSpeedAmt = 1;
    } else if (turningInPlace) {
        moveDir = facingAngleDelta > 0 ? 3 : 2;
        forwardSpeedAmt = 1;
        turnStep = true;
        // Turning while prone counts as crawling for the muzzActive test in step 15.
        if (walker.prone) proneMoveTime = now;
    } else {
        moveDir = 0;
    }
    SetBoth(param::MoveDir, moveDir);
    // A turn step uses the full amount. Otherwise strong forward or back input suppresses it:
    // (0.7, 0.7) gives 0, while (0.7, 0.3) gives 0.7.
    const float strafe = turnStep ? 1.0f : std::fabs(moveInputs.y) > 0.5f ? 0.0f : std::fabs(moveInputs.x);
    SetBothDamped(param::StrafeAmt, strafe, turnStep ? 0.6f : 0.4f, dt);

    // 9. "ProneTransition".
    if (walker.prone && !lastProne_) proneStanceTime = now;
    if (!walker.prone && lastProne_) {
        proneLeftTime_ = now;
        proneLeftState_ = true;
    }
    lastProne_ = walker.prone;
    // 1 is going down, 2 is getting up to standing and 3 is getting up to a crouch. In the air it
    // stays 0.
    proneTransition = 0;
    if (walker.grounded) {
        if (walker.prone && now < proneStanceTime + proneTransitionLength) proneTransition = 1;
        else if (!walker.prone && now < proneLeftTime_ + proneTransitionLength) proneTransition = walker.crouched ? 3 : 2;
    }
    // Step 10 leaves moveState alone during a transition, so standing is set here ahead of its
    // end. With a proneTransitionLength of 1 second, moveState changes after 0.8 seconds while
    // ProneTransition stays 2 until 1 second. The flag makes this happen once per rise.
    if (proneLeftState_ && now > proneLeftTime_ + 0.8f * proneTransitionLength) {
        if (!walker.crouched) moveState = kStanding;
        proneLeftState_ = false;
    }
    // Written every frame, so a value set elsewhere lasts only until the next Update. Firing is
    // blocked exactly as long as the transition lasts.
    if (weapon) weapon->disableFiring = proneTransition != 0;
    SetBoth(param::ProneTransition, proneTransition);
    proneState = walker.prone;

    // 10. "MoveState".
    const bool firingRecently = now < fireTime + fireUpTime * 0.4f;
    const bool dead = hub && hub->hitPoints <= 0;
    // The first match wins, so death overrides everything and being in the air overrides each
    // stance below it.
    if (dead) {
        moveState = kDead;
    } else if (proneTransition != 0) {
        // unchanged through a transition
    } else if (!walker.grounded) {
        moveState = kInAir;
    } else if (walker.sprintActive && forwardSpeedAmt > d) {
        forwardSpeedAmt = moveInputs.y <= -0.5f ? -std::fabs(forwardSpeedAmt) : std::fabs(forwardSpeedAmt);
        if (std::fabs(moveInputs.x) > d || std::fabs(moveInputs.y) > d) {
            moveState = kSprinting;
            sprintTime = now;
            // This adds to the slower easing in PlaceFirstPerson and shows from the next frame on.
            modelForwardAmt = LerpK(modelForwardAmt, modelForwardSprint, 7, dt);
        }
        // A time before the start of the clock. Tests of the form now < fireTime + duration then
        // fail for any duration under 16 seconds, so sprinting ends the raised pose of an earlier
        // shot.
        fireTime = -16;
    } else if (walker.crouched) {
        moveState = kCrouched;
    } else if (walker.swimming) {
        const bool ready = aiming || firingRecently || bow;
        // A bow counts as ready only while it is drawn; other weapons do while aiming or shortly
        // after a shot.
        moveState = ready && !(bow && !pulling) ? kSwimmingReady : kSwimming;
    } else if (walker.prone) {
        moveState = kProne;
    } else {
        moveState = kStanding;
        modelForwardAmt = LerpK(modelForwardAmt, modelForward, 7, dt);
    }

    // 11.
    swimBlend = LerpK(swimBlend, moveDir != 0 ? 1.0f : 0.0f, 2, dt);
    swimBlendAmt = swimBlend;
    SetBoth(param::SwimBlend, swimBlend);
    SetBoth(param::MoveState, moveState);
    // Aiming slows the walk cycle: a speed of 1 becomes 0.85. Unarmed or sprinting backwards turns
    // it negative.
    float forwardSpeed = aiming ? forwardSpeedAmt * 0.85f : forwardSpeedAmt;
    if ((unarmed || walker.sprintActive) && moveInputs.y <= -0.5f) forwardSpeed = -std::fabs(forwardSpeed);
    SetBoth(param::ForwardSpeed, forwardSpeed);
    anim->SetBool(param::ShotgunAnim, weapon && weapon->tpUseShotgunAnims);
    anim->SetBool(param::OffhandMeleeBash, weapon && weapon->tpOffhandMeleeIsBash);
    // Not a parameter of the body's own list: the climb pose while the walker climbs.
    if (anim->HasParameter(param::Climbing)) anim->SetBool(param::Climbing, walker.climbing);
    if (fpBodyAnim->HasParameter(param::Climbing)) fpBodyAnim->SetBool(param::Climbing, walker.climbing);

    // 12. Body yaw offset.
    const bool firing = now < fireTime + fireUpTime * fireDelay;
    const bool moving = walker.moving;
    // Aiming, firing or a melee hit keeps the body facing the view. The exceptions are sprinting
    // without firing, swimming outside the ready state, and being unarmed while crouched or
    // moving.
    const bool holdBodyStraight =
        (aiming || firing || melee) &&
        !((walker.sprintActive && !firing) || (walker.swimming && moveState != kSwimmingReady) ||
          (unarmed && (walker.crouched || moving)));
    if (holdBodyStraight || throwing || pulling) {
        bodyAng = 0;
    } else if (moveInputs.y > d && (walker.sprintActive || walker.swimming || (unarmed && moving) || moveInputs.y > 0.5f)) {
        // Turns the body into the direction of travel: input (1, 1) gives 45 degrees.
        bodyAng = std::atan2(moveInputs.x, moveInputs.y) * kRad2Deg;
    } else if (moveInputs.y < -0.5f) {
        // Both signs are flipped so the body keeps facing forward while it walks back. Input (1,
        // -1) gives -45: the body turns left as the player backs off to the right.
        bodyAng = std::atan2(-moveInputs.x, -moveInputs.y) * kRad2Deg;
    } else if (std::fabs(moveInputs.x) > d && (walker.sprintActive || walker.swimming || (unarmed && moving))) {
        // Pure sideways input gives 90 or -90. When standing armed and not sprinting, the body
        // stays at 0 and the strafe animation does the work.
        bodyAng = std::atan2(moveInputs.x, moveInputs.y) * kRad2Deg;
    } else {
        bodyAng = 0;
    }
    bodyAngAmt = LerpAngleK(bodyAngAmt, bodyAng, 5, dt);

    // 13.
    const bool swimAim = walker.swimming && !melee &&
                         ((bow && pulling) || (moveState == kSwimmingReady && type != kTpMelee1 && type != kTpMelee2 && !bow));
    // Turns in fast and out slowly. For a swimFireAng of 45 it takes about 0.1 seconds to reach it
    // and 0.7 seconds to return.
    swimFireAngAmt = swimAim ? MoveTowards(swimFireAngAmt, swimFireAng, dt * 448) : MoveTowards(swimFireAngAmt, 0.0f, dt * 64);

    // 14.
    const float modelYaw = transform().eulerAngles().y;
    const bool offTarget = std::fabs(DeltaAngle(modelYaw, tempBodyAngles.y)) > 90;
    // The turning speed rises to 36 only after the player has moved for more than 0.6 seconds.
    // Otherwise it falls back to slerpSpeed at half the rate. PlaceThirdPerson uses the result in
    // the next frame.
    if ((offTarget || aiming || now < fireTime + fireUpTime) && now > idleTime + 0.6f)
        slerpSpeedAmt = MoveTowards(slerpSpeedAmt, 36.0f, dt * 128);
    else
        slerpSpeedAmt = MoveTowards(slerpSpeedAmt, slerpSpeed, dt * 64);

    // 15.
    const Vector3 playerForward = ProjectOnPlane(playerTransform->forward(), vec3::up);
    // How far the body is turned from the view: the head takes its share of that back.
    boneAng1 = SignedAngle(playerForward, ProjectOnPlane(transform().forward(), vec3::up), vec3::up);
    if (walker.prone && moving) proneMoveTime = now;
    const float camYaw = mainCamTransform ? mainCamTransform->eulerAngles().y : modelYaw;
    if (weapon)
        weapon->muzzActive = !(now < weapDownTime + 0.14f ||
                               std::fabs(DeltaAngle(modelYaw - swimFireAngAmt, camYaw)) > 15 ||
                               now < sprintTime + 0.07f || now < proneMoveTime + 0.06f);

    // 16.
    const bool shooting = weapon && weapon->shooting;
    // How quickly the bend in step 18 follows its target: fastest when aiming or shooting after
    // 0.6 seconds of movement, boneSpeed while the camera looks more than 30 degrees away from the
    // player's facing, otherwise 16.
    if (now > idleTime + 0.6f && (aiming || shooting))
        boneSpeedAmt = MoveTowards(boneSpeedAmt, 64.0f, dt * 120);
    else if (std::fabs(DeltaAngle(playerTransform->eulerAngles().y, camYaw)) > 30)
        boneSpeedAmt = MoveTowards(boneSpeedAmt, boneSpeed, dt * 256);
    else
        boneSpeedAmt = MoveTowards(boneSpeedAmt, 16.0f, dt * 120);
    aimOffsetAmt = (aiming || firing) && type != kTpPistol ? aimOffset : 0.0f;
    const float extraBend = walker.swimming && (aiming || firing) ? -35.0f : 0.0f;

    // 17. A bow shows its arrow a moment into the draw.
    if (bow && weaponModels && weapons && size_t(weapons->currentWeapon) < weaponModels->thirdPersonWeaponModels.size()) {
        // The bound above also covers a negative currentWeapon, which becomes a huge number as
        // size_t and fails the comparison.
        const Ref<GameObject>& arrow = weaponModels->thirdPersonWeaponModels[size_t(weapons->currentWeapon)].weaponObject;
        const float delay = walker.prone ? arrowVisibleDelay * 0.3f : arrowVisibleDelay;
        // pulling is only true when there is a weapon, so pullTimer is read only then. With an
        // arrowVisibleDelay of 0.5 the arrow appears after 0.5 seconds, or after 0.15 when prone.
        SetActive(arrow, pulling && now > weapon->pullTimer + delay);
    }

    // 18.
    boneAng1Amt = Clamp(LerpAngle(boneAng1Amt, extraBend + boneAng1 + aimOffsetAmt, Clamp01(dt * boneSpeedAmt)), -90.0f,
                        90.0f);

    // 19.
    if (shooting && proneTransition == 0) fireTime = now;
    else if ((!shooting && proneTransition != 0) || (walker.prone && moving)) fireTime = -16;

    // 20. Reloads.
    const bool reloading = walker.FPSPlayerComponent && walker.FPSPlayerComponent->IronsightsComponent &&
                           walker.FPSPlayerComponent->IronsightsComponent->reloading;
    Animator* pistolAnim = weapon ? weapon->tpPistolAnim.get() : nullptr;
    // reloadingLast_ turns the state into edges: each trigger is sent once, at the start or end of
    // a reload. reloadStartTime is what Arms measures the reload pose from.
    if (reloading && !reloadingLast_) {
        if (pistolAnim) pistolAnim->SetTrigger(param::Reload);
        reloadStartTime = now;
    } else if (!reloading && reloadingLast_ && pistolAnim) {
        pistolAnim->SetTrigger(param::Idle);
    }
    reloadingLast_ = reloading;
    reloadStartTimeState = reloading;
    // A shotgun without an animator of its own falls through to the rifle duration.
    if (type == kTpPistol) reloadDurationAmt = reloadDurationPistol;
    else if (type == kTpShotgun && weapon && weapon->tpShotgunAnim) reloadDurationAmt = reloadDurationShotgun;
    else reloadDurationAmt = reloadDurationRifle;
    // fireDelay scales fireUpTime: with 0.5 and a delay of 1 the arms stay raised for half a
    // second after a shot. An offhand hit also moves reloadStartTime into the past, which ends the
    // reload pose.
    if (melee) {
        fireDelay = weapon->tpOffhandMeleeIsBash ? offhandMeleeTime * 0.25f : offhandMeleeTime;
        reloadStartTime = -16;
    } else if (type == kTpMelee1 || type == kTpMelee2) {
        fireDelay = swungLeft || walker.prone ? weapon->tpSwingTimeL : weapon->tpSwingTimeR;
    } else {
        fireDelay = 1;
    }

    // 21-22.
    Arms(unarmed, aiming, firingRecently, dt);
    if (control) control->constantLooking = !tpModeState;
    // Arms must run first, since it sets both weights as well as the target angles eased below.
    // LateUpdate then adds the eased angles to the bones.
    anim->SetLayerWeight(1, torsoLayerWeight);
    anim->SetLayerWeight(2, torsoLayerWeight2);
    spineAngles = LerpAnglesK(spineAngles, spineAnglesAmt, {12, 24, 12}, dt);
    chestAngles = LerpAnglesK(chestAngles, chestAnglesAmt, {12, 24, 12}, dt);
    // Stored after Arms has run, so that Arms can tell whether the weapon changed since the
    // previous frame.
    weaponLastFrame_ = weapons ? weapons->currentWeapon : -1;
}

// Picks the upper-body pose in the order dead, reloading, aiming, lowered. Each choice moves the
// layer weights and spine and chest targets gradually, so poses blend, and sets rotateHead for
// LateUpdate. It also writes fireTime, weapDownTime and meleeMove, which Update reads in the next
// frame.
void QuillomarPlayerCharacter::Arms(bool unarmed, bool aiming, bool firingRecently, float dt) {
    const QuillomarFPSRigidBodyWalker& walker = *walkerComponent;
    const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get();
    const QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    const QuillomarSmoothMouseLook* look = SmoothMouseLookComponent.get();
    const QuillomarCameraControl* control = CameraControlComponent.get();
    const float now = Time::time();
    const int type = weapon ? weapon->tpWeaponAnimType : kTpUnarmed;
    const bool bow = type == kTpBow;
    const bool melee = weapon && weapon->meleeActive;
    const bool pulling = weapon && weapon->pullAnimState;
    const bool throwing = weapons && weapons->offhandThrowActive;
    const bool orbiting = control && control->rotating;
    const float lastSwitch = weapons ? weapons->switchTime : -16.0f;
    const float pitch = look ? look->inputY : 0.0f;
    const bool sameWeapon = weapons && weapons->currentWeapon == weaponLastFrame_;
    (void)firingRecently;

    if (moveState == kDead) {
        rotateHead = false;
        spineAnglesAmt = Lerp(spineAnglesAmt, vec3::zero, Clamp01(dt * 24));
        chestAnglesAmt = Lerp(chestAnglesAmt, vec3::zero, Clamp01(dt * 24));
        torsoLayerWeight = MoveTowards(torsoLayerWeight, 0.0f, dt * 8);
        torsoLayerWeight2 = MoveTowards(torsoLayerWeight2, 0.0f, dt * 8);
        // The latch hides the weapon models once, not on every frame spent dead.
        if (!deadHidden_) {
            HideAllRows();
            deadHidden_ = true;
        }
        deadState = true;
        return;
    }

    const bool reloadingPose = now < reloadStartTime + reloadDurationAmt && now > lastSwitch + switchDuration && !melee;
    // Aiming waits for 1.1 times switchDuration. The last tenth leaves a gap in which the lowered
    // branch runs and calls SelectCurrentWeapon, even when the aim button is held throughout. With
    // 0.5 seconds that gap lasts from 0.5 to 0.55.
    const bool aimPose =
        (aiming || pulling || throwing || (!walker.swimming && now < fireTime + fireUpTime * fireDelay) ||
         (walker.swimming && !bow && now < fireTime + fireUpTime * 0.5f) ||
         (!tpModeState && fpTorsoAlwaysAims && sameWeapon && !walker.swimming)) &&
        proneTransition == 0 && now > lastSwitch + 1.1f * switchDuration;
    if (reloadingPose) {
        torsoLayerWeight = MoveTowards(torsoLayerWeight, 1.0f, dt * 9);
        // In first person the targets are left as they were, so the torso does not swing back for
        // a reload.
        if (tpModeState) {
            spineAnglesAmt = Lerp(spineAnglesAmt, vec3::zero, Clamp01(dt * 32));
            chestAnglesAmt = Lerp(chestAnglesAmt, vec3::zero, Clamp01(dt * 32));
        }
        fireTime = -16;
        anim->SetInteger(param::ArmsState, kArmsReloading);
        rotateHead = true;
    } else if (aimPose) {
        // The share of the view's pitch taken by spine and chest. While the camera orbits, its
        // pitch is not the aim, so neither bends; prone is tested earlier and keeps its own
        // factors even then.
        float spineK = mLookAng, chestK = mLookAng2;
        if (walker.prone) {
            spineK = mLookAngProne;
            chestK = mLookAngProne2;
        } else if (bow && pulling && !orbiting) {
            spineK = mLookAngBow;
            chestK = mLookAngBow2;
        } else if (orbiting) {
            spineK = chestK = 0;
        }
        // The sideways offset is split between both bones. An angOffset of -30 gives 18 degrees at
        // the spine and 12 at the chest, 30 together.
        spineAnglesAmt = {pitch * spineK, -0.6f * angOffset, 0};
        chestAnglesAmt = {pitch * chestK, -0.4f * angOffset, 0};
        const bool proneShotgunIdle = walker.prone && type == kTpShotgun && now > fireTime + fireUpTime;
        torsoLayerWeight = MoveTowards(torsoLayerWeight, proneShotgunIdle ? 0.0f : 1.0f, dt * 9);
        if (melee || pulling || throwing) {
            torsoLayerWeight2 = MoveTowards(torsoLayerWeight2, 1.0f, dt * 7);
            float offset = 0;
            if (bow && walker.swimming) offset = 10;
            else if (bow && (moveDir == 1 || moveDir == 4)) offset = -30;
            else if (bow && walker.crouched) offset = -20;
            angOffset = LerpK(angOffset, offset, 7, dt);
            // True only for the instant of the hit, about one frame at 60 frames per second, and
            // only when standing still. Step 8 of the next Update turns it into a sideways step.
            meleeMove = now < fireTime + 0.0175f && !walker.moving;
        } else {
            torsoLayerWeight2 = MoveTowards(torsoLayerWeight2, 0.0f, dt * 7);
            angOffset = LerpK(angOffset, 0.0f, 9, dt);
        }
        int arms = kArmsAiming;
        // A fresh shot takes precedence over blocking.
        if (now < fireTime + fireShotTime) arms = kArmsFired;
        else if (weapon && weapon->zoomIsBlock && aiming) arms = kArmsBlocking;
        anim->SetInteger(param::ArmsState, arms);
        rotateHead = false;
    } else {
        spineAnglesAmt = Lerp(spineAnglesAmt, vec3::zero, Clamp01(dt * 24));
        chestAnglesAmt = Lerp(chestAnglesAmt, vec3::zero, Clamp01(dt * 24));
        // Until the switch time is over SelectCurrentWeapon is not called, so the old model stays
        // in the hands while the switching animation begins.
        if (now < lastSwitch + switchDuration) {
            anim->SetInteger(param::ArmsState, kArmsSwitching);
            torsoLayerWeight = MoveTowards(torsoLayerWeight, 1.0f, dt * 3);
            torsoLayerWeight2 = MoveTowards(torsoLayerWeight2, 0.0f, dt * 4);
        } else {
            // How far the arms layer covers the body's base animation. The first match counts:
            // full in the air, shotguns only when crouched, nothing while crawling, lying down or
            // swimming, unarmed only when lying still, and full otherwise.
            float target;
            if (!walker.grounded) target = 1;
            else if (type == kTpShotgun) target = walker.crouched && proneTransition == 0 ? 1.0f : 0.0f;
            else if ((walker.prone && walker.moving) || proneTransition == 1 ||
                     (walker.swimming && moveState != kSwimmingReady))
                target = 0;
            else if (unarmed) target = walker.prone && !walker.moving ? 1.0f : 0.0f;
            else target = 1;
            torsoLayerWeight = MoveTowards(torsoLayerWeight, target, dt * 3);
            anim->SetInteger(param::ArmsState, kArmsRelaxed);
            SelectCurrentWeapon();
        }
        // A throw normally takes the aim pose. It gets here only while a prone transition or a
        // recent weapon switch holds that pose back.
        if (throwing) {
            // The latch sends Pull once per throw and is released when the throw ends.
            if (!offhandPulled_) {
                anim->SetTrigger(param::Pull);
                HideAllRows();
                offhandPulled_ = true;
            }
            torsoLayerWeight2 = MoveTowards(torsoLayerWeight2, 1.0f, dt * 4);
        } else {
            offhandPulled_ = false;
            torsoLayerWeight2 = MoveTowards(torsoLayerWeight2, 0.0f, dt * 4);
        }
        // Drops a Fire trigger that has not been used yet, so it cannot play once the weapon comes
        // up again.
        anim->ResetTrigger(param::Fire);
        // Renewed on every lowered frame, so the 0.14 second wait for muzzActive starts when the
        // weapon is raised.
        weapDownTime = now;
        meleeMove = false;
        angOffset = 0;
        fireTime = -16;
        rotateHead = true;
    }
}

// --- late update: the aim bends the bones the animators just posed --------------------------

// Also while paused: the animators pose the bones every frame, even when no time passes.
void QuillomarPlayerCharacter::LateUpdate() {
    if (!initialised()) return;
    const bool crouched = walkerComponent && walkerComponent->crouched;
    // A headRotation of 0 also switches off the crouched share.
    if (rotateHead && headBone && headRotation > 0) {
        const float share = crouched ? headRotationCrouch : headRotation;
        // The head turns back against the body's offset: with boneAng1Amt at 40 and a share of 0.5
        // it turns by -20 and looks closer to where the player faces.
        headBone->Rotate(vec3::up, -boneAng1Amt * share, Space::World);
    }
    // Spine before chest: the chest's angles are read after the spine has turned it, so both bends
    // add up. With 10 and 8 degrees of pitch the chest ends about 18 degrees further down than the
    // animation had it.
    if (spineBone) spineBone->setEulerAngles(spineBone->eulerAngles() + spineAngles);
    if (chestBone) chestBone->setEulerAngles(chestBone->eulerAngles() + chestAngles);
}

}  // namespace quill
