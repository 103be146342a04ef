// Adds the live characters, counted by faction, to the --summary line.
#pragma once

#include "engine/core/component_type.h"

namespace quill {

class World;

void WriteNpcSummary(World& world, Json& summary);

}  // namespace quill
