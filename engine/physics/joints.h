// Joints between a body and another body (or the world): a spring that pulls two anchor
// points together, and a fixed joint that locks their relative pose.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/physics/rigidbody.h"

namespace quill {

// Pulls the connected body's anchor towards this object's anchor whenever their distance
// lies outside [minDistance, maxDistance]; a maxDistance of 0 always pulls. This object's
// side is its rigid body when it has one (usually kinematic), else a fixed world point.
// With autoConfigureConnectedAnchor the connected anchor is fixed where this anchor lies
// at the first physics step after connectedBody (or anchor) changes.
class SpringJoint : public Component {
public:
    Ref<Rigidbody> connectedBody;
    Vector3 anchor{0, 0, 0};           // metres, in this object's space
    Vector3 connectedAnchor{0, 0, 0};  // metres, in the connected body's space
    bool autoConfigureConnectedAnchor = true;
    float spring = 10;      // N/m, >= 0
    float damper = 0.2f;    // N s/m, >= 0
    float minDistance = 0;  // metres, >= 0
    float maxDistance = 0;  // metres, >= minDistance

    static void Describe(Fields<SpringJoint>& f) {
        f("connectedBody", &SpringJoint::connectedBody)("anchor", &SpringJoint::anchor)
         ("connectedAnchor", &SpringJoint::connectedAnchor)
         ("autoConfigureConnectedAnchor", &SpringJoint::autoConfigureConnectedAnchor)("spring", &SpringJoint::spring).min(0)
         ("damper", &SpringJoint::damper).min(0)("minDistance", &SpringJoint::minDistance).min(0)
         ("maxDistance", &SpringJoint::maxDistance).min(0);
    }

    void OnEnable() override;
    void OnDisable() override;

    // Physics bookkeeping: the body and anchor the connected anchor was fixed for.
    Ref<Rigidbody> configuredFor;
    Vector3 configuredAnchor{0, 0, 0};
};

// Locks this object's rigid body to the connected body (or to the world when there is
// none) in the pose they have when the joint first takes effect.
class FixedJoint : public Component {
public:
    Ref<Rigidbody> connectedBody;

    static void Describe(Fields<FixedJoint>& f) { f("connectedBody", &FixedJoint::connectedBody); }

    FixedJoint();
    ~FixedJoint() override;
    void OnEnable() override;
    void OnDisable() override;

    // Physics bookkeeping: the Bullet constraint while it exists.
    struct Built;
    Built* physicsState() const { return built_.get(); }

private:
    std::unique_ptr<Built> built_;
};

}  // namespace quill
