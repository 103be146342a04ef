// Adds the story's progress to the --summary line: pieces, pieces placed, and whether the
// game is complete. What the last story scene did is kept when it unloads, so the game-over
// scene (and whatever comes after it) still reports it.
#pragma once

#include "engine/core/component_type.h"

namespace quill {

class QuillomarFPSPlayer;
class World;

// Called as the hub goes with its scene.
void RememberStory(World& world, const QuillomarFPSPlayer& hub);
void WriteStorySummary(World& world, Json& summary);

}  // namespace quill
