// Waypoint groups: the children of the group object are the patrol route.
#include "game/npc/waypoint_group.h"

namespace quill {

void QuillomarWaypointGroup::Start() {
    myTransform = &transform();
    wayPoints.clear();
    for (Transform* child : transform().children()) wayPoints.emplace_back(child);
}

int QuillomarWaypointGroup::IndexOf(const Transform* waypoint) const {
    for (size_t i = 0; i < wayPoints.size(); ++i)
        if (waypoint && wayPoints[i].get() == waypoint) return int(i);
    return -1;
}

}  // namespace quill
