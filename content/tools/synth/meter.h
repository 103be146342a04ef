// Measurements of a rendered clip: perceived loudness (K-weighted, in LUFS) and where its energy sits.
#pragma once

#include "clips.h"

namespace quill::synth {

// Loudness of the louder of the 400 ms windows (a one-shot is as loud as its loudest moment);
// a clip shorter than a window counts as one window of the clip and silence.
double momentary_max_lufs(const Sound& s);
// Gated integrated loudness over the whole clip, played as a loop when it is one.
double integrated_lufs(const Sound& s);
// The measure mastering aims at: integrated for loops, momentary maximum for one-shots.
double loudness_lufs(const Sound& s);

// Share (0..1) of the clip's energy at frequencies above / below `hz`, channels summed.
double energy_share_above(const Sound& s, double hz);
double energy_share_below(const Sound& s, double hz);

}  // namespace quill::synth
