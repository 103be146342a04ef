// The shared sound-making blocks: struck modes, stick-slip friction, grains, water and voices.
#include "recipes.h"

namespace quill::synth {

// The filter starts from rest and works in place, so the first samples carry its onset and
// whatever would ring past the last sample is cut off. The three filters below work the same way.
void lowpass(Buf& b, double hz, double q) {
    auto f = Biquad::lowpass(hz, q);
    for (double& v : b) v = f.tick(v);
}
void highpass(Buf& b, double hz, double q) {
    auto f = Biquad::highpass(hz, q);
    for (double& v : b) v = f.tick(v);
}
void bandpass(Buf& b, double hz, double q) {
    auto f = Biquad::bandpass(hz, q);
    for (double& v : b) v = f.tick(v);
}
void peak_eq(Buf& b, double hz, double q, double gain_db) {
    auto f = Biquad::peak(hz, q, gain_db);
    for (double& v : b) v = f.tick(v);
}
void gain(Buf& b, double g) {
    for (double& v : b) v *= g;
}

Buf noise(Rng& rng, double length) {
    Buf b(frames(length));
    for (double& v : b) v = rng.bi();
    return b;
}

// The envelope goes on before the filters, so they also soften the burst's edge, and the taper
// comes last because the filters ring on after the envelope. A cutoff of zero or less skips that
// filter, as metal_click() does with lp_hz.
Buf noise_hit(Rng& rng, double length, double attack, double tau, double lp_hz, double hp_hz) {
    Buf b = noise(rng, length);
    shape(b, [&](double t) { return attack_decay(t, attack, tau); });
    if (lp_hz > 0.0) lowpass(b, lp_hz);
    if (hp_hz > 0.0) highpass(b, hp_hz);
    taper_end(b, 0.02);
    return b;
}

// Phase is summed in cycles sample by sample, because sin(2 pi hz t) with a moving hz would land
// on the wrong pitch. With f0 = 120, f1 = 50 and glide = 0.03, the pitch 30 ms in is 50 + 70 *
// 0.37, about 76 Hz. glide is a divisor and must be above zero.
Buf thud(double length, double f0, double f1, double glide, double tau, double attack) {
    Buf b(frames(length));
    double phase = 0.0;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = time_of(i);
        const double hz = f1 + (f0 - f1) * std::exp(-t / glide);
        phase += hz / kRate;
        b[i] = std::sin(kTwoPi * phase) * attack_decay(t, attack, tau);
    }
    taper_end(b, 0.02);
    return b;
}

// One shared pulse drives a resonator per mode, and the outputs are summed. Random numbers go only
// into the pulse, so the number of modes does not change how many are drawn. An empty mode list
// gives silence.
Buf strike(Rng& rng, const std::vector<Mode>& modes, double hardness, double roughness) {
    double longest = 0.0;
    for (const auto& m : modes) longest = std::max(longest, m.tau);
    // Impulse through two one-pole lowpasses: unit area, so hardness only changes brightness.
    const std::size_t nc = frames(5.0 / (kTwoPi * hardness) + 0.0008) + 2;
    Buf pulse(nc, 0.0);
    pulse[0] = 1.0;
    // Contact noise covers the first 0.8 ms. nc includes the same 0.8 ms, so this loop stays
    // inside the pulse.
    for (std::size_t i = 0; i < frames(0.0008); ++i) pulse[i] += roughness * 0.02 * rng.bi();
    OnePole a(hardness), b(hardness);
    for (double& v : pulse) v = b.lp(a.lp(v));
    // Seven times the longest tau leaves an exponential decay at e^-7, about 0.0009 of its start,
    // so the cut is not heard as a click.
    Buf out(nc + frames(longest * 7.0), 0.0);
    for (const auto& m : modes) {
        Resonator r(m.hz, m.tau);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] += m.amp * r.tick(i < nc ? pulse[i] : 0.0);
    }
    return out;
}

