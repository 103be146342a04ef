// The hotel's objects and the interface: doors, pickups, breakage, water, chimes and UI ticks.
#include "clips.h"
#include "recipes.h"

namespace quill::synth {

namespace {

// A door panel as a creak hears it: broad resonances, so the slip rate's harmonics come through.
const std::vector<Mode> kDoorCreak{{180, 0.012, 0.8}, {410, 0.01, 1.0},   {760, 0.008, 0.8},
                                   {1250, 0.006, 0.6}, {2100, 0.005, 0.4}, {3300, 0.004, 0.25}};
// The door as a struck panel, used for the slam. It is lower than the creak's modes and rings
// longer, starting at 85 Hz with a decay of 0.08 s.
const std::vector<Mode> kDoorSlab{{85, 0.08, 1.0}, {170, 0.06, 0.8}, {330, 0.045, 0.6}, {600, 0.03, 0.45}, {1100, 0.02, 0.3}};

// The shared corridor reverb for doors, the chest and breaking wood, so they seem to stand in the
// same place. Callers vary only the wet amount; a change to the other numbers is heard in all of
// them.
Buf hallway(const Buf& dry, double wet = 0.25) { return with_reverb(dry, wet, 1.4, 0.6, 3500.0, 1.0); }

Sound door_creak_open(Rng& rng) {
    // The slip rate climbs, sags at 0.9 s and climbs again, so the door seems to stick and free
    // itself. Both curves must run to the creak's 1.5 s length.
    Creak c{1.5,
            Curve::exp({{0.0, 70.0}, {0.25, 180.0}, {0.6, 300.0}, {0.9, 220.0}, {1.2, 320.0}, {1.5, 200.0}}),
            Curve({{0.0, 0.0}, {0.1, 0.6}, {0.4, 1.0}, {1.0, 0.8}, {1.3, 0.9}, {1.5, 0.0}}),
            kDoorCreak, 0.012, 0.1, 0.2};
    Buf out;
    mix(out, normalized(metal_click(rng, 0.9, 0.015)), 0.0, 0.5);  // the latch letting go
    mix(out, normalized(creak(rng, c)), 0.05, 1.0);
    // A faint breath of moving air at a tenth of full level. It runs from 0.1 to 1.5 s and so ends
    // just before the creak does, at 1.55 s.
    mix(out, normalized(whoosh(rng, 1.4, Curve::constant(300.0), Curve({{0.0, 0.0}, {0.7, 1.0}, {1.4, 0.0}}), 0.7)), 0.1, 0.1);
    return one_shot(hallway(out));
}

Sound door_creak_close(Rng& rng) {
    Creak c{0.8, Curve::exp({{0.0, 260.0}, {0.4, 200.0}, {0.8, 140.0}}),
            Curve({{0.0, 0.0}, {0.1, 1.0}, {0.7, 0.7}, {0.8, 0.0}}), kDoorCreak, 0.012, 0.1, 0.2};
    Buf out = normalized(creak(rng, c), 0.6);
    // The slam is assembled separately so that slab, noise and thump share one start time when it
    // is placed below.
    Buf slam = normalized(strike(rng, detuned(rng, kDoorSlab, 1.0, 0.04), 2500.0));
    mix(slam, normalized(noise_hit(rng, 0.2, 0.001, 0.03, 900.0)), 0.0, 0.6);
    mix(slam, normalized(thud(0.3, 90.0, 55.0, 0.01, 0.05)), 0.0, 0.6);
    // The creak is over at 0.8 s, which leaves 50 ms of quiet before the slam. The latch follows
    // 20 ms after it.
    mix(out, slam, 0.85, 1.0);
    mix(out, metal_click(rng, 0.85, 0.02), 0.87, 0.5);
    return one_shot(hallway(out, 0.3));
}

// Someone trying a locked handle: two rounds of the latch knocking in its keep.
Sound door_locked(Rng& rng) {
    const std::vector<Mode> latch{{1800, 0.03, 1.0}, {2900, 0.025, 0.8}, {4400, 0.018, 0.6}};
    const std::vector<Mode> panel{{150, 0.03, 1.0}, {330, 0.025, 0.8}, {700, 0.02, 0.5}, {1300, 0.012, 0.3}};
    Buf out;
    // Four knocks, then three: the jump from 0.23 to 0.45 s is the pause between the two tries.
    for (double at : {0.0, 0.075, 0.15, 0.23, 0.45, 0.53, 0.61}) {
        const double t = at + rng.range(-0.01, 0.01);
        // One level is drawn per knock and used for latch and panel alike, so a softer knock is
        // softer as a whole and keeps the same mix of metal and wood.
        const double level = rng.range(0.6, 1.0);
        mix(out, normalized(strike(rng, detuned(rng, latch, 1.0, 0.05), 9000.0)), t, 0.6 * level);
        mix(out, normalized(strike(rng, detuned(rng, panel, 1.0, 0.05), 2500.0)), t, 0.8 * level);
    }
    // One short squeak of the handle at the start of each round of knocks.
    for (double at : {0.0, 0.44}) {
        Creak squeak{0.15, Curve::constant(520.0), Curve({{0.0, 0.0}, {0.05, 1.0}, {0.15, 0.0}}),
                     {{900, 0.01, 1.0}, {1700, 0.008, 0.7}, {2800, 0.006, 0.4}}};
        mix(out, normalized(creak(rng, squeak)), at, 0.15);
    }
    return one_shot(hallway(out, 0.2));
}

Sound door_unlock(Rng& rng) {
    Buf out = normalized(scrape(rng, 0.14, 3500.0, 3.0, 700.0), 0.5);  // the key going in
    // Three pin clicks at random points, all within the 0.14 s that the key takes to slide in.
    for (int k = 0; k < 3; ++k) mix(out, metal_click(rng, 1.6, 0.006), rng.range(0.03, 0.13), 0.25);
    mix(out, scrape(rng, 0.12, 2500.0, 2.0, 300.0), 0.2, 0.35);        // and turning
    mix(out, metal_click(rng, 1.2), 0.34, 0.6);
    Buf bolt = normalized(strike(rng, {{900, 0.03, 1.0}, {1700, 0.025, 0.8}, {2600, 0.018, 0.6}}, 8000.0));
    mix(bolt, normalized(thud(0.1, 160.0, 110.0, 0.01, 0.02)), 0.0, 0.6);
    // The bolt is thrown at 0.4 s, after the turning scrape (0.2 to 0.32 s) and the click at 0.34
    // s. The order of these offsets is what tells the story.
    mix(out, bolt, 0.4, 1.0);
    return one_shot(hallway(out, 0.2));
}

Sound chest_open(Rng& rng) {
    // Used twice, for the lid jumping as the latch lets go and for it coming to rest. The second
    // strike has a lower limit, 1500 against 2000, and sounds duller.
    const std::vector<Mode> lid{{140, 0.05, 1.0}, {320, 0.04, 0.8}, {650, 0.03, 0.5}, {1200, 0.02, 0.3}};
    Buf out = normalized(metal_click(rng, 0.7, 0.02), 0.7);
    mix(out, normalized(strike(rng, lid, 2000.0)), 0.01, 0.6);
    // The lid's hinge creaks at a slower rate than the room doors, 40 to 120, and through lower
    // modes, so it seems heavier.
    Creak hinge{1.0, Curve::exp({{0.0, 40.0}, {0.3, 90.0}, {0.7, 120.0}, {1.0, 70.0}}),
                Curve({{0.0, 0.0}, {0.15, 1.0}, {0.8, 0.8}, {1.0, 0.0}}),
                {{120, 0.015, 0.8}, {260, 0.012, 1.0}, {520, 0.009, 0.8}, {900, 0.007, 0.5}, {1500, 0.005, 0.3}},
                0.025, 0.1, 0.25};
    mix(out, normalized(creak(rng, hinge)), 0.12, 0.8);
    Buf rest = normalized(noise_hit(rng, 0.15, 0.002, 0.03, 500.0));
    mix(rest, normalized(strike(rng, lid, 1500.0)), 0.0, 0.6);
    // The hinge runs from 0.12 to 1.12 s, and the lid settles just after it, at 1.15 s.
    mix(out, rest, 1.15, 0.4);
    return one_shot(hallway(out, 0.2));
}

// A glassy struck tone with two faint overtones.
Buf glass_tone(Rng& rng, double hz, double tau) {
    // The overtones sit a little above exact multiples, as 2.01 and 3.02, which gives the glassy
    // edge. For 660 Hz they are about 1327 and 1993 Hz, and they die faster than the main tone.
    return normalized(strike(rng, {{hz, tau, 1.0}, {hz * 2.01, tau * 0.6, 0.3}, {hz * 3.02, tau * 0.4, 0.1}}, 3000.0));
}

Sound pickup_item(Rng& rng) {
    Buf out = normalized(cloth(rng, 0.12, 0.8), 0.4);
    mix(out, glass_tone(rng, 660.0, 0.12), 0.02, 0.5);
    // A fifth above the first tone, pushed about 3 Hz sharp of the exact 990 so the two do not
    // fuse completely.
    mix(out, glass_tone(rng, 990.0 * 1.003, 0.1), 0.02, 0.2);
    return one_shot(room(out, 0.15, 0.2));
}

Sound pickup_ammo(Rng& rng) {
    const std::vector<Mode> round{{3600, 0.03, 1.0}, {5700, 0.02, 0.7}, {8100, 0.012, 0.4}};
    Buf out = normalized(noise_hit(rng, 0.06, 0.001, 0.012, 700.0), 0.6);  // the box
    mix(out, normalized(strike(rng, {{250, 0.02, 1.0}}, 2000.0)), 0.0, 0.3);
    // Five rounds knock together within 0.12 s. Each gets its own pitch shift, time and level, so
    // they sound like separate pieces and not one repeated tick.
    for (int k = 0; k < 5; ++k)
        mix(out, normalized(strike(rng, detuned(rng, round, rng.range(0.85, 1.15), 0.04), 14000.0)), rng.range(0.0, 0.12),
            rng.range(0.25, 0.5));
    mix(out, normalized(cloth(rng, 0.1)), 0.0, 0.25);
    return one_shot(room(out, 0.1, 0.3));
}

Sound pickup_health(Rng& rng) {
    Grains pills{0.16, Curve::constant(900.0), 2000.0, 5000.0, 6.0};
    Buf out = normalized(grains(rng, pills), 0.5);
    // D then A, soft-attacked, a little sad.
    auto note = [&](double hz) {
        // The buffer is more than five times the 0.22 s decay, so the note has faded out before it
        // ends.
        Buf b(frames(1.2));
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = time_of(i);
            // The 20 ms attack gives the soft start. With an instant one the note would begin with
            // a click.
            const double env = attack_decay(t, 0.02, 0.22);
            b[i] = env * (std::sin(kTwoPi * hz * t) + 0.3 * std::sin(kTwoPi * 2.0 * hz * t) + 0.1 * std::sin(kTwoPi * 3.0 * hz * t));
        }
        return normalized(b);
    };
    mix(out, note(293.66), 0.05, 0.5);
    // The second note enters 0.12 s after the first, while that one still rings, so the two
    // overlap into a fifth.
    mix(out, note(440.0), 0.17, 0.5);
    return one_shot(with_reverb(out, 0.3, 1.0, 0.6, 4000.0, 0.6));
}

Sound eat(Rng& rng) {
    Buf out;
    double level = 1.0;
    for (double at : {0.0, 0.24, 0.5, 0.74}) {
        // Each bite's grains start dense and thin out to none within 0.05 s, so it crunches at the
        // front and leaves the soft mouth noise behind.
        Grains crunch{0.05, Curve({{0.0, 3000.0}, {0.05, 0.0}}), 1000.0, 4000.0, 3.0};
        Buf chew = normalized(grains(rng, crunch));
        mix(chew, normalized(whoosh(rng, 0.08, Curve::exp({{0.0, 900.0}, {0.08, 500.0}}),
                                    Curve({{0.0, 0.0}, {0.01, 1.0}, {0.08, 0.0}}), 3.0)),
            0.0, 0.3);
        mix(chew, normalized(thud(0.06, 110.0, 80.0, 0.01, 0.012)), 0.0, 0.3);
        mix(out, chew, at + rng.range(-0.02, 0.02), level);
        // Each bite is four fifths as loud as the one before: 1, 0.8, 0.64, then 0.512.
        level *= 0.8;
    }
    mix(out, normalized(noise_hit(rng, 0.02, 0.0002, 0.003, 0.0, 1500.0)), 0.0, 0.5);  // the first bite snapping
    return one_shot(std::move(out));
}

Sound drink(Rng& rng) {
    Buf out;
    for (double at : {0.05, 0.4, 0.75}) {
        Buf gulp = normalized(thud(0.08, 200.0, 120.0, 0.01, 0.025), 0.6);
        mix(gulp, normalized(bubbles(rng, 3, 0.05, 300.0, 700.0, 0.015, 0.03)), 0.01, 0.6);
        mix(gulp, normalized(noise_hit(rng, 0.12, 0.01, 0.03, 1000.0)), 0.0, 0.35);
        mix(out, gulp, at + rng.range(-0.02, 0.02));
    }
    // Muffles the gulps as if heard through the throat. It has to come before the sigh is mixed
    // in, or the sigh would be dulled too.
    lowpass(out, 3000.0);
    Voice ahh;
    // The sigh's length is repeated as the last time in the vowel list and the loudness curve.
    // Change all three together.
    ahh.length = 0.35;
    ahh.pitch = Curve::constant(120.0);
    ahh.breath = Curve::constant(0.8);
    // The mouth moves from an open 'a' to a bare 'h', so with the high breath setting the sigh
    // trails off into air.
    ahh.vowels = {{0.0, 'a'}, {0.35, 'h'}};
    ahh.amp = Curve({{0.0, 0.0}, {0.05, 1.0}, {0.35, 0.0}});
    mix(out, voice(rng, ahh), 1.0, 0.4);
    return one_shot(std::move(out));
}

Sound glass_break(Rng& rng) {
    Buf out = normalized(noise_hit(rng, 0.04, 0.0001, 0.003, 0.0, 1500.0), 0.8);
    mix(out, normalized(thud(0.15, 150.0, 100.0, 0.01, 0.02)), 0.0, 0.4);
    // The burst itself: very dense at first and gone by 0.5 s.
    mix(out, normalized(shards(rng, 0.5, Curve({{0.0, 900.0}, {0.05, 600.0}, {0.5, 0.0}}), 2000.0, 11000.0)), 0.0, 1.0);
    // Pieces raining down on the floor afterwards.
    mix(out, normalized(shards(rng, 1.1, Curve({{0.0, 0.0}, {0.2, 40.0}, {0.5, 80.0}, {1.1, 0.0}}), 2500.0, 9000.0)), 0.25, 0.4);
    mix(out, normalized(noise_hit(rng, 0.4, 0.002, 0.1, 9000.0, 3000.0)), 0.0, 0.25);
    return one_shot(with_reverb(out, 0.2, 1.2, 0.6, 5000.0, 0.8));
}

Sound wood_break(Rng& rng) {
    const std::vector<Mode> plank{{400, 0.03, 0.8}, {900, 0.025, 1.0}, {1600, 0.018, 0.8}, {2600, 0.012, 0.6}};
    // Draws new random numbers at each call, so the second crack at 0.17 s is a relative of the
    // first and not a copy of it.
    auto snap = [&] {
        Buf b = normalized(noise_hit(rng, 0.03, 0.0002, 0.003, 0.0, 800.0), 0.8);
        mix(b, normalized(strike(rng, detuned(rng, plank, 1.0, 0.06), 8000.0)), 0.0, 1.0);
        return b;
    };
    Buf out = snap();
    // The slip rate falls from 900 to 350 as the wood gives way, the loudest moment coming first.
    Creak splinter{0.18, Curve::exp({{0.0, 900.0}, {0.18, 350.0}}), Curve({{0.0, 1.0}, {0.18, 0.0}}),
                   {{1200, 0.01, 1.0}, {2300, 0.008, 0.7}, {3800, 0.006, 0.5}}, 0.05, 0.1, 0.3};
    mix(out, normalized(creak(rng, splinter)), 0.01, 0.5);
    Grains tear{0.3, Curve({{0.0, 2500.0}, {0.3, 0.0}}), 1000.0, 5000.0, 3.0};
    mix(out, normalized(grains(rng, tear)), 0.0, 0.5);
    mix(out, snap(), 0.17, 0.6);
    // Loose pieces landing after the break. Raising the plank's modes by 1 to 2 times makes them
    // sound smaller than the plank they came from.
    for (int k = 0; k < 4; ++k)
        mix(out, normalized(strike(rng, detuned(rng, plank, rng.range(1.0, 2.0), 0.05), 5000.0)), rng.range(0.35, 0.9),
            rng.range(0.2, 0.4));
    return one_shot(hallway(out, 0.2));
}

Sound water_splash(Rng& rng) { return one_shot(room(splash(rng, 1.0), 0.1, 0.4)); }

// Named apart from the bubbles() helper it calls; the clip is still registered as "bubbles".
Sound bubbles_clip(Rng& rng) {
    // Three flurries of 15, 12 and 8 bubbles, starting at 0, 0.45 and 0.85 s, so the stream thins
    // out. They are scaled together afterwards, which keeps their loudness relative to one
    // another.
    Buf out = bubbles(rng, 15, 0.4, 250.0, 1800.0, 0.02, 0.06);
    mix(out, bubbles(rng, 12, 0.4, 250.0, 1800.0, 0.02, 0.06), 0.45);
    mix(out, bubbles(rng, 8, 0.4, 300.0, 1500.0, 0.02, 0.06), 0.85);
    scale_to(out);
    Buf gurgle(frames(1.3));
    Svf f;
    Wander w(rng, 12.0, 2.0);
    // Clamping the slow random wave at zero silences its negative swings, so the low noise comes
    // in separate gulps and not as a steady hum. The bump spans the whole 1.3 s so that the gurgle
    // has no hard edges.
    for (std::size_t i = 0; i < gurgle.size(); ++i)
        gurgle[i] = f.low(rng.bi(), 300.0) * std::max(0.0, w(time_of(i))) * bump(time_of(i), 0.0, 1.3);
    mix(out, normalized(gurgle), 0.0, 0.2);
    return one_shot(std::move(out));
}

// A bell with a minor-third partial; the upper partials die first.
Buf bell(Rng& rng, double hz, double tau) {
    // Partials as multiples of the named pitch: 0.5 is the hum an octave below, and 1.2 is the
    // minor third. A bell at 440 Hz has them at 220 and 528 Hz.
    constexpr double ratios[] = {0.5, 1.0, 1.2, 1.5, 2.0, 2.5, 3.0, 4.2};
    // Matched to ratios by position. The loop below runs to a fixed 8, so adding or removing a
    // partial means changing both arrays and that number.
    constexpr double amps[] = {0.4, 1.0, 0.6, 0.4, 0.5, 0.25, 0.2, 0.1};
    std::vector<Mode> modes;
    // Decay shrinks as the ratio grows. With tau 0.4 the hum rings for about 0.7 s, the named
    // pitch for 0.4 s and the 4.2 partial for about 0.13 s.
    for (int k = 0; k < 8; ++k) modes.push_back({hz * ratios[k], tau * std::pow(1.0 / ratios[k], 0.8), amps[k]});
    return normalized(strike(rng, modes, 6000.0));
}

Sound puzzle_solved(Rng& rng) {
    Buf out;
    // Three bells climb a minor chord, A, C and E, at steps of 0.18 s. Each is still ringing when
    // the next one starts.
    mix(out, bell(rng, 440.0, 0.4), 0.0, 0.7);
    mix(out, bell(rng, 523.25, 0.4), 0.18, 0.7);
    mix(out, bell(rng, 659.26, 0.4), 0.36, 0.7);
    // Then a low A under a high E-flat: resolved, but not safe.
    mix(out, bell(rng, 220.0, 0.45), 0.62, 0.8);
    mix(out, bell(rng, 1244.5, 0.3), 0.64, 0.35);
    return one_shot(with_reverb(out, 0.45, 2.2, 1.0, 4000.0, 1.0));
}

// Cut to seconds, the last 0.6 s faded out: a long bell's ring dies before the clip ends.
Buf faded_to(Buf b, double seconds) {
    // A shorter buffer is padded with silence and a longer one is cut, so the clip has the asked
    // length either way.
    b.resize(frames(seconds), 0.0);
    const std::size_t fade = frames(0.6);
    // Counts back from the end: the very last sample is multiplied by 0, and the gain nears 1 at
    // 0.6 s before the end. The second test in the condition keeps a clip shorter than the fade
    // from being indexed before its start.
    for (std::size_t i = 0; i < fade && i < b.size(); ++i) b[b.size() - 1 - i] *= double(i) / double(fade);
    return b;
}

// A wave comes: the chapel bell beyond the courtyard wall tolls twice, deep and far off
// (its octave carries it to a phone's speaker).
Sound wave_toll(Rng& rng) {
    Buf out;
    // The tolls are 1.5 s apart, and each is struck anew inside the loop.
    for (double at : {0.0, 1.5}) {
        Buf toll = bell(rng, 146.83, 0.9);
        // 293.9 is a shade above the main bell's own octave partial, 293.66, so the two drift
        // slowly against each other and the ring seems to breathe.
        mix(toll, bell(rng, 293.9, 0.6), 0.0, 0.9);
        lowpass(toll, 3000.0);
        // Normalized only after the lowpass, so the level taken away by filtering is restored
        // before the reverb.
        mix(out, normalized(toll), at, 0.9);
    }
    // The fade comes after the reverb because it is the reverb's tail that has to be silenced.
    // Here it starts at 4.2 s and ends at 4.8 s.
    return one_shot(faded_to(with_reverb(out, 0.5, 2.5, 1.0, 2500.0, 1.0), 4.8));
}

// A wave is over: one low, soft bell that settles on a fifth, with the yard's hush behind it.
Sound wave_cleared(Rng& rng) {
    Buf out = bell(rng, 146.83, 0.7);
    mix(out, bell(rng, 220.0, 0.6), 0.12, 0.6);
    Buf hush = normalized(whoosh(rng, 2.2, Curve::constant(700.0), Curve({{0.0, 0.0}, {0.6, 1.0}, {2.2, 0.0}}), 0.7));
    mix(out, hush, 0.0, 0.15);
    // Softens bells and hush together before the reverb, so the reverb is fed the dark sound as
    // well.
    lowpass(out, 3500.0);
    return one_shot(faded_to(with_reverb(out, 0.45, 2.2, 0.9, 3000.0, 1.0), 4.0));
}

Sound clock_tick(Rng& rng) {
    // A bright tick on top and a lower, longer knock below it, struck at the same instant so they
    // are heard as one object.
    Buf out = normalized(strike(rng, {{2400, 0.015, 1.0}, {3700, 0.01, 0.8}, {5600, 0.007, 0.5}}, 12000.0));
    mix(out, normalized(strike(rng, {{320, 0.04, 0.8}, {700, 0.03, 0.6}, {1200, 0.02, 0.4}}, 4000.0)), 0.0, 0.6);
    return one_shot(room(out, 0.15, 0.3));
}

// ---- interface ----

Sound ui_click(Rng& rng) {
    // Ends without room or reverb, as several of the interface sounds do, so it is over as soon as
    // its own short layers have died.
    Buf out = normalized(strike(rng, {{1800, 0.012, 1.0}, {3100, 0.006, 0.6}}, 8000.0));
    mix(out, normalized(noise_hit(rng, 0.005, 0.0001, 0.0005, 0.0, 2000.0)), 0.0, 0.3);
    mix(out, normalized(thud(0.04, 200.0, 160.0, 0.01, 0.008)), 0.0, 0.3);
    return one_shot(std::move(out));
}

Sound ui_hover(Rng& rng) {
    Buf out = normalized(whoosh(rng, 0.03, Curve::constant(2000.0), Curve({{0.0, 0.0}, {0.01, 1.0}, {0.03, 0.0}}), 2.0), 0.5);
    // The start and end pitch are both 900, so what is a falling thump in other clips is a steady
    // soft blip here.
    mix(out, thud(0.06, 900.0, 900.0, 1.0, 0.012, 0.002), 0.0, 0.5);
    return one_shot(std::move(out));
}

Sound ui_buy(Rng& rng) {
    // The ratios 2.76 and 5.4 are close to those of a freely ringing metal bar, which is why it
    // sounds like a small chime and not a plucked note.
    auto ting = [&](double hz) {
        return normalized(strike(rng, {{hz, 0.08, 1.0}, {hz * 2.76, 0.045, 0.4}, {hz * 5.4, 0.025, 0.2}}, 9000.0));
    };
    Buf out = ting(659.26);
    // The second chime is a fifth higher and starts 0.07 s later, while the first still rings, so
    // the pair reads as rising.
    mix(out, ting(987.77), 0.07, 0.9);
    Grains coins{0.08, Curve::constant(600.0), 3000.0, 8000.0, 10.0};
    mix(out, normalized(grains(rng, coins)), 0.0, 0.25);
    // Rounds off chimes and coins together. The coin grains reach up to 8000, and this lowpass at
    // 7000 takes the edge off them.
    lowpass(out, 7000.0);
    return one_shot(room(out, 0.1, 0.2));
}

// A low two-pulse buzz, a minor second apart so it beats.
Sound ui_denied(Rng&) {
    // No random numbers are used, so the clip comes out the same on every run. The unnamed Rng
    // parameter is there to match the signature of the other clips.
    Buf out;
    for (double at : {0.0, 0.16}) {
        Buf b(frames(0.11));
        for (std::size_t i = 0; i < b.size(); ++i) {
            const double t = time_of(i);
            double v = 0.0;
            // The two tones are 9.6 Hz apart, so one slow beat takes about as long as a single
            // 0.11 s pulse. That is the roughness heard in the buzz.
            for (double hz : {155.0, 164.6})
                for (int h = 1; h * hz < 2000.0; h += 2) v += std::sin(kTwoPi * h * hz * t) / h;
            // Ramps up over 5 ms and down over the last 20 ms, reaching zero as the pulse ends at
            // 0.11 s. Without the ramps each pulse would start and stop with a click.
            b[i] = v * std::min(1.0, t / 0.005) * std::min(1.0, (0.11 - t) / 0.02);
        }
        lowpass(b, 1500.0);
        mix(out, b, at);
    }
    return one_shot(std::move(out));
}

// A toggle switched off, a choice not offered: one short, thin square-ish blip.
Sound ui_beep(Rng&) {
    Buf out(frames(0.12));
    // The tone fills only 0.09 of the buffer's 0.12 s, and the silence left over gives the lowpass
    // below room to ring out.
    for (std::size_t i = 0; i < frames(0.09); ++i) {
        const double t = time_of(i);
        double v = 0.0;
        // Only the harmonics 1, 3 and 5 fit below 6000 Hz, because 7 * 880 is 6160. So few of them
        // give the thin, not quite square tone.
        for (int h = 1; h * 880.0 < 6000.0; h += 2) v += std::sin(kTwoPi * h * 880.0 * t) / h;
        out[i] = v * std::min(1.0, t / 0.003) * std::min(1.0, (0.09 - t) / 0.015);
    }
    lowpass(out, 4500.0);
    return one_shot(normalized(out));
}

// Invulnerability on: a cold rising shimmer over a low swell, like breath held in a church.
Sound ui_invulnerable(Rng& rng) {
    const Curve amp({{0.0, 0.0}, {0.25, 1.0}, {0.7, 0.6}, {1.1, 0.0}});
    Buf out = normalized(whoosh(rng, 1.1, Curve::exp({{0.0, 600.0}, {1.1, 5200.0}}), amp, 6.0), 0.4);
    for (double hz : {392.0, 587.33, 783.99}) {
        Buf tone(frames(1.1));
        for (std::size_t i = 0; i < tone.size(); ++i) {
            const double t = time_of(i);
            // The factor inside the sine bends the pitch upwards: the frequency heard is hz * (1 +
            // 0.04 * t), so 392 Hz ends near 409 Hz, about three quarters of a semitone up. The
            // three tones shift by the same ratio and stay in tune with each other.
            tone[i] = std::sin(kTwoPi * hz * t * (1.0 + 0.02 * t)) * bump(t, 0.0, 1.1);
        }
        mix(out, tone, 0.0, 0.25);
    }
    // Normalized before the reverb because the shimmer and three tones have been added on top of
    // one another and their sum has no fixed peak.
    return one_shot(with_reverb(normalized(out), 0.5, 2.5, 1.0, 6000.0, 1.0));
}

// Every weapon handed over: steel laid down piece by piece, then a slide racked.
Sound ui_give_all(Rng& rng) {
    Buf out;
    double at = 0.0;
    // Each piece is the same set of modes scaled by its pitch, so the lowest mode runs from 496 Hz
    // at 0.8 to 806 Hz at 1.3. The order goes up and down so it does not sound like a scale.
    for (double pitch : {0.8, 1.1, 0.95, 1.3}) {
        mix(out, normalized(strike(rng, {{620 * pitch, 0.05, 1.0}, {1710 * pitch, 0.03, 0.6}, {3300 * pitch, 0.015, 0.4}}, 7000.0)), at, 0.5);
        mix(out, normalized(thud(0.08, 160.0, 110.0, 0.02, 0.03)), at, 0.35);
        at += 0.09;
    }
    // By now at is 0.36, one step past the last piece. The rack is timed from there, with a click
    // at 0.44, a scrape at 0.46 and the closing click at 0.56 s, so adding a weapon above pushes
    // it later by itself.
    mix(out, normalized(metal_click(rng, 0.9, 0.01)), at + 0.08, 0.9);
    mix(out, normalized(scrape(rng, 0.09, 2200.0, 2.0, 300.0)), at + 0.1, 0.4);
    mix(out, normalized(metal_click(rng, 1.2, 0.008)), at + 0.2, 1.0);
    return one_shot(room(out, 0.15, 0.3));
}

Sound hit_marker(Rng& rng) {
    // High modes with decays of 20 ms or less make a tick that is over at once, so it can sit on
    // top of gunfire without smearing.
    Buf out = normalized(strike(rng, {{3200, 0.02, 1.0}, {5100, 0.012, 0.6}, {7300, 0.008, 0.3}}, 14000.0));
    mix(out, normalized(noise_hit(rng, 0.01, 0.0001, 0.001, 0.0, 2000.0)), 0.0, 0.5);
    return one_shot(std::move(out));
}

// Time thickens: a falling rush with a slow heartbeat-like thump under it.
Sound bullet_time_enter(Rng& rng) {
    // The rush is at its loudest by 0.12 s, while still high, then fades as the pitch sinks. The
    // whoosh length and both curves share the 0.9 s end.
    const Curve amp({{0.0, 0.0}, {0.12, 1.0}, {0.6, 0.5}, {0.9, 0.0}});
    Buf out = normalized(whoosh(rng, 0.9, Curve::exp({{0.0, 2400.0}, {0.9, 220.0}}), amp, 1.2), 0.5);
    mix(out, normalized(thud(0.7, 110.0, 55.0, 0.4, 0.25, 0.01)), 0.05, 0.8);
    return one_shot(room(out, 0.3, 0.7));
}

// And back: a rising rush that snaps off.
Sound bullet_time_exit(Rng& rng) {
    // The loudness keeps building until 0.55 s and falls to nothing in the last 0.05 s, the
    // reverse of the entering rush.
    const Curve amp({{0.0, 0.0}, {0.4, 0.8}, {0.55, 1.0}, {0.6, 0.0}});
    Buf out = normalized(whoosh(rng, 0.6, Curve::exp({{0.0, 260.0}, {0.6, 2800.0}}), amp, 1.2), 0.5);
    // Placed exactly where the rush starts to collapse, so the sudden stop is heard as a snap.
    mix(out, normalized(noise_hit(rng, 0.05, 0.001, 0.01, 5000.0, 800.0)), 0.55, 0.4);
    return one_shot(room(out, 0.2, 0.5));
}

Sound quiz_tick(Rng& rng) {
    // A single high tick whose upper mode dies in less than half the time of the lower one,
    // leaving a small woody tail.
    Buf out = normalized(strike(rng, {{1100, 0.03, 1.0}, {2900, 0.012, 0.4}}, 6000.0));
    mix(out, normalized(noise_hit(rng, 0.005, 0.0001, 0.0006, 0.0, 2500.0)), 0.0, 0.3);
    return one_shot(std::move(out));
}


// A mine's warning: two thin electronic chirps from a tinny speaker under the dirt.
Sound mine_beep(Rng& rng) {
    Buf out(frames(0.32));
    for (double at : {0.0, 0.16}) {
        // Chirps are written straight into the shared buffer, each 0.09 s long. The second ends at
        // 0.25 s, inside the 0.32 s; the size test guards the buffer if those times are changed.
        for (std::size_t i = frames(at); i < frames(at + 0.09) && i < out.size(); ++i) {
            // Time is counted from the chirp's own start, so both chirps get the same attack and
            // fade.
            const double t = time_of(i) - at;
            const double tone = std::sin(kTwoPi * 2650.0 * t) + 0.35 * std::sin(kTwoPi * 5300.0 * t);
            out[i] += tone * attack_decay(t, 0.002, 0.05);
        }
    }
    // The narrow band around 2700 Hz gives the small-speaker sound. The plate's click is mixed in
    // afterwards because it does not come from the speaker.
    bandpass(out, 2700.0, 1.2);
    mix(out, normalized(metal_click(rng, 1.4, 0.004)), 0.0, 0.2);  // the pressure plate giving
    return one_shot(normalized(out));
}

// Bone and flesh under a falling weight: a wet crunch, a heavy thump, a dull grind after.
Sound crush_squish(Rng& rng) {
    Buf out = normalized(thud(0.45, 70.0, 38.0, 0.03, 0.12, 0.002), 0.5);
    // The grains fall off in two stages, steeply over the first 0.1 s and then slowly until 0.35
    // s, so there is one big crunch with smaller ones trailing it.
    Grains crunch{0.35, Curve({{0.0, 1400.0}, {0.1, 500.0}, {0.35, 0.0}}), 500.0, 3500.0, 4.0};
    mix(out, normalized(grains(rng, crunch)), 0.005, 1.0);
    mix(out, normalized(noise_hit(rng, 0.3, 0.002, 0.07, 1800.0, 300.0)), 0.0, 0.8);  // the body giving way
    mix(out, normalized(splash(rng, 0.4)), 0.01, 0.6);
    // The grind starts at 0.12 s, once the densest part of the crunch has passed, and outlasts it
    // by running to 0.62 s.
    mix(out, normalized(scrape(rng, 0.5, 260.0, 1.5, 90.0)), 0.12, 0.3);
    return one_shot(room(out, 0.2));
}

// A china vase on stone: one bright ring cut short, then pieces skittering.
Sound pottery_break(Rng& rng) {
    // Decays of 7 to 20 ms stop the ring almost at once. Longer ones would make the vase sound
    // like a bell or a glass.
    const std::vector<Mode> china{{1450, 0.02, 1.0}, {2380, 0.016, 0.8}, {3900, 0.01, 0.6}, {5600, 0.007, 0.4}};
    Buf out = normalized(strike(rng, detuned(rng, china, 1.0, 0.03), 9000.0), 0.8);
    mix(out, normalized(noise_hit(rng, 0.05, 0.0002, 0.006, 0.0, 1200.0)), 0.0, 0.6);
    // Pieces fly from 0.02 s, just behind the crack, thinning out over 0.7 s. Their range, 1200 to
    // 7000, is lower than in glass_break, so they sound like clay.
    mix(out, normalized(shards(rng, 0.7, Curve({{0.0, 300.0}, {0.1, 120.0}, {0.7, 0.0}}), 1200.0, 7000.0)), 0.02, 0.7);
    mix(out, normalized(thud(0.12, 180.0, 120.0, 0.01, 0.03)), 0.0, 0.35);
    return one_shot(with_reverb(out, 0.18, 1.0, 0.5, 5000.0, 0.8));
}

}  // namespace

