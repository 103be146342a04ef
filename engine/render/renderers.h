// Things that draw surfaces: mesh renderers, multi-part model renderers and decals.
#pragma once

#include "engine/assets/asset.h"
#include "engine/math/bounds.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/render_scene.h"

namespace quill {

// Keeps a component's world matrix until its transform moves.
class PoseCache {
public:
    const Matrix4& Get(const Transform& t);

private:
    uint64_t revision_ = 0;
    Matrix4 matrix_{1};
};

class MeshRenderer : public RenderComponent {
public:
    Asset<MeshData> mesh;            // "primitive:box", a model name; none draws nothing
    Material material;
    bool castShadows = true;
    bool receiveShadows = true;
    bool shadowsOnly = false;        // drawn into shadow maps only (a body seen from inside)

    static void Describe(Fields<MeshRenderer>& f) {
        f("mesh", &MeshRenderer::mesh)("material", &MeshRenderer::material)("castShadows", &MeshRenderer::castShadows)(
            "receiveShadows", &MeshRenderer::receiveShadows)("shadowsOnly", &MeshRenderer::shadowsOnly);
    }

    const Matrix4& worldMatrix() { return pose_.Get(transform()); }
    // The world box around the mesh; invalid without a mesh.
    Bounds bounds();

private:
    PoseCache pose_;
    uint64_t boundsRevision_ = 0;
    const MeshData* boundsMesh_ = nullptr;
    Bounds local_, world_;
};

// A model file's parts, each with its own material; parts with an attach point follow
// that child of this object (a character's bones).
class ModelRenderer : public RenderComponent {
public:
    Asset<ModelData> model;
    Color color{1, 1, 1, 1};         // multiplies every part's colour (fades, shading)
    bool castShadows = true;
    bool receiveShadows = true;
    bool shadowsOnly = false;        // drawn into shadow maps only (a body seen from inside)

    static void Describe(Fields<ModelRenderer>& f) {
        f("model", &ModelRenderer::model)("color", &ModelRenderer::color)("castShadows", &ModelRenderer::castShadows)(
            "receiveShadows", &ModelRenderer::receiveShadows)("shadowsOnly", &ModelRenderer::shadowsOnly);
    }

    // World matrix of each part, in the model's part order.
    const std::vector<Matrix4>& PartMatrices();

private:
    const ModelData* resolvedFor_ = nullptr;
    std::vector<Ref<Transform>> attach_;
    std::vector<Matrix4> matrices_;
};

// A mark stuck on a surface (bullet holes, blood): a textured square lying in the
// object's XZ plane, facing its +Y (turn +Y onto the surface normal).
class Decal : public RenderComponent {
public:
    Vector2 size{0.15f, 0.15f};      // metres along local X and Z, > 0
    Color color{1, 1, 1, 1};         // alpha fades the mark
    Asset<TextureData> texture;      // none: "bullethole"
    float offset = 0.003f;           // metres lifted off the surface along +Y, >= 0
    bool lit = true;                 // false: drawn at full colour in the dark

    static void Describe(Fields<Decal>& f) {
        f("size", &Decal::size)("color", &Decal::color)("texture", &Decal::texture)("offset", &Decal::offset)(
            "lit", &Decal::lit);
    }

    const Matrix4& worldMatrix() { return pose_.Get(transform()); }

private:
    PoseCache pose_;
};

}  // namespace quill