// Decay varies twice as much as pitch, and level four times. With bi() within -1 to 1, a spread of
// 0.04 means 4 %, 8 % and 16 %. The level factor has a floor of 0.05 but the decay factor has
// none, so spread must stay below 0.5 to keep tau positive.
std::vector<Mode> detuned(Rng& rng, std::vector<Mode> modes, double pitch, double spread) {
    for (auto& m : modes) {
        m.hz *= pitch * (1.0 + spread * rng.bi());
        m.tau *= 1.0 + 2.0 * spread * rng.bi();
        m.amp *= std::max(0.05, 1.0 + 4.0 * spread * rng.bi());
    }
    return modes;
}

// A phase counts cycles of rate(t), and each wrap is one slip: a single-sample impulse into the
// resonators of the body. Weak noise between the slips adds grit.
Buf creak(Rng& rng, const Creak& c) {
    const std::size_t n = frames(c.length);
    Wander drift(rng, 5.0, c.length + 1.0);
    Buf slips(n, 0.0);
    double phase = rng.uni(), jit = 1.0;
    for (std::size_t i = 0; i < n; ++i) {
        const double t = time_of(i);
        const double a = c.amp(t);
        phase += c.rate(t) * (1.0 + c.wobble * drift(t)) * jit / kRate;
        double x = c.grit * 0.2 * a * rng.bi();
        if (phase >= 1.0) {
            phase -= std::floor(phase);
            // The new factor holds until the next slip, so whole gaps vary in length rather than
            // single samples. The clamp keeps a rare large gauss() from stalling the creak or
            // turning it backwards.
            jit = std::clamp(1.0 + c.jitter * rng.gauss(), 0.5, 1.6);
            x += a * (0.55 + 0.45 * rng.uni());
        }
        slips[i] = x;
    }
    double longest = 0.0;
    for (const auto& m : c.body) longest = std::max(longest, m.tau);
    Buf out(n + frames(longest * 6.0), 0.0);
    for (const auto& m : c.body) {
        Resonator r(m.hz, m.tau);
        for (std::size_t i = 0; i < out.size(); ++i) out[i] += m.amp * r.tick(i < n ? slips[i] : 0.0);
    }
    return out;
}

// Grains start at random times by thinning: candidates come at the constant rate `most`, and each
// is kept with probability density(t) / most. With most = 500 and a density of 125, one in four
// survives, giving 125 per second.
Buf grains(Rng& rng, const Grains& g) {
    Buf out(frames(g.length + g.max_len + 0.05), 0.0);
    // The tiny floor keeps the division below finite when the density is zero throughout; the gaps
    // then become so long that the loop ends at once.
    double most = 1e-9;
    for (int k = 0; k <= 256; ++k) most = std::max(most, g.density(g.length * k / 256.0));
    double t = 0.0;
    while (true) {
        t += -std::log(1.0 - rng.uni()) / most;
        if (t >= g.length) break;
        if (rng.uni() * most >= g.density(t)) continue;
        const double len = rng.range(g.min_len, g.max_len);
        // Even steps in the exponent spread the grains evenly over octaves. From 1200 to 5000 Hz,
        // a draw of 0.5 gives about 2449 Hz, not the midpoint 3100.
        const double hz = g.lo_hz * std::pow(g.hi_hz / g.lo_hz, rng.uni());
        // A spread of 0 makes every grain equally loud, while 1 gives many faint ones and a few
        // strong ones. The cap at 4 stops one rare draw from dominating a normalized mix.
        const double level = (1.0 - g.spread) + g.spread * std::min(4.0, -std::log(1.0 - rng.uni()));
        const std::size_t nl = std::max<std::size_t>(2, frames(len));
        // A bandpass decays with time constant q / (pi hz), so this runs the filter on for three
        // of them after its input ends. For q = 6 at 1200 Hz that is about 4.8 ms.
        const std::size_t ring = frames(3.0 * g.q / (kPi * hz));
        const std::size_t off = frames(t);
        Svf f;
        for (std::size_t j = 0; j < nl + ring && off + j < out.size(); ++j) {
            const double w = j < nl ? std::sin(kPi * double(j) / double(nl)) * rng.bi() : 0.0;
            out[off + j] += level * f.band(w, hz, g.q);
        }
    }
    return out;
}

