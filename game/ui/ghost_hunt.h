// The ghost hunt of a level: counts the ghosts still about, and when none is left opens the
// next level and ends the run as escaped.
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace quill {

class UIText;

class QuillomarGhostHunt : public Component {
public:
    std::vector<Ref<GameObject>> ghosts;
    Ref<UIText> remainingText;  // "Ghosts left : n"
    float completeDelay = 2;    // seconds from the last ghost to the result

    static void Describe(Fields<QuillomarGhostHunt>& f);

    void Update() override;
    // A ghost counts while its object is about and its mind runs.
    int Remaining() const;

private:
    Routine Complete();
    int shown_ = -1;
    bool done_ = false;
};

}  // namespace quill
