// Gathers every family's clips into the one list the tool renders.
#include "clips.h"

#include <set>
#include <stdexcept>

namespace quill::synth {

std::vector<Clip> all_clips() {
    std::vector<Clip> clips;
    add_step_clips(clips);
    add_weapon_clips(clips);
    add_impact_clips(clips);
    add_voice_clips(clips);
    add_world_clips(clips);
    add_ambience_clips(clips);
    std::set<std::string> seen;
    for (const auto& c : clips)
        if (!seen.insert(c.name).second) throw std::logic_error("two clips named " + c.name);
    return clips;
}

}  // namespace quill::synth
