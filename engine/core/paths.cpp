// The executable's directory and the files found from it.
#include "engine/core/paths.h"

#include <cstdlib>
#include <filesystem>

namespace quill {
namespace fs = std::filesystem;

// Locates files by climbing from the directory of the running binary, read from the /proc/self/exe
// link. A failure at any stage comes back as an empty string, which the next function up tests
// for.
std::string ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string FindNearExecutable(const std::string& relative, int levels) {
    const std::string start = ExecutableDir();
    if (start.empty()) return {};
    fs::path dir = start;
    // The starting directory counts too: levels = 3 tries up to four directories.
    for (int i = 0; i <= levels; ++i) {
        std::error_code ec;
        const fs::path candidate = dir / relative;
        if (fs::exists(candidate, ec)) return candidate.lexically_normal().string();
        if (!dir.has_parent_path() || dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    return {};
}

std::string FindGameContent() {
    if (const char* env = std::getenv("QUILL_CONTENT")) return env;
    // The whole climb is made for the installed layout first, so it wins even when content/ lies
    // nearer.
    for (const char* place : {"share/quillomar/content/input.json", "content/input.json"}) {
        const std::string found = FindNearExecutable(place);
        if (!found.empty()) return found.substr(0, found.size() - std::string("/input.json").size());
    }
    return {};
}

}  // namespace quill
