// Carrying loose things on a spring ahead of the view, dropping and throwing them.
#include "game/world/drag_rigidbody.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/render/camera.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/ironsights.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

namespace {
// Picks up a loose rigid body with a held button, carries it on a spring joint and drops or throws
// it. Update tests the press and casts a ray along the view; on a free body it ties the joint to
// it and starts DragObject, which moves the joint's object ahead of the camera frame by frame. The
// joint's connectedBody is the shared record of what is held: clearing it ends the carrying loop,
// so DropObject can be called from outside the routine. dragState keeps a second grab from
// starting and tells whether the body's own drag values are stored.
constexpr float kHoldBeforeGrab = 0.3f;  // seconds: shorter presses are the use action's
}  // namespace

void QuillomarDragRigidbody::Describe(Fields<QuillomarDragRigidbody>& f) {
    using D = QuillomarDragRigidbody;
    // The limits follow how the values are used: min(0) admits zero, while reachDistance has to be
    // above it because it is the base of the ray's length.
    f("FPSWalkerComponent", &D::FPSWalkerComponent)("IronsightsComponent", &D::IronsightsComponent)
     ("FPSPlayerComponent", &D::FPSPlayerComponent)("InputComponent", &D::InputComponent)("spring", &D::spring).min(0)
     ("damper", &D::damper).min(0)("drag", &D::drag).min(0)
     ("angularDrag", &D::angularDrag).min(0)("distance", &D::distance).min(0)
     ("reachDistance", &D::reachDistance).above(0)
     ("reachDistanceAmt", &D::reachDistanceAmt)("throwForce", &D::throwForce).min(0)
     ("attachToCenterOfMass", &D::attachToCenterOfMass)("springJoint", &D::springJoint)("oldDrag", &D::oldDrag)
     ("oldAngularDrag", &D::oldAngularDrag)("dragState", &D::dragState)("dragDirRayCast", &D::dragDirRayCast)
     ("dragDirRay", &D::dragDirRay)("dropOnPlayerCollision", &D::dropOnPlayerCollision)
     ("layersToDrag", &D::layersToDrag)("mainCamTransform", &D::mainCamTransform);
    f.operation("DropObject", &D::DropObject);
}

void QuillomarDragRigidbody::Start() {
    FPSWalkerComponent = GetComponent<QuillomarFPSRigidBodyWalker>();
    IronsightsComponent = GetComponent<QuillomarIronsights>();
    FPSPlayerComponent = GetComponent<QuillomarFPSPlayer>();
    InputComponent = GetComponent<QuillomarInputControl>();
    if (Camera* cam = Camera::MainOf(world())) mainCamTransform = &cam->transform();
    // A crouched or short player reaches as far along the view as a standing one.
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    // Without a walker, a capsule or a positive height there is nothing to divide by, and the
    // plain reach is used. With a reach of 2.5 and a playerHeightMod of a fifth of the capsule's
    // height, the result is 2.5 / 0.8 = 3.125 metres.
    const CapsuleCollider* capsule = walker ? walker->capsule.get() : nullptr;
    if (walker && capsule && capsule->height > 0)
        reachDistanceAmt = reachDistance / (1 - walker->playerHeightMod / capsule->height);
    else
        reachDistanceAmt = reachDistance;
}

// Third person, or no weapon behaviour, takes the camera's forward axis; otherwise the weapon's
// own look direction decides. mainCamTransform must be set, which Update checks before it calls
// this.
Vector3 QuillomarDragRigidbody::LookDirection() const {
    const QuillomarFPSPlayer* player = FPSPlayerComponent.get();
    const QuillomarCameraControl* view = player ? player->CameraControlComponent.get() : nullptr;
    const QuillomarWeaponBehavior* weapon = player ? player->WeaponBehaviorComponent.get() : nullptr;
    if ((view && view->thirdPersonActive) || !weapon) return mainCamTransform->forward();
    return weapon->weaponLookDirection;
}

// Added to the reach for both the grab and the snag test, so the two stay in step when the camera
// is pulled back. Without a camera control it adds nothing.
float QuillomarDragRigidbody::ZoomDistance() const {
    const QuillomarFPSPlayer* player = FPSPlayerComponent.get();
    const QuillomarCameraControl* view = player ? player->CameraControlComponent.get() : nullptr;
    return view ? view->zoomDistance : 0;
}

// The joint's object is made once and reused by later grabs. It is kinematic so that the spring
// moves only the held body and never drags the carrying point towards it.
GameObject& QuillomarDragRigidbody::Dragger() {
    if (SpringJoint* joint = springJoint.get()) return joint->gameObject();
    GameObject* dragger = world().CreateObject("Rigidbody dragger");
    dragger->AddComponent<Rigidbody>()->isKinematic = true;
    springJoint = dragger->AddComponent<SpringJoint>();
    return *dragger;
}