Buf whoosh(Rng& rng, double length, const Curve& centre, const Curve& amp, double q) {
    // Two bandpass stages: air noise has steep skirts, not a hiss reaching up to 20 kHz.
    Buf b(frames(length));
    Svf f1, f2;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = time_of(i);
        const double c = centre(t);
        // Two equal stages in series narrow the band to about 0.64 of one stage's, so each runs at
        // 0.65 q and the pair comes out near q. The level curve is applied after the filters, so
        // their ringing cannot blur its shape.
        b[i] = f2.band(f1.band(rng.bi(), c, q * 0.65), c, q * 0.65) * amp(t);
    }
    return b;
}

// The pitch climbs from hz towards hz * (1 + rise) with the same time constant as the decay. For
// 280 Hz and a rise of 0.9 it heads for 532 Hz and is near 439 Hz after one tau.
Buf bubble(Rng& rng, double hz, double tau, double rise) {
    Buf b(frames(tau * 6.0 + 0.002));
    double phase = rng.uni() * 0.1;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = time_of(i);
        // Rises steeply at first and settles, so a long ring cannot chirp off into the treble.
        phase += hz * (1.0 + rise * (1.0 - std::exp(-t / tau))) / kRate;
        b[i] = std::sin(kTwoPi * phase) * attack_decay(t, 0.0008, tau);
    }
    return b;
}

Buf bubbles(Rng& rng, int count, double spread, double lo_hz, double hi_hz, double tau_lo, double tau_hi) {
    Buf out;
    for (int k = 0; k < count; ++k) {
        const double hz = lo_hz * std::pow(hi_hz / lo_hz, rng.uni());
        // Big bubbles ring longer and lower; small ones chirp quickly.
        const double tau = rng.range(tau_lo, tau_hi) * std::sqrt(lo_hz / hz);
        // The product of two draws crowds the bubbles towards the start: the mean onset is a
        // quarter of spread rather than half.
        const double at = spread * rng.uni() * rng.uni();
        mix(out, bubble(rng, hz, tau, rng.range(0.4, 1.4)), at, rng.range(0.3, 1.0));
    }
    return out;
}

// A ring of one period of filtered noise is read round and round, and each sample read is replaced
// by a damped average with its neighbour. The averaging wears down high partials faster than low
// ones, as on a real string.
Buf pluck(Rng& rng, double hz, double length, double decay, double brightness) {
    // The period is a whole number of samples, so 440 Hz becomes 100 rather than 100.2. At least
    // two are needed, or the average would have no neighbour.
    const std::size_t period = std::max<std::size_t>(2, std::size_t(kRate / hz + 0.5));
    Buf line(period);
    OnePole tone(brightness);
    for (double& v : line) v = tone.lp(rng.bi());
    // Applied once per period, this brings the level to 1/e after `decay` seconds, before the
    // averaging takes its share. At 440 Hz and 0.5 s that is 220 passes at about 0.9955.
    const double loss = std::exp(-1.0 / (hz * decay));
    Buf out(frames(length));
    std::size_t at = 0;
    for (double& v : out) {
        v = line[at];
        const std::size_t nx = (at + 1) % period;
        line[at] = loss * 0.5 * (line[at] + line[nx]);
        at = nx;
    }
    return out;
}

Buf room(const Buf& dry, double wet, double size) { return with_reverb(dry, wet, 0.3 + 0.9 * size, 0.25 + 0.6 * size, 4500.0, 0.5 + size); }

