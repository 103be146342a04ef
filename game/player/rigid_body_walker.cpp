// Moves the player's physics body: ground test, input smoothing, speeds, steps, slopes,
// jumping, falls, stances, sprint with stamina, leaning, swimming and drowning.
#include "game/player/rigid_body_walker.h"

#include "engine/anim/animator.h"
#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"
#include "engine/physics/collision.h"
#include "engine/physics/rigidbody.h"
#include "game/player/camera_control.h"
#include "game/player/footsteps.h"
#include "game/player/input_control.h"
#include "game/player/player_character.h"
#include "game/player/smooth_mouse_look.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"
#include "game/weapons/weapon_pivot.h"
#include "game/world/movers.h"

namespace quill {

// Binds the walker's fields to text names. The chained limits guard the arithmetic below:
// standingCapsuleheight must be above 0 because Start divides by the capsule height, and the speed
// percentages stay within 0 to 1 because Move multiplies them together.
void QuillomarFPSRigidBodyWalker::Describe(Fields<QuillomarFPSRigidBodyWalker>& f) {
    using W = QuillomarFPSRigidBodyWalker;
    f("SmoothMouseLookComponent", &W::SmoothMouseLookComponent)("FPSPlayerComponent", &W::FPSPlayerComponent)
     ("InputComponent", &W::InputComponent)("FootstepsComponent", &W::FootstepsComponent)
     ("WeaponBehaviorComponent", &W::WeaponBehaviorComponent)
     ("PlayerCharacterComponent", &W::PlayerCharacterComponent)("mainObj", &W::mainObj)("weaponObj", &W::weaponObj)
     ("CameraObj", &W::CameraObj)("myTransform", &W::myTransform)("mainCamTransform", &W::mainCamTransform)
     ("CameraAnimatorComponent", &W::CameraAnimatorComponent)("CameraControlComponent", &W::CameraControlComponent)
     ("RigidbodyComponent", &W::RigidbodyComponent)("PlayerCharacterObj", &W::PlayerCharacterObj)
     ("leanObj", &W::leanObj)("capsule", &W::capsule)("sphereCol", &W::sphereCol)("leanCol", &W::leanCol)
     ("upVec", &W::upVec)("myUpVec", &W::myUpVec);
    f("walkSpeed", &W::walkSpeed).min(0)("jumpSpeed", &W::jumpSpeed).min(0)("climbSpeed", &W::climbSpeed).min(0)
     ("moveSpeedMult", &W::moveSpeedMult).above(0)("InputLerpSpeed", &W::InputLerpSpeed).above(0)
     ("diagonalStrafeAmt", &W::diagonalStrafeAmt).range(0, 1)
     ("backwardSpeedPercentage", &W::backwardSpeedPercentage).range(0, 1)
     ("strafeSpeedPercentage", &W::strafeSpeedPercentage).range(0, 1)
     ("zoomSpeedPercentage", &W::zoomSpeedPercentage).range(0, 1)
     ("allowJumping", &W::allowJumping)("antiBunnyHopFactor", &W::antiBunnyHopFactor).min(0)
     ("slopeLimit", &W::slopeLimit).range(0, 90)
     ("maxStepHeight", &W::maxStepHeight).min(0)
     ("stepDelay", &W::stepDelay).min(0)("lowerMoveFriction", &W::lowerMoveFriction)
     ("verticalSpeedLimit", &W::verticalSpeedLimit).min(0)("fallDamageThreshold", &W::fallDamageThreshold).min(0)
     ("fallDamageMultiplier", &W::fallDamageMultiplier)("maxVelocityChange", &W::maxVelocityChange).min(0)
     ("clipMask", &W::clipMask)("landfx", &W::landfx)("standingCapsuleheight", &W::standingCapsuleheight).above(0)
     ("eyeHeight", &W::eyeHeight)("capsuleCheckRadius", &W::capsuleCheckRadius)
     ("capsuleCastHeight", &W::capsuleCastHeight)("rayCastHeight", &W::rayCastHeight)
     ("playerHeightMod", &W::playerHeightMod);
    // From here to dropTime come values that the walker mostly rewrites while it runs, so what is
    // put into them by name tends to last only until the next Update or FixedUpdate.
    f("inputX", &W::inputX)("inputY", &W::inputY)("inputXSmoothed", &W::inputXSmoothed)
     ("inputYSmoothed", &W::inputYSmoothed)("InputXLerpSpeed", &W::InputXLerpSpeed)
     ("InputYLerpSpeed", &W::InputYLerpSpeed)("speed", &W::speed)("speedAmtX", &W::speedAmtX)
     ("speedAmtY", &W::speedAmtY)("zoomSpeed", &W::zoomSpeed)("zoomSpeedAmt", &W::zoomSpeedAmt)
     ("limitStrafeSpeed", &W::limitStrafeSpeed)("grounded", &W::grounded)("rayTooSteep", &W::rayTooSteep)
     ("capsuleTooSteep", &W::capsuleTooSteep)("velocity", &W::velocity)("moveDirection", &W::moveDirection)
     ("velocityChange", &W::velocityChange)("checkDirection", &W::checkDirection)("p1", &W::p1)("p2", &W::p2)
     ("sweepBase", &W::sweepBase)("sweepHeight", &W::sweepHeight)("capsuleCastDist", &W::capsuleCastDist)
     ("stepDist", &W::stepDist)("lastStepTime", &W::lastStepTime)("cameraSmoothSpeedAmt", &W::cameraSmoothSpeedAmt)
     ("airTime", &W::airTime)("airTimeState", &W::airTimeState)("falling", &W::falling)
     ("fallStartLevel", &W::fallStartLevel)("fallingDistance", &W::fallingDistance)("jumping", &W::jumping)
     ("jumpTimer", &W::jumpTimer)("jumpfxstate", &W::jumpfxstate)("jumpBtn", &W::jumpBtn)
     ("landStartTime", &W::landStartTime)("landState", &W::landState)("moving", &W::moving)
     ("frictionState", &W::frictionState)("playerParented", &W::playerParented)("parentState", &W::parentState)
     ("lowpos", &W::lowpos)("eyePos", &W::eyePos)("verticalSpeedAmt", &W::verticalSpeedAmt)
     ("climbing", &W::climbing)("noClimbingSfx", &W::noClimbingSfx)("holdingObject", &W::holdingObject)
     ("dropTime", &W::dropTime);
    f("inWater", &W::inWater)("swimming", &W::swimming)("belowWater", &W::belowWater)
     ("holdingBreath", &W::holdingBreath)("canWaterJump", &W::canWaterJump)("drowning", &W::drowning)
     ("swimStartTime", &W::swimStartTime)("diveStartTime", &W::diveStartTime)("drownStartTime", &W::drownStartTime)
     ("swimSpeed", &W::swimSpeed).min(0)("swimmingVerticalSpeed", &W::swimmingVerticalSpeed)
     ("holdBreathDuration", &W::holdBreathDuration).min(0)("drownDamage", &W::drownDamage).min(0);
    f("allowSprinting", &W::allowSprinting)("sprintSpeed", &W::sprintSpeed).min(0)("sprintMode", &W::sprintMode)
     ("sprintDelay", &W::sprintDelay)("limitedSprint", &W::limitedSprint)
     ("staminaForSprint", &W::staminaForSprint).above(0)
     ("sprintRegenWait", &W::sprintRegenWait)("sprintRegenTime", &W::sprintRegenTime).min(0)
     ("catchBreathSound", &W::catchBreathSound)("forwardSprintOnly", &W::forwardSprintOnly)
     ("sprintReload", &W::sprintReload)("jumpCancelsSprint", &W::jumpCancelsSprint)
     ("allowCrouch", &W::allowCrouch)("allowProne", &W::allowProne)("allowLeaning", &W::allowLeaning)
     ("crouchSpeedPercentage", &W::crouchSpeedPercentage).range(0, 1)
     ("proneSpeedPercentage", &W::proneSpeedPercentage).range(0, 1)
     ("crouchDelay", &W::crouchDelay).min(0)
     ("proneDelay", &W::proneDelay).min(0)("standingCamHeight", &W::standingCamHeight)
     ("crouchingCamHeight", &W::crouchingCamHeight)("proneCamHeight", &W::proneCamHeight)
     ("crouchingCapsuleHeight", &W::crouchingCapsuleHeight).above(0)("leanDistance", &W::leanDistance)
     ("standLeanAmt", &W::standLeanAmt).min(0)("crouchLeanAmt", &W::crouchLeanAmt).min(0)
     ("lowerGunForClimb", &W::lowerGunForClimb)("lowerGunForSwim", &W::lowerGunForSwim)
     ("lowerGunForHold", &W::lowerGunForHold);
    f("canRun", &W::canRun)("sprintActive", &W::sprintActive)("sprintStart", &W::sprintStart)
     ("sprintEnd", &W::sprintEnd)("sprintStartState", &W::sprintStartState)("sprintEndState", &W::sprintEndState)
     ("cancelSprint", &W::cancelSprint)("sprintStopTime", &W::sprintStopTime)("sprintStopState", &W::sprintStopState)
     ("staminaForSprintAmt", &W::staminaForSprintAmt)("staminaDepleted", &W::staminaDepleted)
     ("breathFxState", &W::breathFxState)("crouched", &W::crouched)("crouchRisen", &W::crouchRisen)
     ("crouchState", &W::crouchState)("lastCrouchTime", &W::lastCrouchTime)("prone", &W::prone)
     ("proneRisen", &W::proneRisen)("proneState", &W::proneState)("proneMove", &W::proneMove)
     ("lastProneTime", &W::lastProneTime)("midPos", &W::midPos)("camDampSpeed", &W::camDampSpeed)
     ("crouchSpeedAmt", &W::crouchSpeedAmt)("proneSpeedAmt", &W::proneSpeedAmt)("leanAmt", &W::leanAmt)
     ("leanPos", &W::leanPos)("leanVel", &W::leanVel)("leanFactorAmt", &W::leanFactorAmt)
     ("leanCheckPos", &W::leanCheckPos)("leanCheckPos2", &W::leanCheckPos2)("hideWeapon", &W::hideWeapon)
     ("hideState", &W::hideState);
    f.operation("CalculateFallingDamage", &W::CalculateFallingDamage);
}

namespace {

// A null object gives false. The mover component has to sit on the object itself, since parents
// and children are not searched.
bool CarriesMover(const GameObject* object) {
    return object && (object->GetComponent<QuillomarMovingPlatform>() || object->GetComponent<QuillomarMovingElevator>());
}

}  // namespace

// --- lifecycle -------------------------------------------------------------------------

void QuillomarFPSRigidBodyWalker::OnEnable() {
    RigidbodyComponent = GetComponent<Rigidbody>();
    if (Rigidbody* rb = RigidbodyComponent.get()) {
        // Physics must not tip the body over; its heading comes from Update, which turns it with
        // the camera.
        rb->setFreezeRotation(true);
        rb->useGravity = true;
        rb->neverSleep = true;
    }
    capsule = GetComponent<CapsuleCollider>();
    sphereCol = GetComponent<SphereCollider>();
    if (leanObj) leanCol = leanObj->GetComponent<CapsuleCollider>();
}

void QuillomarFPSRigidBodyWalker::Start() {
    // Later methods dereference the body and the capsule without a test, so the component switches
    // itself off here if either is absent. The other references are tested where they are used and
    // may stay empty.
    if (!RigidbodyComponent || !capsule) {
        Log::Once(LogLevel::Error, "QuillomarFPSRigidBodyWalker on '" + gameObject().path() +
                                       "' needs a Rigidbody and a CapsuleCollider on its object");
        setEnabled(false);
        return;
    }
    if (CameraObj) {
        SmoothMouseLookComponent = CameraObj->GetComponent<QuillomarSmoothMouseLook>();
        FootstepsComponent = CameraObj->GetComponent<QuillomarFootsteps>();
    }
    FPSPlayerComponent = GetComponent<QuillomarFPSPlayer>();
    InputComponent = GetComponent<QuillomarInputControl>();
    if (GameObject* mainCam = world().FindWithTag("MainCamera")) {
        mainCamTransform = &mainCam->transform();
        CameraControlComponent = mainCam->GetComponent<QuillomarCameraControl>();
        CameraAnimatorComponent = mainCam->GetComponent<Animator>();
    }
    if (CameraControlComponent) cameraSmoothSpeedAmt = CameraControlComponent->camSmoothSpeed;
    myTransform = &transform();
    // Dated back by more than proneDelay so that the first prone press is accepted straight away.
    lastProneTime = Time::time() - proneDelay - 1;
    upVec = vec3::up;
    myUpVec = transform().up();
    staminaForSprintAmt = staminaForSprint;
    // The multiplier begins at 1 whatever value the field held before.
    moveSpeedMult = 1;

    CapsuleCollider& cap = *capsule;
    cap.setHeight(standingCapsuleheight);
    // How far the standing height differs from the 2.24 reference. A height of 2.8 gives 0.56 and
    // one of 2.0 gives -0.24, so this can be negative.
    playerHeightMod = standingCapsuleheight - 2.24f;
    // The probes are a little thinner than the real capsule, which keeps a wall the player merely
    // touches from counting as a hit.
    capsuleCheckRadius = cap.radius * 0.9f;
    if (leanCol) leanCol->setRadius(capsuleCheckRadius);
    // Probe lengths are taken once from the standing capsule and are not recomputed when a crouch
    // or prone stance shortens it.
    capsuleCastHeight = cap.height * 0.45f;
    rayCastHeight = cap.height * 1.3f;
    // The divisor equals 2.24 / height, so the jump grows with the player: at 2.24 jumpSpeed is
    // unchanged, at 2.8 it is multiplied by 1.25. This must follow setHeight and playerHeightMod,
    // and it overwrites the configured value, so running it twice would scale twice.
    jumpSpeed = jumpSpeed / (1 - playerHeightMod / cap.height);
    lowpos = transform().position().y;
    // sprintDelay is how long the key must have been down for its release to end the sprint. With
    // 0 any later release ends it, with 999 a release practically never does, and with 0.4 a long
    // press acts as a hold while a quick tap leaves the sprint on.
    switch (sprintMode) {
        case sprintType::hold: sprintDelay = 0; break;
        case sprintType::toggle: sprintDelay = 999; break;
        case sprintType::both: sprintDelay = 0.4f; break;
    }
}

// A multiplier of zero or less turns fall damage off. Otherwise the whole distance counts: a
// multiplier of 2 and a fall of 6 give 12 points.
void QuillomarFPSRigidBodyWalker::CalculateFallingDamage(float fallDistance) {
    if (fallDamageMultiplier > 0 && FPSPlayerComponent)
        FPSPlayerComponent->ApplyDamage(fallDamageMultiplier * fallDistance, nullptr, false);
}

// --- helpers -----------------------------------------------------------------------------

float QuillomarFPSRigidBodyWalker::CapsuleBottom() const { return capsule->bounds().min().y; }
float QuillomarFPSRigidBodyWalker::CapsuleHeight() const { return capsule->height; }
float QuillomarFPSRigidBodyWalker::CapsuleRadius() const { return capsule->radius; }

// The inputY tested here is the view pitch of the mouse look, not this class's forward input of
// the same name. ReadInput stops all walking while this holds.
bool QuillomarFPSRigidBodyWalker::PitchedUpWhileProne() const {
    return prone && SmoothMouseLookComponent && SmoothMouseLookComponent->inputY > 25;
}

// The feet are read from the capsule's bounds, so the point stays right while the capsule height
// changes between stances.
Vector3 QuillomarFPSRigidBodyWalker::FootPoint() const {
    Vector3 p = transform().position();
    p.y = CapsuleBottom();
    return p;
}

// The head-room capsules start r + 0.1 above the feet and end where a capsule of the given
// stance height would put its upper sphere.
bool QuillomarFPSRigidBodyWalker::StandingCapsuleClear() const {
    const float r = capsuleCheckRadius;
    const Vector3 low = FootPoint() + upVec * (r + 0.1f);
    // The top centre ends up one r below the stance height. With r 0.45 and a height of 2 the
    // centres lie 0.55 and 1.55 above the feet, and the sphere of 0.405 reaches 1.955, just short
    // of the full height.
    const Vector3 high = low + upVec * (standingCapsuleheight - 0.1f - 2 * r);
    return !Physics::CheckCapsule(low, high, r * 0.9f, clipMask, QueryTriggerInteraction::Ignore);
}

// Has the same top as the standing test but begins 0.75 above the body's position, so low objects
// around the legs do not keep a crouched player from rising.
bool QuillomarFPSRigidBodyWalker::WaistCapsuleClear() const {
    const float r = capsuleCheckRadius;
    const Vector3 high = FootPoint() + upVec * (r + 0.1f) + upVec * (standingCapsuleheight - 0.1f - 2 * r);
    const Vector3 waist = transform().position() + myUpVec * 0.75f;
    return !Physics::CheckCapsule(waist, high, r * 0.9f, clipMask, QueryTriggerInteraction::Ignore);
}

// Uses the full probe radius, unlike the two tests above. Crouch asks it before changing from
// prone to crouched.
bool QuillomarFPSRigidBodyWalker::CrouchingCapsuleClear() const {
    const float r = capsuleCheckRadius;
    const Vector3 low = FootPoint() + upVec * (r + 0.1f);
    const Vector3 high = low + upVec * (crouchingCapsuleHeight - 0.1f - 2 * r);
    return !Physics::CheckCapsule(low, high, r, clipMask, QueryTriggerInteraction::Ignore);
}

// Non-spatial one-shots go out on the hub's first audio source.
void QuillomarFPSRigidBodyWalker::PlayClip(const Asset<AudioClip>& clip, float volume) const {
    // A missing clip, hub or audio source means silence, so callers need not test for them.
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    if (!clip || !hub) return;
    if (AudioSource* source = hub->otherfx.get()) source->PlayOneShot(clip, volume);
}

QuillomarWeaponPivot* QuillomarFPSRigidBodyWalker::WeaponPivot() const {
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    return hub ? hub->WeaponPivotComponent.get() : nullptr;
}

// --- per frame ---------------------------------------------------------------------------

void QuillomarFPSRigidBodyWalker::Update() {
    // Refreshed first because the stance tests, and the physics steps that follow, build their
    // probes from it.
    capsuleCheckRadius = CapsuleRadius() * 0.9f;
    const Vector3 pos = transform().position();
    eyePos = pos - myUpVec * (CapsuleBottom() - pos.y) + myUpVec * eyeHeight;
    // Agents near the player avoid each other fully, far ones more cheaply.
    if (NavSystem* nav = world().FindSystem<NavSystem>()) nav->SetFocus(pos);

    if (CameraObj) {
        // Only the camera's yaw is copied. The body stays upright however far the view is pitched,
        // and TransformDirection then turns stick input into the heading the player sees.
        transform().setLocalRotation(Euler(0, CameraObj->transform().localEulerAngles().y, 0));
        transform().setRotation(Euler(0, CameraObj->transform().eulerAngles().y, 0));
    }

    // The dead neither crouch, go prone nor jump.
    const bool alive = !FPSPlayerComponent || FPSPlayerComponent->hitPoints >= 1;
    // The order matters. Taking a crouch stamps the prone timer too, so Prone cannot act on a key
    // pressed in the same frame, and Prone runs before JumpAndLand so that a jump key used to
    // stand up does not also jump.
    if (allowCrouch && alive) Crouch();
    if (allowProne && alive) Prone();
    // Going prone clears crouchRisen. It returns once the camera is more than half the crouching
    // camera height above the body, and Crouch will not enter a crouch before that.
    if (mainCamTransform && !crouchRisen &&
        mainCamTransform->position().y - transform().position().y > crouchingCamHeight * 0.5f) {
        camDampSpeed = 0.1f;
        crouchRisen = true;
    }

    UpdateFriction();
    if (alive) JumpAndLand();
}

// Toggles the crouch once per key press. crouchState stays set until the key is released, so
// holding the key does not flip the stance again and again.
void QuillomarFPSRigidBodyWalker::Crouch() {
    const QuillomarInputControl* in = InputComponent.get();
    const bool held = in && in->crouchHold;
    const float now = Time::time();
    if (!held || swimming || climbing) {
        crouchState = false;
        // Sprinting, climbing and swimming end a crouch without a key press, but only where there
        // is head room. Under a low ceiling the player stays crouched and this is tried again each
        // frame.
        if ((sprintActive || climbing || swimming) && WaistCapsuleClear()) {
            crouched = false;
            camDampSpeed = 0.2f;
        }
        return;
    }
    // While the delay is still running crouchState stays false, so a key that is kept down takes
    // effect as soon as the delay is over.
    if (crouchState || now - lastCrouchTime <= crouchDelay) return;
    if (!crouched && crouchRisen) {
        if (prone) {
            // The crouching capsule is taller than the prone one, so the change needs room. If
            // there is none the player stays prone, yet the press is spent and the timers restart.
            if (CrouchingCapsuleClear()) {
                crouched = true;
                crouchRisen = false;
                prone = false;
                camDampSpeed = 0.15f;
            }
        } else {
            crouched = true;
            camDampSpeed = 0.1f;
        }
        // Both timers are stamped so that one stance change also holds back the other kind for its
        // own delay.
        lastCrouchTime = lastProneTime = now;
        // A sprint left running would make the branch above stand the player up again as soon as
        // the key is released.
        sprintActive = false;
    } else if (WaistCapsuleClear()) {
        // Where the ceiling is too low this is skipped and the press is still used up, so the
        // player has to press again after moving clear.
        crouched = false;
        camDampSpeed = 0.2f;
        lastCrouchTime = now;
    }
    crouchState = true;
}

// Works like Crouch with its own latch, proneState, then handles standing up by the jump key and
// notes when the camera has risen.
void QuillomarFPSRigidBodyWalker::Prone() {
    const QuillomarInputControl* in = InputComponent.get();
    const float now = Time::time();
    // Leaving the ground releases the latch as well, so a key still held on landing counts as a
    // new press.
    if (!in || !in->proneHold || swimming || climbing || !grounded) {
        proneState = false;
        if ((sprintActive || climbing || swimming) && StandingCapsuleClear()) {
            prone = false;
            camDampSpeed = 0.2f;
        }
    } else if (!proneState && now - lastProneTime > proneDelay) {
        // Rising from prone is tested from the feet upward, since the lying body needs the whole
        // standing height to be free.
        if (prone) {
            if (StandingCapsuleClear()) {
                prone = false;
                camDampSpeed = 0.2f;
            }
        } else {
            // The two stances exclude each other, so whichever is entered clears the other.
            crouched = false;
            prone = true;
            camDampSpeed = 0.1f;
            sprintActive = false;
        }
        lastProneTime = lastCrouchTime = now;
        crouchRisen = proneRisen = false;
        proneState = true;
    }

    // Holding jump stands the player up from either stance. Stamping landStartTime makes this look
    // like a fresh landing, so JumpAndLand waits out antiBunnyHopFactor before it allows a jump.
    if (in && in->jumpHold && (crouched || prone) && StandingCapsuleClear()) {
        crouched = prone = false;
        camDampSpeed = 0.2f;
        lastProneTime = lastCrouchTime = landStartTime = now;
    }
    // Counts the camera as up at 95 percent of its standing height: with standingCamHeight 0.9,
    // above 0.855.
    if (mainCamTransform &&
        mainCamTransform->position().y - transform().position().y > standingCamHeight * 0.95f) {
        camDampSpeed = 0.1f;
        if (!prone) proneRisen = true;
    }
    // UpdateFriction sets moving later in the frame, so the value used here is the one from the
    // frame before.
    proneMove = moving && prone;
}

// Decides whether the player is moving and switches the capsule between slippery and grippy.
// frictionState is true while grip is high, and the material is rewritten only when that state
// changes.
void QuillomarFPSRigidBodyWalker::UpdateFriction() {
    if (std::fabs(inputY) > 0.15f || std::fabs(inputX) > 0.15f) {
        moving = true;
        if (lowerMoveFriction && frictionState) {
            PhysicMaterial m = capsule->material;
            // Combining by minimum lets the 0.01 win over whatever surface is touched, so the
            // capsule slides along floors and walls instead of catching on them.
            m.frictionCombine = PhysicMaterialCombine::Minimum;
            m.dynamicFriction = m.staticFriction = 0.01f;
            capsule->material = m;
            capsule->Refresh();
            frictionState = false;
        }
    } else {
        moving = false;
        if (lowerMoveFriction && !frictionState) {
            PhysicMaterial m = capsule->material;
            // Combining by maximum gives at least full friction on any surface, which keeps an
            // idle player from creeping down a slope.
            m.frictionCombine = PhysicMaterialCombine::Maximum;
            m.dynamicFriction = m.staticFriction = 1;
            capsule->material = m;
            capsule->Refresh();
            frictionState = true;
        }
    }
}

// Both JumpAndLand and LandFromFall may report the same landing. landState lets the sound and the
// weapon motion through once; the camera trigger is set on every call.
void QuillomarFPSRigidBodyWalker::PlayLanding() {
    if (!inWater && landfx && !landState) {
        PlayClip(landfx);
        if (QuillomarWeaponPivot* pivot = WeaponPivot()) pivot->PlayLandAnim();
        landState = true;
    }
    if (Animator* anim = CameraAnimatorComponent.get()) {
        anim->speed = 1;
        anim->SetTrigger("CamLand");
    }
}

void QuillomarFPSRigidBodyWalker::JumpAndLand() {
    const float now = Time::time();
    if (!grounded) {
        // Only a flight longer than 0.2 s allows another landing sound, so small bumps that break
        // ground contact for a moment stay quiet.
        if (now - airTime > 0.2f) landState = false;
        return;
    }
    // The ground probe can still reach the floor just after take-off. Without the 0.1 s wait the
    // jump would be taken as landed at once.
    if (jumping && now - jumpTimer > 0.1f) {
        PlayLanding();
        jumpfxstate = true;
        // Cleared so that a key still held from the last jump does not start another. It is set
        // again further down, once the key is up and the landing delay has passed.
        jumpBtn = false;
        jumping = false;
        return;
    }
    if (!allowJumping) return;
    const QuillomarInputControl* in = InputComponent.get();
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    if (!in) return;
    const bool aimAllowsJump =
        !(hub && hub->zoomed) || (WeaponBehaviorComponent && WeaponBehaviorComponent->canJumpZoom);
    // A jump needs a fresh press, a standing stance and a settled landing. Steep ground forbids it
    // except in water, and aiming forbids it unless the weapon allows jumps while zoomed.
    if (in->jumpPress && aimAllowsJump && jumpBtn && !crouched && !prone && !belowWater && canWaterJump &&
        !climbing && now - landStartTime > antiBunnyHopFactor && !(rayTooSteep && !inWater)) {
        jumpTimer = now;
        // The jump sound plays once and is allowed again only after a landing.
        if (jumpfxstate) {
            if (hub) PlayClip(hub->jumpfx);
            jumpfxstate = false;
        }
        if (QuillomarWeaponPivot* pivot = WeaponPivot()) pivot->PlayJumpAnim();
        if (Animator* anim = CameraAnimatorComponent.get()) {
            anim->speed = 1;
            anim->SetTrigger("CamJump");
        }
        // Uses v = sqrt(2 * h * g) with jumpSpeed as the height h. For h 1.25 and gravity -9.81
        // that is about 4.95 upward. ApplyGravity adds a second share of gravity, so the real rise
        // is about half of h. A velocity change does not depend on mass.
        RigidbodyComponent->AddForce(upVec * std::sqrt(2 * jumpSpeed * -Physics::gravity().y),
                                     ForceMode::VelocityChange);
        jumping = true;
    }
    if (!in->jumpHold && now - landStartTime > antiBunnyHopFactor) jumpBtn = true;
}

// --- physics step --------------------------------------------------------------------------

void QuillomarFPSRigidBodyWalker::FixedUpdate() {
    // With time stopped nothing may move and no timer may run on.
    if (Time::timeScale() <= 0) return;
    const float dt = Time::deltaTime();
    Rigidbody& rb = *RigidbodyComponent;
    // Carried without a contact (see StillOverMover): let go once the mover is not below.
    if (playerParented && !parentState) {
        const Transform* mover = transform().parent();
        if (!mover || !StillOverMover(mover->gameObject())) LetGoOfMover();
    }
    const Vector3 pos = transform().position();
    const float height = CapsuleHeight();
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    // Fetched again in each step because the hub's current weapon can change.
    if (hub) WeaponBehaviorComponent = hub->WeaponBehaviorComponent;

    // Where this step's sweeps start: lower and shorter while prone.
    p1 = pos;
    // The p1 to p2 line serves the ground and swim probes, while sweepBase to sweepHeight is the
    // shape ReadInput pushes forward to look for obstacles. They have to be set before either is
    // used.
    if (prone) {
        p2 = p1 + upVec * (height * 0.4f);
        capsuleCastDist = capsuleCheckRadius * 0.25f;
        sweepBase = pos;
        sweepHeight = pos + upVec * capsuleCheckRadius * 0.25f;
    } else {
        p2 = p1 + myUpVec * (height * 0.45f);
        // The forward reach grows with the player: 0.5 at a height of 2.24, 0.6 at 2.74.
        capsuleCastDist = playerHeightMod * 0.2f + 0.5f;
        sweepBase = pos - upVec * capsuleCheckRadius * 0.3f;
        sweepHeight = pos + upVec * capsuleCheckRadius * (crouched ? 0.5f : 0.75f);
    }
    // A snapshot from the start of the step. Move later measures its correction against this
    // value, not against changes made in between.
    velocity = rb.velocity();

    const float hitPoints = hub ? hub->hitPoints : 100.0f;
    const bool restarting = hub && hub->restarting;
    // Without a hub the player counts as having 100 hit points. At 1 or fewer no new input is read
    // and Move is not run.
    if (hitPoints > 1) ReadInput(dt);

    LowerWeapon();

    // grounded is the answer of the previous step, since DetectGround runs further down.
    if (grounded) {
        ClimbSteps();
        // A step lift jumps the body up; the camera follows it more softly for a moment.
        if (CameraControlComponent)
            CameraControlComponent->camSmoothSpeed = Time::time() - lastStepTime > 0.3f ? cameraSmoothSpeedAmt : 0.12f;
        LandFromFall();
        // These calls form a chain. Sprint turns the key into sprintActive, CancelSprint may
        // withdraw it, RunAndStamina turns what is left into canRun, and UpdateSpeeds picks its
        // target from that. Another order would make each rule act a step late.
        if (allowSprinting) Sprint();
        CancelSprint();
        RunAndStamina(dt);
        UpdateSpeeds(dt);
        StanceSpeeds(dt);
        CapsuleAndCameraHeight(dt);
        Lean(dt);
    } else {
        // Records the moment of leaving the ground once per flight. LandFromFall sets airTimeState
        // again on the ground.
        if (airTimeState) {
            airTime = Time::time();
            airTimeState = false;
        }
        fallingDistance = fallStartLevel - transform().position().y;
        // The fall is measured from the height at which the player was first seen off the ground,
        // not from the top of the jump.
        if (!falling) {
            falling = true;
            fallStartLevel = transform().position().y;
        }
    }

    // On ladders and in water the forward stick climbs or swims, steered up or down by the
    // view's pitch.
    if ((climbing || swimming) && !jumping) {
        const float moveY = InputComponent ? InputComponent->moveY : 0;
        float verticalSpeed = 0;
        if (moveY > 0.1f && climbing) {
            const float pitch = SmoothMouseLookComponent ? SmoothMouseLookComponent->inputY : 0;
            // Looking up climbs and looking down descends. With climbSpeed 4 a pitch of 48 gives
            // 1.2, a level view 0.2 and a pitch of -48 gives -0.8; the clamp keeps the result
            // within climbSpeed both ways.
            verticalSpeedAmt = Clamp(climbSpeed * 0.25f * (pitch / 48) + 0.2f, -climbSpeed, climbSpeed);
            verticalSpeed = verticalSpeedAmt;
        } else if (moveY > 0.1f) {
            verticalSpeedAmt = SwimVerticalSpeed();
            verticalSpeed = verticalSpeedAmt;
        }
        // The vertical speed is replaced rather than added to, so without forward input the body
        // hangs still instead of sliding down. It also stops the pushes of Buoyancy from piling up
        // from step to step.
        rb.setVelocity({velocity.x, verticalSpeed, velocity.z});
    }

    if (!hub || !hub->invulnerable) HoldBreath();

    // The ground probe must come first, because the landing sound is chosen from what it hit.
    DetectGround();
    ChooseLandingSound();
    CheckSlope();
    // Two full axes together make a vector about 1.41 long. A diagonalStrafeAmt of 0.7 brings that
    // down to 0.99, so moving diagonally is no faster than straight ahead.
    limitStrafeSpeed = std::fabs(inputX) > 0.5f && std::fabs(inputY) > 0.5f ? diagonalStrafeAmt : 1.0f;

    // A short grace after leaving the ground keeps steering over small drops.
    const bool canSteer = grounded || climbing || swimming || Time::time() - airTime < 0.45f;
    if (canSteer && hitPoints > 1 && !restarting) Move();
    // A dead or restarting player can no longer turn the view.
    if ((hitPoints < 1 || restarting) && SmoothMouseLookComponent) SmoothMouseLookComponent->setEnabled(false);

    ApplyGravity();
    Vector3 v = rb.velocity();
    // Only upward speed is cut, for instance after a push from below. Falling speed does not enter
    // this branch.
    if (v.y > verticalSpeedLimit) {
        v.y = Clamp(v.y, -500.0f, verticalSpeedLimit);
        rb.setVelocity(v);
    }
}

// Turns the stick into inputX and inputY, then into smoothed values for Move. A forward sweep
// comes first so that walking into a wall does not keep pressing the body against it.
void QuillomarFPSRigidBodyWalker::ReadInput(float dt) {
    const QuillomarInputControl* in = InputComponent.get();
    if (!in) return;
    const float moveX = in->moveX, moveY = in->moveY, deadzone = in->deadzone;
    const bool pitchedUpProne = PitchedUpWhileProne();

    // The direction is kept in a member because ClimbSteps probes along it later in the same step.
    checkDirection = transform().TransformDirection({moveX * limitStrafeSpeed, 0, moveY * limitStrafeSpeed});
    bool sweepHit = false;
    if (SqrMagnitude(checkDirection) > 0) {
        // The sweep is less than half as wide as the probe radius, so only things nearly straight
        // ahead count, not walls brushed at the side.
        sweepHit = Physics::CapsuleCast(sweepBase, sweepHeight, capsuleCheckRadius * 0.45f, Normalized(checkDirection),
                                        &hit2, capsuleCastDist, clipMask, QueryTriggerInteraction::Ignore);
    }

    const auto plainForward = [&] {
        if (pitchedUpProne) inputY = 0;
        else inputY = std::fabs(moveY) > deadzone ? moveY : 0;
    };
    // On a ladder the sweep would usually find the ladder itself, so its result is ignored while
    // climbing.
    if (!sweepHit || climbing) {
        if (sprintActive && forwardSprintOnly) {
            inputY = 1;
        } else if (sprintActive) {
            // Eases towards full forward or backward, so a half-pressed stick also sprints at full
            // input.
            inputY = std::fabs(moveY) > deadzone ? Lerp(inputY, Sign(moveY), dt * InputYLerpSpeed) : 0;
        } else if (pitchedUpProne) {
            inputY = 0;
            // Clearing the smoothed value too stops the body without any coasting.
            inputYSmoothed = 0;
        } else {
            plainForward();
        }
        // In water the rate drops to 3, which closes about 6 percent of the gap in a step of 0.02
        // s, so swimmers gather and lose speed slowly. It also replaces the high rate left by a
        // blocked step.
        InputYLerpSpeed = swimming ? 3 : InputLerpSpeed;
    } else {
        // Something solid ahead stops forward input at once; loose bodies are pushed instead,
        // except just after leaving the ground, when nothing may be pushed against in the air.
        const bool rigidObstacle = hit2.rigidbody != nullptr;
        const bool blockedAhead =
            ((!rigidObstacle && grounded) || Time::time() - airTime < 0.5f) && !hit2.collider->isTrigger;
        if (blockedAhead) {
            // Moving backward stays possible, so the player can always step away from the obstacle
            // unless prone and looking up.
            inputY = moveY < -deadzone && !pitchedUpProne ? moveY : 0;
            // The very high rate keeps the smoothed value from carrying the body on into the
            // obstacle.
            InputYLerpSpeed = 128;
        } else {
            plainForward();
        }
    }
    InputXLerpSpeed = swimming ? 3 : InputLerpSpeed;

    if (sprintActive) {
        // While sprinting, sideways input is all or nothing: 0.3 gives 0 and 0.5 gives 1.
        inputX = std::fabs(moveX) > 0.4f ? Sign(moveX) : 0;
    } else if (pitchedUpProne) {
        inputX = 0;
        inputXSmoothed = 0;
    } else {
        inputX = moveX;
    }
    if (FPSPlayerComponent && FPSPlayerComponent->restarting) inputX = inputY = 0;

    inputXSmoothed = Lerp(inputXSmoothed, inputX, dt * InputXLerpSpeed);
    inputYSmoothed = Lerp(inputYSmoothed, inputY, dt * InputYLerpSpeed);
}

// hideWeapon follows the conditions in every step, while hideState makes sure that pending grenade
// throws and the weapon pull are cancelled only once, when the weapon first goes down.
void QuillomarFPSRigidBodyWalker::LowerWeapon() {
    const bool lower = (holdingBreath && lowerGunForSwim) || (climbing && lowerGunForClimb) ||
                       (holdingObject && lowerGunForHold);
    if (lower) {
        hideWeapon = true;
        if (!hideState) {
            if (FPSPlayerComponent) {
                if (QuillomarPlayerWeapons* weapons = FPSPlayerComponent->PlayerWeaponsComponent.get())
                    weapons->pullGrenadeState = weapons->grenadeThrownState = weapons->offhandThrowActive = false;
            }
            if (QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get()) weapon->CancelWeaponPull(true);
            hideState = true;
        }
    } else {
        hideState = false;
        hideWeapon = false;
    }
}

// Lifts the body onto a step: a near-vertical face ahead that is hit low but not at
// maxStepHeight, with its top more than 0.9 radius up. Lower kerbs are left to the capsule's
// round bottom.
void QuillomarFPSRigidBodyWalker::ClimbSteps() {
    const float now = Time::time();
    const float radius = CapsuleRadius();
    stepDist = radius * 1.6f;
    // Steps are not climbed while crouched. Moving the time 0.4 s back makes the 0.3 s windows
    // after a step lift, used for the camera and in DetectGround, count as over.
    if (crouched) {
        lastStepTime = now - 0.4f;
        return;
    }
    const Vector3 bottom = FootPoint();
    const Vector3 dir = Normalized(checkDirection);
    if (SqrMagnitude(dir) == 0) return;

    if (!Physics::Raycast(bottom + upVec * (0.7f * radius), dir, &stepHit, stepDist, clipMask,
                          QueryTriggerInteraction::Ignore))
        return;
    // A pause between lifts spreads a staircase over time, and loose bodies are pushed rather than
    // stepped on.
    if (now - lastStepTime <= stepDelay || stepHit.rigidbody) return;
    const Vector3 stepTop = bottom + upVec * maxStepHeight;
    RaycastHit tall;
    // Something at this height means a wall rather than a step.
    if (Physics::Raycast(stepTop, dir, &tall, stepDist, clipMask, QueryTriggerInteraction::Ignore)) return;
    // Faces that lean back by more than about 5 degrees are slopes and are walked up in the
    // ordinary way.
    if (Angle(stepHit.normal, myUpVec) <= 85) return;
    // Looks down from above the step to find its top. If nothing is there, as with a thin rail, no
    // lift happens.
    if (!Physics::Raycast(stepTop + dir * stepDist, -myUpVec, &stepHit2, maxStepHeight, clipMask,
                          QueryTriggerInteraction::Ignore))
        return;
    // With maxStepHeight 0.8 and a hit 0.3 below the start, the step is 0.5 high. A radius of 0.5
    // sets the limit at 0.45, so the body goes up by half the rise, 0.25.
    const float rise = maxStepHeight - stepHit2.distance;
    if (rise > radius * 0.9f) {
        RigidbodyComponent->setPosition(transform().position() + upVec * (rise * 0.5f));
        lastStepTime = now;
    }
}

// Runs on every grounded step but does its work only on the first one after a fall, while falling
// is still set.
void QuillomarFPSRigidBodyWalker::LandFromFall() {
    airTimeState = true;
    if (!falling) return;
    const float now = Time::time();
    const float y = transform().position().y;
    fallingDistance = 0;
    // Starts the wait before the next jump.
    landStartTime = now;
    // Drops of 2 units or less make no landing effect here; a jump gets its own from JumpAndLand.
    if (fallStartLevel - y > 2) PlayLanding();
    // The threshold only decides whether there is damage. With a threshold of 5 a drop of 6 passes
    // on 6, not 1. Landing in water does no harm.
    if (y < fallStartLevel - fallDamageThreshold && !inWater) CalculateFallingDamage(fallStartLevel - y);
    falling = false;
}

// Acts on the moments the key goes down and up, which sprintStartState and sprintEndState
// remember, so one press switches the sprint just once.
void QuillomarFPSRigidBodyWalker::Sprint() {
    const QuillomarInputControl* in = InputComponent.get();
    if (!in) return;
    const float now = Time::time();
    const bool moveInput = inputY != 0 || (inputX != 0 && !forwardSprintOnly);
    if (moveInput && in->sprintHold) {
        if (!sprintStartState) {
            sprintStart = now;
            sprintEndState = false;
            sprintStartState = true;
            if (sprintEnd - now < sprintDelay * Time::timeScale()) sprintActive = !sprintActive;
        }
    } else if (moveInput) {
        if (!sprintEndState) {
            sprintEnd = now;
            sprintEndState = true;
            sprintStartState = false;
            // A long press ends with its release; a shorter one leaves the sprint as the press set
            // it. The limit shrinks along with the time scale.
            if (now - sprintStart > sprintDelay * Time::timeScale()) sprintActive = false;
        }
    } else if (!in->sprintHold) {
        // Letting go of both movement and the key ends a toggled sprint too. With the key still
        // held, a short stop does not.
        sprintActive = false;
    }
}

// Gathers everything that outranks a sprint: firing, aiming, melee, water, ladders, empty stamina,
// jumping if so configured, and any movement other than forward when only forward sprints are
// allowed.
void QuillomarFPSRigidBodyWalker::CancelSprint() {
    const QuillomarInputControl* in = InputComponent.get();
    if (!in) return;
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const bool zoomed = hub && hub->zoomed;
    QuillomarWeaponBehavior* weapon = WeaponBehaviorComponent.get();
    const bool outOfStamina = limitedSprint && staminaForSprintAmt <= 0;
    const bool aimingCancels = in->zoomHold && weapon && weapon->canZoom;
    const bool cancel = (sprintActive && (in->fireHold || aimingCancels)) || (zoomed && in->fireHold) ||
                        (forwardSprintOnly && ((inputY <= 0 && inputX != 0) || in->moveY <= 0 || inputY < 0)) ||
                        (jumping && jumpCancelsSprint) || swimming || climbing ||
                        (weapon && weapon->meleeActive) || outOfStamina;
    // A reload key press during a sprint ends the sprint and then starts the reload, which a
    // running sprint would have refused.
    const bool reloadCancels =
        !cancel && sprintActive && in->reloadPress && !sprintReload && weapon && weapon->CheckForReload();
    if (cancel || reloadCancels) {
        cancelSprint = true;
        sprintActive = false;
    }
    if (reloadCancels) weapon->CheckForReload();
    // breathFxState keeps the panting to one play per exhaustion. RunAndStamina clears it as
    // stamina recovers.
    if (outOfStamina && !breathFxState && hub && hub->catchBreath && catchBreathSound) {
        PlayClip(hub->catchBreath);
        breathFxState = true;
    }
    // The cancel mark outlasts this call only while the zoom key is held, which keeps a sprint
    // from starting during aiming. Otherwise clearing sprintActive was enough.
    if (!sprintActive && cancelSprint && !in->zoomHold) cancelSprint = false;
    if (outOfStamina) staminaDepleted = true;
}

void QuillomarFPSRigidBodyWalker::RunAndStamina(float dt) {
    const float now = Time::time();
    // With forwardSprintOnly set, anything but forward input gives false through the second half.
    // Without it, movement in any direction will do.
    const bool sprintWanted = inputY > 0 && forwardSprintOnly ? sprintActive
                                                              : moving && sprintActive && !forwardSprintOnly;
    if (!crouched && !prone && !cancelSprint && grounded && sprintWanted) {
        canRun = true;
        // Running and aiming exclude each other, so starting to run drops the zoom.
        if (FPSPlayerComponent) FPSPlayerComponent->zoomed = false;
        sprintStopState = true;
        // Stamina is counted in seconds: a staminaForSprint of 5 lasts for five seconds of
        // running.
        if (limitedSprint && staminaForSprintAmt > 0) staminaForSprintAmt -= dt;
        return;
    }
    // Notes once when the run ended, as the start of the recovery wait.
    if (sprintStopState) {
        sprintStopTime = now;
        sprintStopState = false;
    }
    canRun = false;
    if (!limitedSprint) return;
    // After full exhaustion nothing comes back until sprintRegenTime has passed, and then the
    // whole amount returns at once.
    if (sprintRegenWait && staminaDepleted) {
        if (now - sprintStopTime > sprintRegenTime) {
            staminaForSprintAmt = staminaForSprint;
            staminaDepleted = false;
            breathFxState = false;
        }
    } else if (sprintRegenWait) {
        // Stamina that was not used up refills gradually, one second for each second not spent
        // running.
        if (staminaForSprintAmt < staminaForSprint) staminaForSprintAmt += dt;
    } else if (staminaForSprintAmt < staminaForSprint) {
        staminaForSprintAmt += dt;
        breathFxState = false;
    }
}

// Moves speed towards its target instead of setting it, so changes of pace are gradual. From 4 to
// a sprint speed of 9 at 12 per second takes about 0.4 s. The 0.1 margin is where the adjusting
// stops.
void QuillomarFPSRigidBodyWalker::UpdateSpeeds(float dt) {
    if (canRun) {
        if (speed < sprintSpeed - 0.1f) speed += 12 * dt;
        else if (speed > sprintSpeed + 0.1f) speed -= 12 * dt;
    } else {
        const float target = swimming ? swimSpeed : walkSpeed * moveSpeedMult;
        if (speed > target + 0.1f) speed -= 16 * dt;
        else if (speed < target - 0.1f) speed += 16 * dt;
    }

    // Factors like this one change by 1 per second, so easing from 1 to 0.6 takes 0.4 s.
    if (zoomSpeed) {
        if (zoomSpeedAmt > zoomSpeedPercentage) zoomSpeedAmt -= dt;
    } else if (zoomSpeedAmt < 1) {
        zoomSpeedAmt += dt;
    }
}

void QuillomarFPSRigidBodyWalker::StanceSpeeds(float dt) {
    // midPos comes from the previous step and is low while prone as well, so both factors shrink
    // there and Move multiplies them. With 0.55 for crouching and 0.45 for prone a lying player
    // moves at about 0.25 of the speed.
    if (crouched || midPos < standingCamHeight) {
        if (crouchSpeedAmt > crouchSpeedPercentage) crouchSpeedAmt -= dt;
    } else if (crouchSpeedAmt < 1) {
        crouchSpeedAmt += dt;
    }
    if (prone && midPos < standingCamHeight) {
        if (proneSpeedAmt > proneSpeedPercentage) proneSpeedAmt -= dt;
    } else if (proneSpeedAmt < 1) {
        proneSpeedAmt += dt;
    }

    if (inputY >= 0) {
        if (speedAmtY < 1) speedAmtY += dt;
    } else if (speedAmtY > backwardSpeedPercentage) {
        speedAmtY -= dt;
    }
    // The strafe penalty applies to purely sideways movement; forward or backward input lets the
    // factor recover.
    if (inputX != 0 && inputY == 0) {
        if (speedAmtX > strafeSpeedPercentage) speedAmtX -= dt;
    } else if (speedAmtX < 1) {
        speedAmtX += dt;
    }
}

void QuillomarFPSRigidBodyWalker::CapsuleAndCameraHeight(float dt) {
    if (Time::timeSinceLevelLoad() <= 0.5f) return;
    // Scales the rate with the player, as standing height divided by 2.24, so tall and short
    // players change stance in a similar time.
    const float k = playerHeightMod / 2.24f + 1;
    const float hitPoints = FPSPlayerComponent ? FPSPlayerComponent->hitPoints : 100.0f;
    CapsuleCollider& cap = *capsule;
    // Prone and dead players get the low capsule at once, while the other two stances approach
    // their height step by step.
    if (prone || hitPoints < 1) {
        midPos = proneCamHeight;
        cap.setHeight(crouchingCapsuleHeight / 1.15f);
    } else if (crouched) {
        midPos = crouchingCamHeight;
        cap.setHeight(std::max(cap.height - k * dt * 4, crouchingCapsuleHeight));
    } else {
        midPos = standingCamHeight;
        const bool thirdPerson = CameraControlComponent && CameraControlComponent->thirdPersonActive;
        // Growth is 3.6 * k per second, or 8 * k in third person. With k 1, rising from 1.25 to
        // 2.24 takes about 0.28 s. The min keeps the capsule from passing its standing height.
        cap.setHeight(std::min(cap.height + (thirdPerson ? k * 2 : k * 0.9f) * dt * 4, standingCapsuleheight));
    }
}

// Called only while grounded, so in the air the lean values stay as they were.
void QuillomarFPSRigidBodyWalker::Lean(float dt) {
    CapsuleCollider* lean = leanCol.get();
    if (!allowLeaning) {
        if (lean) lean->setEnabled(false);
        leanAmt = 0;
        return;
    }
    if (leanDistance <= 0) return;

    const QuillomarInputControl* in = InputComponent.get();
    const float hitPoints = FPSPlayerComponent ? FPSPlayerComponent->hitPoints : 100.0f;
    float target = 0;
    // Holding both lean keys cancels out, and the target then stays 0, which brings the player
    // back upright.
    if (in && Time::timeSinceLevelLoad() > 0.5f && hitPoints > 0 && !sprintActive && !prone && grounded &&
        in->leanLeftHold != in->leanRightHold) {
        const Vector3 pos = transform().position();
        leanCheckPos = crouched ? pos : pos + upVec * capsuleCheckRadius;
        leanFactorAmt = crouched ? crouchLeanAmt : standLeanAmt;
        leanCheckPos2 = pos + upVec * (CapsuleHeight() * 0.5f - capsuleCheckRadius);
        const float side = in->leanLeftHold ? -1.0f : 1.0f;
        const float reach = leanDistance * leanFactorAmt;
        RaycastHit hit;
        // Leaning is all or nothing. If the sweep meets something within reach there is no lean at
        // all; otherwise a leanDistance of 0.75 and a factor of 0.8 give 0.6, negative to the
        // left.
        if (!Physics::CapsuleCast(leanCheckPos, leanCheckPos2, capsuleCheckRadius * 0.8f, transform().right() * side,
                                  &hit, reach, clipMask, QueryTriggerInteraction::UseGlobal))
            target = side * reach;
    }
    leanAmt = target;
    // The sphere jumps straight to the target, while leanPos below eases towards it.
    if (SphereCollider* sphere = sphereCol.get(); sphere && sphere->enabled()) {
        Vector3 c = sphere->center;
        c.x = leanAmt;
        sphere->setCenter(c);
    }
    leanPos = SmoothDamp(leanPos, leanAmt, leanVel, 0.1f, dt);
    if (lean) {
        lean->setEnabled(std::fabs(leanAmt) > 0.1f);
        lean->setHeight(crouched ? 0.75f : 1.5f);
    }
}

// Pushes a short capsule down from the body's position, a little beyond the feet, and keeps the
// hit for ChooseLandingSound.
void QuillomarFPSRigidBodyWalker::DetectGround() {
    const float radius = CapsuleRadius();
    const bool hit = Physics::CapsuleCast(p1, p1 + myUpVec * (radius * 0.8f), capsuleCheckRadius * 0.9f, -myUpVec,
                                          &capHit, capsuleCastHeight * 1.2f, clipMask,
                                          QueryTriggerInteraction::UseGlobal);
    capHitFound_ = hit;
    // Ladders and water count as ground so that the grounded part of FixedUpdate goes on and no
    // fall builds up. For 0.3 s after a step lift a miss changes nothing, since the lift itself
    // raises the feet off the floor.
    if (hit) grounded = true;
    else if (climbing || swimming) grounded = true;
    else if (Time::time() - lastStepTime > 0.3f) grounded = false;
}

void QuillomarFPSRigidBodyWalker::ChooseLandingSound() {
    const QuillomarFootsteps* footsteps = FootstepsComponent.get();
    if (!footsteps) return;
    Asset<AudioClip> clip;
    if (climbing) {
        clip = footsteps->dirtLand;
    } else if (capHitFound_ && !inWater && !swimming) {
        const GameObject* ground = capHit.gameObject();
        clip = footsteps->LandingFor(ground ? ground->tag : std::string());
    }
    // When nothing suitable was found, as in the air, the last clip is kept, so it is ready at the
    // moment of landing.
    if (clip) landfx = clip;
}

// If there is nothing below within reach, all results stay as they were.
void QuillomarFPSRigidBodyWalker::CheckSlope() {
    if (!Physics::Raycast(transform().position(), -myUpVec, &rayHit, rayCastHeight, clipMask,
                          QueryTriggerInteraction::UseGlobal))
        return;
    const float slope = Angle(rayHit.normal, upVec);
    // A steep surface only counts when the ground one probe radius ahead is at least as high, so
    // walking down is not blocked. Walking off the edge, where the second ray misses, is free too.
    if (slope > float(slopeLimit) && !inWater) {
        RaycastHit ahead;
        const Vector3 from = transform().position() + Normalized(moveDirection) * capsuleCheckRadius;
        rayTooSteep = Physics::Raycast(from, -myUpVec, &ahead, rayCastHeight, clipMask,
                                       QueryTriggerInteraction::UseGlobal) &&
                      ahead.point.y >= rayHit.point.y;
    } else {
        rayTooSteep = false;
    }
    if (QuillomarFootsteps* footsteps = FootstepsComponent.get()) {
        const GameObject* ground = rayHit.gameObject();
        footsteps->materialType = ground ? ground->tag : std::string();
        footsteps->onTerrain = false;
    }
}

void QuillomarFPSRigidBodyWalker::Move() {
    Rigidbody& rb = *RigidbodyComponent;
    const Vector3 local{inputXSmoothed * limitStrafeSpeed, 0, inputYSmoothed * limitStrafeSpeed};
    // Each factor is 1 in the plain case, so penalties multiply: speed 4 with a crouch factor of
    // 0.5 and a zoom factor of 0.5 gives 1.
    moveDirection = transform().TransformDirection(local) * speed * speedAmtX * speedAmtY * crouchSpeedAmt *
                    proneSpeedAmt * zoomSpeedAmt;
    // Both the contacts and the ray must call the slope too steep before steering stops.
    // moveDirection is set beforehand because CheckSlope needs it in the next step, or the player
    // could not turn away.
    if (capsuleTooSteep && !climbing && !swimming && rayTooSteep) return;

    const float maxChange = float(maxVelocityChange);
    // The push is the difference to the wanted speed, limited per step. From rest towards 5 with a
    // limit of 2 it adds 2, so outside pushes are countered gradually.
    velocityChange.x = Clamp(moveDirection.x - velocity.x, -maxChange, maxChange);
    velocityChange.z = Clamp(moveDirection.z - velocity.z, -maxChange, maxChange);
    // Left at zero off ladders so that steering does not disturb jumps or falls.
    velocityChange.y = 0;
    if (climbing) {
        QuillomarInputControl* in = InputComponent.get();
        if (in && in->moveY > 0.1f) {
            velocityChange.y = verticalSpeedAmt;
        } else if (in && in->jumpHold) {
            velocityChange.y = climbSpeed * 0.75f;
            // Makes UpdateFriction see a moving player until ReadInput writes the stick value
            // again.
            inputY = 1;
        } else if (in && in->crouchHold) {
            velocityChange.y = climbSpeed * -0.75f;
            inputY = -1;
        }
    }
    rb.AddForce(velocityChange, ForceMode::VelocityChange);
}

void QuillomarFPSRigidBodyWalker::ApplyGravity() {
    Rigidbody& rb = *RigidbodyComponent;
    if (climbing) {
        rb.useGravity = false;
        return;
    }
    if (swimming) {
        rb.useGravity = false;
        Buoyancy(Time::deltaTime());
        return;
    }
    rb.useGravity = true;  // back on after a ladder or the water
    // Comes on top of the body's own gravity, so falls and jumps run at about twice its strength.
    // Multiplying by mass makes the force an acceleration equal for any mass. A crouched or prone
    // player on the ground is spared the extra weight.
    if (!(grounded && (crouched || prone))) rb.AddForce(Physics::gravity() * rb.mass, ForceMode::Force);
}

// --- swimming ------------------------------------------------------------------------------

bool QuillomarFPSRigidBodyWalker::SwimSweepHitsBottom() const {
    RaycastHit hit;
    return Physics::CapsuleCast(p1, p2, capsuleCheckRadius * 0.9f, -myUpVec, &hit, capsuleCastHeight, clipMask,
                                QueryTriggerInteraction::Ignore);
}

// Forward under water swims where the view points (level view rises slowly); at the surface
// only a steep look down dives, and the bottom stops a dive.
float QuillomarFPSRigidBodyWalker::SwimVerticalSpeed() const {
    const float pitch = SmoothMouseLookComponent ? SmoothMouseLookComponent->inputY : 0;
    // With swimSpeed 4 a pitch of 24 gives 3, a level view 1 and a pitch of -48 gives -3. The
    // added 1 is what makes a level view rise.
    const float along = swimSpeed * pitch / 48 + 1;
    if (belowWater) {
        if (pitch > -15) return along;
        return SwimSweepHitsBottom() ? 0 : along;
    }
    // A pitch of -60 with swimSpeed 4 gives 1 - 5, so -4. Anything less steep keeps the swimmer at
    // the surface.
    if (pitch < -55) return 1 - swimSpeed * std::fabs(pitch / 48);
    return 0;
}

void QuillomarFPSRigidBodyWalker::Buoyancy(float dt) {
    Rigidbody& rb = *RigidbodyComponent;
    const float now = Time::time();
    // The ordinary controls are left out for the first 0.2 s in the water.
    if (now - swimStartTime < 0.2f) {
        // Just in: a jump or fall into the water is caught instead of sinking to the bottom.
        if (now - landStartTime < 0.3f && !SwimSweepHitsBottom())
            rb.AddForce(upVec * swimmingVerticalSpeed, ForceMode::VelocityChange);
        return;
    }
    const QuillomarInputControl* in = InputComponent.get();
    const bool jumpHeld = in && in->jumpHold;
    if (jumpHeld) {
        if (belowWater) {
            // Changes by at most 4 per second, so going from sinking at -0.2 to rising at 3 takes
            // 0.8 s.
            swimmingVerticalSpeed = MoveTowards(swimmingVerticalSpeed, 3, 4 * dt);
            // Coming up with the jump key held must not turn into a leap out of the water. The
            // permission returns only once the key is released at the surface.
            if (holdingBreath) canWaterJump = false;
        } else {
            swimmingVerticalSpeed = 0;
        }
    } else if (in && in->crouchHold) {
        swimmingVerticalSpeed = MoveTowards(swimmingVerticalSpeed, -3, 4 * dt);
    } else if (belowWater) {
        // Without input a diver sinks slowly.
        swimmingVerticalSpeed = MoveTowards(swimmingVerticalSpeed, -0.2f, 4 * dt);
    } else {
        swimmingVerticalSpeed = 0;
    }
    if (!belowWater && !jumpHeld) canWaterJump = true;
    rb.AddForce(upVec * swimmingVerticalSpeed, ForceMode::VelocityChange);
}

// With a holdBreathDuration of 15 the player is marked as drowning after 10 s and first hurt after
// 15 s. From then on damage comes every 1.75 s, as drownStartTime is set ahead to the next moment
// it may strike.
void QuillomarFPSRigidBodyWalker::HoldBreath() {
    QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    const float now = Time::time();
    if (holdingBreath) {
        if (now - diveStartTime > holdBreathDuration / 1.5f) drowning = true;
        if (now - diveStartTime > holdBreathDuration && drownStartTime < now) {
            if (hub) hub->ApplyDamage(drownDamage, nullptr, false);
            drownStartTime = now + 1.75f;
        }
    } else if (drowning) {
        // Surfacing after the mark was set gives one gasp. A short dive ends silently.
        if (hub) QuillomarPlayAudioAtPos::PlayClipAt(hub->gasp, transform().position(), 0.75f, 0);
        drowning = false;
    }
}

// --- contacts ------------------------------------------------------------------------------

void QuillomarFPSRigidBodyWalker::OnCollisionEnter(const Collision& collision) {
    if (!capsule) return;
    const float bottom = CapsuleBottom();
    for (const ContactPoint& contact : collision.contacts) {
        // Only a contact near the feet on a fairly level face attaches the player, so touching the
        // side of a lift does not. parentState stops further contacts from attaching again.
        if (contact.point.y < bottom + capsuleCheckRadius && !parentState && Angle(contact.normal, upVec) < 70 &&
            CarriesMover(collision.gameObject)) {
            Transform& other = collision.gameObject->transform();
            transform().SetParent(&other);
            // The camera is attached separately so that it rides along without lagging, and its
            // scale is reset in case the new parent changed it.
            if (CameraObj) {
                CameraObj->transform().SetParent(&other);
                CameraObj->transform().setLocalScale(vec3::one);
            }
            // playerParented says the player is being carried, parentState that the contact is
            // still there. FixedUpdate watches over the time when only the first is true.
            playerParented = true;
            parentState = true;
        }
    }
}

void QuillomarFPSRigidBodyWalker::OnCollisionStay(const Collision& collision) {
    if (!capsule) return;
    const float bottom = CapsuleBottom();
    for (const ContactPoint& contact : collision.contacts) {
        // Contacts higher up, such as walls, say nothing about the ground.
        if (contact.point.y >= bottom + capsuleCheckRadius) continue;
        // The lowest contact is remembered across calls until OnCollisionExit starts it afresh.
        lowpos = std::min(lowpos, contact.point.y);
        capsuleTooSteep = Angle(contact.normal, upVec) > float(slopeLimit) && !inWater && lowpos < bottom - 0.2f;
    }
}

bool QuillomarFPSRigidBodyWalker::StillOverMover(const GameObject& mover) const {
    // The crouch shrinks the capsule by at most this much between two contacts, metres.
    constexpr float kCarryGap = 0.5f;
    const Vector3 from = transform().position();
    // Reaches from the body's position to the feet and half a unit beyond: with the position 1
    // above the feet the ray is 1.5 long.
    const float reach = from.y - CapsuleBottom() + kCarryGap;
    RaycastHit hit;
    if (!Physics::Raycast(from, -upVec, &hit, reach, clipMask, QueryTriggerInteraction::Ignore) || !hit.collider)
        return false;
    // Climbs through the parents, so a hit on a child part of the platform counts as the platform.
    for (const Transform* t = &hit.collider->transform(); t; t = t->parent())
        if (&t->gameObject() == &mover) return true;
    return false;
}

void QuillomarFPSRigidBodyWalker::LetGoOfMover() {
    const QuillomarFPSPlayer* hub = FPSPlayerComponent.get();
    // No parent at all is used when the template root is to be removed or there is no main object.
    // The camera always goes back to having no parent.
    Transform* home = (hub && hub->removeTemplateRoot) || !mainObj ? nullptr : &mainObj->transform();
    transform().SetParent(home);
    if (CameraObj) {
        CameraObj->transform().SetParent(nullptr);
        CameraObj->transform().setLocalScale(vec3::one);
    }
    playerParented = false;
}

void QuillomarFPSRigidBodyWalker::OnCollisionExit(const Collision& collision) {
    // The contact may end only because the capsule became shorter, so the player is let go only if
    // the mover is no longer below. This comes before parentState is cleared, after which
    // FixedUpdate repeats the test.
    if (playerParented && CarriesMover(collision.gameObject) && !StillOverMover(*collision.gameObject)) LetGoOfMover();
    parentState = false;
    inWater = false;
    capsuleTooSteep = false;
    lowpos = transform().position().y;
}


}  // namespace quill
