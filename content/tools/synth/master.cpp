// Mastering and WAV encoding: rumble and DC removal, tail trimming, click-free fades, loudness
// per category under a -1 dBFS ceiling.
#include "master.h"

#include "meter.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace quill::synth {

namespace {

// Fourth-order Butterworth high-pass at 35 Hz: nothing a speaker could play lives below it,
// and rumble there only eats headroom.
struct Rumble {
    Biquad a = Biquad::highpass(35.0, 0.5411961), b = Biquad::highpass(35.0, 1.3065630);
    double tick(double x) { return b.tick(a.tick(x)); }
};

void cut_rumble(Buf& b, bool loop) {
    Rumble hp;
    if (loop) {
        b = loop_process(b, [&](double x, std::size_t) { return hp.tick(x); });
        return;
    }
    for (double& v : b) v = hp.tick(v);
}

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

void trim_and_fade(Buf& b) {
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

// Gain that keeps every sample under kPeak: it reaches each peak's need 3 ms ahead of the
// peak, then recovers over about 60 ms. Both channels share it so the image holds; a loop's
// gain wraps round its seam.
Buf limiter_gain(const Sound& s) {
    const std::size_t n = s.left.size();
    Buf need(n, 1.0);
    for (const Buf* ch : {&s.left, &s.right})
        for (std::size_t i = 0; i < ch->size() && i < n; ++i)
            if (std::abs((*ch)[i]) > kPeak) need[i] = std::min(need[i], kPeak / std::abs((*ch)[i]));
    const std::size_t ahead = frames(0.003);
    // Past a one-shot's end nothing needs limiting; before its start the gain is already down.
    auto at = [&](const Buf& b, std::size_t i, std::ptrdiff_t d) {
        const auto j = std::ptrdiff_t(i) + d, len = std::ptrdiff_t(n);
        if (s.loop) return b[std::size_t((j % len + len) % len)];
        return j >= len ? 1.0 : b[std::size_t(std::max<std::ptrdiff_t>(j, 0))];
    };
    // The lowest need in the look-ahead, then averaged over as long: the gain is down by the peak.
    Buf low(n), smooth(n);
    for (std::size_t i = 0; i < n; ++i) {
        double m = 1.0;
        for (std::size_t k = 0; k <= ahead; ++k) m = std::min(m, at(need, i, std::ptrdiff_t(k)));
        low[i] = m;
    }
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (std::size_t k = 0; k <= ahead; ++k) sum += at(low, i, -std::ptrdiff_t(k));
        smooth[i] = sum / double(ahead + 1);
    }
    const double release = 1.0 - std::exp(-1.0 / (0.06 * kRate));
    Buf gain(n, 1.0);
    double g = 1.0;
    for (int pass = 0; pass < (s.loop ? 2 : 1); ++pass)
        for (std::size_t i = 0; i < n; ++i) gain[i] = g = std::min(smooth[i], g + (1.0 - g) * release);
    return gain;
}

void scale(Sound& s, double k) {
    for (double& v : s.left) v *= k;
    for (double& v : s.right) v *= k;
}

void apply_gain(Sound& s, const Buf& gain) {
    for (Buf* ch : {&s.left, &s.right})
        for (std::size_t i = 0; i < ch->size() && i < gain.size(); ++i) (*ch)[i] *= gain[i];
}

double loudest_sample(const Sound& s) { return std::max(peak_of(s.left), peak_of(s.right)); }

// Gain to the target and limit what passes the ceiling; limiting takes loudness with it, so
// the gain is found by secant steps. Returns the deepest limiting in dB.
constexpr double kMaxLimitDb = 12.0;

double set_loudness(Sound& s, double lufs) {
    const Sound dry = s;
    auto render = [&](double boost) {
        s = dry;
        scale(s, db(boost));
        const double over = loudest_sample(s) / kPeak;
        if (over > 1.0) apply_gain(s, limiter_gain(s));
        return std::max(0.0, 20.0 * std::log10(over));
    };
    const double most = kMaxLimitDb + 20.0 * std::log10(kPeak / loudest_sample(dry));
    double boost = std::min(lufs - loudness_lufs(s), most), limited = render(boost);
    double last_boost = 0.0, last_off = lufs - loudness_lufs(dry);
    for (int round = 0; round < 12; ++round) {
        const double off = lufs - loudness_lufs(s);
        if (std::abs(off) < 0.05 || !std::isfinite(off)) break;
        const double slope = std::abs(boost - last_boost) > 1e-9 ? (last_off - off) / (boost - last_boost) : 1.0;
        last_boost = boost;
        last_off = off;
        boost += off / std::clamp(slope, 0.05, 1.0);
        // Deeper limiting would flatten the attack that makes the sound: stop short instead,
        // and the clip fails its loudness check until its synthesis carries more body.
        boost = std::min(boost, most);
        limited = render(boost);
    }
    // The smoothed gain can leave a hair over the ceiling.
    const double p = loudest_sample(s);
    if (p > kPeak) scale(s, kPeak / p);
    return limited;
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

LoudnessTarget target_of(Category category) {
    switch (category) {
        case Category::Weapons: return {"weapons", -18.0, 1.0};
        case Category::Impacts: return {"impacts", -20.0, 1.0};
        case Category::Foley: return {"foley", -25.0, 1.0};
        case Category::Steps: return {"steps", -25.0, 1.0};
        case Category::Voices: return {"voices", -19.0, 1.0};
        case Category::World: return {"world", -21.0, 1.0};
        case Category::Ui: return {"ui", -22.0, 1.0};
        case Category::Ambience: return {"ambience", -28.0, 1.0};
        case Category::Family: break;
    }
    throw std::logic_error("a clip without a category");
}

double master(Sound& s, Category category) {
    const LoudnessTarget target = target_of(category);
    cut_rumble(s.left, s.loop);
    if (s.stereo()) cut_rumble(s.right, s.loop);
    if (s.loop) {
        remove_mean(s.left, true);
        if (s.stereo()) remove_mean(s.right, true);
    } else {
        trim_and_fade(s.left);
    }
    if (loudest_sample(s) <= 0.0) return 0.0;
    const double limited = set_loudness(s, target.lufs);
    // Limiting a lopsided transient shifts its mean a little.
    if (!s.loop && limited > 0.0) {
        remove_mean(s.left, false);
        const double p = loudest_sample(s);
        if (p > kPeak) scale(s, kPeak / p);
    }
    return limited;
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
