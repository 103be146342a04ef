// Registers the UI tests' probe components.
#include "tests/engine/ui/probes.h"
#include "tests/support/test_component.h"

namespace quill {
QUILL_TEST_COMPONENT(ClickProbe);
QUILL_TEST_COMPONENT(GuiMenuProbe);
}  // namespace quill
