// What of a scene is baked: static colliders, NavMeshSurface meshes and obstacle boxes.
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/nav/nav_mesh.h"

namespace quill {

class World;
class NavMeshObstacle;

// Adds the world's bakeable geometry; owners gets one obstacle per volume added.
void CollectSceneGeometry(const World& world, NavGeometry& out, std::vector<Ref<NavMeshObstacle>>* owners);

}  // namespace quill
