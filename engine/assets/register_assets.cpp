// Makes the scene link component known to scenes.
#include "engine/assets/register_assets.h"

#include "engine/assets/registry.h"
#include "engine/assets/scene_manager.h"

namespace quill {

void RegisterAssets() {
    RegisterComponent<SceneLink>();
}

}  // namespace quill
