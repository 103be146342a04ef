// Makes the render components, meshes, models, textures and the "render" scene settings known.
#pragma once

namespace quill {

// Called once by the application (and by test programs) before any scene loads.
void RegisterRender();

}  // namespace quill
