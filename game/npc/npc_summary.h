// Adds the live characters, counted by faction, and the wave of wave survival to the --summary line.
#pragma once

#include "engine/core/component_type.h"

namespace quill {

class World;

void WriteNpcSummary(World& world, Json& summary);
// "waves": the current wave and the characters of it still to kill, while a wave manager runs.
void WriteWaveSummary(World& world, Json& summary);

}  // namespace quill
