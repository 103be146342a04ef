// Turns a rendered clip into the bytes of a 16-bit PCM WAV file, and writes it only when it changed.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

#include "clips.h"

namespace quill::synth {

// Peak the clips sit at: -1 dBFS.
inline constexpr double kPeak = 0.8912509381337456;

// Removes DC, trims silent tails, fades one-shots in and out, and peak-normalises.
void master(Sound& s);
std::vector<uint8_t> encode_wav(const Sound& s);
// True when the file had to be (re)written.
bool write_if_changed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

}  // namespace quill::synth
