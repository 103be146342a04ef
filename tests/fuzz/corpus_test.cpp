// Inputs that once crashed, hung or were taken silently by a loader, kept in
// fuzz/corpus/<harness>/ and replayed through the fuzzers' harnesses. Beside an input,
// NAME.expect holds a fragment its error must contain (empty: it must load).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/harness.h"

namespace quill {
namespace {
namespace fs = std::filesystem;

std::string Slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(FuzzCorpus, KeptInputsGiveShortNamedErrors) {
    const fs::path root = fs::path(fuzz::ContentDir()).parent_path() / "fuzz" / "corpus";
    ASSERT_TRUE(fs::is_directory(root)) << root;
    size_t replayed = 0;
    for (const fuzz::Harness& h : fuzz::Harnesses()) {
        const fs::path dir = root / h.name;
        if (!fs::is_directory(dir)) continue;
        for (const auto& entry : fs::directory_iterator(dir)) {
            if (entry.path().extension() == ".expect") continue;
            SCOPED_TRACE(entry.path().string());
            const std::string error = h.run(Slurp(entry.path()));
            ++replayed;
            // Bad values are shown short and never as a library's exception text.
            EXPECT_LT(error.size(), 600u) << error;
            EXPECT_EQ(error.find("json.exception"), std::string::npos) << error;
            const fs::path expect = entry.path().string() + ".expect";
            if (!fs::exists(expect)) continue;
            std::string fragment = Slurp(expect);
            while (!fragment.empty() && (fragment.back() == '\n' || fragment.back() == '\r')) fragment.pop_back();
            if (fragment.empty()) EXPECT_EQ(error, "");
            else EXPECT_NE(error.find(fragment), std::string::npos) << "error: " << error << "\nexpected: " << fragment;
        }
    }
    EXPECT_GT(replayed, 0u);
}

}  // namespace
}  // namespace quill