// Grabbing: a hold longer than a tap, on a free rigid body within reach.
void QuillomarDragRigidbody::Update() {
    QuillomarFPSPlayer* player = FPSPlayerComponent.get();
    const QuillomarInputControl* input = InputComponent.get();
    const Transform* cam = mainCamTransform.get();
    if (!player || !input || !cam || !FPSWalkerComponent || !input->useHold) return;
    const float now = Time::time();
    // Both the press and the last release must be at least 0.3 seconds old. With a press at 10.0,
    // nothing is grabbed before 10.3.
    if (now < player->usePressTime + kHoldBeforeGrab || now < player->useReleaseTime + kHoldBeforeGrab || dragState ||
        player->pressButtonUpState || player->zoomed || player->hitPoints < 1)
        return;

    dragDirRayCast = LookDirection();
    RaycastHit hit;
    if (!Physics::Raycast(cam->position(), dragDirRayCast, &hit, reachDistanceAmt + ZoomDistance(),
                          uint32_t(layersToDrag))) {
        player->pressButtonUpState = true;  // the press is used up
        // A time far in the past, so the release half of the hold test passes at once.
        player->useReleaseTime = -8;
        return;
    }
    Rigidbody* body = hit.rigidbody;
    // A hit without a free body leaves the press unspent, so the ray is cast again next frame
    // while the button stays down.
    if (!body || body->isKinematic) return;

    GameObject& dragger = Dragger();
    SpringJoint& joint = *springJoint;
    joint.connectedBody = body;
    // The dragger has to move before the anchor is set, because the anchor is a point in the
    // dragger's own space. A zero anchor hangs the body from the point the ray hit.
    dragger.transform().setPosition(hit.point);
    joint.anchor = attachToCenterOfMass ? dragger.transform().InverseTransformPoint(body->centerOfMass()) : Vector3(0);
    joint.spring = spring;
    joint.damper = damper;
    joint.maxDistance = distance;
    // The body is carried at the distance at which it was hit, not at the full reach.
    StartRoutine("DragObject", DragObject(hit.distance));
}

Routine QuillomarDragRigidbody::DragObject(float holdDistance) {
    SpringJoint* joint = springJoint.get();
    QuillomarFPSPlayer* player = FPSPlayerComponent.get();
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    // The body comes from the joint, so Update must connect it before starting the routine.
    const Ref<Rigidbody> held = joint ? joint->connectedBody : nullptr;
    if (!held || !player || !walker) co_return;

    // The body's own drag is stored only while nothing is held; storing it again later would save
    // the carrying values as if they were its own.
    if (!dragState) {
        oldDrag = held->drag;
        oldAngularDrag = held->angularDrag;
        dragState = true;
    }
    if (!held->useGravity) {
        // A hanging thing comes loose with its own sound.
        AudioSource* sound = held->GetComponent<AudioSource>();
        if (sound && sound->enabled()) {
            const float scale = Time::timeScale();
            sound->pitch = Random::Range(0.75f * scale, scale);
            sound->Play();
        }
        // Gravity stays on after the drop: DropObject gives back only the two drag values.
        held->useGravity = true;
    }
    held->drag = drag;
    held->angularDrag = angularDrag;

    Transform& dragger = joint->transform();
    const QuillomarInputControl* input = InputComponent.get();
    // At least as long a hold as the grab itself needed, so the grab's own frame carries.
    while (input && input->useHold && Time::time() >= player->usePressTime + kHoldBeforeGrab && springJoint &&
           springJoint->connectedBody && !player->zoomed && player->hitPoints > 0) {
        const Vector3 cam = mainCamTransform->position();
        dragDirRay = Normalized(LookDirection());
        // Recomputed from the camera each frame, so the carrying point follows both walking and
        // turning.
        dragger.setPosition(cam + dragDirRay * holdDistance);
        if (input->firePress) {
            Rigidbody& body = *springJoint->connectedBody;
            // Scaling by mass gives heavy and light bodies a similar launch: at a throwForce of 7,
            // a mass of 3 gets an impulse of 21. Anything lighter than 1 counts as 0.5 and gets
            // 3.5.
            const float mass = body.mass < 1 ? 0.5f : body.mass;
            body.AddForceAtPosition(LookDirection() * throwForce * mass, dragger.position(), ForceMode::Impulse);
            if (QuillomarWeaponBehavior* weapon = player->WeaponBehaviorComponent.get())
                weapon->shootStartTime = Time::time();  // the same press does not fire
            break;
        }
        // With a reach of 2.5 and no zoom the limit is 1.4 * 2.5 = 3.5 metres, measured from the
        // camera to the body's origin.
        if (Distance(springJoint->connectedBody->transform().position(), cam) >=
            kSnagFactor * (reachDistanceAmt + ZoomDistance()))
            break;  // snagged on something
        walker->holdingObject = true;
        co_await NextFrame{};
    }

    // The joint is already empty when DropObject ran from elsewhere or the body is gone; then only
    // the walker's state is left to clear.
    if (springJoint && springJoint->connectedBody) {
        DropObject();
    } else {
        walker->holdingObject = false;
        walker->dropTime = Time::time();
    }
    dragState = false;
    // Update refuses a new grab while this is set, so the press that carried or threw the body
    // does not pick it up again at once.
    player->pressButtonUpState = true;
}

// Works with or without a held body. The drag values go back before the joint lets go, because the
// body is reached through the joint.
void QuillomarDragRigidbody::DropObject() {
    if (QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get()) {
        walker->holdingObject = false;
        walker->dropTime = Time::time();
    }
    if (SpringJoint* joint = springJoint.get()) {
        if (Rigidbody* body = joint->connectedBody.get()) {
            body->drag = oldDrag;
            body->angularDrag = oldAngularDrag;
        }
        joint->connectedBody = nullptr;
    }
    dragState = false;
}

void QuillomarDragRigidbody::OnDisable() {
    if (dragState) DropObject();
}

void QuillomarDragRigidbody::OnCollisionEnter(const Collision& collision) {
    if (!dropOnPlayerCollision || !dragState || !springJoint) return;
    // The null test matters: a contact without a rigid body would otherwise equal an empty
    // connection and count as the held one.
    if (collision.rigidbody && collision.rigidbody == springJoint->connectedBody.get()) DropObject();
}

}  // namespace quill