// Adds entries to the end of the caller's list without rendering any of them. The string is the
// clip's name and need not match the function's, as "bubbles" shows. An entry with no third value
// gets Clip's default category, so a new interface sound has to name Category::Ui itself.
void add_world_clips(std::vector<Clip>& out) {
    out.push_back({"door_creak_open", door_creak_open});
    out.push_back({"door_creak_close", door_creak_close});
    out.push_back({"door_locked", door_locked});
    out.push_back({"door_unlock", door_unlock});
    out.push_back({"chest_open", chest_open});
    out.push_back({"pickup_item", pickup_item, Category::Foley});
    out.push_back({"pickup_ammo", pickup_ammo, Category::Foley});
    out.push_back({"pickup_health", pickup_health, Category::Foley});
    out.push_back({"eat", eat, Category::Foley});
    out.push_back({"drink", drink, Category::Foley});
    out.push_back({"glass_break", glass_break});
    out.push_back({"wood_break", wood_break});
    out.push_back({"pottery_break", pottery_break});
    out.push_back({"mine_beep", mine_beep});
    out.push_back({"crush_squish", crush_squish, Category::Impacts});
    out.push_back({"water_splash", water_splash});
    out.push_back({"bubbles", bubbles_clip});
    out.push_back({"puzzle_solved", puzzle_solved, Category::Ui});
    out.push_back({"clock_tick", clock_tick, Category::Foley});
    out.push_back({"wave_toll", wave_toll});
    out.push_back({"wave_cleared", wave_cleared});
    out.push_back({"ui_click", ui_click, Category::Ui});
    out.push_back({"ui_hover", ui_hover, Category::Ui});
    out.push_back({"ui_buy", ui_buy, Category::Ui});
    out.push_back({"ui_denied", ui_denied, Category::Ui});
    out.push_back({"ui_beep", ui_beep, Category::Ui});
    out.push_back({"ui_invulnerable", ui_invulnerable, Category::Ui});
    out.push_back({"ui_give_all", ui_give_all, Category::Ui});
    out.push_back({"hit_marker", hit_marker, Category::Ui});
    out.push_back({"quiz_tick", quiz_tick, Category::Ui});
    out.push_back({"bullet_time_enter", bullet_time_enter});
    out.push_back({"bullet_time_exit", bullet_time_exit});
}

}  // namespace quill::synth
