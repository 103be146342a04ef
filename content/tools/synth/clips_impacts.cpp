// Bullet and thrown-object impacts, one per surface the level is built from.
#include "clips.h"
#include "recipes.h"

namespace quill::synth {

namespace {

Buf crack(Rng& rng, double tau, double hp_hz) { return normalized(noise_hit(rng, tau * 12.0, 0.0001, tau, 0.0, hp_hz)); }

// The layers draw from one shared rng in sequence, so adding, removing or reordering a random
// layer also changes the ones rendered after it. The same holds for the other recipes here; thud
// takes no rng and disturbs nothing.
Sound impact_wood(Rng& rng) {
    Buf out = crack(rng, 0.0015, 1500.0);
    // Must come before the first mix, because gain scales the whole buffer: here only the crack
    // drops to 0.6, under a plank mixed in at 1.0.
    gain(out, 0.6);
    const std::vector<Mode> plank{{260, 0.03, 0.6}, {610, 0.025, 1.0}, {1150, 0.018, 0.8}, {1900, 0.012, 0.6}, {3100, 0.007, 0.4}};
    mix(out, normalized(strike(rng, detuned(rng, plank, 1.0, 0.05), 9000.0)), 0.0, 1.0);
    // The curve's last point repeats the 0.09 length, so the splinters thin out to nothing exactly
    // as the layer ends. Change both together.
    Grains splinters{0.09, Curve({{0.0, 2500.0}, {0.09, 0.0}}), 1500.0, 6000.0, 2.5};
    mix(out, normalized(grains(rng, splinters)), 0.002, 0.3);
    return one_shot(room(out, 0.15, 0.35));
}

Sound impact_metal(Rng& rng) {
    Buf out = crack(rng, 0.001, 2500.0);
    gain(out, 0.5);
    // Three parallel arrays, one entry per partial; the loop bound of 7 is written by hand and has
    // to follow them. The second partial lands at 650 * 1.59 = 1033.5 Hz, decays over 0.1 and is
    // the loudest, above the fundamental's 0.7.
    const double ratios[] = {1.0, 1.59, 2.14, 2.65, 3.3, 4.4, 5.7};
    const double taus[] = {0.12, 0.1, 0.085, 0.07, 0.055, 0.04, 0.03};
    const double amps[] = {0.7, 1.0, 0.8, 0.7, 0.5, 0.4, 0.3};
    std::vector<Mode> plate;
    for (int k = 0; k < 7; ++k) plate.push_back({650.0 * ratios[k], taus[k], amps[k]});
    mix(out, normalized(strike(rng, detuned(rng, plate, 1.0, 0.03), 14000.0)), 0.0, 1.0);
    // A ricochet whining off.
    Buf whine(frames(0.3));
    // Phase is counted in cycles and summed sample by sample, because the frequency keeps
    // changing; multiplying the current frequency by t would bend the glide.
    double phase = 0.0;
    for (std::size_t i = 0; i < whine.size(); ++i) {
        const double t = time_of(i);
        // The base glides geometrically from 4200 to 2400 Hz over 0.3 s, passing about 3175 Hz at
        // the halfway point, with a 1% wobble 31 times a second on top. The 0.3 has to match the
        // length of the whine buffer.
        phase += (4200.0 * std::pow(2400.0 / 4200.0, t / 0.3)) * (1.0 + 0.01 * std::sin(kTwoPi * 31.0 * t)) / kRate;
        whine[i] = std::sin(kTwoPi * phase) * bump(t, 0.0, 0.3);
    }
    mix(out, whine, 0.01, 0.12);
    return one_shot(room(out, 0.15, 0.35));
}

Sound impact_stone(Rng& rng) {
    Buf out = crack(rng, 0.002, 1800.0);
    // Decays of 5 to 12 ms, against 30 to 120 ms for the metal plate, make this a knock with no
    // ring.
    const std::vector<Mode> slab{{400, 0.012, 0.6}, {1300, 0.01, 0.7}, {2700, 0.007, 0.6}, {4600, 0.005, 0.4}};
    mix(out, normalized(strike(rng, detuned(rng, slab, 1.0, 0.05), 12000.0)), 0.0, 0.7);
    Grains chips{0.12, Curve({{0.0, 4000.0}, {0.12, 0.0}}), 2000.0, 7000.0, 3.0};
    mix(out, normalized(grains(rng, chips)), 0.002, 0.45);
    mix(out, normalized(noise_hit(rng, 0.3, 0.005, 0.08, 7000.0, 2500.0)), 0.0, 0.15);  // dust
    mix(out, normalized(thud(0.08, 140.0, 90.0, 0.01, 0.015)), 0.0, 0.25);
    return one_shot(room(out, 0.15, 0.35));
}

Sound impact_dirt(Rng& rng) {
    Buf out = normalized(noise_hit(rng, 0.15, 0.001, 0.03, 900.0));
    mix(out, normalized(thud(0.12, 100.0, 60.0, 0.01, 0.03)), 0.0, 0.6);
    Grains spray{0.2, Curve({{0.0, 1500.0}, {0.2, 0.0}}), 500.0, 3000.0, 1.5};
    mix(out, normalized(grains(rng, spray)), 0.002, 0.4);
    // A second, later grain layer. Its rate climbs from zero to a peak at 0.1 s and it is mixed in
    // at 0.1 s, so the falling dirt is thickest 0.2 s after the hit and gone by 0.4 s.
    Grains fall{0.3, Curve({{0.0, 0.0}, {0.1, 200.0}, {0.3, 0.0}}), 800.0, 3000.0, 2.0};
    mix(out, normalized(grains(rng, fall)), 0.1, 0.15);
    return one_shot(std::move(out));
}

Sound impact_flesh(Rng& rng) {
    Buf out = thud(0.2, 130.0, 65.0, 0.01, 0.03);
    // Saturation depends on the level going in, so it comes before the gain: the 0.45 then makes
    // room for the other layers without changing the distortion.
    saturate(out, 3.0);
    gain(out, 0.45);
    // A wet smack with a knock of bone in it, so it reads on a small speaker.
    mix(out, normalized(noise_hit(rng, 0.1, 0.001, 0.025, 1000.0, 160.0)), 0.0, 0.9);
    mix(out, normalized(strike(rng, {{230, 0.03, 1.0}, {480, 0.02, 0.6}, {900, 0.012, 0.3}}, 2000.0)), 0.0, 0.6);
    // The band sweeps down from 1400 to 380 Hz while the level peaks after 3 ms; with the 2 ms
    // offset the peak falls 5 ms after the hit.
    mix(out, normalized(whoosh(rng, 0.09, Curve::exp({{0.0, 1400.0}, {0.09, 380.0}}),
                               Curve({{0.0, 0.0}, {0.003, 1.0}, {0.09, 0.0}}), 5.0)),
        0.002, 0.5);
    Grains wet{0.08, Curve::constant(800.0), 600.0, 2000.0, 4.0};
    mix(out, normalized(grains(rng, wet)), 0.004, 0.2);
    return one_shot(std::move(out));
}

Sound impact_glass(Rng& rng) {
    Buf out = crack(rng, 0.002, 2000.0);
    gain(out, 0.7);
    // The shards thin out in two stages, from 400 to 250 in the first 50 ms and then slowly to
    // zero at 0.35 s, which gives a dense break followed by a sparse tinkle.
    mix(out, normalized(shards(rng, 0.35, Curve({{0.0, 400.0}, {0.05, 250.0}, {0.35, 0.0}}), 2500.0, 10000.0)), 0.0, 0.8);
    mix(out, normalized(noise_hit(rng, 0.3, 0.002, 0.06, 9000.0, 3000.0)), 0.0, 0.2);
    return one_shot(room(out, 0.15, 0.35));
}

Sound impact_water(Rng& rng) {
    Buf out = normalized(noise_hit(rng, 0.05, 0.0005, 0.01, 0.0, 1000.0), 0.6);
    // The offsets stage the hit: the slap at 0, one larger bubble at 6 ms, then the cluster of
    // small ones from 10 ms.
    mix(out, normalized(bubble(rng, 420.0, 0.03, 0.8)), 0.006, 0.4);
    mix(out, normalized(bubbles(rng, 8, 0.2, 500.0, 2200.0, 0.01, 0.03)), 0.01, 0.8);
    Buf spray = whoosh(rng, 0.25, Curve::exp({{0.0, 4000.0}, {0.25, 2000.0}}),
                       Curve({{0.0, 0.0}, {0.005, 1.0}, {0.25, 0.0}}), 1.2);
    // Filtered before it is normalised, since the filter changes the peak; the 0.35 below then
    // applies to the spray as it is heard.
    lowpass(spray, 7000.0);
    mix(out, normalized(spray), 0.0, 0.35);
    Grains drops{0.3, Curve({{0.0, 0.0}, {0.05, 400.0}, {0.3, 0.0}}), 1500.0, 5000.0, 6.0};
    mix(out, normalized(grains(rng, drops)), 0.02, 0.3);
    return one_shot(std::move(out));
}

Sound impact_sand(Rng& rng) {
    Buf out = normalized(noise_hit(rng, 0.12, 0.001, 0.04, 5000.0, 900.0));
    // The last three values override fields that the other grain layers among these impacts leave
    // at their defaults. The initialiser is positional, so their order matters.
    Grains burst{0.15, Curve({{0.0, 6000.0}, {0.15, 0.0}}), 1500.0, 7000.0, 1.2, 0.0003, 0.001, 0.6};
    mix(out, normalized(grains(rng, burst)), 0.0, 0.7);
    mix(out, normalized(thud(0.08, 90.0, 60.0, 0.01, 0.02)), 0.0, 0.3);
    mix(out, normalized(noise_hit(rng, 0.3, 0.05, 0.1, 4000.0, 1500.0)), 0.05, 0.2);  // sand raining back
    // Runs after the last mix so that it dulls the whole sum; a layer added below this line would
    // stay bright.
    lowpass(out, 9000.0);
    return one_shot(std::move(out));
}

Sound impact_grass(Rng& rng) {
    Buf out = normalized(noise_hit(rng, 0.1, 0.001, 0.02, 600.0), 0.8);
    Grains blades{0.15, Curve({{0.0, 2500.0}, {0.15, 0.0}}), 2000.0, 7000.0, 2.0};
    mix(out, normalized(grains(rng, blades)), 0.0, 0.6);
    mix(out, normalized(whoosh(rng, 0.15, Curve::constant(3000.0), Curve({{0.0, 0.0}, {0.01, 1.0}, {0.15, 0.0}}), 0.9)),
        0.0, 0.4);
    lowpass(out, 9000.0);
    return one_shot(std::move(out));
}

Sound impact_gravel(Rng& rng) {
    Buf out = crack(rng, 0.0015, 1500.0);
    gain(out, 0.8);
    Grains pebbles{0.2, Curve({{0.0, 3000.0}, {0.2, 0.0}}), 1000.0, 5000.0, 8.0};
    mix(out, normalized(grains(rng, pebbles)), 0.0, 0.8);
    const std::vector<Mode> pebble{{1700, 0.008, 1.0}, {3100, 0.006, 0.7}, {4800, 0.004, 0.5}};
    // Three stray pebbles click after the main burst. Each is retuned by 0.8 to 1.3, so the 1700
    // Hz partial lands between 1360 and 2210 Hz before detuning, and each gets its own random
    // start from 0.12 to 0.35 s, so they may overlap.
    for (int k = 0; k < 3; ++k)
        mix(out, normalized(strike(rng, detuned(rng, pebble, rng.range(0.8, 1.3), 0.05), 12000.0)), rng.range(0.12, 0.35),
            rng.range(0.2, 0.35));
    mix(out, normalized(thud(0.08, 120.0, 80.0, 0.01, 0.015)), 0.0, 0.3);
    return one_shot(std::move(out));
}

// Blade and blunt hits: heavier, lower and slower than a bullet's crack.

Sound melee_wood(Rng& rng) {
    Buf out = normalized(thud(0.18, 150.0, 80.0, 0.004, 0.05), 0.9);
    // Lower and longer than the bullet's plank: the first partial is 190 Hz with a decay of 0.05,
    // against 260 Hz and 0.03.
    const std::vector<Mode> plank{{190, 0.05, 1.0}, {430, 0.04, 0.8}, {880, 0.025, 0.5}, {1500, 0.015, 0.3}};
    mix(out, normalized(strike(rng, detuned(rng, plank, 1.0, 0.05), 5000.0)), 0.0, 0.8);
    Grains splinters{0.12, Curve({{0.0, 1800.0}, {0.12, 0.0}}), 1200.0, 5000.0, 2.5};
    mix(out, normalized(grains(rng, splinters)), 0.004, 0.35);
    return one_shot(room(out, 0.15, 0.35));
}

Sound melee_metal(Rng& rng) {
    Buf out = crack(rng, 0.002, 1200.0);
    gain(out, 0.4);
    // A bar rung hard: low partials that ring on.
    const std::vector<Mode> bar{{420, 0.45, 1.0}, {622, 0.35, 0.8}, {853, 0.25, 0.6}, {1138, 0.16, 0.45}, {1495, 0.1, 0.3}};
    // Detuned by just 0.02, where the wood and stone hits use 0.05; the first partial decays over
    // 0.45, long enough for its pitch to be heard clearly.
    mix(out, normalized(strike(rng, detuned(rng, bar, 1.0, 0.02), 9000.0)), 0.0, 1.0);
    mix(out, normalized(thud(0.1, 160.0, 110.0, 0.003, 0.03)), 0.0, 0.4);
    return one_shot(room(out, 0.2, 0.4));
}

Sound melee_stone(Rng& rng) {
    Buf out = normalized(thud(0.12, 170.0, 120.0, 0.003, 0.03), 0.8);
    const std::vector<Mode> slab{{320, 0.02, 0.8}, {900, 0.015, 0.6}, {2100, 0.01, 0.4}};
    mix(out, normalized(strike(rng, detuned(rng, slab, 1.0, 0.05), 8000.0)), 0.0, 0.7);
    Grains grit{0.25, Curve({{0.0, 2500.0}, {0.25, 0.0}}), 1500.0, 6000.0, 3.0};
    mix(out, normalized(grains(rng, grit)), 0.003, 0.4);  // grit scraped off the edge
    return one_shot(room(out, 0.15, 0.35));
}

Sound melee_dirt(Rng& rng) {
    Buf out = normalized(thud(0.2, 95.0, 50.0, 0.006, 0.06));
    mix(out, normalized(noise_hit(rng, 0.15, 0.002, 0.05, 700.0)), 0.0, 0.6);
    Grains crumbs{0.25, Curve({{0.0, 1200.0}, {0.25, 0.0}}), 400.0, 2500.0, 1.5};
    mix(out, normalized(grains(rng, crumbs)), 0.01, 0.3);
    return one_shot(std::move(out));
}

}  // namespace

// Only pairs names with recipes; no sound is rendered here. Entries are appended, so whatever the
// vector already holds stays in front.
void add_impact_clips(std::vector<Clip>& out) {
    out.push_back({"impact_wood", impact_wood});
    out.push_back({"impact_metal", impact_metal});
    out.push_back({"impact_stone", impact_stone});
    out.push_back({"impact_dirt", impact_dirt});
    out.push_back({"impact_flesh", impact_flesh});
    out.push_back({"impact_glass", impact_glass});
    out.push_back({"impact_water", impact_water});
    out.push_back({"impact_sand", impact_sand});
    out.push_back({"impact_grass", impact_grass});
    out.push_back({"impact_gravel", impact_gravel});
    // Second takes of the surfaces shot most, so a burst does not repeat one sound.
    out.push_back({"impact_wood_2", impact_wood});
    // Same function as impact_metal: the two takes differ only through the state of the Rng each
    // one is run with.
    out.push_back({"impact_metal_2", impact_metal});
    out.push_back({"impact_stone_2", impact_stone});
    out.push_back({"impact_dirt_2", impact_dirt});
    out.push_back({"impact_flesh_2", impact_flesh});
    out.push_back({"impact_glass_2", impact_glass});
    out.push_back({"melee_impact_wood", melee_wood});
    out.push_back({"melee_impact_metal", melee_metal});
    out.push_back({"melee_impact_stone", melee_stone});
    out.push_back({"melee_impact_dirt", melee_dirt});
}

}  // namespace quill::synth