Buf cloth(Rng& rng, double length, double brightness) {
    Wander flutter(rng, 45.0, length + 1.0), centre(rng, 7.0, length + 1.0);
    Buf b(frames(length));
    Svf f, f2;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = time_of(i);
        // Only the positive swings of flutter lift the level, and the power sharpens them into
        // separate rustles over a constant floor of 0.3.
        const double crinkle = 0.3 + 0.7 * std::pow(std::max(0.0, flutter(t)), 1.5);
        const double c = 2000.0 * brightness * (1.0 + 0.45 * centre(t));
        b[i] = f2.band(f.band(rng.bi(), c, 0.8), c, 0.8) * bump(t, 0.0, length) * crinkle;
    }
    // The level is set before the fibres go in, so their 0.25 is a share of a known level.
    scale_to(b);
    Grains fibres{length, Curve({{0.0, 0.0}, {length * 0.5, 500.0}, {length, 0.0}}), 3000.0 * brightness,
                  9000.0, 2.0, 0.0003, 0.001, 0.8};
    mix(b, normalized(grains(rng, fibres)), 0.0, 0.25);
    return b;
}

// Each layer is normalized before mixing, so the gains alone set the balance, whatever level a
// recipe returns.
Buf splash(Rng& rng, double size) {
    Buf out;
    const double len = 0.25 + 0.8 * size;
    // The slap on the surface, then the cavity collapsing into a deep plunk.
    mix(out, normalized(noise_hit(rng, 0.12, 0.001, 0.012 + 0.025 * size, 1600.0 - 600.0 * size, 150.0)), 0.0, 0.7);
    // A bigger splash plunks lower, longer and later: 280 Hz with a 30 ms tau at 12 ms for size 0,
    // against 150 Hz with 80 ms at 42 ms for size 1.
    mix(out, normalized(bubble(rng, 280.0 - 130.0 * size, 0.03 + 0.05 * size, 0.9)), 0.012 + 0.03 * size, 0.7);
    // Spray thrown up, falling back as droplets and bubbles.
    Buf spray = whoosh(rng, len, Curve::exp({{0.0, 3000.0}, {len, 1500.0}}),
                       Curve({{0.0, 0.0}, {0.01, 1.0}, {len * 0.35, 0.3}, {len, 0.0}}), 1.2);
    lowpass(spray, 6500.0);
    mix(out, normalized(spray), 0.004, 0.3);
    // len is at least 0.25 s for any size from 0 up, which keeps the fixed 40 ms keyframe ahead of
    // the last one.
    Grains drops{len, Curve({{0.0, 0.0}, {0.04, 300.0 + 700.0 * size}, {len, 20.0}}), 1200.0, 5000.0, 6.0,
                 0.0005, 0.002, 1.0};
    mix(out, normalized(grains(rng, drops)), 0.02, 0.45);
    mix(out, normalized(bubbles(rng, int(8 + 30 * size), len * 0.8, 350.0, 1600.0, 0.012, 0.04)), 0.02, 0.8);
    // The water sloshing back.
    mix(out, normalized(whoosh(rng, len, Curve::constant(480.0), Curve({{0.0, 0.0}, {len * 0.3, 1.0}, {len, 0.0}}), 0.8)),
        0.03, 0.25);
    return out;
}

// Onsets are thinned as in grains(), but each one is a small struck piece with three partials. The
// last pieces ring on past `length`.
Buf shards(Rng& rng, double length, const Curve& density, double lo_hz, double hi_hz) {
    Buf out;
    double most = 1e-9;
    for (int k = 0; k <= 128; ++k) most = std::max(most, density(length * k / 128.0));
    for (double t = 0.0;;) {
        t += -std::log(1.0 - rng.uni()) / most;
        if (t >= length) break;
        if (rng.uni() * most >= density(t)) continue;
        const double hz = lo_hz * std::pow(hi_hz / lo_hz, rng.uni());
        const double tau = rng.range(0.008, 0.07);
        std::vector<Mode> piece{{hz, tau, 1.0},
                                {hz * rng.range(1.4, 1.9), tau * 0.7, rng.range(0.3, 0.8)},
                                {hz * rng.range(2.3, 3.1), tau * 0.45, rng.range(0.2, 0.5)}};
        // Partials near half the sample rate are dropped. A piece whose lowest partial is above
        // the limit loses all three and adds only silence.
        std::erase_if(piece, [](const Mode& m) { return m.hz > 16000.0; });
        const double level = std::min(3.0, -std::log(1.0 - rng.uni()));
        mix(out, strike(rng, piece, 14000.0, 0.5), t, level);
    }
    return out;
}

