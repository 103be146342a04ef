// Makes the world objects' components (movers, consumables and small props) known to scenes.
#include "game/world/register_world.h"

#include "engine/assets/registry.h"
#include "game/world/consumables.h"
#include "game/world/light_flicker.h"
#include "game/world/movers.h"

namespace quill {

void RegisterWorldObjects() {
    RegisterComponent<QuillomarMovingElevator>();
    RegisterComponent<QuillomarMovingPlatform>();
    RegisterComponent<QuillomarHealthPickup>();
    RegisterComponent<QuillomarFoodPickup>();
    RegisterComponent<QuillomarDrinkPickup>();
    RegisterComponent<QuillomarAppleFall>();
    RegisterComponent<QuillomarObjRandomSpawnChance>();
    RegisterComponent<QuillomarFenceRustle>();
    RegisterComponent<QuillomarFoliageRustle>();
    RegisterComponent<QuillomarLightFlicker>();
}

}  // namespace quill
