// Adds the story's progress to the --summary line: pieces, pieces placed, and whether the
// game is complete.
#pragma once

#include "engine/core/component_type.h"

namespace quill {

class World;

void WriteStorySummary(World& world, Json& summary);

}  // namespace quill
