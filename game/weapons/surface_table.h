// The surface table: the tag of a hit collider's object names the surface whose impact
// object, particles, sounds and marks a hit shows, and whether footsteps sound on it.
#pragma once

#include <string>
#include <vector>

#include "engine/assets/asset.h"
#include "engine/core/handle.h"

namespace quill {

class AudioClip;
class GameObject;
class QuillomarWeaponEffects;

struct SurfaceRow {
    using Object = Ref<GameObject> QuillomarWeaponEffects::*;
    using Sounds = std::vector<Asset<AudioClip>> QuillomarWeaponEffects::*;
    using Marks = std::vector<int> QuillomarWeaponEffects::*;

    const char* tag;        // "" for the default row
    Object impact;          // the surface's impact object
    bool rotateParticles;   // particles are sent along the hit normal
    Sounds sounds, soundsMelee;
    Marks marks, marksMelee;  // null: no marks
    bool footsteps;
};

// The row of a tag; any tag not in the table gets the default row.
const SurfaceRow& SurfaceFor(const std::string& tag);
// Footsteps sound on this surface (the default row's footsteps on "Sand", "Grass", "Gravel").
bool SurfaceHasFootsteps(const std::string& tag);
// Tags and layers that never take bullet marks.
bool SuppressesMarks(const std::string& tag, int layer);

}  // namespace quill
