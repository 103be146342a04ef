// Registers the probe component the animation tests animate.
#include "tests/engine/anim/anim_fixture.h"
#include "tests/support/test_component.h"

namespace quill {
QUILL_TEST_COMPONENT(AnimProbe);
}
