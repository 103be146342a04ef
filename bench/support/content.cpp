// The game's content for benchmarks.
#include "bench/support/content.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/paths.h"

namespace quill {

// The first call looks the directory up and keeps it in a function-local static, which later calls
// return; an empty result exits with status 2.
const std::string& BenchContentDir() {
    static const std::string dir = [] {
        std::string found = FindGameContent();
        if (found.empty()) {
            std::fprintf(stderr, "cannot find the game's content beside the program; set QUILL_CONTENT=DIR\n");
            std::exit(2);
        }
        return found;
    }();
    return dir;
}

}  // namespace quill
