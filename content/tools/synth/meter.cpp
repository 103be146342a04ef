// K-weighting, 400 ms blocks with 75 % overlap, the absolute (-70 LUFS) and relative (-10 LU)
// gates, and an FFT for the energy split.
#include "meter.h"

#include <complex>
#include <limits>

namespace quill::synth {

namespace {

constexpr double kSilent = -std::numeric_limits<double>::infinity();

struct Coeffs {
    double b0, b1, b2, a1, a2;
};

// The K-weighting pair (a head-shaped high shelf, then a gentle high-pass) for our rate,
// from their analogue prototypes.
Coeffs shelf_stage() {
    const double f0 = 1681.974450955533, gain_db = 3.999843853973347, q = 0.7071752369554196;
    const double k = std::tan(kPi * f0 / kRate);
    const double vh = std::pow(10.0, gain_db / 20.0), vb = std::pow(vh, 0.4996667741545416);
    const double a0 = 1.0 + k / q + k * k;
    return {(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
            2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

Coeffs highpass_stage() {
    const double f0 = 38.13547087602444, q = 0.5003270373238773;
    const double k = std::tan(kPi * f0 / kRate);
    const double a0 = 1.0 + k / q + k * k;
    return {1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
}

class Section {
public:
    explicit Section(const Coeffs& c) : c_(c) {}
    double tick(double x) {
        const double y = c_.b0 * x + z1_;
        z1_ = c_.b1 * x - c_.a1 * y + z2_;
        z2_ = c_.b2 * x - c_.a2 * y;
        return y;
    }

private:
    Coeffs c_;
    double z1_ = 0.0, z2_ = 0.0;
};

// The K-weighted square of every frame, channels summed. A loop is filtered twice round so
// its start hears its own end.
Buf weighted_power(const Sound& s) {
    const std::size_t n = s.stereo() ? std::min(s.left.size(), s.right.size()) : s.left.size();
    Buf power(n, 0.0);
    for (const Buf* ch : {&s.left, &s.right}) {
        if (ch->empty()) continue;
        Section shelf(shelf_stage()), hp(highpass_stage());
        auto weigh = [&](double x, std::size_t) { return hp.tick(shelf.tick(x)); };
        const Buf w = s.loop ? loop_process(*ch, weigh) : [&] {
            Buf out(n);
            for (std::size_t i = 0; i < n; ++i) out[i] = weigh((*ch)[i], i);
            return out;
        }();
        for (std::size_t i = 0; i < n; ++i) power[i] += w[i] * w[i];
    }
    return power;
}

double lufs_of(double mean_square) { return mean_square > 0.0 ? -0.691 + 10.0 * std::log10(mean_square) : kSilent; }

// Mean weighted power of every 400 ms block, stepped by 100 ms. A loop's blocks wrap
// round its seam; a one-shot's run past its end into silence so the end counts fully.
Buf block_powers(const Sound& s) {
    const Buf power = weighted_power(s);
    const std::size_t block = frames(0.4), step = frames(0.1), n = power.size();
    Buf out;
    if (n == 0) return out;
    Buf prefix(n + 1, 0.0);
    for (std::size_t i = 0; i < n; ++i) prefix[i + 1] = prefix[i] + power[i];
    auto sum = [&](std::size_t from, std::size_t to) { return prefix[std::min(to, n)] - prefix[std::min(from, n)]; };
    if (s.loop) {
        for (std::size_t at = 0; at < n; at += step) {
            const std::size_t end = at + block;
            const double e = sum(at, end) + (end > n ? prefix[std::min(end - n, n)] : 0.0);
            out.push_back(e / double(block));
        }
    } else {
        for (std::size_t at = 0;; at += step) {
            out.push_back(sum(at, at + block) / double(block));
            if (at + block >= n) break;
        }
    }
    return out;
}

// In-place radix-2 FFT; the size is a power of two.
void fft(std::vector<std::complex<double>>& a) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const std::complex<double> w(std::cos(kTwoPi / double(len)), -std::sin(kTwoPi / double(len)));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> u(1.0, 0.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto x = a[i + k], y = a[i + k + len / 2] * u;
                a[i + k] = x + y;
                a[i + k + len / 2] = x - y;
                u *= w;
            }
        }
    }
}

// Energy above `hz` and in total, over every channel.
std::pair<double, double> energy_split(const Sound& s, double hz) {
    double above = 0.0, total = 0.0;
    for (const Buf* ch : {&s.left, &s.right}) {
        if (ch->empty()) continue;
        std::size_t n = 1;
        while (n < ch->size()) n <<= 1;
        std::vector<std::complex<double>> a(n);
        for (std::size_t i = 0; i < ch->size(); ++i) a[i] = (*ch)[i];
        fft(a);
        for (std::size_t k = 1; k < n / 2; ++k) {
            const double e = std::norm(a[k]);
            total += e;
            if (double(k) * kRate / double(n) > hz) above += e;
        }
    }
    return {above, total};
}

}  // namespace

double momentary_max_lufs(const Sound& s) {
    const Buf blocks = block_powers(s);
    return blocks.empty() ? kSilent : lufs_of(*std::max_element(blocks.begin(), blocks.end()));
}

double integrated_lufs(const Sound& s) {
    const Buf blocks = block_powers(s);
    auto gated_mean = [&](double threshold) {
        double sum = 0.0;
        std::size_t count = 0;
        for (double p : blocks)
            if (lufs_of(p) > threshold) sum += p, ++count;
        return count ? sum / double(count) : 0.0;
    };
    const double ungated = gated_mean(-70.0);
    if (ungated <= 0.0) return kSilent;
    return lufs_of(gated_mean(std::max(-70.0, lufs_of(ungated) - 10.0)));
}

double loudness_lufs(const Sound& s) { return s.loop ? integrated_lufs(s) : momentary_max_lufs(s); }

double energy_share_above(const Sound& s, double hz) {
    const auto [above, total] = energy_split(s, hz);
    return total > 0.0 ? above / total : 0.0;
}

double energy_share_below(const Sound& s, double hz) {
    const auto [above, total] = energy_split(s, hz);
    return total > 0.0 ? 1.0 - above / total : 0.0;
}

}  // namespace quill::synth
