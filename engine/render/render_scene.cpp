// The render scene's lists, the render components' registration and the particle clock.
#include "engine/render/render_scene.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/game_object.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"

namespace quill {

// Tracks a world's live render components in one list per kind and steps the particle emitters
// after each late update. Components register when enabled and unregister when disabled; WithList
// picks the list from the dynamic type, and Add and Remove keep slot_ equal to the index in that
// list, so removal needs no search. The summary is read from the same lists.
void WriteRenderSummary(World& world, Json& summary) {
    const RenderScene* scene = world.FindSystem<RenderScene>();
    if (!scene) return;
    int particles = 0;
    for (const ParticleEmitter* e : scene->emitters()) particles += e->particleCount();
    summary["render"] = {{"cameras", scene->cameras().size()},
                         {"renderers", scene->meshes().size() + scene->models().size() + scene->decals().size() +
                                           scene->lines().size()},
                         {"lights", scene->lights().size()},
                         {"particles", particles}};
}

void RenderComponent::OnEnable() { RenderScene::Of(world()).Register(*this); }

void RenderComponent::OnDisable() {
    if (RenderScene* scene = world().FindSystem<RenderScene>()) scene->Unregister(*this);
}

template <class T> void RenderScene::Add(std::vector<T*>& list, T* c) {
    // A slot of 0 or more means the component is already listed, so registering twice adds no
    // duplicate.
    if (c->slot_ >= 0) return;
    c->slot_ = int(list.size());
    list.push_back(c);
}

template <class T> void RenderScene::Remove(std::vector<T*>& list, T* c) {
    const int slot = c->slot_;
    if (slot < 0 || slot >= int(list.size()) || list[slot] != c) return;
    // Cameras keep their order (it breaks depth ties); the rest swap with the last.
    if constexpr (std::is_same_v<T, Camera>) {
        list.erase(list.begin() + slot);
        // Erasing moved the later cameras down by one, so their slots must follow.
        for (int i = slot; i < int(list.size()); ++i) list[i]->slot_ = i;
    } else {
        // Removing B from A, B, C, D leaves A, D, C with D in slot 1. If c is itself the last
        // entry it briefly gets its own slot back, which is why the reset to -1 comes after this.
        list[slot] = list.back();
        list[slot]->slot_ = slot;
        list.pop_back();
    }
    c->slot_ = -1;
}

template <class F> void RenderScene::WithList(RenderComponent& c, F&& fn) {
    if (auto* x = dynamic_cast<Camera*>(&c)) fn(cameras_, x);
    else if (auto* x = dynamic_cast<MeshRenderer*>(&c)) fn(meshes_, x);
    else if (auto* x = dynamic_cast<ModelRenderer*>(&c)) fn(models_, x);
    else if (auto* x = dynamic_cast<Decal*>(&c)) fn(decals_, x);
    else if (auto* x = dynamic_cast<Light*>(&c)) fn(lights_, x);
    else if (auto* x = dynamic_cast<ParticleEmitter*>(&c)) fn(emitters_, x);
    else if (auto* x = dynamic_cast<LineRenderer*>(&c)) fn(lines_, x);
}

void RenderScene::Register(RenderComponent& c) {
    WithList(c, [this](auto& list, auto* x) { Add(list, x); });
}

void RenderScene::Unregister(RenderComponent& c) {
    WithList(c, [this](auto& list, auto* x) { Remove(list, x); });
}

std::vector<Camera*> RenderScene::DrawingCameras() const {
    std::vector<Camera*> out = cameras_;
    // Sorts a copy, because reordering cameras_ itself would break the match between slot_ and
    // index.
    std::stable_sort(out.begin(), out.end(), [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
    return out;
}

void RenderScene::AfterLateUpdate() {
    const float dt = world_.time.deltaTime;
    // An emitter may disable itself or others while simulating: walk a copy.
    walkEmitters_.assign(emitters_.begin(), emitters_.end());
    // An emitter disabled earlier in this walk has slot -1 by now and is skipped; one enabled
    // during the walk is not in the copy and waits for the next update.
    for (ParticleEmitter* e : walkEmitters_)
        if (e->slot_ >= 0) e->Simulate(dt);
}

}  // namespace quill
