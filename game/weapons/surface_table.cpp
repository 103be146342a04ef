// The rows of the surface table.
#include "game/weapons/surface_table.h"

#include <iterator>

#include "game/weapons/weapon_effects.h"

namespace quill {
namespace {

using E = QuillomarWeaponEffects;

// The default row's columns, shared by the unknown tags and the soft ground.
constexpr SurfaceRow DefaultRow(const char* tag, bool footsteps) {
    return {tag, &E::metalImpact, false, &E::defaultImpactSounds, &E::defaultImpactSoundsMelee, &E::dirtMarksID,
            &E::dirtMarksMeleeID, footsteps};
}

// The columns are pointers to members, so the table holds no effects itself and a reader applies a
// row to a QuillomarWeaponEffects object. Mark columns can be null, as for Flesh and Water, and
// need a check before use.
const SurfaceRow kRows[] = {
    {"Wood", &E::woodImpact, true, &E::woodImpactSounds, &E::woodImpactSoundsMelee, &E::woodMarksID,
     &E::woodMarksMeleeID, true},
    {"Metal", &E::metalImpact, true, &E::metalImpactSounds, &E::metalImpactSoundsMelee, &E::metalMarksID,
     &E::metalMarksMeleeID, true},
    {"Stone", &E::stoneImpact, true, &E::stoneImpactSounds, &E::stoneImpactSoundsMelee, &E::stoneMarksID,
     &E::dirtMarksMeleeID, true},
    {"Dirt", &E::dirtImpact, true, &E::defaultImpactSounds, &E::defaultImpactSoundsMelee, &E::dirtMarksID,
     &E::dirtMarksMeleeID, true},
    {"Flesh", &E::fleshImpact, false, &E::fleshImpactSounds, &E::fleshImpactSoundsMelee, nullptr, nullptr, false},
    {"Glass", &E::glassImpact, false, &E::glassImpactSounds, &E::glassImpactSounds, &E::glassMarksID,
     &E::glassMarksID, false},
    {"Water", &E::waterImpact, false, &E::waterImpactSounds, &E::waterImpactSounds, nullptr, nullptr, false},
    DefaultRow("Sand", true),
    DefaultRow("Grass", true),
    DefaultRow("Gravel", true),
};
const SurfaceRow kDefaultRow = DefaultRow("", false);

// PickUp, Usable and NoHitMark have no row of their own and would otherwise take the default row's
// dirt marks.
const char* const kNoMarkTags[] = {"NoHitMark", "PickUp", "Flesh", "Usable", "Water"};

}  // namespace

const SurfaceRow& SurfaceFor(const std::string& tag) {
    for (const SurfaceRow& row : kRows)
        if (tag == row.tag) return row;
    // Nothing matched, so an empty or misspelt tag still gets a valid row, one without footsteps.
    // The comparison is exact, case included: "wood" lands here.
    return kDefaultRow;
}

bool SurfaceHasFootsteps(const std::string& tag) { return SurfaceFor(tag).footsteps; }

bool SuppressesMarks(const std::string& tag, int layer) {
    // Either test is enough: a Wood object on layer 9 takes no marks though its row has them.
    if (layer == 9 || layer == 13) return true;
    for (const char* t : kNoMarkTags)
        if (tag == t) return true;
    return false;
}

}  // namespace quill
