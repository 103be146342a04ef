// The game's own start-up: each subsystem registers its components; a new subsystem adds
// its line here.
#include "game/register_game.h"

#include "engine/app/register_engine.h"
#include "engine/app/summary.h"
#include "game/ads/register_ads.h"
#include "game/npc/npc_summary.h"
#include "game/npc/register_npc.h"
#include "game/player/player_summary.h"
#include "game/player/register_player.h"
#include "game/player_state/register_player_state.h"
#include "game/player_state/story_summary.h"
#include "game/ui/register_ui.h"
#include "game/weapons/register_weapons.h"
#include "game/world/register_world.h"

namespace quill {

void RegisterGame() {
    // Makes repeated calls harmless: the flag is set before any work, so a second call, even one
    // made during registration, returns at once.
    static bool done = false;
    if (done) return;
    done = true;
    RegisterEngine();
    RegisterPlayer();
    RegisterPlayerState();
    RegisterWeapons();
    RegisterNpc();
    RegisterWorldObjects();
    RegisterAds();
    RegisterGameUi();
    // Placed after the Register calls, so the component classes it puts in order have been
    // registered by then.
    DeclareExecutionOrder();
    // Providers are handed over as functions; WriteStorySummary, for one, adds its entry only when
    // a story is found.
    AddSummaryProvider(WritePlayerSummary);
    AddSummaryProvider(WriteNpcSummary);
    AddSummaryProvider(WriteWaveSummary);
    AddSummaryProvider(WriteStorySummary);
}

}  // namespace quill
