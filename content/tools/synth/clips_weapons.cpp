// Weapon sounds: gunshots per class, the bow, handling and reloads, melee, casings and explosions.
#include <string>

#include "clips.h"
#include "recipes.h"

namespace quill::synth {

namespace {

// One weapon's recipe, read by gunshot(). Each shot_ function fills it with a positional list of
// 15 numbers, so the field order here is part of every recipe: a double inserted in the middle
// would still compile while every later value slid into the wrong field. The _tau fields are decay
// times in seconds, and the _hp, _lp, _hi and _lo fields are frequencies in Hz.
struct Gun {
    // The crack is built for crack_tau * 12 seconds, so the pistol's 0.003 gives a 36 ms burst.
    double crack_tau, crack_hp;  // muzzle-blast transient
    // blast_lp is only the cutoff at the first instant; gunshot() lets it sink towards a quarter
    // of that as the blast dies.
    double blast_lp, blast_tau;  // the expanding gas
    double thump_hi, thump_lo, thump_tau;
    double tail_tau, tail_lp;    // the corridor answering
    // t60 is handed to the reverb in two places, so changing it moves both settings together.
    double t60, wet;
    double drive;
    // mech_level doubles as the switch: at 0 no click is made, and mech_at and mech_pitch are not
    // read.
    double mech_at, mech_level, mech_pitch;  // slide or bolt cycling
};

// Builds the shot in layers: filtered noise and a thump are saturated together as the body, the
// crack goes over that, then the tail and the optional mechanism click, and last the reverb.
// Layers are normalized before they are mixed, so the mix levels set the balance whatever the
// recipe's numbers do to raw loudness.
Buf gunshot(Rng& rng, const Gun& g) {
    // Eight decay times long, so the end of the buffer falls where the envelope has all but
    // vanished and no cut is heard. The pistol's 0.035 gives 0.28 s.
    Buf blast(frames(g.blast_tau * 8.0));
    Svf f;
    for (std::size_t i = 0; i < blast.size(); ++i) {
        const double t = time_of(i);
        // The noise gets duller as it fades. For the pistol, with blast_lp 3500, the cutoff starts
        // at 3500 Hz, is near 1840 Hz after 0.035 s and settles towards 875 Hz.
        const double cutoff = g.blast_lp * (0.25 + 0.75 * std::exp(-t / g.blast_tau));
        blast[i] = f.low(rng.bi(), cutoff) * attack_decay(t, 0.0005, g.blast_tau);
    }
    Buf body = normalized(blast, 0.9);
    // The thump's length follows its decay, seven times thump_tau, so a recipe can lengthen it
    // without the end being chopped.
    mix(body, thud(g.thump_tau * 7.0, g.thump_hi, g.thump_lo, 0.008, g.thump_tau, 0.0008), 0.0, 0.6);
    // Saturating the body thickens it and gives the low thump harmonics a phone can play; the
    // crack goes on afterwards so it still stands out as the sharpest moment.
    scale_to(body);
    // The peak has to be levelled just before this. Otherwise the same drive would bite harder on
    // a gun whose blast and thump happened to add up louder.
    saturate(body, g.drive);
    Buf dry = normalized(noise_hit(rng, g.crack_tau * 12.0, 0.0002, g.crack_tau, 0.0, g.crack_hp));
    mix(dry, body, 0.0, 0.75);

    Buf tail(frames(g.tail_tau * 7.0));
    // The tail needs its own filter, because f still holds the state left by the end of the blast.
    Svf tf;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        const double t = time_of(i);
        // The corridor darkens more slowly than it fades: the cutoff decays over 1.5 times
        // tail_tau and rests at 250 Hz. For the pistol it goes from 3250 Hz to about 1350 Hz at
        // 0.27 s. The 12 ms attack keeps the tail from blurring the crack.
        tail[i] = tf.low(rng.bi(), 250.0 + g.tail_lp * std::exp(-t / (g.tail_tau * 1.5))) * attack_decay(t, 0.012, g.tail_tau);
    }
    mix(dry, normalized(tail), 0.004, 0.22);
    // When the level is 0 the click is skipped altogether, so it takes no numbers from rng either.
    if (g.mech_level > 0.0) mix(dry, metal_click(rng, g.mech_pitch, 0.02), g.mech_at, g.mech_level);
    return with_reverb(dry, g.wet, g.t60, 0.8, 4000.0, g.t60);
}

// The values follow Gun's fields in order: crack, blast, thump, tail, reverb, drive, mechanism.
// Here the slide clicks 0.07 s after the shot at level 0.12.
Sound shot_pistol(Rng& rng) {
    return one_shot(gunshot(rng, {0.003, 1200, 3500, 0.035, 170, 60, 0.03, 0.18, 3000, 1.0, 0.35, 2.0, 0.07, 0.12, 1.1}));
}
Sound shot_rifle(Rng& rng) {
    return one_shot(gunshot(rng, {0.002, 1800, 5000, 0.045, 140, 50, 0.035, 0.3, 3500, 1.3, 0.4, 2.5, 0.05, 0.08, 0.9}));
}
// It has the longest blast and crack of the five guns and the lowest crack filter, for a broad
// boom. The zeros leave out the mechanism, whose sound has its own clip in reload_pump.
Sound shot_shotgun(Rng& rng) {
    return one_shot(gunshot(rng, {0.004, 900, 2500, 0.06, 100, 42, 0.035, 0.35, 2500, 1.5, 0.35, 2.5, 0.0, 0.0, 1.0}));
}
// Fired many times a second, so the tail stays short and the report tight.
Sound shot_smg(Rng& rng) {
    return one_shot(gunshot(rng, {0.0018, 1500, 4000, 0.03, 200, 80, 0.025, 0.11, 3000, 0.7, 0.3, 2.5, 0.03, 0.15, 1.2}));
}
Sound shot_sniper(Rng& rng) {
    Buf b = gunshot(rng, {0.0015, 2000, 6000, 0.05, 110, 40, 0.035, 0.6, 3000, 2.2, 0.45, 2.5, 0.0, 0.0, 1.0});
    // The bullet's supersonic snap ahead of the report, then slapback off distant walls.
    Buf snap(frames(0.0006), 0.0);
    // One cycle of a square pulse, up for the first half and down for the second, so it averages
    // out to about zero. The lowpass below rounds its corners.
    for (std::size_t i = 0; i < snap.size(); ++i) snap[i] = i < snap.size() / 2 ? 1.0 : -1.0;
    lowpass(snap, 9000.0);
    mix(b, snap, 0.0, 0.6);
    // Copied after the snap was mixed in, so the echoes carry it too, dulled by the 1400 Hz
    // lowpass. Both slapbacks come from this same copy, which is why the one at 0.61 s is not an
    // echo of the one at 0.29 s.
    Buf echo = b;
    lowpass(echo, 1400.0);
    Buf out = b;
    mix(out, echo, 0.29, 0.22);
    mix(out, echo, 0.61, 0.1);
    return one_shot(std::move(out));
}

Sound bow_release(Rng& rng) {
    // Two plucked tones make the string. The second, 166 against 110, sits just off an exact 3:2
    // fifth, which would be 165.
    Buf out = normalized(pluck(rng, 110.0, 0.4, 0.12, 3000.0));
    mix(out, normalized(pluck(rng, 166.0, 0.3, 0.08, 2500.0)), 0.0, 0.35);
    // The string slapping the arm guard and the limbs knocking forward.
    mix(out, normalized(noise_hit(rng, 0.03, 0.0003, 0.004, 2500.0, 200.0)), 0.0, 0.7);
    mix(out, normalized(strike(rng, {{180, 0.03, 1.0}, {410, 0.02, 0.6}, {900, 0.012, 0.4}}, 3000.0)), 0.002, 0.5);
    // The air behind the arrow. The whoosh length and the last point of both curves are all 0.35
    // s, so change them together.
    mix(out, normalized(whoosh(rng, 0.35, Curve::exp({{0.0, 2500.0}, {0.35, 700.0}}),
                               Curve({{0.0, 0.0}, {0.02, 1.0}, {0.35, 0.0}}), 2.0)),
        0.01, 0.45);
    return one_shot(room(out, 0.1, 0.3));
}

Sound dry_fire(Rng& rng) {
    Buf out = metal_click(rng, 1.0, 0.01);
    mix(out, normalized(strike(rng, {{420, 0.02, 1.0}, {980, 0.015, 0.6}}, 8000.0)), 0.0, 0.4);
    // The reset comes 13 to 18 ms after the first click, close enough to be heard as part of one
    // action.
    mix(out, metal_click(rng, 1.4, 0.007), rng.range(0.013, 0.018), 0.35);  // the trigger resetting
    return one_shot(room(out, 0.08, 0.3));
}

// Each Mode is a frequency in Hz, a decay time in seconds and a level. The higher partials here
// are shorter and weaker, which gives a dull clack and not a ring.
const std::vector<Mode> kMagazine{{850, 0.03, 1.0}, {1600, 0.025, 0.8}, {2600, 0.018, 0.6}, {3900, 0.012, 0.4}};

Sound reload_mag_out(Rng& rng) {
    Buf out = metal_click(rng, 1.3, 0.008);
    // Turns down the catch click alone, before the other layers are added, so their levels are
    // unaffected.
    gain(out, 0.7);
    mix(out, scrape(rng, 0.1, 2800.0, 2.0, 400.0), 0.02, 0.45);
    // The scrape starts at 0.02 s and lasts 0.1 s, so this knock lands just as the magazine clears
    // the well, and the loose rounds rattle right after it.
    mix(out, normalized(strike(rng, kMagazine, 7000.0)), 0.11, 0.5);
    Grains rounds{0.06, Curve::constant(300.0), 3000.0, 7000.0, 8.0};
    mix(out, normalized(grains(rng, rounds)), 0.13, 0.2);
    return one_shot(room(out, 0.08, 0.3));
}

Sound reload_mag_in(Rng& rng) {
    Buf slide = scrape(rng, 0.09, 2400.0, 2.0, 300.0);
    // The gain climbs from 0.4 to 0.94 over the 0.09 s slide, so it swells into the seating knock.
    // The next line normalizes the result, so only the ratio between start and end matters, not
    // the absolute gain.
    shape(slide, [](double t) { return 0.4 + 6.0 * t; });
    Buf out = normalized(slide, 0.35);
    // The seating knock is gathered in its own buffer so that its three layers stay locked
    // together and one offset, 0.09 s, places them all at the end of the slide.
    Buf seat = normalized(strike(rng, {{700, 0.03, 1.0}, {1500, 0.022, 0.8}, {2900, 0.015, 0.7}, {4500, 0.01, 0.5}}, 9000.0));
    mix(seat, normalized(thud(0.06, 220.0, 160.0, 0.01, 0.015)), 0.0, 0.5);
    mix(seat, metal_click(rng, 0.9), 0.0, 0.6);
    mix(out, seat, 0.09, 1.0);
    mix(out, metal_click(rng, 1.4, 0.007), 0.125, 0.4);  // the catch
    return one_shot(room(out, 0.08, 0.3));
}

Sound reload_shell(Rng& rng) {
    Buf out = normalized(scrape(rng, 0.05, 1800.0, 1.5, 200.0), 0.3);
    Buf chk = normalized(strike(rng, {{1200, 0.02, 1.0}, {2600, 0.012, 0.7}, {4100, 0.008, 0.5}}, 8000.0));
    mix(chk, metal_click(rng, 1.1, 0.008), 0.0, 0.5);
    mix(chk, normalized(thud(0.05, 260.0, 200.0, 0.01, 0.012)), 0.0, 0.35);  // the magazine spring
    // The shell's scrape lasts 0.05 s and the knock follows exactly where it stops. Lengthening
    // one means moving the other.
    mix(out, chk, 0.05, 1.0);
    return one_shot(room(out, 0.08, 0.3));
}

Sound reload_bolt(Rng& rng) {
    // Shared by both ends of the bolt's travel, so the two stops sound like the same piece of
    // steel.
    const std::vector<Mode> bolt{{900, 0.025, 1.0}, {1900, 0.02, 0.8}, {3300, 0.014, 0.6}, {5200, 0.009, 0.4}};
    Buf out = normalized(metal_click(rng, 1.0), 0.6);                        // handle up
    mix(out, scrape(rng, 0.1, 3200.0, 3.0, 500.0), 0.03, 0.45);             // back
    // Each stop falls where its scrape ends: back is 0.03 + 0.1 = 0.13 s, forward is 0.24 + 0.08 =
    // 0.32 s.
    mix(out, normalized(strike(rng, bolt, 9000.0)), 0.13, 0.8);
    mix(out, scrape(rng, 0.08, 3000.0, 3.0, 400.0), 0.24, 0.4);             // forward
    // Scaled by 0.9, so the bolt closes lower than it opened, with the 900 Hz mode near 810, plus
    // a small random spread.
    mix(out, normalized(strike(rng, detuned(rng, bolt, 0.9, 0.03), 10000.0)), 0.32, 1.0);
    mix(out, metal_click(rng, 0.85), 0.32, 0.6);
    mix(out, metal_click(rng, 1.1), 0.42, 0.7);                             // handle down
    mix(out, normalized(thud(0.05, 180.0, 140.0, 0.01, 0.012)), 0.42, 0.3);
    return one_shot(room(out, 0.08, 0.3));
}

// Whole magazine reloads: out, a pause while the new one is found, in, and the slide or bolt.
Sound reload_pistol(Rng& rng) {
    // Takes one channel of the finished clip as a plain buffer to build on. That clip already has
    // its room sound, so the whole reload is returned without adding room again.
    Buf out = reload_mag_out(rng).left;
    mix(out, normalized(cloth(rng, 0.25, 0.6)), 0.25, 0.25);
    // Offsets inside the nested clip add to this one: the magazine seats at 0.62 + 0.09 = 0.71 s
    // and its catch clicks at 0.745 s, well before the slide at 0.95 s.
    mix(out, reload_mag_in(rng).left, 0.62, 1.0);
    mix(out, metal_click(rng, 1.2, 0.01), 0.95, 0.7);   // slide released
    mix(out, metal_click(rng, 0.9, 0.012), 0.98, 0.6);
    return one_shot(std::move(out));
}

Sound reload_rifle(Rng& rng) {
    Buf out = reload_mag_out(rng).left;
    mix(out, normalized(cloth(rng, 0.4, 0.6)), 0.3, 0.3);
    mix(out, reload_mag_in(rng).left, 1.05, 1.0);
    // Brings in the complete bolt action. Its stops at 0.13 and 0.32 s come out at 1.58 and 1.77 s
    // here, so retiming reload_bolt retimes this clip as well.
    mix(out, reload_bolt(rng).left, 1.45, 0.8);
    return one_shot(std::move(out));
}

// The fore-end worked back and forward after the last shell.
Sound reload_pump(Rng& rng) {
    // One set of modes serves both stops. The forward one is raised by 1.15, taking 620 Hz to
    // about 713, so the two strokes can be told apart.
    const std::vector<Mode> action{{620, 0.03, 1.0}, {1350, 0.022, 0.7}, {2700, 0.015, 0.5}};
    Buf out = normalized(scrape(rng, 0.12, 1500.0, 1.5, 300.0), 0.5);
    mix(out, normalized(strike(rng, action, 7000.0)), 0.1, 1.0);
    mix(out, normalized(thud(0.08, 200.0, 140.0, 0.01, 0.02)), 0.1, 0.5);
    mix(out, normalized(scrape(rng, 0.1, 1700.0, 1.5, 300.0), 0.5), 0.2, 1.0);
    mix(out, normalized(strike(rng, detuned(rng, action, 1.15, 0.03), 8000.0)), 0.3, 1.0);
    mix(out, metal_click(rng, 1.0, 0.01), 0.3, 0.6);
    return one_shot(room(out, 0.08, 0.3));
}

// The string drawn back: the limbs creak as they bend.
Sound bow_draw(Rng& rng) {
    // The creak rate rises from 60 to 140 as the draw tightens, and the loudness peaks at 0.5 s,
    // then drops to nothing at full draw. Both curves end at the creak's 0.6 s length.
    Creak c{0.6, Curve({{0.0, 60.0}, {0.6, 140.0}}), Curve({{0.0, 0.0}, {0.1, 0.7}, {0.5, 1.0}, {0.6, 0.0}}),
            {{240, 0.03, 1.0}, {610, 0.02, 0.6}, {1300, 0.012, 0.3}}};
    Buf out = normalized(creak(rng, c), 0.6);
    mix(out, normalized(cloth(rng, 0.5, 0.5)), 0.0, 0.25);
    return one_shot(room(out, 0.08, 0.3));
}

const std::vector<Mode> kGunBody{{380, 0.03, 1.0}, {1100, 0.02, 0.6}, {2400, 0.012, 0.4}};

Sound weapon_raise(Rng& rng) {
    Buf out = normalized(cloth(rng, 0.28, 0.9), 0.5);
    // Four small rattles at random moments, pitches and levels. All start by 0.2 s, before the
    // grip lands at 0.22 s.
    for (int k = 0; k < 4; ++k) mix(out, metal_click(rng, rng.range(1.3, 1.8), 0.02), rng.range(0.05, 0.2), rng.range(0.15, 0.3));
    Buf grip = normalized(noise_hit(rng, 0.04, 0.001, 0.006, 1800.0, 200.0));
    mix(grip, normalized(strike(rng, kGunBody, 4000.0)), 0.0, 0.6);
    mix(out, grip, 0.22, 0.6);
    return one_shot(room(out, 0.06, 0.3));
}

Sound weapon_holster(Rng& rng) {
    Buf out = normalized(scrape(rng, 0.28, 1000.0, 1.2, 150.0), 0.5);  // leather
    mix(out, normalized(cloth(rng, 0.3, 0.7)), 0.0, 0.3);
    Buf seat = normalized(noise_hit(rng, 0.08, 0.002, 0.015, 500.0));
    mix(seat, normalized(thud(0.1, 140.0, 90.0, 0.01, 0.02)), 0.0, 0.8);
    // The leather scrape lasts 0.28 s, so the weapon bottoms out just after it, and the strap
    // click follows 20 ms later.
    mix(out, seat, 0.3, 0.6);
    mix(out, metal_click(rng, 1.5, 0.006), 0.32, 0.3);
    return one_shot(room(out, 0.06, 0.3));
}

// The weapon light's tail switch: a hard plastic snap going down, a softer one coming back.
Sound flashlight_click(Rng& rng) {
    Buf out = normalized(strike(rng, {{2300, 0.006, 1.0}, {3600, 0.004, 0.6}, {5200, 0.003, 0.3}}, 9000.0, 0.1));
    mix(out, metal_click(rng, 1.8, 0.004), 0.0, 0.35);
    Buf back = normalized(strike(rng, {{1800, 0.005, 1.0}, {2900, 0.004, 0.5}}, 6000.0, 0.1));
    // The delay of 45 to 60 ms keeps the return a separate second click and varies it a little.
    mix(out, back, rng.range(0.045, 0.06), 0.45);
    return one_shot(room(out, 0.05, 0.2));
}

// Shouldering the weapon to look down its sights: a sleeve's rub and the stock meeting the cheek.
Sound sights_up(Rng& rng) {
    Buf out = normalized(cloth(rng, 0.16, 1.1), 0.5);
    Buf seat = normalized(noise_hit(rng, 0.05, 0.001, 0.008, 1400.0, 180.0));
    mix(seat, metal_click(rng, 1.6, 0.01), 0.0, 0.35);
    mix(out, seat, 0.1, 0.7);
    return one_shot(room(out, 0.05, 0.25));
}

// Lowering it again: a softer rub, no click.
Sound sights_down(Rng& rng) {
    Buf out = normalized(cloth(rng, 0.2, 0.8), 0.5);
    mix(out, normalized(noise_hit(rng, 0.06, 0.004, 0.012, 900.0, 150.0)), 0.08, 0.4);
    return one_shot(room(out, 0.05, 0.25));
}

Sound melee_swing(Rng& rng) {
    // Both whooshes use this one envelope, so the low layer swells and fades with the bright one.
    // Its peak at 0.13 s nearly meets the top of the pitch sweep at 0.14 s.
    const Curve amp({{0.0, 0.0}, {0.13, 1.0}, {0.2, 0.6}, {0.35, 0.0}});
    Buf out = normalized(whoosh(rng, 0.35, Curve::exp({{0.0, 350.0}, {0.14, 1600.0}, {0.35, 450.0}}), amp, 1.4));
    mix(out, normalized(whoosh(rng, 0.35, Curve::constant(220.0), amp, 0.8)), 0.0, 0.4);
    return one_shot(std::move(out));
}

Sound melee_hit(Rng& rng) {
    Buf out = thud(0.4, 120.0, 55.0, 0.015, 0.05);
    saturate(out, 3.0);
    // Lowering the thump after saturating keeps the added harmonics. Done the other way round, the
    // quieter signal would hardly be driven at all.
    gain(out, 0.3);
    // The smack and the crunch are what a phone speaker carries; the thump only fills it out.
    mix(out, normalized(noise_hit(rng, 0.1, 0.001, 0.02, 1400.0, 180.0)), 0.0, 0.8);
    mix(out, normalized(strike(rng, {{260, 0.06, 1.0}, {540, 0.04, 0.7}, {1020, 0.025, 0.4}}, 2500.0)), 0.0, 0.8);
    Grains bone{0.025, Curve::constant(3000.0), 1000.0, 3500.0, 3.0};
    mix(out, normalized(grains(rng, bone)), 0.003, 0.45);
    mix(out, normalized(whoosh(rng, 0.08, Curve::exp({{0.0, 1300.0}, {0.08, 400.0}}),
                               Curve({{0.0, 0.0}, {0.004, 1.0}, {0.08, 0.0}}), 4.0)),
        0.004, 0.3);
    return one_shot(room(out, 0.2, 0.35));
}

Sound grenade_pin(Rng& rng) {
    Buf out = normalized(scrape(rng, 0.05, 4500.0, 3.0, 600.0), 0.4);
    const std::vector<Mode> ring{{2150, 0.08, 1.0}, {3480, 0.06, 0.7}, {5370, 0.04, 0.5}, {7900, 0.025, 0.3}};
    // The ring starts at 0.045 s, as the 0.05 s scrape of the pin is ending.
    mix(out, normalized(strike(rng, ring, 10000.0)), 0.045, 0.6);
    mix(out, metal_click(rng, 1.6, 0.03), 0.12, 0.3);
    return one_shot(room(out, 0.08, 0.3));
}

// A spent casing bouncing: each bounce shorter and quieter, then a brief roll.
Sound shell_bounce(Rng& rng, int variation) {
    const bool hull = variation == 2;  // a shotgun hull: plastic over a brass base, duller
    // All the casing's modes are multiples of this pitch. A hull at 2000 Hz gets 2000, 3160, 4560
    // and 5900 Hz, and its decays are cut to 0.4 of the brass ones.
    const double base = hull ? rng.range(1900.0, 2300.0) : rng.range(3600.0, 4300.0);
    const double damp = hull ? 0.4 : 1.0;
    const std::vector<Mode> casing{{base, 0.07 * damp, 1.0}, {base * 1.58, 0.05 * damp, 0.8},
                                   {base * 2.28, 0.035 * damp, 0.6}, {base * 2.95, 0.025 * damp, 0.4}};
    Buf out;
    double t = 0.0, gap = rng.range(0.09, 0.14), level = 1.0;
    const int bounces = 4 + rng.below(3);
    for (int k = 0; k < bounces; ++k) {
        mix(out, normalized(strike(rng, detuned(rng, casing, 1.0, 0.03), 15000.0)), t, level);
        mix(out, normalized(noise_hit(rng, 0.01, 0.0001, 0.001, 0.0, 2000.0)), t, 0.2 * level);
        // Gap and level shrink by a random factor after every bounce. With a gap of 0.12 s and a
        // factor of 0.6 the hits fall at 0, 0.12, 0.192 and about 0.235 s.
        t += gap;
        gap *= rng.range(0.55, 0.7);
        level *= rng.range(0.45, 0.65);
    }
    // The roll carries on from where the bounces left t: quiet ticks 15 to 25 ms apart, all at one
    // level and too close to be heard as bounces.
    for (int k = 0; k < 6; ++k) {
        t += rng.range(0.015, 0.025);
        mix(out, normalized(strike(rng, detuned(rng, casing, 1.0, 0.05), 9000.0)), t, 0.06);
    }
    return one_shot(room(out, 0.1, 0.3));
}

Sound explosion(Rng& rng, int variation) {
    Buf dry = normalized(noise_hit(rng, 0.05, 0.0003, 0.006, 0.0, 400.0), 0.8);
    Buf blast(frames(1.5));
    Svf f;
    for (std::size_t i = 0; i < blast.size(); ++i) {
        const double t = time_of(i);
        // The cutoff drops from 3550 Hz to about 1400 Hz at 0.12 s and about 200 Hz at 0.5 s, so a
        // bright burst turns into a deep boom.
        blast[i] = f.low(rng.bi(), 150.0 + 3400.0 * std::exp(-t / 0.12)) * attack_decay(t, 0.003, 0.3);
    }
    mix(dry, normalized(blast), 0.0, 1.0);
    mix(dry, thud(1.2, rng.range(60.0, 80.0), rng.range(25.0, 32.0), 0.05, rng.range(0.25, 0.35), 0.003), 0.0, 0.7);
    scale_to(dry);
    // Crack, blast and thump are driven as one here, unlike in gunshot(), where the crack is kept
    // out. Everything mixed in afterwards stays undistorted.
    saturate(dry, 3.0);
    // The roar of the fireball in the mids: all of the blast a phone speaker can play.
    mix(dry, normalized(noise_hit(rng, 1.2, 0.004, 0.28, 2200.0, 250.0)), 0.0, 1.3);

    // The long rolling rumble after the blast.
    Buf rumble(frames(3.0));
    BrownNoise brown;
    Svf rf;
    Wander roll(rng, 6.0, 4.0);
    for (std::size_t i = 0; i < rumble.size(); ++i) {
        const double t = time_of(i);
        // The slow random swing rolls the level: it is multiplied by 0.6 when the wander is at
        // zero and by more or less than that as it moves either way.
        rumble[i] = rf.low(brown.tick(rng), 220.0) * attack_decay(t, 0.05, 0.9) * (0.6 + 0.4 * roll(t));
    }
    mix(dry, normalized(rumble), 0.02, 0.4);
    Grains debris{2.0, Curve({{0.1, 0.0}, {0.25, 600.0}, {2.0, 0.0}}), 600.0, 4000.0, 4.0};
    // The debris is made in its own buffer so that the lowpass dulls it without touching the
    // blast.
    Buf bits = grains(rng, debris);
    lowpass(bits, 6000.0);
    mix(dry, normalized(bits), 0.15, 0.2);
    const std::vector<Mode> chunk{{180, 0.03, 1.0}, {520, 0.02, 0.7}, {1300, 0.012, 0.5}};
    // The count is drawn once, in the loop's first clause. Drawn in the condition, it would change
    // on every pass and use up extra random numbers.
    for (int k = 0, n = 5 + rng.below(4); k < n; ++k)
        mix(dry, normalized(strike(rng, detuned(rng, chunk, rng.range(0.7, 1.5), 0.05), 3000.0)), rng.range(0.3, 1.8),
            rng.range(0.08, 0.25));
    // The extra layers come after all the shared ones, so their random draws cannot alter the
    // layers above.
    if (variation == 1) {
        // Indoors: the windows go too.
        mix(dry, normalized(shards(rng, 1.2, Curve({{0.0, 0.0}, {0.1, 120.0}, {1.2, 5.0}}), 2500.0, 9000.0)), 0.08, 0.25);
        mix(dry, thud(0.6, 48.0, 30.0, 0.05, 0.2, 0.004), 0.0, 0.5);
    }
    return one_shot(with_reverb(dry, 0.35, 2.0, 1.0, 3000.0, 2.0));
}

}  // namespace

