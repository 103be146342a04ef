// Benchmark programs play the game's scenes: the game and the engine register their types
// before the benchmarks run (Google Benchmark's main is not ours to extend).
#include "game/register_game.h"

namespace {
const bool kRegistered [[maybe_unused]] = (quill::RegisterGame(), true);
}
