// One harness per content loader: the bytes go through the same reading path the game
// uses, and whatever loads is then used a little (frames stepped, clips sampled, pixels
// decoded, paths found). Shared by the fuzzers and by the test that replays fuzz/corpus.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quill::fuzz {

struct Harness {
    const char* name;  // also the fuzzer's and the corpus folder's name
    // The loader's error for bytes, empty when they loaded.
    std::string (*run)(std::string_view bytes);
};

const std::vector<Harness>& Harnesses();
const Harness* FindHarness(std::string_view name);

// The repository's content directory the harnesses read templates, clips and input.json
// from: $QUILL_SOURCE_DIR/content, else found the way the game finds it.
const std::string& ContentDir();

}  // namespace quill::fuzz
