// Bodies and voices: the player's breath, pain and swimming, the killer's screams, the ghosts.
#include <string>

#include "clips.h"
#include "recipes.h"

namespace quill::synth {

namespace {

// ---- the player ----

// Two ragged breaths, in and out, exactly two seconds long; silent at the seam so it loops.
Sound breath_heavy(Rng& rng) {
    // The loop length. The two breaths are spaced 1.0 s apart below, so a different L also needs a
    // different spacing or count.
    constexpr double L = 2.0;
    std::vector<std::pair<double, double>> amp{{0.0, 0.0}}, breath{{0.0, 1.0}};
    std::vector<std::pair<double, char>> vowels;
    for (int k = 0; k < 2; ++k) {
        // The jitter is small enough to keep the curve points in time order and inside the loop:
        // the first falls at 0.02 s at the earliest, the first breath ends by 0.95, the second
        // starts no sooner than 1.02 and ends by 1.95, ahead of the closing point at 2.0.
        const double o = k * 1.0 + rng.range(-0.02, 0.02);
        // The breath in peaks at 0.45 to 0.6 and the breath out at 1.0, which gives each cycle its
        // heavy half.
        const double in_peak = rng.range(0.45, 0.6);
        amp.insert(amp.end(), {{o + 0.04, 0.0}, {o + 0.22, in_peak}, {o + 0.36, in_peak * 0.8}, {o + 0.42, 0.0},
                               {o + 0.47, 0.0}, {o + 0.53, 1.0}, {o + 0.7, 0.55}, {o + 0.93, 0.0}});
        // Pure breath while inhaling, then a dip to 0.8 just after the exhale begins, letting a
        // trace of the 112 Hz voice through before it turns breathy again.
        breath.insert(breath.end(), {{o + 0.42, 1.0}, {o + 0.5, 0.8}, {o + 0.7, 0.95}});
        vowels.insert(vowels.end(), {{o + 0.04, 'u'}, {o + 0.36, 'I'}, {o + 0.47, 'a'}, {o + 0.8, 'x'}});
    }
    amp.push_back({L, 0.0});
    Voice v;
    v.length = L;
    v.pitch = Curve::constant(112.0);
    v.amp = Curve(amp);
    v.breath = Curve(breath);
    v.vowels = vowels;
    v.bandwidth = 1.8;
    v.jitter = 0.03;
    v.shimmer = 0.3;
    v.flutter = 0.05;
    Buf b = voice(rng, v);
    // Both filters run before the buffer is fitted to the loop length. Filtering afterwards would
    // start them from rest at the seam and could make it audible.
    lowpass(b, 6500.0);
    highpass(b, 120.0);
    wrap_to(b, frames(L));
    return loop_of(std::move(b));
}

// Shared starting point for the short vocal sounds: it sets the length and a little unsteadiness
// and leaves pitch, level, breath and vowels to the caller. Curves are in seconds, not fractions,
// so a caller that changes the length has to rewrite its curves too.
Voice grunt(double length) {
    Voice v;
    v.length = length;
    v.jitter = 0.015;
    v.shimmer = 0.15;
    v.flutter = 0.02;
    return v;
}

Sound pain(Rng& rng, int variation) {
    // The 0.4 is a placeholder, since each branch below sets its own length. Any variation other
    // than 0 or 1 takes the last branch.
    Voice v = grunt(0.4);
    if (variation == 0) {  // "uh!"
        v.length = 0.38;
        v.pitch = Curve::exp({{0.0, 150.0}, {0.08, 165.0}, {0.38, 105.0}});
        v.amp = Curve({{0.0, 0.0}, {0.015, 1.0}, {0.12, 0.8}, {0.38, 0.0}});
        v.breath = Curve({{0.0, 0.15}, {0.25, 0.3}, {0.38, 0.8}});
        v.vowels = {{0.0, 'x'}, {0.3, 'U'}};
        v.roughness = 0.25;
        v.drive = 1.5;
    } else if (variation == 1) {  // a strained "agh"
        v.length = 0.5;
        v.pitch = Curve::exp({{0.0, 180.0}, {0.1, 205.0}, {0.5, 120.0}});
        v.amp = Curve({{0.0, 0.0}, {0.02, 1.0}, {0.25, 0.85}, {0.5, 0.0}});
        v.breath = Curve({{0.0, 0.2}, {0.35, 0.35}, {0.5, 0.9}});
        v.vowels = {{0.0, 'A'}, {0.1, 'a'}, {0.4, 'x'}};
        v.roughness = 0.35;
        v.drive = 2.2;
    } else {  // clenched "nngh", ending in a sharp breath out
        v.length = 0.32;
        v.pitch = Curve::exp({{0.0, 130.0}, {0.05, 140.0}, {0.32, 95.0}});
        v.amp = Curve({{0.0, 0.0}, {0.01, 1.0}, {0.2, 0.7}, {0.32, 0.0}});
        v.breath = Curve({{0.0, 0.2}, {0.32, 0.5}});
        v.vowels = {{0.0, 'U'}, {0.2, 'u'}};
        v.roughness = 0.3;
        v.drive = 1.8;
    }
    Buf out = voice(rng, v);
    // A separate voice made of breath alone, so it can outlast the cry without stretching the
    // cry's own curves.
    Voice puff = grunt(0.25);
    puff.breath = Curve::constant(1.0);
    puff.vowels = {{0.0, 'a'}, {0.25, 'h'}};
    puff.amp = Curve({{0.0, 0.0}, {0.02, 1.0}, {0.25, 0.0}});
    // Starts at 80% of the cry so the two overlap: for the first variation that is 0.304 s into a
    // 0.38 s cry, and the puff runs on to about 0.55 s.
    mix(out, voice(rng, puff), v.length * 0.8, 0.25);
    return one_shot(room(out, 0.06, 0.3));
}

Sound death(Rng& rng) {
    Voice v = grunt(1.8);
    v.pitch = Curve::exp({{0.0, 170.0}, {0.12, 190.0}, {0.5, 160.0}, {1.0, 110.0}, {1.5, 75.0}, {1.8, 65.0}});
    v.amp = Curve({{0.0, 0.0}, {0.02, 1.0}, {0.5, 0.85}, {1.1, 0.5}, {1.5, 0.2}, {1.8, 0.0}});
    // Breath climbs to 1.0 as the level falls to zero, so the voice dissolves into air instead of
    // simply fading.
    v.breath = Curve({{0.0, 0.2}, {0.8, 0.35}, {1.3, 0.7}, {1.8, 1.0}});
    v.vowels = {{0.0, 'a'}, {0.5, 'a'}, {0.9, 'o'}, {1.4, 'U'}, {1.8, 'h'}};
    v.roughness = 0.35;
    v.jitter = 0.02;
    v.shimmer = 0.2;
    v.drive = 2.0;
    Buf out = voice(rng, v);
    // The throat rattling as the voice gives out.
    Wander gurgle(rng, 9.0, 3.0);
    // The depth is zero until 0.9 s, 0.3 at 1.15 s and 0.6 from 1.4 s on, where the gain swings
    // between 0.4 and 1.0. The wander shifts the phase of the 14 Hz pulse so the rattle is uneven.
    shape(out, [&](double t) {
        const double depth = std::clamp((t - 0.9) / 0.5, 0.0, 1.0) * 0.6;
        return 1.0 - depth * (0.5 + 0.5 * std::sin(kTwoPi * 14.0 * t + 3.0 * gurgle(t)));
    });
    Voice last = grunt(0.6);
    last.breath = Curve::constant(1.0);
    last.vowels = {{0.0, 'x'}, {0.6, 'h'}};
    last.amp = Curve({{0.0, 0.0}, {0.1, 1.0}, {0.6, 0.0}});
    last.bandwidth = 1.6;
    // Mixed in after the shaping, so the last breath is not chopped by the rattle. It begins 0.2 s
    // before the voice ends at 1.8 s and carries on to 2.2 s.
    mix(out, voice(rng, last), 1.6, 0.25);
    return one_shot(room(out, 0.08, 0.4));
}

// Two beats, lub-dub, at 80 per minute; a loop the game can speed up with pitch.
Sound heartbeat(Rng& rng) {
    // One thump, built from layers whose lengths and decays scale with tau. For the first beat the
    // knock sits at 65 * 3.4 = 221 Hz falling to 45 * 4 = 180 Hz, well above the thump itself. The
    // level is applied last, so it does not alter how hard the thump saturates.
    auto beat = [&](double hi, double lo, double tau, double level) {
        Buf b = thud(tau * 7.0, hi, lo, 0.015, tau, 0.008);
        saturate(b, 3.0);
        gain(b, 0.35);
        // A phone cannot play 50 Hz: the valve's knock and the chest wall carry the beat there.
        mix(b, normalized(thud(tau * 5.0, hi * 3.4, lo * 4.0, 0.01, tau * 0.6, 0.004)), 0.0, 0.8);
        mix(b, normalized(noise_hit(rng, tau * 4.0, 0.004, tau * 0.5, 700.0, 180.0)), 0.0, 0.45);
        gain(b, level);
        return b;
    };
    // A fixed 1.5 s, two beats of 0.75 s each. mix_wrap is used instead of mix so that the loop
    // keeps this length whatever is laid into it.
    Buf loop(frames(1.5), 0.0);
    for (int k = 0; k < 2; ++k) {
        // The pairs start at 0.02 and 0.77 s, with the second thump of each 0.28 s later, at 0.30
        // and 1.05 s. The longest layer of the last one is 7 * 0.04 = 0.28 s, so it finishes at
        // 1.33 s, before the loop point.
        const double at = 0.02 + 0.75 * k;
        mix_wrap(loop, beat(65.0, 45.0, 0.055, rng.range(0.9, 1.0)), at);
        mix_wrap(loop, beat(82.0, 56.0, 0.04, rng.range(0.6, 0.7)), at + 0.28);
    }
    // Heard through the chest: muffled, run twice over the loop so the filter is seamless.
    auto muffle = Biquad::lowpass(900.0);
    // The filter carries state from sample to sample, hence one object captured by reference for
    // the whole run.
    loop = loop_process(loop, [&](double x, std::size_t) { return muffle.tick(x); });
    return loop_of(std::move(loop));
}

Sound swim_stroke(Rng& rng, int variation) {
    const double len = variation == 0 ? 0.75 : 0.85;
    const double peak = variation == 0 ? 0.22 : 0.32;
    Buf swish(frames(len));
    Svf f;
    // The cutoff and the level share the same peak time, so the stroke is brightest when it is
    // loudest, as water pushed harder would be.
    const Curve cutoff = Curve::exp({{0.0, 300.0}, {peak, 1100.0}, {len, 380.0}});
    const Curve amp({{0.0, 0.0}, {peak, 1.0}, {len, 0.0}});
    for (std::size_t i = 0; i < swish.size(); ++i) {
        const double t = time_of(i);
        // White noise through a low-pass whose cutoff moves each sample. The filter is declared
        // outside the loop because it has to remember its state between samples.
        swish[i] = f.low(rng.bi(), cutoff(t)) * amp(t);
    }
    Buf out = normalized(swish);
    mix(out, normalized(bubbles(rng, 10, len * 0.6, 200.0, 800.0, 0.02, 0.05)), 0.1, 0.5);
    // No drips until the stroke peaks, then most of them 0.15 s later: at 0.37 s in the first
    // variation and 0.47 s in the second. The rate returns to zero at the end of the clip.
    Grains drips{len, Curve({{0.0, 0.0}, {peak, 0.0}, {peak + 0.15, 150.0}, {len, 0.0}}), 2000.0, 6000.0, 6.0};
    mix(out, normalized(grains(rng, drips)), 0.0, 0.25);
    mix(out, normalized(whoosh(rng, len, Curve::constant(520.0), amp, 0.9)), 0.0, 0.4);
    return one_shot(std::move(out));
}

Sound gasp(Rng& rng) {
    // The splash leads at a reduced 0.45, leaving room for the breaths that follow: in at 0.05 s,
    // out at 0.55 s, and in again at 0.85 s.
    Buf out = normalized(splash(rng, 0.25), 0.45);
    Voice in = grunt(0.35);
    in.pitch = Curve::exp({{0.0, 260.0}, {0.3, 310.0}});
    in.breath = Curve({{0.0, 0.55}, {0.35, 0.8}});
    in.amp = Curve({{0.0, 0.0}, {0.06, 0.7}, {0.25, 1.0}, {0.33, 0.0}});
    in.vowels = {{0.0, 'a'}, {0.3, 'x'}};
    in.jitter = 0.02;
    in.shimmer = 0.2;
    in.roughness = 0.3;
    mix(out, voice(rng, in), 0.05, 1.0);
    Voice out_breath = grunt(0.22);
    out_breath.pitch = Curve::constant(140.0);
    out_breath.breath = Curve::constant(0.7);
    out_breath.amp = Curve({{0.0, 0.0}, {0.02, 1.0}, {0.22, 0.0}});
    mix(out, voice(rng, out_breath), 0.55, 0.7);
    // Copied from the first breath in, so it keeps those vowels, roughness and unsteadiness; only
    // the length, pitch, breath and level are replaced. Changes to the first breath carry over
    // here.
    Voice again = in;
    again.length = 0.3;
    again.pitch = Curve::constant(230.0);
    again.breath = Curve::constant(0.85);
    again.amp = Curve({{0.0, 0.0}, {0.15, 1.0}, {0.3, 0.0}});
    mix(out, voice(rng, again), 0.85, 0.6);
    // Laid in at 0.05 s and 1.1 s long, so the dripping ends with the second breath in, at 1.15 s.
    Grains drips{1.1, Curve({{0.0, 120.0}, {1.1, 20.0}}), 1500.0, 5000.0, 6.0};
    mix(out, normalized(grains(rng, drips)), 0.05, 0.15);
    return one_shot(std::move(out));
}

Sound drown_gulp(Rng& rng) {
    Voice throat = grunt(0.12);
    throat.pitch = Curve::constant(95.0);
    throat.breath = Curve::constant(0.3);
    throat.vowels = {{0.0, 'u'}};
    throat.amp = Curve({{0.0, 0.0}, {0.03, 1.0}, {0.12, 0.0}});
    // Starts empty and takes its length from the layers mixed in. The gulp comes first at 0.03 s,
    // with the bubbles and the single deep one following from 0.08 s while the throat is still
    // sounding.
    Buf out;
    mix(out, voice(rng, throat), 0.03, 0.8);
    mix(out, normalized(bubbles(rng, 25, 0.35, 150.0, 700.0, 0.02, 0.05)), 0.08, 1.0);
    mix(out, normalized(bubble(rng, 140.0, 0.06, 0.6)), 0.1, 0.8);
    mix(out, normalized(noise_hit(rng, 0.4, 0.02, 0.12, 200.0)), 0.05, 0.3);
    lowpass(out, 1200.0);  // heard under water
    return one_shot(std::move(out));
}

Sound jump(Rng& rng) {
    Voice hup = grunt(0.14);
    hup.pitch = Curve::exp({{0.0, 140.0}, {0.14, 170.0}});
    hup.breath = Curve::constant(0.55);
    hup.vowels = {{0.0, 'x'}, {0.1, 'U'}};
    hup.amp = Curve({{0.0, 0.0}, {0.03, 1.0}, {0.14, 0.0}});
    Buf out;
    // Half level, under the cloth at 0.6, so the effort in the voice stays behind the movement.
    mix(out, voice(rng, hup), 0.0, 0.5);
    mix(out, normalized(cloth(rng, 0.25)), 0.0, 0.6);
    mix(out, scrape(rng, 0.05, 2500.0, 1.5, 200.0), 0.0, 0.3);  // the push-off scuff
    return one_shot(std::move(out));
}

Sound crouch_cloth(Rng& rng) {
    Buf out = normalized(cloth(rng, 0.4, 0.9));
    mix(out, normalized(noise_hit(rng, 0.1, 0.003, 0.02, 500.0)), 0.3, 0.3);  // a knee meeting the floor
    mix(out, metal_click(rng, 1.6, 0.01), 0.28, 0.08);                         // kit shifting
    return one_shot(std::move(out));
}

// ---- the killer ----

// The same pitch contour times `factor`, sampled every 50 ms.
Curve transposed(const Curve& pitch, double length, double factor) {
    std::vector<std::pair<double, double>> pts;
    // Runs one step past the length, because repeated additions of 0.05 may not land exactly on it
    // and the curve must cover the end. Turns between samples are slightly rounded: scream_2 bends
    // at 0.08 s, between the points at 0.05 and 0.10.
    for (double t = 0.0; t <= length + 0.05; t += 0.05) pts.push_back({t, pitch(t) * factor});
    return Curve(pts, true);
}

// A human scream pushed past human: period-doubled, roughened at 70 Hz and doubled an octave down.
Buf scream(Rng& rng, const Voice& v) {
    Buf out = voice(rng, v);
    // Copied so that the level, vowels and vibrato follow the main voice. Only the pitch is
    // halved, 450 Hz becoming 225, with more roughness and a smaller tract factor, which
    // monster_growl also uses for a bigger throat.
    Voice under = v;
    under.pitch = transposed(v.pitch, v.length, 0.5);
    under.roughness = 0.6;
    under.breath = Curve::constant(0.4);
    under.tract = v.tract * 0.85;
    mix(out, voice(rng, under), 0.0, 0.5);
    Voice rasp = v;
    rasp.breath = Curve::constant(1.0);
    Buf hiss = voice(rng, rasp);
    // The rasp carries the same vowels as the scream, so its lower part is cut away and it adds
    // only air above the voice.
    highpass(hiss, 1500.0);
    mix(out, normalized(hiss), 0.0, 0.3);
    // Gain swings between 0.65 and 1.0. It follows the mixing so that the three layers pulse
    // together, and precedes the reverb so that the tail stays smooth.
    shape(out, [](double t) { return 1.0 - 0.35 * (0.5 + 0.5 * std::sin(kTwoPi * 70.0 * t)); });
    peak_eq(out, 2500.0, 0.8, 6.0);  // the piercing band a scream lives in
    return with_reverb(out, 0.3, 1.6, 0.7, 4000.0, 1.0);
}

Sound scream_1(Rng& rng) {
    Voice v;
    v.length = 1.8;
    // The pitch, level and vowel curves stop at the 1.8 s length, and scream reads both the pitch
    // and the length when it builds the lower octave, so keep them in step.
    v.pitch = Curve::exp({{0.0, 260.0}, {0.12, 420.0}, {0.6, 450.0}, {1.1, 400.0}, {1.5, 330.0}, {1.8, 260.0}});
    v.amp = Curve({{0.0, 0.0}, {0.05, 0.8}, {0.15, 1.0}, {1.4, 0.9}, {1.8, 0.0}});
    v.breath = Curve::constant(0.25);
    v.vowels = {{0.0, 'A'}, {0.3, 'a'}, {0.8, 'e'}, {1.3, 'a'}, {1.8, 'x'}};
    v.tract = 0.92;
    v.jitter = 0.02;
    v.shimmer = 0.25;
    v.roughness = 0.45;
    v.flutter = 0.04;
    v.vibrato_hz = 6.0;
    v.vibrato = 0.03;
    v.drive = 4.0;
    return one_shot(scream(rng, v));
}

// Shorter and shriller, with a sobbing break in the middle.
Sound scream_2(Rng& rng) {
    Voice v;
    v.length = 1.3;
    // The break is made by two curves together: pitch falls from 600 to 470 Hz at 0.62 s, just
    // where the level drops to 0.5, and both recover by 0.75 s.
    v.pitch = Curve::exp({{0.0, 380.0}, {0.08, 560.0}, {0.5, 600.0}, {0.62, 470.0}, {0.75, 580.0}, {1.3, 420.0}});
    v.amp = Curve({{0.0, 0.0}, {0.04, 1.0}, {0.55, 0.9}, {0.62, 0.5}, {0.72, 1.0}, {1.3, 0.0}});
    v.breath = Curve::constant(0.3);
    v.vowels = {{0.0, 'i'}, {0.3, 'e'}, {0.8, 'A'}, {1.3, 'a'}};
    v.tract = 0.95;
    v.jitter = 0.025;
    v.shimmer = 0.3;
    v.roughness = 0.5;
    v.flutter = 0.05;
    v.vibrato_hz = 7.0;
    v.vibrato = 0.025;
    v.drive = 5.0;
    return one_shot(scream(rng, v));
}

Sound monster_growl(Rng& rng) {
    Voice v;
    v.length = 2.2;
    v.pitch = Curve::exp({{0.0, 55.0}, {0.5, 68.0}, {1.2, 60.0}, {1.8, 72.0}, {2.2, 50.0}});
    v.amp = Curve({{0.0, 0.0}, {0.25, 0.9}, {0.9, 0.6}, {1.2, 1.0}, {1.9, 0.7}, {2.2, 0.0}});
    v.breath = Curve::constant(0.45);
    v.vowels = {{0.0, 'o'}, {0.7, 'x'}, {1.3, 'o'}, {2.0, 'U'}};
    v.tract = 0.65;  // a throat far bigger than a man's
    v.bandwidth = 1.3;
    v.jitter = 0.04;
    v.shimmer = 0.35;
    v.roughness = 0.7;
    v.flutter = 0.08;
    v.drive = 3.0;
    Buf out = voice(rng, v);
    Wander flutter(rng, 8.0, 3.0);
    // Gain moves between 0.6 and 1.0 about 28 times a second, with a wandering phase so that the
    // flutter does not sound mechanical.
    shape(out, [&](double t) { return 1.0 - 0.4 * (0.5 + 0.5 * std::sin(kTwoPi * 28.0 * t + 2.0 * flutter(t))); });
    Buf sub(frames(v.length));
    BrownNoise brown;
    Svf lf;
    // The rumble follows the voice's own level curve, so it swells with the growl. It is added
    // after the flutter has been applied and stays steady underneath it.
    for (std::size_t i = 0; i < sub.size(); ++i) sub[i] = lf.low(brown.tick(rng), 120.0) * v.amp(time_of(i));
    mix(out, normalized(sub), 0.0, 0.3);
    return one_shot(with_reverb(out, 0.2, 1.2, 0.6, 3000.0, 0.8));
}

Sound monster_step(Rng& rng, int variation) {
    // Pitch and decay are redrawn on each render, with ranges that do not meet: the start is 50 Hz
    // or more and the end 38 Hz or less, so the thump falls in pitch whatever is drawn.
    Buf out = thud(0.6, rng.range(50.0, 64.0), rng.range(30.0, 38.0), 0.02, rng.range(0.09, 0.13), 0.004);
    saturate(out, 3.0);
    gain(out, 0.3);
    // The boards taking the weight carry the step on a phone; the sub thump is felt, not heard.
    mix(out, normalized(noise_hit(rng, 0.3, 0.003, 0.06, 900.0, 150.0)), 0.0, 0.7);
    const std::vector<Mode> floor{{70, 0.12, 0.5}, {140, 0.09, 0.8}, {300, 0.06, 1.0}, {560, 0.04, 0.8}, {1000, 0.025, 0.5}};
    mix(out, normalized(strike(rng, detuned(rng, floor, rng.range(0.9, 1.1), 0.05), 1800.0)), 0.0, 1.0);
    // Variation 1 gets a groaning board and falling dust; any other value gets the rattling
    // objects.
    if (variation == 1) {
        Creak groan{0.5, Curve::exp({{0.0, 90.0}, {0.5, 140.0}}), Curve({{0.0, 0.0}, {0.15, 1.0}, {0.5, 0.0}}),
                    {{180, 0.03, 1.0}, {390, 0.025, 0.8}, {720, 0.018, 0.5}, {1300, 0.01, 0.3}}};
        mix(out, normalized(creak(rng, groan)), 0.05, 0.35);
        Grains dust{0.4, Curve({{0.0, 200.0}, {0.4, 0.0}}), 2000.0, 6000.0, 3.0};
        mix(out, normalized(grains(rng, dust)), 0.04, 0.1);
    } else {
        // Something on a shelf jumping with the floor.
        mix(out, metal_click(rng, 0.8, 0.03), rng.range(0.04, 0.07), 0.12);
        // The two windows do not overlap, so this click follows the first by at least 20 ms.
        mix(out, metal_click(rng, 1.1, 0.02), rng.range(0.09, 0.13), 0.08);
    }
    return one_shot(with_reverb(out, 0.25, 1.2, 0.6, 3000.0, 0.8));
}

// ---- the ghosts ----

// Unvoiced syllables through a drifting tract, fricatives between them, doubled and drowned in a room.
Buf whisper(Rng& rng, double tract, int syllables, bool swell) {
    std::vector<std::pair<double, double>> amp{{0.0, 0.0}};
    std::vector<std::pair<double, char>> vowels;
    Buf fricatives;
    // Nine vowel codes. The bound in rng.below(9) further down is written by hand and must match
    // this string.
    const char* pool = "aeiouUxAI";
    // A lead-in for the first consonant, which starts up to 0.08 s before its vowel; at 0.12 it
    // still begins at a positive time, 0.04 s.
    double t = 0.12;
    for (int s = 0; s < syllables; ++s) {
        const double dur = rng.range(0.12, 0.26);
        const double level = rng.range(0.6, 1.0);
        // 0 and 1 give a hiss and 2 a burst; 3 adds nothing, so some syllables open directly on
        // the vowel.
        const int consonant = rng.below(4);
        if (consonant == 0 || consonant == 1) {
            // s or sh: a hiss just before the vowel
            const double centre = consonant == 0 ? 6500.0 : 3200.0;
            mix(fricatives, normalized(whoosh(rng, 0.09, Curve::constant(centre), Curve({{0.0, 0.0}, {0.06, 1.0}, {0.09, 0.2}}), 2.0)),
                t - 0.08, 0.35 * level);
        } else if (consonant == 2) {
            // k or t: a short release burst
            mix(fricatives, normalized(noise_hit(rng, 0.03, 0.001, 0.006, 6000.0, 1800.0)), t - 0.02, 0.3 * level);
        }
        // Each syllable rises from silence and returns to it. The shortest, 0.12 s, still has its
        // third point at 0.084 s, after the second at 0.03, and the gap of at least 0.02 s keeps
        // the next syllable's points later still.
        amp.insert(amp.end(), {{t, 0.0}, {t + 0.03, level}, {t + dur * 0.7, level * 0.8}, {t + dur, 0.0}});
        vowels.push_back({t + 0.02, pool[rng.below(9)]});
        t += dur + rng.range(0.02, 0.12);
    }
    Voice v;
    v.length = t + 0.1;
    v.amp = Curve(amp);
    v.breath = Curve::constant(1.0);
    v.vowels = vowels;
    v.tract = tract;
    v.bandwidth = 1.4;
    Buf dry = voice(rng, v);
    // The consonants were gathered in their own buffer and join after the voice is rendered,
    // because their hiss should not be coloured by the vowels' tract.
    mix(dry, fricatives, 0.0, 0.5);
    // Doubled a little late, as if more than one mouth were at your ear.
    Buf doubled = dry;
    // Both copies are taken from the untouched dry buffer, so they are plain delays of 17 and 31
    // ms and not echoes of each other.
    mix(doubled, dry, 0.017, 0.5);
    mix(doubled, dry, 0.031, 0.35);
    highpass(doubled, 250.0);
    lowpass(doubled, 7000.0);
    Buf out = with_reverb(doubled, 0.45, 2.2, 0.9, 3500.0, 1.0);
    if (!swell) return out;
    // The swell is made from the filtered whisper before reverb. The whisper then enters at 0.8 s,
    // the same figure as the last argument here; change both together.
    Buf pre = reverse_swell(doubled, 2.0, 0.9, 0.8);
    mix(pre, out, 0.8, 1.0);
    return pre;
}

Sound ghost_whisper(Rng& rng, int variation) {
    // Both tables are indexed by variation without a check, so it must be 0, 1 or 2. Only 2 gets
    // the swell.
    constexpr double tracts[] = {1.0, 1.15, 0.9};
    constexpr int syllables[] = {5, 4, 6};
    return one_shot(whisper(rng, tracts[variation], syllables[variation], variation == 2));
}

Sound ghost_wail(Rng& rng) {
    Voice v;
    v.length = 2.6;
    v.pitch = Curve::exp({{0.0, 420.0}, {0.7, 620.0}, {1.2, 520.0}, {1.8, 700.0}, {2.6, 380.0}});
    v.vibrato_hz = 5.5;
    v.vibrato = 0.018;
    v.amp = Curve({{0.0, 0.0}, {0.4, 0.8}, {0.8, 1.0}, {2.0, 0.9}, {2.6, 0.0}});
    v.breath = Curve::constant(0.5);
    v.vowels = {{0.0, 'u'}, {0.7, 'o'}, {1.3, 'a'}, {1.9, 'o'}, {2.6, 'u'}};
    v.tract = 1.2;
    v.bandwidth = 1.2;
    v.jitter = 0.005;
    v.shimmer = 0.03;
    Buf dry = voice(rng, v);
    // A copy 0.7% sharp and 30 ms late: at 620 Hz it sings about 624 Hz, so the pair beats slowly,
    // like two voices not quite in unison.
    Voice twin = v;
    twin.pitch = transposed(v.pitch, v.length, 1.007);
    mix(dry, voice(rng, twin), 0.03, 0.6);
    // A thin whistle an octave up riding the same contour.
    Buf whistle(frames(v.length));
    double phase = 0.0;
    for (std::size_t i = 0; i < whistle.size(); ++i) {
        const double t = time_of(i);
        // Uses the voice's own pitch and vibrato settings, so the whistle wavers by the same 1.8%
        // and reaches about 1400 Hz where the voice peaks at 700. Phase is summed in cycles
        // because the pitch moves constantly.
        phase += 2.0 * v.pitch(t) * (1.0 + v.vibrato * std::sin(kTwoPi * v.vibrato_hz * t)) / kRate;
        whistle[i] = std::sin(kTwoPi * phase) * v.amp(t);
    }
    mix(dry, whistle, 0.0, 0.12);
    // Both the swell and the reverb are fed from the finished dry mix, so the twin and the whistle
    // are heard in each. The wail enters at 0.6 s, matching the last argument here.
    Buf out = reverse_swell(dry, 2.0, 1.0, 0.6);
    mix(out, with_reverb(dry, 0.55, 2.2, 1.0, 3500.0, 1.0), 0.6, 1.0);
    return one_shot(std::move(out));
}


// ---- the allied soldier: short answers over a squad radio ----

// One syllable: its vowels spread over its length, its pitch relative to the speaker's,
// and how it begins: 0 (a vowel), 'm', 'n' or 'w' (a hum), 'h' (breath), 's' (hiss) or a stop ('k', 't', 'p').
struct Syllable {
    // One character per vowel target, evenly spread: "aI" over 0.16 s moves to the second after
    // 0.08 s.
    const char* vowels;
    // Seconds for the vowels alone; the onset adds its own time in front.
    double length;
    double pitch;
    char onset;
};

// A clipped line through a handheld radio: squelch, band-limited voice, a little hiss.
Sound radio_line(Rng& rng, const std::vector<Syllable>& line, double speaker_hz, double tract) {
    // Leaves room for the 0.05 s opening squelch to finish before anyone speaks.
    constexpr double kLead = 0.09;
    // Pitch has no starting point of its own; its points come from the syllables, so the line
    // needs at least one.
    std::vector<std::pair<double, double>> amp{{0.0, 0.0}, {kLead, 0.0}}, pitch, breath{{0.0, 0.12}};
    std::vector<std::pair<double, char>> vowels;
    std::vector<std::pair<double, char>> bursts;
    double t = kLead;
    for (const Syllable& s : line) {
        // Kept from before the onset moves t on, so the pitch curve covers the onset as well as
        // the vowels.
        const double start = t;
        if (s.onset == 'm' || s.onset == 'n' || s.onset == 'w') {
            vowels.push_back({t, 'u'});
            amp.insert(amp.end(), {{t + 0.015, 0.3}, {t + 0.05, 0.35}});
            t += 0.06;
        } else if (s.onset == 'h') {
            breath.insert(breath.end(), {{t, 0.9}, {t + 0.06, 0.15}});
            amp.push_back({t + 0.02, 0.45});
            t += 0.05;
        } else if (s.onset) {
            // Only noted here, since the voice has not been rendered yet; the noise is mixed in at
            // these times afterwards. Meanwhile the level is pinned to zero, so the vowel climbs
            // from silence.
            bursts.push_back({t, s.onset});
            amp.push_back({t + 0.001, 0.0});
            t += s.onset == 's' ? 0.09 : 0.035;
        }
        const std::string v = s.vowels;
        for (std::size_t i = 0; i < v.size(); ++i) vowels.push_back({t + s.length * double(i) / double(v.size()), v[i]});
        // The points stay in order only while 75% of the length exceeds 0.02 s, so a syllable
        // needs more than about 27 ms; the shortest used below is 80 ms.
        amp.insert(amp.end(), {{t + 0.02, 1.0}, {t + s.length * 0.75, 0.85}, {t + s.length, 0.0}});
        // Each syllable sinks by 8%: at 118 Hz and a factor of 1.05 it goes from 123.9 to about
        // 114 Hz.
        pitch.insert(pitch.end(), {{start, speaker_hz * s.pitch}, {t + s.length, speaker_hz * s.pitch * 0.92}});
        t += s.length + 0.03;
    }
    // Room for the closing squelch. The first ally_follow line ends with t at 0.835 s, so it is
    // 0.955 s long; its squelch starts at 0.875 s and is over by 0.945 s.
    const double length = t + 0.12;
    amp.push_back({length, 0.0});
    Voice v = grunt(length);
    v.pitch = Curve(pitch, true);
    v.amp = Curve(amp);
    v.breath = Curve(breath);
    v.vowels = vowels;
    v.tract = tract;
    v.roughness = 0.12;
    v.jitter = 0.02;
    v.flutter = 0.03;
    Buf out = voice(rng, v);
    // The burst lengths, 0.09 s for the hiss and 0.035 s for a stop, equal the time each onset was
    // given above. Change them together.
    for (const auto& [at, kind] : bursts) {
        Buf b = kind == 's' ? noise_hit(rng, 0.09, 0.012, 0.035, 9000.0, 3500.0)
                            : noise_hit(rng, 0.035, 0.001, 0.008, 5000.0, 1200.0);
        mix(out, normalized(b), at, kind == 's' ? 0.35 : 0.5);
    }
    // The radio: squelch in and out, a narrow band, a hard edge and a bed of hiss.
    Buf hiss = noise(rng, length);
    shape(hiss, [&](double x) { return bump(x, 0.02, length - 0.04); });
    mix(out, normalized(hiss), 0.0, 0.05);
    mix(out, normalized(noise_hit(rng, 0.05, 0.001, 0.015, 7000.0, 1500.0)), 0.0, 0.6);
    mix(out, normalized(noise_hit(rng, 0.07, 0.001, 0.02, 6000.0, 1500.0)), length - 0.08, 0.5);
    // Order matters: the band is narrowed and its middle boosted first, so that the saturation
    // bites hardest there and can add harmonics above the cutoff, which gives the hard edge. The
    // room comes last and is not distorted.
    highpass(out, 330.0);
    lowpass(out, 3300.0);
    peak_eq(out, 1700.0, 1.0, 5.0);
    saturate(out, 2.5);
    return one_shot(room(out, 0.05, 0.2));
}

// Shared by all the ally lines so that they sound like the same man.
constexpr double kSoldierHz = 118.0, kSoldierTract = 0.95;

// Follow orders: "right behind you", "with you".
Sound ally_follow(Rng& rng, int variation) {
    if (variation == 0)
        return radio_line(rng, {{"aI", 0.16, 1.05, 0}, {"i", 0.08, 1.1, 'p'}, {"aI", 0.16, 1.0, 'h'}, {"u", 0.14, 0.9, 0}},
                          kSoldierHz, kSoldierTract);
    return radio_line(rng, {{"I", 0.09, 1.0, 0}, {"u", 0.18, 0.92, 0}}, kSoldierHz, kSoldierTract);
}

// Stay orders: "holding here", "staying put".
Sound ally_stay(Rng& rng, int variation) {
    if (variation == 0)
        return radio_line(rng, {{"oU", 0.14, 1.0, 'h'}, {"I", 0.1, 0.98, 't'}, {"i", 0.18, 0.88, 'h'}}, kSoldierHz,
                          kSoldierTract);
    return radio_line(rng, {{"eI", 0.15, 1.05, 's'}, {"I", 0.08, 0.98, 0}, {"U", 0.14, 0.88, 'p'}}, kSoldierHz,
                      kSoldierTract);
}

// Move orders: "on my way", "moving".
Sound ally_move(Rng& rng, int variation) {
    if (variation == 0)
        return radio_line(rng, {{"a", 0.1, 1.0, 0}, {"aI", 0.14, 1.06, 'm'}, {"eI", 0.2, 0.9, 'w'}}, kSoldierHz,
                          kSoldierTract);
    return radio_line(rng, {{"u", 0.16, 1.08, 'm'}, {"I", 0.14, 0.9, 'k'}}, kSoldierHz, kSoldierTract);
}

// Pestered too often: a dry chuckle, or a groan and a "come on".
Sound ally_joke(Rng& rng, int variation) {
    // The chuckle is three quick breathy syllables falling from 1.2 to 1.08 times his pitch,
    // before the words begin. Any variation other than 0 gets the groan, a single vowel held for
    // 0.4 s.
    if (variation == 0)
        return radio_line(rng, {{"x", 0.09, 1.2, 'h'}, {"x", 0.09, 1.15, 'h'}, {"x", 0.1, 1.08, 'h'},
                                {"A", 0.14, 0.95, 0}, {"I", 0.1, 1.0, 'k'}, {"i", 0.22, 0.85, 'n'}},
                          kSoldierHz, kSoldierTract);
    return radio_line(rng, {{"o", 0.4, 0.85, 0}, {"x", 0.12, 1.1, 'k'}, {"a", 0.24, 0.95, 'n'}}, kSoldierHz,
                      kSoldierTract);
}
}  // namespace

void add_voice_clips(std::vector<Clip>& out) {
    out.push_back({"breath_heavy", breath_heavy});
    // Names count from 1 but variations from 0. The lambda captures v by value because it is run
    // after the loop variable is gone.
    for (int v = 0; v < 3; ++v)
        out.push_back({"pain_" + std::to_string(v + 1), [v](Rng& rng) { return pain(rng, v); }});
    out.push_back({"death", death});
    out.push_back({"heartbeat", heartbeat});
    // Entries that name a category override the default the others rely on.
    for (int v = 0; v < 2; ++v)
        out.push_back({"swim_stroke_" + std::to_string(v + 1), [v](Rng& rng) { return swim_stroke(rng, v); }, Category::Foley});
    out.push_back({"gasp", gasp});
    out.push_back({"drown_gulp", drown_gulp});
    out.push_back({"jump", jump});
    out.push_back({"crouch_cloth", crouch_cloth, Category::Foley});
    out.push_back({"scream_1", scream_1});
    out.push_back({"scream_2", scream_2});
    out.push_back({"monster_growl", monster_growl});
    for (int v = 0; v < 2; ++v)
        out.push_back({"monster_step_" + std::to_string(v + 1), [v](Rng& rng) { return monster_step(rng, v); }, Category::Steps});
    // Three is the most ghost_whisper can take; a fourth would read past its tables.
    for (int v = 0; v < 3; ++v)
        out.push_back({"ghost_whisper_" + std::to_string(v + 1), [v](Rng& rng) { return ghost_whisper(rng, v); }});
    out.push_back({"ghost_wail", ghost_wail});
    for (int v = 0; v < 2; ++v) {
        const std::string n = std::to_string(v + 1);
        out.push_back({"ally_follow_" + n, [v](Rng& rng) { return ally_follow(rng, v); }});
        out.push_back({"ally_stay_" + n, [v](Rng& rng) { return ally_stay(rng, v); }});
        out.push_back({"ally_move_" + n, [v](Rng& rng) { return ally_move(rng, v); }});
        out.push_back({"ally_joke_" + n, [v](Rng& rng) { return ally_joke(rng, v); }});
    }
}

}  // namespace quill::synth
