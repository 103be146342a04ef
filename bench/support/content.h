// The game's content for benchmarks, found the way the game finds it (engine/core/paths.h):
// a benchmark runs from any directory of a build tree or an install.
#pragma once

#include <string>

namespace quill {

// FindGameContent(), or exits with a message naming QUILL_CONTENT when there is none.
const std::string& BenchContentDir();

}  // namespace quill
