// Carrying loose things: holding the use button on a free rigid body picks it up, it hangs
// on a spring ahead of the view, and fire throws it; letting go, aiming, dying or the body
// snagging too far away drops it.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"
#include "engine/math/math.h"

namespace quill {

class QuillomarFPSPlayer;
class QuillomarFPSRigidBodyWalker;
class QuillomarInputControl;
class QuillomarIronsights;
class SpringJoint;

// On the player object, beside the hub, the walker and the input.
class QuillomarDragRigidbody : public Component {
public:
    // A held body farther from the view than this times the reach has snagged and is let go.
    static constexpr float kSnagFactor = 1.4f;

    Ref<QuillomarFPSRigidBodyWalker> FPSWalkerComponent;
    Ref<QuillomarIronsights> IronsightsComponent;
    Ref<QuillomarFPSPlayer> FPSPlayerComponent;
    Ref<QuillomarInputControl> InputComponent;
    float spring = 75;               // N/m, >= 0: the pull towards the carrying point
    float damper = 1;                // N s/m, >= 0
    float drag = 10;                 // 1/s, >= 0: given to the held body
    float angularDrag = 5;           // 1/s, >= 0
    float distance = 0;              // metres, >= 0: the spring's slack
    float reachDistance = 2.5f;      // metres, > 0: grab reach for a standing player
    float reachDistanceAmt = 2.5f;   // reach corrected for the player's height, at start
    float throwForce = 7;            // impulse per kilogram, N s/kg, >= 0
    bool attachToCenterOfMass = false;  // hang the body by its centre of mass, not the grab point
    Ref<SpringJoint> springJoint;    // on the dragger, made on the first grab
    float oldDrag = 0;               // the held body's own drag, given back on drop
    float oldAngularDrag = 0;
    bool dragState = false;          // a body is held
    Vector3 dragDirRayCast{0, 0, 1};
    Vector3 dragDirRay{0, 0, 1};
    bool dropOnPlayerCollision = false;  // a held body touching the player falls
    int layersToDrag = 0;            // layer mask of what can be carried
    Ref<Transform> mainCamTransform;

    static void Describe(Fields<QuillomarDragRigidbody>& f);

    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
    // A player that hides or is switched off lets go.
    void OnDisable() override;

    // Carries the held body distance metres ahead of the camera until it is let go.
    Routine DragObject(float distance);
    void DropObject();

private:
    Vector3 LookDirection() const;
    float ZoomDistance() const;
    GameObject& Dragger();
};

}  // namespace quill
