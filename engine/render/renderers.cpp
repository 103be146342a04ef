// Mesh, model and decal renderers: their registration and cached world poses.
#include "engine/render/renderers.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/light.h"

namespace quill {


// The returned reference points into the cache, so a call made after the transform has moved
// overwrites the matrix it refers to.
const Matrix4& PoseCache::Get(const Transform& t) {
    if (t.revision() != revision_) {
        matrix_ = t.localToWorldMatrix();
        revision_ = t.revision();
    }
    return matrix_;
}

Bounds MeshRenderer::bounds() {
    const MeshData* m = mesh.get();
    if (!m) return {};
    const Matrix4& world = worldMatrix();
    // A new mesh outdates both boxes. The local one is measured again, and the stored revision is
    // dropped so that the world box is rebuilt even if the object has not moved.
    if (m != boundsMesh_) {
        local_ = MeshBounds(*m);
        boundsMesh_ = m;
        boundsRevision_ = 0;
    }
    if (boundsRevision_ != transform().revision()) {
        world_ = local_.Transformed(world);
        boundsRevision_ = transform().revision();
    }
    return world_;
}

const std::vector<Matrix4>& ModelRenderer::PartMatrices() {
    const ModelData* m = model.get();
    if (!m) {
        matrices_.clear();
        return matrices_;
    }
    // Attach paths are searched only when the model pointer changes. A null entry stands for a
    // part without an attach point.
    if (m != resolvedFor_) {
        attach_.assign(m->parts.size(), nullptr);
        for (size_t i = 0; i < m->parts.size(); ++i) {
            const std::string& path = m->parts[i].attach;
            if (path.empty()) continue;
            attach_[i] = transform().Find(path);
            if (!attach_[i])
                Log::Once(LogLevel::Warning, "Model '" + m->name + "' part '" + m->parts[i].name + "': '" +
                                                 gameObject().path() + "' has no child '" + path +
                                                 "'; the part follows the object itself");
        }
        resolvedFor_ = m;
    }
    matrices_.resize(m->parts.size());
    const Matrix4 own = transform().localToWorldMatrix();
    for (size_t i = 0; i < m->parts.size(); ++i) {
        const Transform* t = attach_[i].get();
        // The part's own matrix applies first, then the pose it follows. Poses are read on each
        // call, so moving bones need no invalidation here.
        matrices_[i] = (t ? t->localToWorldMatrix() : own) * m->parts[i].local;
    }
    return matrices_;
}

}  // namespace quill
