// quill_animgen DIR writes the game's procedural clips and controllers into DIR
// (content/anim); quill_animgen --check DIR fails when the files there differ from what
// it would write, so the checked-in content never drifts from its generator.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gen.h"

namespace {

std::string ReadFile(const std::filesystem::path& p, bool& found) {
    std::ifstream in(p, std::ios::binary);
    found = bool(in);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

int main(int argc, char** argv) {
    const bool check = argc == 3 && std::string(argv[1]) == "--check";
    if (!(argc == 2 || check)) {
        std::fprintf(stderr, "usage: %s [--check] CONTENT_ANIM_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = argv[argc - 1];
    animgen::Output out;
    try {
        animgen::AddCamera(out);
        animgen::AddWeapons(out);
        animgen::AddHumanoids(out);
        animgen::AddProps(out);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quill_animgen: %s\n", e.what());
        return 1;
    }
    int stale = 0;
    for (const auto& [name, text] : out.files()) {
        const std::filesystem::path path = dir / name;
        bool found = false;
        const std::string now = ReadFile(path, found);
        if (found && now == text) continue;
        if (check) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), found ? "differs from its generator" : "missing");
            ++stale;
            continue;
        }
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    if (check && stale) {
        std::fprintf(stderr, "%d generated animation files are stale: run quill_animgen %s\n", stale, dir.c_str());
        return 1;
    }
    if (!check) std::printf("%zu animation files in %s\n", out.files().size(), dir.c_str());
    return 0;
}