// Appends to the caller's list and leaves what is already there. Nothing is rendered here: an
// entry holds a name and the function that makes the sound. Entries without a category take
// whatever Clip defaults to.
void add_weapon_clips(std::vector<Clip>& out) {
    out.push_back({"shot_pistol", shot_pistol});
    out.push_back({"shot_rifle", shot_rifle});
    out.push_back({"shot_shotgun", shot_shotgun});
    out.push_back({"shot_smg", shot_smg});
    out.push_back({"shot_sniper", shot_sniper});
    out.push_back({"bow_release", bow_release});
    out.push_back({"dry_fire", dry_fire, Category::Foley});
    out.push_back({"reload_mag_out", reload_mag_out, Category::Foley});
    out.push_back({"reload_mag_in", reload_mag_in, Category::Foley});
    out.push_back({"reload_shell", reload_shell, Category::Foley});
    out.push_back({"reload_bolt", reload_bolt, Category::Foley});
    out.push_back({"reload_pistol", reload_pistol, Category::Foley});
    out.push_back({"reload_rifle", reload_rifle, Category::Foley});
    out.push_back({"reload_pump", reload_pump, Category::Foley});
    out.push_back({"bow_draw", bow_draw, Category::Foley});
    out.push_back({"weapon_raise", weapon_raise, Category::Foley});
    out.push_back({"weapon_holster", weapon_holster, Category::Foley});
    out.push_back({"flashlight_click", flashlight_click, Category::Foley});
    out.push_back({"sights_up", sights_up, Category::Foley});
    out.push_back({"sights_down", sights_down, Category::Foley});
    out.push_back({"melee_swing", melee_swing, Category::Foley});
    out.push_back({"melee_hit", melee_hit});
    out.push_back({"grenade_pin", grenade_pin, Category::Foley});
    // Names count from 1 but v counts from 0, so shell_bounce_3 is the shotgun hull. v is captured
    // by value because the function is called after the loop variable is gone.
    for (int v = 0; v < 3; ++v)
        out.push_back({"shell_bounce_" + std::to_string(v + 1), [v](Rng& rng) { return shell_bounce(rng, v); }, Category::Foley});
    // explosion_2 is the indoor one, with breaking windows.
    for (int v = 0; v < 2; ++v)
        out.push_back({"explosion_" + std::to_string(v + 1), [v](Rng& rng) { return explosion(rng, v); }});
}

}  // namespace quill::synth
