// Ledges: a trigger box at a climbable edge pulls the player up and over it once, and an
// activation volume nearby re-arms it.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace quill {

class BoxCollider;
class Collider;
class Rigidbody;
class QuillomarFPSRigidBodyWalker;

class QuillomarEdgeClimbTrigger : public Component {
public:
    float upwardPullForce = 0.3f;  // upward speed added each physics step, m/s, >= 0
    Ref<GameObject> playerObj;     // the camera control's player, found at start
    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<Rigidbody> RigidbodyComponent;

    static void Describe(Fields<QuillomarEdgeClimbTrigger>& f);

    void Start() override;
    void OnTriggerStay(Collider& other) override;
    void OnTriggerExit(Collider& other) override;
};

class QuillomarEdgeClimbTriggerActivate : public Component {
public:
    Ref<BoxCollider> triggerToActivate;  // scene: the box of an edge climb trigger

    static void Describe(Fields<QuillomarEdgeClimbTriggerActivate>& f);

    void OnTriggerEnter(Collider& other) override;
};

}  // namespace quill
