// A ladder: a trigger volume that switches the walker into climbing while the player is in it.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace quill {

class Collider;
class QuillomarFPSRigidBodyWalker;
class QuillomarInputControl;

class QuillomarLadder : public Component {
public:
    Ref<GameObject> playerObj;              // the camera control's player, found at start
    bool playClimbingAudio = true;          // false keeps the footsteps quiet on this ladder
    Ref<QuillomarInputControl> InputComponent;
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;

    static void Describe(Fields<QuillomarLadder>& f);

    void Start() override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

}  // namespace quill
