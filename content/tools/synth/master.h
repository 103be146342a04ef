// Turns a rendered clip into the bytes of a 16-bit PCM WAV file, and writes it only when it changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "clips.h"

namespace quill::synth {

// No sample goes above -1 dBFS.
inline constexpr double kPeak = 0.8912509381337456;

// The loudness a category is mastered to (loudness_lufs in meter.h) and how far a
// clip may land from it.
struct LoudnessTarget {
    const char* name;
    double lufs;
    double window;  // +- LU
};
LoudnessTarget target_of(Category category);

// Cuts sub-audible rumble and DC, trims silent tails, fades one-shots in and out, and sets
// the loudness of the clip's category, limiting peaks that would pass -1 dBFS. Returns how
// deep the limiting went, in dB.
double master(Sound& s, Category category);
std::vector<uint8_t> encode_wav(const Sound& s);
// True when the file had to be (re)written.
bool write_if_changed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace quill::synth
