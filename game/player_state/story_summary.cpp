#include "game/player_state/story_summary.h"

#include <nlohmann/json.hpp>

#include "engine/core/world.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"

namespace quill {

void WriteStorySummary(World& world, Json& summary) {
    const auto* hub = world.FindObjectOfType<QuillomarFPSPlayer>(true);
    // Only a scene with a painting to piece together tells a story.
    if (!hub || hub->paintingParts.empty()) return;
    summary["story"] = {{"pieces", hub->paintingParts.size()},
                        {"placed", hub->placedPartIndexes.size()},
                        {"completed", keys::GameCompleted.Get() == 1}};
}

}  // namespace quill
