// Adds the player's position, health and movement state to the --summary line.
#pragma once

#include "engine/core/component_type.h"

namespace quill {

class World;

void WritePlayerSummary(World& world, Json& summary);

}  // namespace quill
