// The player's use button: picking up what is within reach, the follow and stay orders to
// an ally pointed at, and the order to the followers to go where the player points.
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "game/npc/ai.h"
#include "game/npc/npc_registry.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"

namespace quill {

void QuillomarFPSPlayer::UseAction() {
    const QuillomarInputControl* input = InputComponent.get();
    QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    const Transform* cam = mainCamTransform.get();
    if (!input || !walker || !cam) return;
    const float now = Time::time();
    const bool useHold = input->useHold;

    // 1. Tracking the input; a press remembers what the last reach ray pointed at.
    if (!useHold) {
        if (useState) useReleaseTime = now;
        useState = false;
    } else if (!useState) {
        usePressTime = now;
        objToPickup = reachHit;
        useState = true;
    }

    // 2. Busy: carrying something, sprinting forwards, or just out of a sprint.
    const bool busy = walker->holdingObject || (walker->canRun && walker->inputY != 0) ||
                      now <= walker->sprintStopTime + 0.4f;

    if (!busy) {
        // 3. The reach ray, from the view.
        const QuillomarCameraControl* view = CameraControlComponent.get();
        const bool thirdPerson = view && view->thirdPersonActive;
        const Vector3 forward = cam->forward();
        const Vector3 origin = thirdPerson ? cam->position() + forward * (view->zoomDistance + view->currentDistance + 0.5f)
                                           : cam->position();
        RaycastHit hit;
        if (!Physics::Raycast(origin, forward, &hit, reachDistance, uint32_t(rayMask))) {
            // 4. Nothing within reach: a fresh press sends the followers to the spot pointed at.
            RaycastHit hit2;
            if (now > moveCommandedTime + 0.5f &&
                Physics::Raycast(cam->position(), forward, &hit2, 500, uint32_t(rayMask)) &&
                hit2.gameObject()->layer() == 0 && pickUpBtnState && useHold) {
                if (QuillomarNPCRegistry* registry = NPCRegistryComponent.get()) registry->MoveFolowingNpcs(hit2.point);
                moveCommandedTime = now;
                pickUpBtnState = false;
            }
        } else if (reachHit = hit.collider; hit.gameObject()->CompareTag("Usable")) {
            // 6. A usable object: a tap shorter than 0.4 s on the same object picks it up.
            if (pickUpBtnState && usePressTime - useReleaseTime < 0.4f && now < usePressTime + 0.4f &&
                objToPickup.get() == hit.collider) {
                GameObject* used = hit.gameObject();
                used->SendMessageUpwards("PickUpItem", std::any(&gameObject()));
                used->SendMessageUpwards("ActivateObject");
                pickUpBtnState = true;
                walker->cancelSprint = true;
                usePressTime = -8;  // the same tap cannot pick again
                objToPickup = nullptr;
            }
        } else {
            // 7. Not usable: an ally that answers the use button takes a follow or stay order.
            objToPickup = nullptr;
            GameObject* used = hit.gameObject();
            if (used->layer() == 13)
                if (QuillomarAI* ai = used->GetComponent<QuillomarAI>()) {
                    AIComponent = ai;
                    if (ai->factionNum == 1 && ai->followOnUse && ai->enabled() && pickUpBtnState && useHold) {
                        ai->CommandNPC();
                        pickUpBtnState = false;
                        walker->cancelSprint = true;
                    }
                }
        }
    }

    // 8. Whether the input was up at the end of this frame.
    pickUpBtnState = !useHold;
}

}  // namespace quill
