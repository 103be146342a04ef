// Sound-making building blocks shared by the clips: struck objects, friction, voices, water.
#pragma once

#include <vector>

#include "dsp.h"

namespace quill::synth {

// ---- whole-buffer filters ----
void lowpass(Buf& b, double hz, double q = 0.7071);
void highpass(Buf& b, double hz, double q = 0.7071);
void bandpass(Buf& b, double hz, double q);
void peak_eq(Buf& b, double hz, double q, double gain_db);
void gain(Buf& b, double g);
// Multiplies by an envelope given as a function of time.
template <class F>
void shape(Buf& b, F&& env) {
    for (std::size_t i = 0; i < b.size(); ++i) b[i] *= env(time_of(i));
}

// ---- sources ----

// White noise of the given length.
Buf noise(Rng& rng, double length);
// Noise burst: raised-cosine attack, exponential decay, band-limited to [hp_hz, lp_hz].
Buf noise_hit(Rng& rng, double length, double attack, double tau, double lp_hz, double hp_hz = 0.0);
// A sine gliding geometrically from f0 to f1 (settling with time constant `glide`), decaying with `tau`.
Buf thud(double length, double f0, double f1, double glide, double tau, double attack = 0.002);

struct Mode {
    double hz;
    double tau;  // 1/e decay time, seconds
    double amp;
};
// Struck object: an impulse softened above `hardness` Hz (a soft heel low, a bullet high)
// rings the given modes; `roughness` adds a little scrape to the contact.
Buf strike(Rng& rng, const std::vector<Mode>& modes, double hardness = 4000.0, double roughness = 0.3);
// The same modes with frequencies and decays nudged, for another hit of a similar object.
std::vector<Mode> detuned(Rng& rng, std::vector<Mode> modes, double pitch, double spread);

// Stick-slip friction: slips at `rate` Hz (with per-slip jitter) ring the body modes.
struct Creak {
    double length;
    Curve rate;
    Curve amp;
    std::vector<Mode> body;
    double jitter = 0.015; // per-slip period randomness; much more and the pitch dissolves
    double wobble = 0.05;  // slow pitch drift, fraction
    double grit = 0.15;    // continuous rubbing noise
};
Buf creak(Rng& rng, const Creak& c);

// Sparse tiny resonant clicks: pebbles, sand, debris, crackle.
struct Grains {
    double length;
    Curve density;  // grains per second
    double lo_hz, hi_hz;
    double q = 3.0;
    double min_len = 0.0006, max_len = 0.003;
    double spread = 1.0;  // how uneven grain loudness is
};
Buf grains(Rng& rng, const Grains& g);

// Bandpassed noise whose centre and level follow curves: swings, wind, rustle.
Buf whoosh(Rng& rng, double length, const Curve& centre, const Curve& amp, double q);

// One air bubble ringing up in pitch (by up to 1 + rise times) as it nears the surface.
Buf bubble(Rng& rng, double hz, double tau, double rise);
// A cluster of bubbles scattered over `spread` seconds.
Buf bubbles(Rng& rng, int count, double spread, double lo_hz, double hi_hz, double tau_lo, double tau_hi);

// Plucked string (delay-line loop with a damping average).
Buf pluck(Rng& rng, double hz, double length, double decay, double brightness);

// ---- shared effects ----

// A small hotel room around a dry sound.
Buf room(const Buf& dry, double wet, double size = 0.4);
// Fabric rustle: band noise with a crinkly flutter.
Buf cloth(Rng& rng, double length, double brightness = 1.0);
// Something entering water: `size` 0.2 (a foot in a puddle) .. 1 (a body falling in).
Buf splash(Rng& rng, double size);
// Glass or brittle fragments: short inharmonic pings scattered over time.
Buf shards(Rng& rng, double length, const Curve& density, double lo_hz, double hi_hz);
// A small steel part snapping into place; `pitch` scales the part's size down.
Buf metal_click(Rng& rng, double pitch = 1.0, double tau = 0.012);
// Two surfaces dragged over each other: band noise plus catching grit.
Buf scrape(Rng& rng, double length, double centre_hz, double q, double grit_rate);

// ---- voices ----

// Formant targets for a few vowels of an adult male tract; 'h' is a relaxed breath.
struct Vowel {
    double f[5];
};
Vowel vowel(char c);

struct Voice {
    double length = 0.5;
    Curve pitch = Curve::constant(120.0);
    Curve amp = Curve::constant(1.0);
    Curve breath = Curve::constant(0.2);  // 0 voiced .. 1 whisper
    std::vector<std::pair<double, char>> vowels{{0.0, 'a'}};
    double tract = 1.0;      // formant scale; below 1 is a bigger throat
    double bandwidth = 1.0;  // formant bandwidth scale; wider is duller and breathier
    double jitter = 0.01;    // per-period pitch randomness
    double shimmer = 0.1;    // per-period loudness randomness
    double roughness = 0.0;  // every other period weaker: a subharmonic rasp
    double flutter = 0.0;    // slow random pitch drift, fraction
    double vibrato_hz = 5.0, vibrato = 0.0;
    double drive = 0.0;      // saturation after the tract
};
Buf voice(Rng& rng, const Voice& v);

}  // namespace quill::synth
