// Registers the probe component the animation tests animate.
#include "tests/engine/anim/anim_fixture.h"

namespace quill {
QUILL_COMPONENT(AnimProbe);
}
