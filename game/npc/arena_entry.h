// The way into a mode's arena: when the group it belongs to wakes, the player is moved to
// the mover's movePos on the same object, once the mover has found the rig and the player
// is in play. The mover's moveCamYaw is the world heading to face on arrival (degrees about
// up, 0 along +z); since 0 means "keep the view", an entry facing +z gives 360.
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"

namespace quill {

class QuillomarMovePlayerAndCamera;

class QuillomarArenaEntry : public Component {
public:
    Ref<QuillomarMovePlayerAndCamera> mover;  // default: the one on this object
    // Scene: objects woken once the player is out in the arena, such as the wave manager,
    // whose warm-up should count from the arrival and not while the intro still plays.
    std::vector<Ref<GameObject>> wakeOnArrival;

    static void Describe(Fields<QuillomarArenaEntry>& f);

    void Start() override;

private:
    Routine Enter();
};

}  // namespace quill
