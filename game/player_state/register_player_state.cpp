// Makes the player hub's components known to scenes.
#include "game/player_state/register_player_state.h"

#include "engine/assets/registry.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/hide_in_chest.h"
#include "game/player_state/pain_fade.h"
#include "game/player_state/story_items.h"
#include "game/player_state/story_object.h"
#include "game/player_state/use_prompts.h"

namespace quill {

// Registers the component types of this group with the engine, one call for each type and with no
// state kept here. A further component of the group needs its own call here, with its header
// included above, before scenes can use it through this registration.
void RegisterPlayerState() {
    RegisterComponent<QuillomarFPSPlayer>();
    RegisterComponent<QuillomarPainFade>();
    RegisterComponent<PlayerInventory>();
    RegisterComponent<CardData>();
    RegisterComponent<DoorData>();
    RegisterComponent<StoryObject>();
    RegisterComponent<QuillomarInfoTextHelp>();
    RegisterComponent<QuillomarButtonKey>();
    RegisterComponent<QuillomarHideUnhide>();
    RegisterComponent<QuillomarWeaponPivotChest>();
}

}  // namespace quill
