// Adds the player's position, health, movement state, view width, aiming and weapon in hand to
// the --summary line.
#include "game/player/player_summary.h"

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

// Builds one JSON object for the player and stores it in the caller's summary. The walker
// component is the way in: it gives position and movement flags, its game object leads to
// QuillomarFPSPlayer for health and aiming, and that leads to the weapon in hand. Each link may be
// missing, and then just the keys that depend on it are left out.
void WritePlayerSummary(World& world, Json& summary) {
    const auto* walker = world.FindObjectOfType<QuillomarFPSRigidBodyWalker>();
    // With no walker in the world, summary stays untouched and gains no "player" key.
    if (!walker) return;
    const Vector3 p = walker->transform().position();
    Json player = {{"position", Json::array({p.x, p.y, p.z})},
                   {"grounded", walker->grounded},
                   {"crouched", walker->crouched},
                   {"prone", walker->prone},
                   {"sprinting", walker->canRun},
                   {"jumping", walker->jumping}};
    if (const Camera* cam = Camera::MainOf(world)) player["fov"] = cam->fieldOfView;
    if (const auto* hub = walker->GetComponent<QuillomarFPSPlayer>()) {
        player["health"] = hub->hitPoints;
        player["aiming"] = hub->zoomed;
        const QuillomarPlayerWeapons* weapons = hub->PlayerWeaponsComponent.get();
        // Null both when there is no weapons component and when no weapon is in hand, so one test
        // covers the two cases.
        if (const QuillomarWeaponBehavior* weapon = weapons ? weapons->CurrentWeaponBehaviorComponent.get() : nullptr)
            player["weapon"] = {{"number", weapons->currentWeapon},
                                {"name", weapon->gameObject().name},
                                {"ammo", weapon->ammo},
                                {"bulletsLeft", weapon->bulletsLeft}};
    }
    summary["player"] = std::move(player);
}

}  // namespace quill
