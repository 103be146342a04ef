// Makes the render components, meshes, models, textures and the "render" scene settings known.
#include "engine/render/register_render.h"

#include "engine/assets/registry.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"

namespace quill {

// Defined beside what they register.
void RegisterMeshLoaders();
void RegisterTextureLoader();
void RegisterRenderSettings();

void RegisterRender() {
    RegisterComponent<Camera>();
    RegisterComponent<Light>();
    RegisterComponent<LineRenderer>();
    RegisterComponent<ParticleEmitter>();
    RegisterComponent<MeshRenderer>();
    RegisterComponent<ModelRenderer>();
    RegisterComponent<Decal>();
    RegisterMeshLoaders();
    RegisterTextureLoader();
    RegisterRenderSettings();
}

}  // namespace quill
