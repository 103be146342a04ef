// The synthesiser's signal kit: seeded noise, envelopes, filters, resonators and a room reverb.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <string_view>
#include <utility>
#include <vector>

namespace quill::synth {

inline constexpr double kRate = 44100.0;
inline constexpr double kPi = std::numbers::pi;
inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

using Buf = std::vector<double>;

inline std::size_t frames(double seconds) {
    return seconds <= 0.0 ? 0 : static_cast<std::size_t>(seconds * kRate + 0.5);
}
inline double time_of(std::size_t i) { return double(i) / kRate; }
inline double db(double decibels) { return std::pow(10.0, decibels / 20.0); }

// splitmix64: tiny, fast and identical on every platform, unlike the std distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    // A clip's seed comes from its name, so adding a clip never changes another one.
    static Rng for_name(std::string_view name) {
        uint64_t h = 1469598103934665603ull;
        for (unsigned char c : name) h = (h ^ c) * 1099511628211ull;
        return Rng(h);
    }
    uint64_t next() {
        uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uni() { return double(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double bi() { return uni() * 2.0 - 1.0; }                   // [-1, 1)
    double range(double a, double b) { return a + (b - a) * uni(); }
    int below(int n) { return n <= 0 ? 0 : int(next() % uint64_t(n)); }
    double gauss() {
        const double u = std::max(uni(), 1e-300);
        return std::sqrt(-2.0 * std::log(u)) * std::cos(kTwoPi * uni());
    }
    Rng fork() { return Rng(next()); }

private:
    uint64_t state_;
};

// ---- envelopes and control curves ----

// Raised-cosine attack, then exponential decay with 1/e time `tau`.
inline double attack_decay(double t, double attack, double tau) {
    if (t < 0.0) return 0.0;
    if (t < attack) return 0.5 - 0.5 * std::cos(kPi * t / attack);
    return std::exp(-(t - attack) / tau);
}

// Smooth 0..1..0 bump over [start, start + length].
inline double bump(double t, double start, double length) {
    if (t <= start || t >= start + length) return 0.0;
    return 0.5 - 0.5 * std::cos(kTwoPi * (t - start) / length);
}

// Piecewise curve through (time, value) points, held flat outside them. Geometric
// curves interpolate ratios, which is how pitch and cutoff sweeps should move.
class Curve {
public:
    Curve(std::initializer_list<std::pair<double, double>> points, bool geometric = false)
        : points_(points), geometric_(geometric) {}
    Curve(std::vector<std::pair<double, double>> points, bool geometric = false)
        : points_(std::move(points)), geometric_(geometric) {}
    static Curve constant(double v) { return Curve({{0.0, v}}); }
    static Curve exp(std::initializer_list<std::pair<double, double>> points) { return Curve(points, true); }

    double operator()(double t) const {
        if (points_.empty()) return 0.0;
        if (t <= points_.front().first) return points_.front().second;
        if (t >= points_.back().first) return points_.back().second;
        auto it = std::upper_bound(points_.begin(), points_.end(), t,
                                   [](double x, const auto& p) { return x < p.first; });
        const auto& b = *it;
        const auto& a = *(it - 1);
        const double u = (t - a.first) / (b.first - a.first);
        if (geometric_ && a.second > 0.0 && b.second > 0.0)
            return a.second * std::pow(b.second / a.second, u);
        return a.second + (b.second - a.second) * u;
    }

private:
    std::vector<std::pair<double, double>> points_;
    bool geometric_;
};

// Smooth random motion in [-1, 1]: Catmull-Rom through random points `rate` per second.
// A periodic one repeats exactly every `period` seconds, for loops.
class Wander {
public:
    Wander(Rng& rng, double rate, double seconds) : rate_(rate) {
        const std::size_t n = std::size_t(seconds * rate) + 4;
        for (std::size_t i = 0; i < n; ++i) points_.push_back(rng.bi());
    }
    static Wander periodic(Rng& rng, int points, double period) {
        Wander w(rng, double(points) / period, period);
        w.points_.resize(std::size_t(points));
        w.periodic_ = true;
        return w;
    }
    double operator()(double t) const {
        const double x = std::max(t, 0.0) * rate_;
        const auto i = static_cast<long long>(std::floor(x));
        const double u = x - double(i);
        const double p0 = at(i - 1), p1 = at(i), p2 = at(i + 1), p3 = at(i + 2);
        const double v = p1 + 0.5 * u * (p2 - p0 + u * (2.0 * p0 - 5.0 * p1 + 4.0 * p2 - p3 +
                                                         u * (3.0 * (p1 - p2) + p3 - p0)));
        return std::clamp(v, -1.0, 1.0);
    }

private:
    double at(long long i) const {
        const auto n = static_cast<long long>(points_.size());
        if (periodic_) return points_[std::size_t(((i % n) + n) % n)];
        return points_[std::size_t(std::clamp(i, 0ll, n - 1))];
    }
    std::vector<double> points_;
    double rate_;
    bool periodic_ = false;
};

// ---- noise colours ----

class PinkNoise {
public:
    double tick(Rng& rng) { return filter(rng.bi()); }
    // Colours a given white sample, for noise that must repeat around a loop.
    double filter(double w) {
        b0_ = 0.99886 * b0_ + w * 0.0555179;
        b1_ = 0.99332 * b1_ + w * 0.0750759;
        b2_ = 0.96900 * b2_ + w * 0.1538520;
        b3_ = 0.86650 * b3_ + w * 0.3104856;
        b4_ = 0.55000 * b4_ + w * 0.5329522;
        b5_ = -0.7616 * b5_ - w * 0.0168980;
        const double out = b0_ + b1_ + b2_ + b3_ + b4_ + b5_ + b6_ + w * 0.5362;
        b6_ = w * 0.115926;
        return out * 0.11;
    }

private:
    double b0_ = 0, b1_ = 0, b2_ = 0, b3_ = 0, b4_ = 0, b5_ = 0, b6_ = 0;
};

// Leaky-integrated white noise: the rumble under storms and blasts.
class BrownNoise {
public:
    double tick(Rng& rng) { return filter(rng.bi()); }
    double filter(double w) { return z_ = 0.995 * z_ + 0.1 * w; }

private:
    double z_ = 0.0;
};

// ---- filters ----

class OnePole {
public:
    explicit OnePole(double hz = 1000.0) { set(hz); }
    void set(double hz) { a_ = 1.0 - std::exp(-kTwoPi * std::min(hz, 0.45 * kRate) / kRate); }
    double lp(double x) { return z_ += a_ * (x - z_); }
    double hp(double x) { return x - lp(x); }

private:
    double a_ = 0.0, z_ = 0.0;
};

// Second-order section from the usual cookbook formulas, transposed direct form II.
class Biquad {
public:
    static Biquad lowpass(double hz, double q = 0.7071) { return make(hz, q, Kind::Low, 0.0); }
    static Biquad highpass(double hz, double q = 0.7071) { return make(hz, q, Kind::High, 0.0); }
    static Biquad bandpass(double hz, double q) { return make(hz, q, Kind::Band, 0.0); }
    static Biquad peak(double hz, double q, double gain_db) { return make(hz, q, Kind::Peak, gain_db); }

    double tick(double x) {
        const double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    enum class Kind { Low, High, Band, Peak };
    static Biquad make(double hz, double q, Kind kind, double gain_db) {
        Biquad f;
        const double w = kTwoPi * std::clamp(hz, 5.0, 0.45 * kRate) / kRate;
        const double cw = std::cos(w), alpha = std::sin(w) / (2.0 * q);
        double b0 = 0, b1 = 0, b2 = 0, a0 = 1, a1 = -2.0 * cw, a2 = 0;
        switch (kind) {
            case Kind::Low: b0 = b2 = (1.0 - cw) / 2.0; b1 = 1.0 - cw; a0 = 1.0 + alpha; a2 = 1.0 - alpha; break;
            case Kind::High: b0 = b2 = (1.0 + cw) / 2.0; b1 = -(1.0 + cw); a0 = 1.0 + alpha; a2 = 1.0 - alpha; break;
            case Kind::Band: b0 = alpha; b1 = 0.0; b2 = -alpha; a0 = 1.0 + alpha; a2 = 1.0 - alpha; break;
            case Kind::Peak: {
                const double A = std::pow(10.0, gain_db / 40.0);
                b0 = 1.0 + alpha * A; b1 = -2.0 * cw; b2 = 1.0 - alpha * A;
                a0 = 1.0 + alpha / A; a2 = 1.0 - alpha / A;
                break;
            }
        }
        f.b0_ = b0 / a0; f.b1_ = b1 / a0; f.b2_ = b2 / a0; f.a1_ = a1 / a0; f.a2_ = a2 / a0;
        return f;
    }
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Trapezoidal state-variable filter: stays stable while its cutoff is swept every sample.
class Svf {
public:
    struct Out { double low, band, high, band_norm; };
    Out tick(double x, double hz, double q) {
        const double g = std::tan(kPi * std::clamp(hz, 10.0, 0.45 * kRate) / kRate);
        const double k = 1.0 / q;
        const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
        const double v3 = x - ic2_;
        const double v1 = a1 * ic1_ + a2 * v3;
        const double v2 = ic2_ + a2 * ic1_ + a3 * v3;
        ic1_ = 2.0 * v1 - ic1_;
        ic2_ = 2.0 * v2 - ic2_;
        return {v2, v1, x - k * v1 - v2, k * v1};
    }
    double low(double x, double hz, double q = 0.7071) { return tick(x, hz, q).low; }
    double high(double x, double hz, double q = 0.7071) { return tick(x, hz, q).high; }
    double band(double x, double hz, double q) { return tick(x, hz, q).band_norm; }

private:
    double ic1_ = 0.0, ic2_ = 0.0;
};

// Two-pole resonator whose impulse response is a unit sine decaying with 1/e time `tau`:
// one vibrating mode of a struck plank, plate or casing.
class Resonator {
public:
    Resonator(double hz, double tau) {
        const double w = kTwoPi * std::min(hz, 0.45 * kRate) / kRate;
        const double r = std::exp(-1.0 / (tau * kRate));
        c1_ = 2.0 * r * std::cos(w);
        c2_ = -r * r;
        gain_ = std::sin(w);
    }
    double tick(double x) {
        const double y = gain_ * x + c1_ * y1_ + c2_ * y2_;
        y2_ = y1_;
        y1_ = y;
        return y;
    }

private:
    double c1_, c2_, gain_, y1_ = 0.0, y2_ = 0.0;
};

// Feedback-delay-network room: eight lines mixed through a Householder matrix, each damped
// above `damp_hz`, after a short allpass diffuser. `t60` is the decay time, `size` scales the
// room (1 is a large hall), and `variant` shifts the line lengths for a decorrelated twin.
class Reverb {
public:
    Reverb(double t60, double size, double damp_hz = 5000.0, int variant = 0) {
        static constexpr int lines[kLines] = {1031, 1327, 1523, 1789, 2053, 2311, 2617, 2927};
        static constexpr int diffusers[4] = {142, 107, 379, 277};
        for (int k = 0; k < kLines; ++k) {
            const auto len = std::size_t(std::max(16.0, (lines[k] + 37 * variant * (k % 3)) * size));
            lines_[k].buf.assign(len, 0.0);
            lines_[k].gain = std::pow(10.0, -3.0 * double(len) / (std::max(t60, 0.05) * kRate));
            lines_[k].damp.set(damp_hz);
        }
        for (int k = 0; k < 4; ++k)
            diffusers_[k].buf.assign(std::size_t(std::max(4.0, (diffusers[k] + 11 * variant) * std::min(size, 1.0))), 0.0);
    }
    double tick(double x) {
        for (auto& d : diffusers_) {
            const double z = d.buf[d.i];
            const double v = x + 0.7 * z;
            d.buf[d.i] = v;
            if (++d.i == d.buf.size()) d.i = 0;
            x = z - 0.7 * v;
        }
        double outs[kLines], sum = 0.0;
        for (int k = 0; k < kLines; ++k) {
            auto& l = lines_[k];
            outs[k] = l.damp.lp(l.buf[l.i]) * l.gain;
            sum += outs[k];
        }
        const double fold = 2.0 / kLines * sum;
        double out = 0.0;
        for (int k = 0; k < kLines; ++k) {
            auto& l = lines_[k];
            l.buf[l.i] = outs[k] - fold + ((k & 1) ? -x : x);
            if (++l.i == l.buf.size()) l.i = 0;
            out += (k & 2) ? -outs[k] : outs[k];
        }
        return out * 0.35;
    }

private:
    static constexpr int kLines = 8;
    struct Line { Buf buf; std::size_t i = 0; double gain = 0.0; OnePole damp; };
    struct Diffuser { Buf buf; std::size_t i = 0; };
    Line lines_[kLines];
    Diffuser diffusers_[4];
};

// ---- buffer helpers ----

// Adds `src` into `dst` starting at `at` seconds, growing `dst` to fit.
inline void mix(Buf& dst, const Buf& src, double at = 0.0, double gain = 1.0) {
    if (&dst == &src) {  // an echo of itself: growing dst would pull src out from under us
        const Buf copy = src;
        mix(dst, copy, at, gain);
        return;
    }
    const std::size_t off = frames(at);
    if (dst.size() < off + src.size()) dst.resize(off + src.size(), 0.0);
    for (std::size_t i = 0; i < src.size(); ++i) dst[off + i] += gain * src[i];
}

// Adds `src` into a loop buffer, wrapping past its end, so an event may straddle the seam.
inline void mix_wrap(Buf& dst, const Buf& src, double at, double gain = 1.0) {
    if (dst.empty()) return;
    if (&dst == &src) {
        const Buf copy = src;
        mix_wrap(dst, copy, at, gain);
        return;
    }
    const std::size_t off = frames(at) % dst.size();
    for (std::size_t i = 0; i < src.size(); ++i) dst[(off + i) % dst.size()] += gain * src[i];
}

// Folds everything past `length` frames back onto the start: a loop that rings through its seam.
inline void wrap_to(Buf& b, std::size_t length) {
    if (b.size() <= length || length == 0) {
        b.resize(length, 0.0);
        return;
    }
    for (std::size_t i = length; i < b.size(); ++i) b[i % length] += b[i];
    b.resize(length);
}

// Fades the last `seconds` (at most a quarter of the buffer) to zero, so a layer cut to
// length does not click where it stops.
inline void taper_end(Buf& b, double seconds) {
    const std::size_t n = std::min(frames(seconds), b.size() / 4);
    for (std::size_t i = 0; i < n; ++i) b[b.size() - 1 - i] *= 0.5 - 0.5 * std::cos(kPi * double(i) / double(n));
}

inline double peak_of(const Buf& b) {
    double p = 0.0;
    for (double v : b) p = std::max(p, std::abs(v));
    return p;
}

inline void scale_to(Buf& b, double peak = 1.0) {
    const double p = peak_of(b);
    if (p <= 0.0) return;
    for (double& v : b) v *= peak / p;
}

inline Buf normalized(Buf b, double peak = 1.0) {
    scale_to(b, peak);
    return b;
}

// Soft clipping; keeps the peak of a unit signal at 1 so drive only changes the colour.
inline void saturate(Buf& b, double drive) {
    if (drive <= 0.0) return;
    const double norm = 1.0 / std::tanh(drive);
    for (double& v : b) v = std::tanh(drive * v) * norm;
}

// Runs a stateful per-sample process over a loop twice and keeps the second pass, so the
// process's memory at the seam is what the loop's own end left there: a seamless repeat.
template <class F>
Buf loop_process(const Buf& in, F&& f) {
    Buf out(in.size());
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < in.size(); ++i) out[i] = f(in[i], i);
    return out;
}

// Dry signal plus its room, with `tail` seconds of ring-out appended.
inline Buf with_reverb(const Buf& dry, double wet, double t60, double size, double damp_hz = 5000.0,
                       double tail = 1.0, double dry_gain = 1.0) {
    Reverb room(t60, size, damp_hz);
    Buf out(dry.size() + frames(tail), 0.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double x = i < dry.size() ? dry[i] : 0.0;
        out[i] = dry_gain * x + wet * room.tick(x);
    }
    return out;
}

// A room swelling up *into* the sound: the reverb of the reversed sound, reversed back.
// The result starts `tail` seconds before the sound does: mix the dry sound in at `tail`.
inline Buf reverse_swell(const Buf& dry, double t60, double size, double tail) {
    Buf back(dry.rbegin(), dry.rend());
    Buf wet = with_reverb(back, 1.0, t60, size, 4000.0, tail, 0.0);
    std::reverse(wet.begin(), wet.end());
    return wet;
}

}  // namespace quill::synth
