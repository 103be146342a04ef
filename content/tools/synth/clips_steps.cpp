// Footsteps and landings: one foot contact per surface, composed into heel-toe steps and jumps.
#include <string>

#include "clips.h"
#include "recipes.h"

namespace quill::synth {

namespace {

// One foot meeting the surface; `force` 1 is a walking heel, ~2 a landing.
using Contact = Buf (*)(Rng&, double force);

// Hollow floorboards over a void: a low knock with a woody ring.
Buf wood(Rng& rng, double force) {
    const std::vector<Mode> board{{105, 0.07, 1.0},  {212, 0.05, 0.75}, {430, 0.035, 0.6},
                                  {790, 0.022, 0.45}, {1450, 0.012, 0.3}, {2600, 0.006, 0.15}};
    Buf out = normalized(strike(rng, detuned(rng, board, rng.range(0.9, 1.1), 0.05), 1200.0 * (0.6 + 0.4 * force)));
    mix(out, normalized(noise_hit(rng, 0.02, 0.0003, 0.003, 5000.0, 1500.0)), 0.0, 0.2);
    gain(out, force);
    return out;
}

// Hard heel on marble: a bright click, a short dense body and a little grit.
Buf stone(Rng& rng, double force) {
    const std::vector<Mode> slab{{150, 0.018, 0.6}, {620, 0.012, 0.4}, {1700, 0.008, 0.5},
                                 {3100, 0.005, 0.45}, {4700, 0.003, 0.3}};
    Buf out = normalized(strike(rng, detuned(rng, slab, rng.range(0.92, 1.08), 0.05), 5000.0 * (0.6 + 0.4 * force)));
    mix(out, normalized(noise_hit(rng, 0.015, 0.0002, 0.0022, 9000.0, 1800.0)), 0.0, 0.55);
    mix(out, normalized(thud(0.08, rng.range(115.0, 145.0), rng.range(75.0, 95.0), 0.01, 0.014)), 0.0, 0.3);
    Grains grit{0.07, Curve({{0.0, 300.0}, {0.07, 0.0}}), 2500.0, 8000.0, 2.0};
    mix(out, normalized(grains(rng, grit)), 0.004, 0.12);
    gain(out, force);
    return out;
}

// A steel service grating: ringing inharmonic plate modes, then the grate rattling in its frame.
Buf metal(Rng& rng, double force) {
    const double f0 = rng.range(360.0, 420.0);
    const double ratios[] = {1.0, 1.63, 2.37, 3.18, 4.02, 5.41, 6.9, 8.7, 11.2};
    const double taus[] = {0.12, 0.1, 0.09, 0.08, 0.065, 0.05, 0.04, 0.03, 0.022};
    const double amps[] = {0.5, 0.8, 0.7, 0.7, 0.6, 0.5, 0.4, 0.3, 0.2};
    std::vector<Mode> plate;
    for (int k = 0; k < 9; ++k) plate.push_back({f0 * ratios[k], taus[k] * (0.7 + 0.15 * force), amps[k]});
    Buf out = normalized(strike(rng, detuned(rng, plate, 1.0, 0.03), 6000.0 * (0.6 + 0.4 * force)));
    mix(out, normalized(thud(0.1, rng.range(95.0, 125.0), rng.range(62.0, 78.0), 0.01, 0.03)), 0.0, 0.35);
    mix(out, normalized(strike(rng, detuned(rng, plate, 1.31, 0.05), 5000.0)), rng.range(0.018, 0.03), 0.3);
    gain(out, force);
    return out;
}

// Packed earth: a dull thump and a little soil crunch.
Buf dirt(Rng& rng, double force) {
    Buf out = normalized(noise_hit(rng, 0.14, 0.002, 0.025, 700.0 + 150.0 * force));
    mix(out, normalized(thud(0.1, rng.range(80.0, 100.0), rng.range(52.0, 66.0), 0.01, 0.03)), 0.0, 0.5);
    Grains crunch{0.12, Curve({{0.0, 700.0}, {0.1, 40.0}}), 500.0, 2500.0, 1.5};
    mix(out, normalized(grains(rng, crunch)), 0.003, 0.3);
    gain(out, force);
    return out;
}

// Sand shifting under the sole: a soft granular hiss with almost no knock.
Buf sand(Rng& rng, double force) {
    const double len = 0.16 + 0.04 * force;
    Grains shift{len, Curve({{0.0, 0.0}, {0.02, 3500.0}, {len * 0.6, 900.0}, {len, 0.0}}), 1200.0, 6000.0, 1.2,
                 0.0003, 0.0012, 0.6};
    Buf out = normalized(grains(rng, shift));
    mix(out, normalized(noise_hit(rng, len, 0.015, 0.05, 5000.0, 1000.0)), 0.0, 0.3);
    mix(out, normalized(noise_hit(rng, 0.1, 0.004, 0.02, 300.0)), 0.0, 0.35);
    gain(out, force);
    return out;
}

// Long grass and leaves brushed aside, over soft ground.
Buf grass(Rng& rng, double force) {
    const double len = 0.2;
    Grains blades{len, Curve({{0.0, 0.0}, {0.03, 1500.0}, {len, 0.0}}), 2000.0, 7000.0, 2.0, 0.0004, 0.0015, 0.8};
    Buf out = normalized(grains(rng, blades));
    mix(out, normalized(whoosh(rng, len, Curve::exp({{0.0, 3500.0}, {len, 2400.0}}),
                               Curve({{0.0, 0.0}, {0.015, 1.0}, {len, 0.0}}), 0.8)),
        0.0, 0.55);
    mix(out, normalized(noise_hit(rng, 0.1, 0.003, 0.02, 260.0)), 0.0, 0.45);
    gain(out, force);
    return out;
}

// Loose gravel: many pebbles clicking against each other over a soft thump.
Buf gravel(Rng& rng, double force) {
    const double len = 0.2 + 0.05 * force;
    Grains pebbles{len, Curve({{0.0, 0.0}, {0.01, 1800.0 * force}, {0.1, 400.0}, {len, 0.0}}), 900.0, 4500.0,
                   6.0, 0.0005, 0.002, 1.0};
    Buf out = normalized(grains(rng, pebbles));
    mix(out, normalized(noise_hit(rng, 0.1, 0.002, 0.02, 420.0)), 0.0, 0.4);
    gain(out, force);
    return out;
}

// Ankle-deep water.
Buf water(Rng& rng, double force) {
    Buf out = normalized(splash(rng, 0.18 * force));
    gain(out, force);
    return out;
}

// Hotel carpet: a muffled thump and a faint fabric scuff.
Buf carpet(Rng& rng, double force) {
    Buf out = normalized(noise_hit(rng, 0.1, 0.004, 0.02, 320.0));
    lowpass(out, 450.0);
    mix(out, normalized(thud(0.08, rng.range(70.0, 90.0), rng.range(48.0, 60.0), 0.01, 0.02)), 0.0, 0.4);
    // A touch of upper-mid body so the step still reads on a phone speaker.
    mix(out, normalized(noise_hit(rng, 0.05, 0.003, 0.01, 1300.0, 500.0)), 0.0, 0.2);
    mix(out, normalized(whoosh(rng, 0.05, Curve::constant(1800.0), Curve({{0.0, 0.0}, {0.02, 1.0}, {0.05, 0.0}}), 0.7)),
        0.005, 0.08);
    gain(out, force);
    return out;
}

struct Surface {
    const char* name;
    Contact contact;
    double room;        // how much of the corridor is heard
    bool lands;
};

constexpr Surface kSurfaces[] = {
    {"wood", wood, 0.10, true},    {"stone", stone, 0.18, true}, {"metal", metal, 0.12, true},
    {"dirt", dirt, 0.0, true},     {"sand", sand, 0.0, false},   {"grass", grass, 0.0, false},
    {"gravel", gravel, 0.0, false}, {"water", water, 0.0, true}, {"carpet", carpet, 0.05, false},
};

// A floorboard giving under the weight.
Buf board_creak(Rng& rng, double length, double amount) {
    const double base = rng.range(200.0, 300.0);
    Creak c{length,
            Curve::exp({{0.0, base}, {length * 0.6, base * rng.range(1.2, 1.6)}, {length, base * 1.1}}),
            Curve({{0.0, 0.0}, {length * 0.3, 1.0}, {length, 0.0}}),
            {{330, 0.02, 1.0}, {690, 0.015, 0.8}, {1150, 0.012, 0.6}, {1900, 0.008, 0.4}, {3000, 0.005, 0.2}}};
    Buf b = normalized(creak(rng, c));
    gain(b, amount);
    return b;
}

Sound step(Rng& rng, const Surface& s, int variation) {
    Buf out;
    mix(out, s.contact(rng, rng.range(0.9, 1.1)), 0.0, 1.0);
    const double toe_at = rng.range(0.045, 0.075);
    mix(out, s.contact(rng, rng.range(0.4, 0.55)), toe_at, 1.0);
    if (s.contact == wood) {
        // Two of the four boards creak clearly, one faintly, one not at all.
        constexpr double amount[] = {0.1, 0.35, 0.0, 0.25};
        if (amount[variation] > 0.0) mix(out, board_creak(rng, rng.range(0.16, 0.28), amount[variation]), toe_at + 0.01);
    }
    if (s.room > 0.0) out = room(out, s.room);
    return one_shot(std::move(out));
}

Sound land(Rng& rng, const Surface& s) {
    Buf out;
    // Both feet, a few milliseconds apart, and the body's weight behind them.
    mix(out, s.contact(rng, 2.0), 0.0, 1.0);
    mix(out, s.contact(rng, 1.6), rng.range(0.012, 0.022), 1.0);
    Buf body = thud(0.3, 75.0, 45.0, 0.02, 0.07);
    saturate(body, 1.5);
    mix(out, body, 0.0, 0.8);
    mix(out, normalized(cloth(rng, 0.2, 0.8)), 0.0, 0.15);
    if (s.contact == wood) mix(out, board_creak(rng, 0.45, 0.5), 0.04);
    if (s.contact == metal) mix(out, s.contact(rng, 0.6), 0.09, 0.6);  // the grate bouncing back
    if (s.contact == water) mix(out, normalized(splash(rng, 0.6)), 0.0, 1.4);
    if (s.room > 0.0) out = room(out, s.room * 1.3);
    return one_shot(std::move(out));
}

// Brushing through a bush: leaves swept aside, twigs ticking, settling behind.
Sound foliage_rustle(Rng& rng, int variation) {
    const double len = 0.55 + 0.12 * variation;
    Grains leaves{len, Curve({{0.0, 0.0}, {0.08, 900.0}, {len * 0.45, 1400.0}, {len, 0.0}}), 1800.0, 7500.0, 2.5,
                  0.0005, 0.002, 0.8};
    Buf out = normalized(grains(rng, leaves));
    mix(out, normalized(whoosh(rng, len, Curve::exp({{0.0, 2200.0}, {len, 3800.0}}),
                               Curve({{0.0, 0.0}, {0.1, 1.0}, {len, 0.0}}), 0.9)),
        0.0, 0.5);
    for (int k = 0; k < 3 + variation; ++k) mix(out, normalized(metal_click(rng, rng.range(0.3, 0.5), 0.006)), rng.range(0.05, len * 0.8), 0.12);
    return one_shot(std::move(out));
}

// A sagging wire fence shaken: loose links clattering against the posts, then ringing out.
Sound fence_rattle(Rng& rng, int variation) {
    const double f0 = rng.range(520.0, 600.0) * (1.0 + 0.08 * variation);
    const std::vector<Mode> wire{{f0, 0.25, 0.6}, {f0 * 1.71, 0.18, 0.5}, {f0 * 2.63, 0.12, 0.4}, {f0 * 4.1, 0.08, 0.3}};
    Buf out;
    double t = 0.0;
    for (int k = 0; k < 9 + 2 * variation; ++k) {
        mix(out, normalized(metal_click(rng, rng.range(0.8, 1.4), 0.015)), t, 0.7 * (1.0 - 0.06 * k));
        t += rng.range(0.025, 0.07);
    }
    mix(out, normalized(strike(rng, detuned(rng, wire, 1.0, 0.04), 4000.0)), 0.0, 0.45);
    return one_shot(room(out, 0.15));
}

}  // namespace

void add_step_clips(std::vector<Clip>& out) {
    for (int v = 0; v < 3; ++v)
        out.push_back({"rustle_foliage_" + std::to_string(v + 1), [v](Rng& rng) { return foliage_rustle(rng, v); }});
    for (int v = 0; v < 2; ++v)
        out.push_back({"rattle_fence_" + std::to_string(v + 1), [v](Rng& rng) { return fence_rattle(rng, v); }});
    for (const Surface& s : kSurfaces) {
        for (int v = 0; v < 4; ++v)
            out.push_back({"step_" + std::string(s.name) + "_" + std::to_string(v + 1),
                           [&s, v](Rng& rng) { return step(rng, s, v); }});
        if (s.lands) out.push_back({"land_" + std::string(s.name), [&s](Rng& rng) { return land(rng, s); }});
    }
}

}  // namespace quill::synth
