// Gathers every family's clips into the one list the tool renders.
#include "clips.h"

#include <set>
#include <stdexcept>

namespace quill::synth {

std::vector<Clip> all_clips() {
    std::vector<Clip> clips;
    // A clip that names no category of its own is mastered as its family.
    auto add = [&](void (*family)(std::vector<Clip>&), Category category) {
        const std::size_t first = clips.size();
        family(clips);
        for (std::size_t i = first; i < clips.size(); ++i)
            if (clips[i].category == Category::Family) clips[i].category = category;
    };
    add(add_step_clips, Category::Steps);
    add(add_weapon_clips, Category::Weapons);
    add(add_impact_clips, Category::Impacts);
    add(add_voice_clips, Category::Voices);
    add(add_world_clips, Category::World);
    add(add_ambience_clips, Category::Ambience);
    std::set<std::string> seen;
    for (const auto& c : clips)
        if (!seen.insert(c.name).second) throw std::logic_error("two clips named " + c.name);
    return clips;
}

}  // namespace quill::synth
