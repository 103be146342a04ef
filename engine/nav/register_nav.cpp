// Makes the navigation components and the "nav" scene settings known.
#include "engine/nav/register_nav.h"

#include "engine/assets/registry.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_obstacle.h"

namespace quill {

// Defined beside what they register.
void RegisterNavSettings();
void RegisterNavDebugView();

void RegisterNav() {
    RegisterComponent<NavMeshAgent>();
    RegisterComponent<NavMeshObstacle>();
    RegisterComponent<NavMeshSurface>();
    RegisterNavSettings();
    RegisterNavDebugView();
}

}  // namespace quill