// No high modes are dropped here as they are in shards(), so a pitch above about 2.38 can push the
// 8900 Hz mode, detuned by 4 %, past half the sample rate.
Buf metal_click(Rng& rng, double pitch, double tau) {
    std::vector<Mode> part{{1750.0, tau * 1.2, 0.6}, {2900.0, tau, 1.0}, {4400.0, tau * 0.7, 0.8},
                           {6500.0, tau * 0.45, 0.5}, {8900.0, tau * 0.3, 0.3}};
    Buf b = normalized(strike(rng, detuned(rng, part, pitch, 0.04), 12000.0, 0.6));
    mix(b, normalized(noise_hit(rng, 0.006, 0.0001, 0.0006, 0.0, 3000.0)), 0.0, 0.5);
    return b;
}

Buf scrape(Rng& rng, double length, double centre_hz, double q, double grit_rate) {
    Wander w(rng, 18.0, length + 1.0);
    Buf b(frames(length));
    Svf f, f2;
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = time_of(i);
        const double c = centre_hz * (1.0 + 0.25 * w(t));
        b[i] = f2.band(f.band(rng.bi(), c, q * 0.65), c, q * 0.65) * (0.6 + 0.4 * w(t + 7.0)) * bump(t, 0.0, length);
    }
    scale_to(b);
    // The grit sits around the scrape's own band, from 0.7 to 2 times its centre, so moving
    // centre_hz moves both layers together.
    Grains grit{length, Curve({{0.0, 0.0}, {length * 0.5, grit_rate}, {length, 0.0}}), centre_hz * 0.7,
                centre_hz * 2.0, 4.0, 0.0004, 0.0015, 1.0};
    mix(b, normalized(grains(rng, grit)), 0.0, 0.5);
    return b;
}

// Returns five formant frequencies in Hz. Case matters, since 'i' and 'I' are different vowels,
// and an unlisted letter falls back to the evenly spaced neutral set instead of failing.
Vowel vowel(char c) {
    switch (c) {
        case 'a': return {{730, 1090, 2440, 3400, 4000}};  // father
        case 'o': return {{570, 840, 2410, 3300, 3900}};   // ought
        case 'u': return {{300, 870, 2240, 3300, 3900}};   // boot
        case 'U': return {{440, 1020, 2240, 3300, 3900}};  // book
        case 'e': return {{530, 1840, 2480, 3400, 4000}};  // bet
        case 'i': return {{270, 2290, 3010, 3500, 4200}};  // beet
        case 'I': return {{390, 1990, 2550, 3500, 4100}};  // bit
        case 'A': return {{660, 1720, 2410, 3400, 4000}};  // bat
        case 'x': return {{640, 1190, 2390, 3400, 4000}};  // but
        default: return {{500, 1500, 2500, 3500, 4500}};   // relaxed open breath
    }
}

namespace {

// Derivative of a Rosenberg glottal pulse over one period; the sharp closure excites the tract.
double glottal(double p) {
    // norm makes the dip at closure exactly -1, and the opening hump then peaks at close / open,
    // about 0.38. Both parts have the area 2 * close / pi with opposite signs, so a full period
    // adds no DC. The remaining 0.42 of the period is closed and silent.
    constexpr double open = 0.42, close = 0.16, norm = 2.0 * close / kPi;
    if (p < open) return norm * 0.5 * kPi / open * std::sin(kPi * p / open);
    if (p < open + close) return -norm * 0.5 * kPi / close * std::sin(0.5 * kPi * (p - open) / close);
    return 0.0;
}

}  // namespace

