// The clip list: every sound the game loads by name, and what a clip's generator returns.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dsp.h"

namespace quill::synth {

// A rendered clip before mastering. Loops are stereo when `right` is filled.
struct Sound {
    Buf left;
    Buf right;
    bool loop = false;
    bool stereo() const { return !right.empty(); }
};

inline Sound one_shot(Buf b) { return {std::move(b), {}, false}; }
inline Sound loop_of(Buf b) { return {std::move(b), {}, true}; }
inline Sound loop_of(Buf l, Buf r) { return {std::move(l), std::move(r), true}; }

// What a clip is in the mix; each has its own loudness target (see master.h). `Family`
// takes the default of the clips_*.cpp file the clip is listed in.
enum class Category { Family, Weapons, Impacts, Foley, Steps, Voices, World, Ui, Ambience };

struct Clip {
    std::string name;
    std::function<Sound(Rng&)> make;
    Category category = Category::Family;
};

void add_step_clips(std::vector<Clip>& out);
void add_weapon_clips(std::vector<Clip>& out);
void add_impact_clips(std::vector<Clip>& out);
void add_voice_clips(std::vector<Clip>& out);
void add_world_clips(std::vector<Clip>& out);
void add_ambience_clips(std::vector<Clip>& out);

// Every clip, each with its category settled.
std::vector<Clip> all_clips();

}  // namespace quill::synth
