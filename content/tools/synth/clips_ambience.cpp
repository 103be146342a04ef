// Seamless loops: the hotel's drone, the storm, the tension pad, the elevator's hum and the
// sound of being under water.
//
// Everything in a loop repeats exactly: tones have a whole number of cycles per loop, slow
// motion comes from periodic Wanders, filters and rooms run twice around the loop
// (loop_process), and one-off events are mixed with wrap-around so they may cross the seam.
#include "clips.h"
#include "recipes.h"

namespace quill::synth {

namespace {

// The nearest frequency with a whole number of cycles in a loop of `length` seconds.
double on_loop(double hz, double length) { return std::round(hz * length) / length; }

double loop_sine(double hz, std::size_t i, double phase = 0.0) {
    const double cycles = hz * double(i) / kRate + phase;
    return std::sin(kTwoPi * (cycles - std::floor(cycles)));
}

// Band-limited sawtooth (polyBLEP) at phase p with per-sample step dt.
double saw(double p, double dt) {
    double v = 2.0 * p - 1.0;
    if (p < dt) {
        const double x = p / dt;
        v -= x + x - x * x - 1.0;
    } else if (p > 1.0 - dt) {
        const double x = (p - 1.0) / dt;
        v -= x * x + x + x + 1.0;
    }
    return v;
}

Buf white(Rng& rng, std::size_t n) {
    Buf b(n);
    for (double& v : b) v = rng.bi();
    return b;
}

// Wind through gaps: doubly bandpassed noise whose centre and strength drift around the loop.
Buf wind(Rng& rng, double length, double centre, double q, double depth) {
    const Wander pitch = Wander::periodic(rng, 7, length), gust = Wander::periodic(rng, 5, length);
    Svf f1, f2;
    return loop_process(white(rng, frames(length)), [&](double x, std::size_t i) {
        const double t = time_of(i);
        const double c = centre * std::pow(2.0, depth * pitch(t));
        const double g = 0.5 + 0.5 * gust(t);
        return f2.band(f1.band(x, c, q), c, q) * g * g;
    });
}

// Far away down the corridor: dull, and mostly room.
Buf distant(Buf b, double lp_hz) {
    lowpass(b, lp_hz);
    return with_reverb(b, 0.9, 2.5, 1.0, 2500.0, 2.0, 0.35);
}

Sound amb_hotel(Rng& rng) {
    constexpr double L = 10.0;
    const std::size_t n = frames(L);
    Buf ch[2];
    for (int c = 0; c < 2; ++c) {
        Rng r = rng.fork();
        // The building's drone: a low fifth beating slowly against itself.
        constexpr double tones[][2] = {{55.0, 1.0}, {55.3, 0.8}, {82.5, 0.5}, {110.2, 0.35}, {165.0, 0.2}, {220.4, 0.1}};
        double phases[6];
        for (double& p : phases) p = r.uni();
        Buf drone(n);
        for (std::size_t i = 0; i < n; ++i) {
            double v = 0.0;
            for (int k = 0; k < 6; ++k) v += tones[k][1] * loop_sine(tones[k][0], i, phases[k]);
            drone[i] = v * (0.75 + 0.25 * loop_sine(0.1, i, 0.3 * c));
        }
        scale_to(drone);
        saturate(drone, 1.5);
        ch[c] = normalized(drone, 0.35);
        PinkNoise pink;
        auto tone_lp = Biquad::lowpass(400.0);
        mix(ch[c], normalized(loop_process(white(r, n), [&](double x, std::size_t) { return tone_lp.tick(pink.filter(x)); })),
            0.0, 0.15);
        mix(ch[c], normalized(wind(r, L, 500.0, 2.5, 0.8)), 0.0, 0.45);
        mix(ch[c], normalized(wind(r, L, 1400.0, 18.0, 0.3)), 0.0, 0.08);  // a window whistling
    }
    // Two distant creaks and a knock, panned apart.
    const std::vector<Mode> door{{180, 0.012, 0.8}, {410, 0.01, 1.0}, {760, 0.008, 0.8}, {1250, 0.006, 0.6}, {2100, 0.005, 0.4}};
    for (int k = 0; k < 2; ++k) {
        const double len = rng.range(1.0, 1.5);
        Creak c{len, Curve::exp({{0.0, rng.range(60.0, 90.0)}, {len * 0.5, rng.range(150.0, 200.0)}, {len, 110.0}}),
                Curve({{0.0, 0.0}, {len * 0.4, 1.0}, {len, 0.0}}), door, 0.02, 0.1, 0.2};
        const Buf far = normalized(distant(creak(rng, c), 1800.0));
        const double at = k == 0 ? 2.3 : 6.8;
        mix_wrap(ch[0], far, at, k == 0 ? 0.6 : 0.25);
        mix_wrap(ch[1], far, at + 0.004, k == 0 ? 0.25 : 0.6);
    }
    Buf knocks = normalized(strike(rng, {{140, 0.04, 1.0}, {330, 0.03, 0.7}, {700, 0.02, 0.4}}, 1500.0));
    mix(knocks, knocks, 0.26, 0.8);
    const Buf far_knocks = normalized(distant(knocks, 1200.0));
    mix_wrap(ch[0], far_knocks, 4.6, 0.3);
    mix_wrap(ch[1], far_knocks, 4.6, 0.36);
    return loop_of(std::move(ch[0]), std::move(ch[1]));
}

// Rolling thunder: brown noise swelling in several rolls, brighter at the crack.
Buf thunder(Rng& rng, double length, double level) {
    Buf b(frames(length));
    BrownNoise brown;
    Svf f;
    const Wander crackle(rng, 20.0, length + 1.0);
    std::vector<std::pair<double, double>> rolls;  // start, width
    for (double t = 0.0, w = 0.8; t < length - w; t += w * rng.range(0.5, 0.8), w *= 1.25) rolls.push_back({t, w});
    for (std::size_t i = 0; i < b.size(); ++i) {
        const double t = time_of(i);
        double env = 0.0, weight = 1.0;
        for (const auto& [start, width] : rolls) {
            env += weight * bump(t, start, width);
            weight *= 0.72;
        }
        b[i] = f.low(brown.tick(rng), 120.0 + 800.0 * std::exp(-t / 0.4)) * env * (0.7 + 0.3 * crackle(t));
    }
    scale_to(b);
    saturate(b, 2.0);
    gain(b, level);
    return b;
}

Sound amb_storm(Rng& rng) {
    constexpr double L = 10.0;
    const std::size_t n = frames(L);
    Buf ch[2];
    for (int c = 0; c < 2; ++c) {
        Rng r = rng.fork();
        PinkNoise pink;
        auto hp = Biquad::highpass(500.0), lp = Biquad::lowpass(7000.0);
        const Wander swell = Wander::periodic(r, 6, L);
        ch[c] = normalized(loop_process(white(r, n), [&](double x, std::size_t i) {
            return lp.tick(hp.tick(pink.filter(x))) * (0.85 + 0.15 * swell(time_of(i)));
        }), 0.5);
        // Drops on the windows and sills, and fatter ones landing in puddles.
        Buf drops = grains(r, {L, Curve::constant(1800.0), 2000.0, 9000.0, 2.0, 0.0002, 0.0008, 1.0});
        wrap_to(drops, n);
        mix(ch[c], normalized(drops), 0.0, 0.3);
        Buf plinks = grains(r, {L, Curve::constant(12.0), 1500.0, 4000.0, 12.0, 0.0005, 0.001, 1.0});
        wrap_to(plinks, n);
        mix(ch[c], normalized(plinks), 0.0, 0.2);
        mix(ch[c], normalized(wind(r, L, 420.0, 1.5, 0.6)), 0.0, 0.2);
        // Rain through a window is soft on top.
        auto soft = Biquad::lowpass(8000.0);
        ch[c] = loop_process(ch[c], [&](double x, std::size_t) { return soft.tick(x); });
    }
    // A gutter dripping on the left.
    for (int k = 0; k < 8; ++k) {
        const Buf drip = normalized(bubble(rng, rng.range(1900.0, 2300.0), 0.01, 0.8));
        const double at = k * 1.25 + rng.range(0.0, 0.1);
        mix_wrap(ch[0], drip, at, 0.12);
        mix_wrap(ch[1], drip, at + 0.002, 0.05);
    }
    const Buf rumble = thunder(rng, 6.5, 1.0), faint = thunder(rng, 3.0, 0.35);
    for (int c = 0; c < 2; ++c) {
        mix_wrap(ch[c], rumble, 2.5 + 0.012 * c);
        mix_wrap(ch[c], faint, 8.2 + 0.012 * (1 - c));
    }
    return loop_of(std::move(ch[0]), std::move(ch[1]));
}

// A cluster of minor seconds and a tritone, swelling open and shut once a loop.
Sound amb_tension(Rng& rng) {
    constexpr double L = 8.0;
    const std::size_t n = frames(L);
    constexpr double notes[] = {110.0, 116.54, 164.81, 174.61, 233.08};
    Buf ch[2];
    for (int c = 0; c < 2; ++c) {
        Rng r = rng.fork();
        struct Osc { double hz, phase, cycles, lfo_phase; };
        std::vector<Osc> oscs;
        for (double note : notes)
            for (double detune : {-0.25, 0.125 + 0.125 * c})
                oscs.push_back({on_loop(note, L) + detune, r.uni(), double(1 + r.below(3)), r.uni()});
        auto swell = [&](std::size_t i) { return 0.5 - 0.5 * loop_sine(1.0 / L, i, 0.25 + 0.1 * c); };
        Buf src(n);
        for (std::size_t i = 0; i < n; ++i) {
            double v = 0.0;
            for (const auto& o : oscs) {
                const double cycles = o.hz * double(i) / kRate + o.phase;
                const double level = 0.6 + 0.4 * loop_sine(o.cycles / L, i, o.lfo_phase);
                v += level * saw(cycles - std::floor(cycles), o.hz / kRate);
            }
            src[i] = v;
        }
        Svf f;
        Buf pad = loop_process(src, [&](double x, std::size_t i) {
            return f.low(x, 220.0 * std::pow(2.0, 3.0 * swell(i)), 1.6);
        });
        scale_to(pad);
        // Glass overtones rubbing, a sub, and breath-like air following the swell.
        const double g1 = on_loop(1318.5, L), g2 = on_loop(1321.0, L);
        Buf extra(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double s = swell(i);
            extra[i] = 0.06 * s * s * (loop_sine(g1, i) + loop_sine(g2, i, 0.3)) + 0.25 * (0.4 + 0.6 * s) * loop_sine(55.0, i);
        }
        mix(pad, extra);
        PinkNoise pink;
        auto air_band = Biquad::bandpass(700.0, 1.0);
        Buf air = loop_process(white(r, n), [&](double x, std::size_t i) { return air_band.tick(pink.filter(x)) * swell(i); });
        mix(pad, normalized(air), 0.0, 0.1);
        Reverb hall(4.0, 1.0, 3000.0, c);
        ch[c] = loop_process(pad, [&](double x, std::size_t) { return x + 0.5 * hall.tick(x); });
    }
    return loop_of(std::move(ch[0]), std::move(ch[1]));
}

Sound elevator_hum(Rng& rng) {
    constexpr double L = 6.0;
    const std::size_t n = frames(L);
    Buf out(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Mains hum, and the motor's whine breathing twice a loop.
        const double hum = loop_sine(100.0, i) + 0.5 * loop_sine(150.0, i, 0.2) + 0.35 * loop_sine(200.0, i, 0.4) +
                           0.2 * loop_sine(300.0, i, 0.1);
        const double whine = (0.35 * loop_sine(437.5, i) + 0.12 * loop_sine(875.0, i, 0.3)) * (0.75 + 0.25 * loop_sine(2.0 / L, i));
        out[i] = 0.5 * hum + whine;
    }
    scale_to(out);
    saturate(out, 1.2);
    gain(out, 0.6);
    const Wander shudder = Wander::periodic(rng, 12, L);
    Svf lf;
    BrownNoise brown;
    Buf rumble = loop_process(white(rng, n), [&](double x, std::size_t i) {
        return lf.low(brown.filter(x), 180.0) * (0.7 + 0.3 * shudder(time_of(i)));
    });
    mix(out, normalized(rumble), 0.0, 0.35);
    mix(out, normalized(wind(rng, L, 1500.0, 2.0, 0.2)), 0.0, 0.05);  // air in the shaft
    for (int k = 0; k < 3; ++k) {
        Buf rattle = metal_click(rng, rng.range(0.6, 0.9), 0.02);
        mix(rattle, metal_click(rng, rng.range(0.6, 0.9), 0.02), rng.range(0.03, 0.06), 0.7);
        lowpass(rattle, 3000.0);
        mix_wrap(out, normalized(rattle), rng.range(0.0, L), 0.12);
    }
    return loop_of(std::move(out));
}

// A fire in an old hearth: a low breathing roar under sparse crackles, looped seamlessly.
Sound fire_crackle(Rng& rng) {
    constexpr double L = 4.0;
    const std::size_t n = frames(L);
    BrownNoise brown;
    Svf f;
    const Wander breath = Wander::periodic(rng, 4, L);
    Buf out = normalized(loop_process(white(rng, n), [&](double x, std::size_t i) {
        return f.low(brown.filter(x), 500.0) * (0.7 + 0.3 * breath(time_of(i)));
    }), 0.5);
    for (int k = 0; k < 34; ++k)
        mix_wrap(out, normalized(noise_hit(rng, 0.02, 0.0001, rng.range(0.001, 0.004), 0.0, rng.range(1500.0, 4000.0))),
                 rng.range(0.0, L), rng.range(0.2, 0.7));
    return loop_of(std::move(out));
}

// Under water: the pressure's low roar, the muffled pulse of blood in the ears, and bubbles
// escaping now and then, all dulled as through a wall of water.
Sound amb_underwater(Rng& rng) {
    constexpr double L = 8.0;
    const std::size_t n = frames(L);
    const Wander swell = Wander::periodic(rng, 6, L);
    // A slow heartbeat felt more than heard: 64 a minute, a whole number per loop; the same
    // in both ears.
    Buf pulse(n);
    const double beat = L / std::round(L * 64.0 / 60.0);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = std::fmod(time_of(i) + 0.5 * beat, beat);  // the seam falls between beats
        const double thump = std::exp(-t * 18.0) + (t > 0.22 ? 0.6 * std::exp(-(t - 0.22) * 22.0) : 0.0);
        pulse[i] = thump * loop_sine(on_loop(48.0, L), i);
    }
    scale_to(pulse);
    Buf ch[2];
    for (int c = 0; c < 2; ++c) {
        Rng r = rng.fork();
        Svf lf1, lf2;
        BrownNoise brown;
        Buf out = loop_process(white(r, n), [&](double x, std::size_t i) {
            const double k = 180.0 * std::pow(2.0, 0.6 * swell(time_of(i)));
            return lf2.low(lf1.low(brown.filter(x), k), k) * (0.75 + 0.25 * swell(time_of(i)));
        });
        scale_to(out);
        mix(out, pulse, 0.0, 0.35);
        // Bubbles breaking loose far off and near, dulled.
        for (int k = 0; k < 4; ++k) {
            Buf b = bubbles(r, 6 + r.below(8), 0.5, 220.0, 1200.0, 0.03, 0.08);
            lowpass(b, 1400.0);
            mix_wrap(out, normalized(b), r.range(0.0, L), r.range(0.15, 0.35));
        }
        Reverb tank(1.6, 0.6, 900.0, c);
        ch[c] = loop_process(out, [&](double x, std::size_t) { return x + 0.4 * tank.tick(x); });
    }
    return loop_of(std::move(ch[0]), std::move(ch[1]));
}

}  // namespace

void add_ambience_clips(std::vector<Clip>& out) {
    out.push_back({"amb_hotel", amb_hotel});
    out.push_back({"amb_storm", amb_storm});
    out.push_back({"amb_tension", amb_tension});
    out.push_back({"elevator_hum", elevator_hum});
    out.push_back({"fire_crackle", fire_crackle});
    out.push_back({"amb_underwater", amb_underwater});
}

}  // namespace quill::synth