// A source of glottal pulses and filtered noise runs through five parallel formant filters.
// v.vowels needs at least one keyframe, and they must be in time order.
Buf voice(Rng& rng, const Voice& v) {
    const std::size_t n = frames(v.length);
    static constexpr double widths[5] = {80, 95, 130, 200, 260};
    static constexpr double gains[5] = {1.0, -0.8, 0.5, -0.35, 0.25};
    Svf tract[5];
    Wander drift(rng, 3.0, v.length + 1.0);
    OnePole hiss(7000.0);
    double phase = 0.0, jit = 1.0, loud = 1.0;
    bool odd = false;
    // The extra 30 ms has no source and lets the formants ring out.
    Buf out(n + frames(0.03), 0.0);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const double t = time_of(i);
        double src = 0.0;
        if (i < n) {
            const double f0 = v.pitch(t) * (1.0 + v.vibrato * std::sin(kTwoPi * v.vibrato_hz * t)) *
                              (1.0 + v.flutter * drift(t)) * jit;
            phase += f0 / kRate;
            // Jitter, shimmer and roughness change only as a new cycle starts, where the pulse is
            // near zero, so the steps do not click.
            if (phase >= 1.0) {
                phase -= std::floor(phase);
                jit = std::clamp(1.0 + v.jitter * rng.gauss(), 0.7, 1.3);
                loud = std::max(0.0, 1.0 + v.shimmer * rng.bi());
                odd = !odd;
                // Weakening every other cycle makes the pattern repeat over two periods, which
                // brings in a tone an octave below. A roughness of 0.3 alternates between 0.7 and
                // full level.
                if (odd) loud *= 1.0 - v.roughness;
            }
            const double b = std::clamp(v.breath(t), 0.0, 1.0);
            // Aspiration puffs with the glottis when voiced and flows steadily in a whisper.
            const double puff = phase < 0.6 ? 1.0 : 1.0 - 0.7 * (1.0 - b);
            src = ((1.0 - b) * glottal(phase) * loud + b * 0.9 * hiss.lp(rng.bi()) * puff) * v.amp(t);
        }
        // Formant targets between the vowel keyframes.
        const auto& keys = v.vowels;
        std::size_t k = 0;
        while (k + 1 < keys.size() && keys[k + 1].first <= t) ++k;
        Vowel a = vowel(keys[k].second), b = a;
        double u = 0.0;
        if (k + 1 < keys.size()) {
            b = vowel(keys[k + 1].second);
            // The search above stops with the next keyframe later than t, so the divisor is
            // positive once the current one has been reached. Before the first keyframe the clamp
            // holds u at 0.
            u = std::clamp((t - keys[k].first) / (keys[k + 1].first - keys[k].first), 0.0, 1.0);
            u = u * u * (3.0 - 2.0 * u);
        }
        // Parallel formants with alternating signs: unlike a cascade of five poles it keeps the
        // upper formants' air instead of rolling everything off above 4 kHz.
        double y = 0.0;
        for (int f = 0; f < 5; ++f) {
            // Formants glide by ratio, not by difference: halfway from 1090 to 2290 Hz is about
            // 1580 Hz. v.tract then scales all five together, as a shorter or longer throat would.
            const double hz = a.f[f] * std::pow(b.f[f] / a.f[f], u) * v.tract;
            // The filter's Q is centre over bandwidth, so 730 Hz with a width of 80 gives about 9.
            // The filters keep their state from sample to sample, which lets the vowels glide
            // without clicks.
            y += gains[f] * tract[f].band(src, hz, hz / (widths[f] * v.bandwidth));
        }
        out[i] = y;
    }
    // Scaling comes before the saturation because the amount of distortion depends on the level
    // going in.
    scale_to(out);
    saturate(out, v.drive);
    return out;
}

}  // namespace quill::synth
