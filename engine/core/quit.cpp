// The world's quit flag, read by the main loop after each frame.
#include "engine/core/quit.h"

#include "engine/core/world.h"

namespace quill {
namespace {
class QuitFlag : public WorldSystem {
public:
    explicit QuitFlag(World&) {}
    bool requested = false;
};
}  // namespace

void RequestQuit(World& world) { world.GetSystem<QuitFlag>().requested = true; }

bool QuitRequested(const World& world) {
    const QuitFlag* q = world.FindSystem<QuitFlag>();
    return q && q->requested;
}

}  // namespace quill
