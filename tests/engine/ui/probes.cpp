// Registers the UI tests' probe components.
#include "tests/engine/ui/probes.h"

namespace quill {
QUILL_COMPONENT(ClickProbe);
QUILL_COMPONENT(GuiMenuProbe);
}  // namespace quill
