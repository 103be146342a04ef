// A ladder: a trigger volume that switches the walker into climbing while the player is in it.
#include "game/player/ladder.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/time.h"
#include "engine/physics/collider.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"

namespace quill {

void QuillomarLadder::Describe(Fields<QuillomarLadder>& f) {
    using L = QuillomarLadder;
    f("playerObj", &L::playerObj)("playClimbingAudio", &L::playClimbingAudio)("InputComponent", &L::InputComponent);
}

void QuillomarLadder::Start() {
    if (QuillomarCameraControl* control = QuillomarCameraControl::OfMainCamera(world())) playerObj = control->playerObj;
    if (GameObject* player = playerObj.get()) {
        FPSWalkerComponent = player->GetComponent<QuillomarFPSRigidBodyWalker>();
        InputComponent = player->GetComponent<QuillomarInputControl>();
    }
}

void QuillomarLadder::OnTriggerStay(Collider& other) {
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!walker || !other.gameObject().CompareTag("Player")) return;
    walker->climbing = true;
    if (!playClimbingAudio) walker->noClimbingSfx = true;
    // Holding crouch at the foot of the ladder climbs down rather than crouching.
    const QuillomarInputControl* input = InputComponent.get();
    if (std::fabs(walker->inputY) < 0.1f && input && input->crouchHold) walker->crouchState = false;
}

void QuillomarLadder::OnTriggerExit(Collider& other) {
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    if (!walker || !other.gameObject().CompareTag("Player")) return;
    walker->climbing = false;
    walker->jumpBtn = false;
    // No jump off the top until the anti-hop time and a quarter second more have passed.
    walker->landStartTime = Time::time() + 0.25f;
    walker->noClimbingSfx = false;
}

}  // namespace quill
