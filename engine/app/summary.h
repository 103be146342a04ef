// The one-line JSON summary of a run, and the state hash that lets two runs be compared.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/core/component_type.h"

namespace quill {

class World;

// A hash over every live object's name, flags and transform and every component's listed
// fields, in scene order.
uint64_t StateHash(const World& world);

// The engine writes "scene", "frames", "time", "objects", "hash", "store", "audio" and
// "render"; the game adds its own fields ("player", "npcs") at start-up.
using SummaryProvider = std::function<void(World& world, Json& summary)>;
void AddSummaryProvider(SummaryProvider provider);
Json BuildSummary(World& world, const std::string& scene, long frames);

}  // namespace quill
