// quill_synth: renders every game sound into OUTDIR as 16-bit 44.1 kHz WAV, the same bytes on every run.
//
// Adding a clip: pick the clips_*.cpp file of its family, write a function that takes the
// clip's Rng and returns a Sound (one_shot(...) for effects, loop_of(...) for loops), and
// append {"name", function} to that file's add_*_clips list. The name is the file name the
// game asks for. Draw every random number from the Rng you are given: it is seeded from the
// clip's name, so a new clip never changes the others. Levels, fades, rumble and DC are
// handled by master(), which sets the loudness of the clip's category: its file's family by
// default, or a third field such as Category::Foley for a quieter handling sound (clips.h).
// The synthesis only has to get the balance of its layers right, with some body above
// 150 Hz for anything a player must hear on a phone. The test in synth_test.cpp lists the
// clips the game relies on; add the new name there too.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clips.h"
#include "master.h"
#include "meter.h"

namespace fs = std::filesystem;
using namespace quill::synth;

namespace {

// The clip names written by the last full run, so clips renamed or dropped do not linger.
constexpr const char* kManifest = ".quill_synth_clips";

std::set<std::string> read_manifest(const fs::path& dir) {
    std::set<std::string> names;
    std::ifstream in(dir / kManifest);
    // Only plain clip names: a damaged manifest must never point outside the directory.
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && line.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") == std::string::npos)
            names.insert(line);
    return names;
}

int usage() {
    std::fprintf(stderr, "usage: quill_synth [--verbose] OUTDIR [CLIP...]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    fs::path outdir;
    std::set<std::string> only;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--verbose" || arg == "-v") verbose = true;
        else if (!arg.empty() && arg[0] == '-') return usage();
        else if (outdir.empty()) outdir = arg;
        else only.insert(arg);
    }
    if (outdir.empty()) return usage();

    try {
        fs::create_directories(outdir);
        std::vector<Clip> clips = all_clips();
        if (!only.empty()) {
            std::erase_if(clips, [&](const Clip& c) { return !only.contains(c.name); });
            if (clips.size() != only.size()) {
                std::fprintf(stderr, "quill_synth: unknown clip name given\n");
                return 2;
            }
        }

        // Each clip has its own generator, so rendering them in parallel changes no byte.
        std::vector<double> seconds(clips.size());
        struct Measured { double lufs = 0, above150 = 0, below20 = 0, limited = 0; };
        std::vector<Measured> measured(clips.size());
        std::vector<char> written(clips.size(), 0);
        std::atomic<std::size_t> next{0};
        std::atomic<bool> failed{false};
        std::string error;
        auto work = [&] {
            for (std::size_t i; (i = next++) < clips.size();) {
                try {
                    Rng rng = Rng::for_name(clips[i].name);
                    Sound s = clips[i].make(rng);
                    const double limited = master(s, clips[i].category);
                    seconds[i] = double(s.left.size()) / kRate;
                    if (verbose)
                        measured[i] = {loudness_lufs(s), energy_share_above(s, 150.0), energy_share_below(s, 20.0), limited};
                    written[i] = write_if_changed(outdir / (clips[i].name + ".wav"), encode_wav(s));
                } catch (const std::exception& e) {
                    if (!failed.exchange(true)) error = clips[i].name + ": " + e.what();
                }
            }
        };
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 16u);
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < n; ++t) pool.emplace_back(work);
        for (auto& t : pool) t.join();
        if (failed) {
            std::fprintf(stderr, "quill_synth: %s\n", error.c_str());
            return 1;
        }

        int removed = 0;
        if (only.empty()) {
            std::set<std::string> now;
            for (const auto& c : clips) now.insert(c.name);
            for (const auto& old : read_manifest(outdir))
                if (!now.contains(old) && fs::remove(outdir / (old + ".wav"))) ++removed;
            std::string list;
            for (const auto& name : now) list += name + "\n";
            write_if_changed(outdir / kManifest, std::vector<uint8_t>(list.begin(), list.end()));
        }

        int changed = 0;
        for (std::size_t i = 0; i < clips.size(); ++i) {
            changed += written[i];
            if (!verbose) continue;
            const LoudnessTarget t = target_of(clips[i].category);
            std::printf("%-22s %6.3f s  %-8s %6.1f LUFS (target %5.1f)  >150 Hz %5.1f %%  <20 Hz %6.3f %%  limited %4.1f dB%s\n",
                        clips[i].name.c_str(), seconds[i], t.name, measured[i].lufs, t.lufs, 100.0 * measured[i].above150,
                        100.0 * measured[i].below20, measured[i].limited, written[i] ? "  written" : "");
        }
        std::printf("quill_synth: %zu clips, %d written, %d removed\n", clips.size(), changed, removed);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "quill_synth: %s\n", e.what());
        return 1;
    }
    return 0;
}
