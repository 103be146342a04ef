// Scripted appearances: hidden characters (or any objects) shown when the player walks into
// a volume, or when the player uses an item that springs a trap.
#pragma once

#include <vector>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace quill {

// Shows the hidden objects once, when the player enters the volume, and removes itself.
class QuillomarMonsterTrigger : public Component {
public:
    std::vector<Ref<GameObject>> npcsToTrigger;  // hidden at start; missing ones are skipped

    static void Describe(Fields<QuillomarMonsterTrigger>& f);

    void Start() override;
    void OnTriggerEnter(Collider& other) override;

private:
    bool fired_ = false;  // the player's colliders may enter in one step together
};

// Shows the hidden objects when the player uses the trap's item ("ActivateObject"); once.
class QuillomarMonsterItemTrap : public Component {
public:
    std::vector<Ref<GameObject>> npcsToTrigger;

    static void Describe(Fields<QuillomarMonsterItemTrap>& f);

    void Start() override;
    void ActivateObject();

private:
    bool fired_ = false;
};

}  // namespace quill
