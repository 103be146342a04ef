// Door obstacles and bake surfaces.
#include "engine/nav/nav_obstacle.h"

#include "engine/core/game_object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"

namespace quill {

// Gives the bake an obstacle's box, each local side at least 0.01 so a flat one keeps some volume,
// and tells the navigation system when enabling or disabling changes it.
void NavMeshObstacle::AddTo(NavGeometry& geometry) const {
    geometry.AddVolume(transform().localToWorldMatrix(), center, glm::max(size, Vector3(0.01f)));
}

void NavMeshObstacle::OnEnable() { world().GetSystem<NavSystem>().ObstacleChanged(*this, carve); }

void NavMeshObstacle::OnDisable() {
    if (NavSystem* nav = world().FindSystem<NavSystem>()) nav->ObstacleChanged(*this, false);
}


}  // namespace quill
