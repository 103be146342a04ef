// A libFuzzer entry for the harness named by QUILL_FUZZ_HARNESS (one executable per loader).
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/core/log.h"
#include "fuzz/harness.h"
#include "game/register_game.h"

namespace {
// Runs one loader harness under libFuzzer: the initializer registers the game and looks the
// harness up once, and each input then goes to its run function through this pointer.
const quill::fuzz::Harness* harness = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quill::Log::SetQuiet(true);
    quill::RegisterGame();
    harness = quill::fuzz::FindHarness(QUILL_FUZZ_HARNESS);
    if (!harness) {
        std::fprintf(stderr, "no harness '%s'\n", QUILL_FUZZ_HARNESS);
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)harness->run(std::string_view(reinterpret_cast<const char*>(data), size));
    // Without this, captured log lines could pile up over the inputs of one process.
    quill::Log::ClearCaptured();
    return 0;
}
