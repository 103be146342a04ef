#include "game/player_state/story_summary.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/core/world.h"
#include "game/player_state/fps_player.h"
#include "game/player_state/saved_progress.h"

namespace quill {
namespace {

// The story's progress as the last story scene left it; lives as long as the world.
class StoryRecord : public WorldSystem {
public:
    explicit StoryRecord(World&) {}
    std::optional<Json> last;
};

// Only a scene with a painting to piece together tells a story.
std::optional<Json> StoryOf(const QuillomarFPSPlayer& hub) {
    if (hub.paintingParts.empty()) return std::nullopt;
    return Json{{"pieces", hub.paintingParts.size()},
                {"placed", hub.placedPartIndexes.size()},
                {"completed", keys::GameCompleted.Get() == 1}};
}

}  // namespace

void RememberStory(World& world, const QuillomarFPSPlayer& hub) {
    if (std::optional<Json> story = StoryOf(hub)) world.GetSystem<StoryRecord>().last = std::move(story);
}

void WriteStorySummary(World& world, Json& summary) {
    const auto* hub = world.FindObjectOfType<QuillomarFPSPlayer>(true);
    std::optional<Json> story = hub ? StoryOf(*hub) : std::nullopt;
    if (!story)
        if (const StoryRecord* record = world.FindSystem<StoryRecord>()) story = record->last;
    if (story) summary["story"] = std::move(*story);
}

}  // namespace quill
