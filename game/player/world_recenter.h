// Shifts the whole scene back towards the origin when the player wanders far from it, so
// positions keep their precision on long walks.
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/core/handle.h"

namespace quill {

class QuillomarWorldRecenter : public Component {
public:
    static constexpr int kStayLayer = 14;  // objects on this layer (the fade overlay) never move

    std::vector<Ref<GameObject>> objects;  // the root objects moved by the last shift
    float threshold = 700;                 // horizontal distance from the origin that shifts, m, > 0
    bool refreshTerrain = true;            // kept for scenes that set it; no terrain here to refresh
    float worldRecenterTime = -100;        // game time of the last shift (the camera control reads it)
    int numParticlesAlive = 0;             // particles moved by the last shift

    static void Describe(Fields<QuillomarWorldRecenter>& f);

    void LateUpdate() override;

    // Moves every root object but those on the stay layer, and every world-space particle, by shift.
    void ShiftWorld(const Vector3& shift);
};

}  // namespace quill
