// Mastering and WAV encoding: DC removal, tail trimming, click-free fades, -1 dBFS peaks.
#include "master.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace quill::synth {

namespace {

void remove_mean(Buf& b, bool loop) {
    if (b.empty()) return;
    double mean = 0.0;
    for (double v : b) mean += v;
    mean /= double(b.size());
    if (loop) {
        for (double& v : b) v -= mean;
        return;
    }
    // Take the offset out under a Hann window so the faded ends stay at zero.
    const double n = double(b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] -= 2.0 * mean * (0.5 - 0.5 * std::cos(kTwoPi * (double(i) + 0.5) / n));
}

void master_one_shot(Buf& b) {
    double x1 = 0.0, y1 = 0.0;
    constexpr double r = 1.0 - kTwoPi * 18.0 / kRate;
    for (double& v : b) {
        const double y = v - x1 + r * y1;
        x1 = v;
        v = y1 = y;
    }
    const double p = peak_of(b);
    if (p <= 0.0) return;
    std::size_t first = 0, last = b.size();
    while (first < b.size() && std::abs(b[first]) < p * db(-60.0)) ++first;
    while (last > first && std::abs(b[last - 1]) < p * db(-54.0)) --last;
    first = first > frames(0.001) ? first - frames(0.001) : 0;
    last = std::min(b.size(), last + frames(0.01));
    b = Buf(b.begin() + std::ptrdiff_t(first), b.begin() + std::ptrdiff_t(last));

    const std::size_t fade_in = std::min(frames(0.001), b.size() / 4);
    const std::size_t fade_out = std::min(frames(0.06), b.size() / 6);
    for (std::size_t i = 0; i < fade_in; ++i)
        b[i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(fade_in));
    for (std::size_t i = 0; i < fade_out; ++i)
        b[b.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(fade_out));
    remove_mean(b, false);
}

void put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v & 0xff));
    out.push_back(uint8_t((v >> 8) & 0xff));
}
void put32(std::vector<uint8_t>& out, uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}
void put_tag(std::vector<uint8_t>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

}  // namespace

void master(Sound& s) {
    if (s.loop) {
        remove_mean(s.left, true);
        if (s.stereo()) remove_mean(s.right, true);
    } else {
        master_one_shot(s.left);
    }
    const double p = std::max(peak_of(s.left), s.stereo() ? peak_of(s.right) : 0.0);
    if (p <= 0.0) return;
    for (double& v : s.left) v *= kPeak / p;
    for (double& v : s.right) v *= kPeak / p;
}

std::vector<uint8_t> encode_wav(const Sound& s) {
    const uint32_t channels = s.stereo() ? 2 : 1;
    const std::size_t n = s.stereo() ? std::min(s.left.size(), s.right.size()) : s.left.size();
    const uint32_t data = uint32_t(n * channels * 2);
    std::vector<uint8_t> out;
    out.reserve(44 + data);
    put_tag(out, "RIFF");
    put32(out, 36 + data);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put32(out, 16);
    put16(out, 1);  // integer PCM
    put16(out, channels);
    put32(out, uint32_t(kRate));
    put32(out, uint32_t(kRate) * channels * 2);
    put16(out, channels * 2);
    put16(out, 16);
    put_tag(out, "data");
    put32(out, data);
    auto sample = [](double v) {
        const long q = std::lround(std::clamp(v, -1.0, 1.0) * 32767.0);
        return uint32_t(uint16_t(int16_t(q)));
    };
    for (std::size_t i = 0; i < n; ++i) {
        put16(out, sample(s.left[i]));
        if (channels == 2) put16(out, sample(s.right[i]));
    }
    return out;
}

bool write_if_changed(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            const std::vector<uint8_t> old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) return false;
        }
    }
    // Write beside the target and rename, so a reader never sees half a file.
    auto tmp = path;
    tmp += ".tmp";
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        if (!out) throw std::runtime_error("cannot write " + tmp.string());
    }
    std::filesystem::rename(tmp, path);
    return true;
}

}  // namespace quill::synth
