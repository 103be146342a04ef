// An ordered set of patrol points: the group object's children, in child order.
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace quill {

class QuillomarWaypointGroup : public Component {
public:
    std::vector<Ref<Transform>> wayPoints;  // rebuilt from the children at start; numbered from 1 in this order
    Ref<Transform> myTransform;
    bool drawWaypoints = true;              // the debug view draws the route

    static void Describe(Fields<QuillomarWaypointGroup>& f) {
        f("wayPoints", &QuillomarWaypointGroup::wayPoints)("drawWaypoints", &QuillomarWaypointGroup::drawWaypoints);
    }

    void Start() override;

    // The index of waypoint in the group, -1 when it is not one of them.
    int IndexOf(const Transform* waypoint) const;
};

}  // namespace quill
