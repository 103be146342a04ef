// Makes the world objects' components (movers) known to scenes.
#include "game/world/register_world.h"

#include "engine/assets/registry.h"
#include "game/world/movers.h"

namespace quill {

void RegisterWorldObjects() {
    RegisterComponent<QuillomarMovingElevator>();
    RegisterComponent<QuillomarMovingPlatform>();
}

}  // namespace quill
