// The recording probe of the physics tests.
#include "tests/engine/physics/physics_probe.h"
#include "tests/support/test_component.h"

#include <algorithm>

namespace quill {

// Keeps each report as a line of event name, space and other object's name. Counting includes that
// space, so what must be a complete event name.
int PhysicsProbe::Count(const std::string& what) const {
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& l) { return l.rfind(what + " ", 0) == 0; }));
}

void PhysicsProbe::Note(const std::string& what, Collider& other) {
    log.push_back(what + " " + other.gameObject().name);
    // Calling an empty std::function throws, so probes without a handler skip this.
    if (onEvent) onEvent(what, other);
}

QUILL_TEST_COMPONENT(PhysicsProbe);

}  // namespace quill
