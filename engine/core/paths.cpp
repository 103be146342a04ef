// The executable's directory and the files found from it.
#include "engine/core/paths.h"

#include <filesystem>

namespace quill {
namespace fs = std::filesystem;

std::string ExecutableDir() {
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.parent_path().string();
}

std::string FindNearExecutable(const std::string& relative, int levels) {
    const std::string start = ExecutableDir();
    if (start.empty()) return {};
    fs::path dir = start;
    for (int i = 0; i <= levels; ++i) {
        std::error_code ec;
        const fs::path candidate = dir / relative;
        if (fs::exists(candidate, ec)) return candidate.lexically_normal().string();
        if (!dir.has_parent_path() || dir.parent_path() == dir) break;
        dir = dir.parent_path();
    }
    return {};
}

}  // namespace quill
