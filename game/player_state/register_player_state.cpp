// Makes the player hub's components known to scenes.
#include "game/player_state/register_player_state.h"

#include "engine/assets/registry.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/pain_fade.h"
#include "game/player_state/story_items.h"

namespace quill {

void RegisterPlayerState() {
    RegisterComponent<QuillomarFPSPlayer>();
    RegisterComponent<QuillomarPainFade>();
    RegisterComponent<PlayerInventory>();
    RegisterComponent<CardData>();
    RegisterComponent<DoorData>();
}

}  // namespace quill
