// The world's foreground flag, set by the main loop from the window's focus.
#include "engine/core/foreground.h"

#include "engine/core/world.h"

namespace quill {
namespace {
class ForegroundFlag : public WorldSystem {
public:
    explicit ForegroundFlag(World&) {}
    bool foreground = true;
};
}  // namespace

void SetInForeground(World& world, bool foreground) { world.GetSystem<ForegroundFlag>().foreground = foreground; }

bool InForeground(const World& world) {
    const ForegroundFlag* f = world.FindSystem<ForegroundFlag>();
    return !f || f->foreground;
}

}  // namespace quill
