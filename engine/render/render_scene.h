// The render side of a world: which cameras, renderers, lights, emitters and lines are
// live (they register while enabled), and the particle simulation. Works headless; GL is
// touched only by the GlRenderer that the window creates.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/world.h"

namespace quill {

class Camera;
class MeshRenderer;
class ModelRenderer;
class Decal;
class Light;
class ParticleEmitter;
class LineRenderer;

// A component the render scene keeps a list of while it is enabled and active.
class RenderComponent : public Component {
public:
    void OnEnable() override;
    void OnDisable() override;

private:
    friend class RenderScene;
    int slot_ = -1;  // index in its render scene list
};

class RenderScene : public WorldSystem {
public:
    explicit RenderScene(World& world) : world_(world) {}
    static RenderScene& Of(World& world) { return world.GetSystem<RenderScene>(); }

    const std::vector<Camera*>& cameras() const { return cameras_; }
    const std::vector<MeshRenderer*>& meshes() const { return meshes_; }
    const std::vector<ModelRenderer*>& models() const { return models_; }
    const std::vector<Decal*>& decals() const { return decals_; }
    const std::vector<Light*>& lights() const { return lights_; }
    const std::vector<ParticleEmitter*>& emitters() const { return emitters_; }
    const std::vector<LineRenderer*>& lines() const { return lines_; }

    // Enabled cameras, lowest depth first (ties in the order they were enabled).
    std::vector<Camera*> DrawingCameras() const;

    void Register(RenderComponent& c);
    void Unregister(RenderComponent& c);

    // Particles move after every late update, on the scaled clock.
    void AfterLateUpdate() override;
    int Priority() const override { return 100; }

    World& world() const { return world_; }

private:
    template <class T> void Add(std::vector<T*>& list, T* c);
    template <class T> void Remove(std::vector<T*>& list, T* c);
    // Calls fn(list, component) with the list that holds c's kind.
    template <class F> void WithList(RenderComponent& c, F&& fn);
    World& world_;
    std::vector<Camera*> cameras_;
    std::vector<MeshRenderer*> meshes_;
    std::vector<ModelRenderer*> models_;
    std::vector<Decal*> decals_;
    std::vector<Light*> lights_;
    std::vector<ParticleEmitter*> emitters_;
    std::vector<ParticleEmitter*> walkEmitters_;  // the copy a frame walks, kept to allocate nothing
    std::vector<LineRenderer*> lines_;
};

// Headless runs show what would be drawn: "render": {cameras, renderers, lights, particles}.
void WriteRenderSummary(World& world, Json& summary);

}  // namespace quill
