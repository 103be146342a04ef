// Ledges: a trigger box at a climbable edge pulls the player up and over it once, and an
// activation volume nearby re-arms it.
#include "game/player/edge_climb.h"

#include "engine/assets/field_codecs.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "game/player/camera_control.h"
#include "game/player/rigid_body_walker.h"

namespace quill {

void QuillomarEdgeClimbTrigger::Describe(Fields<QuillomarEdgeClimbTrigger>& f) {
    using E = QuillomarEdgeClimbTrigger;
    f("upwardPullForce", &E::upwardPullForce).min(0)("playerObj", &E::playerObj);
}

void QuillomarEdgeClimbTrigger::Start() {
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world())) playerObj = control->playerObj;
    if (GameObject* player = playerObj.get()) {
        FPSWalkerComponent = player->GetComponent<QuillomarFPSRigidBodyWalker>();
        RigidbodyComponent = player->GetComponent<Rigidbody>();
    }
}

void QuillomarEdgeClimbTrigger::OnTriggerStay(Collider& other) {
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!walker || !other.gameObject().CompareTag("Player")) return;
    if (Rigidbody* body = RigidbodyComponent.get()) body->AddForce(vec3::up * upwardPullForce, ForceMode::VelocityChange);
    walker->climbing = true;
    walker->noClimbingSfx = true;
    walker->grounded = true;
    walker->inputY = 1;  // over the edge
    walker->jumpBtn = false;
}

void QuillomarEdgeClimbTrigger::OnTriggerExit(Collider& other) {
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!walker || !other.gameObject().CompareTag("Player")) return;
    walker->climbing = false;
    walker->noClimbingSfx = false;
    // Once over, the edge stays quiet until its activation volume is walked through again.
    if (BoxCollider* box = GetComponent<BoxCollider>()) box->setEnabled(false);
}

void QuillomarEdgeClimbTriggerActivate::Describe(Fields<QuillomarEdgeClimbTriggerActivate>& f) {
    f("triggerToActivate", &QuillomarEdgeClimbTriggerActivate::triggerToActivate);
}

void QuillomarEdgeClimbTriggerActivate::OnTriggerEnter(Collider&) {
    if (BoxCollider* box = triggerToActivate.get()) box->setEnabled(true);
}

}  // namespace quill
