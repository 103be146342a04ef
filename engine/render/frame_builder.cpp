// Culling, light choice, shadow set-up and batching of one camera's frame.
#include <algorithm>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/render/draw_list.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"

namespace quill {

// Turns a scene and one camera view into a DrawList without touching GL. Build runs the steps in a
// fixed order: lights are chosen first, because the light masks of surfaces and particles are bit
// positions in that list, then shadow views, then culling into the scratch vectors, then batching.
// Batch appends to one shared instance array, so a batch is a range in it, and CollectCasters adds
// the shadow instances behind the camera's. The scratch order_ serves twice: for ranking lights,
// then for mixing transparent surfaces, particles and lines by depth.
bool SurfaceKey::operator<(const SurfaceKey& o) const {
    // The pointer order has no meaning and can differ between runs; it just brings equal keys
    // together. A field added to SurfaceKey belongs here too, otherwise keys that differ in it
    // count as equivalent, stay mixed after sorting and break up batches.
    return std::tie(mesh, texture, flags, smoothness, bump) < std::tie(o.mesh, o.texture, o.flags, o.smoothness, o.bump);
}

// Clearing the vectors keeps their capacity, so a list reused from frame to frame soon stops
// allocating. The view and settings stay as they are; Build overwrites them.
void DrawList::Clear() {
    lights.clear();
    shadows.clear();
    instances.clear();
    opaque.clear();
    decals.clear();
    transparent.clear();
    particleInstances.clear();
    particleBatches.clear();
    lineVertices.clear();
    lineBatches.clear();
    transparentOrder.clear();
    stats = {};
}

std::shared_ptr<const MeshData> DecalMesh() {
    // Built once and shared, so decals have the same mesh address in their keys and can batch
    // together.
    static const std::shared_ptr<const MeshData> mesh = [] {
        auto m = std::make_shared<MeshData>();
        m->name = "decal";
        m->positions = {{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {-0.5f, 0, 0.5f}, {0.5f, 0, 0.5f}};
        m->normals.assign(4, vec3::up);
        m->uvs = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        // The winding agrees with the normals: for 0, 2, 1 the cross product of the edges (0,0,1)
        // and (1,0,0) is (0,1,0), which is up.
        m->indices = {0, 2, 1, 1, 2, 3};
        return m;
    }();
    return mesh;
}

// Takes the camera's relative rectangle, angles and planes to pixels and matrices. Sizes, angle
// and planes are clamped on the way, so that a minimised window or a zero near plane still gives a
// finite projection.
CameraView MakeCameraView(const Camera& camera, int screenWidth, int screenHeight) {
    CameraView v;
    const float w = float(std::max(1, screenWidth)), h = float(std::max(1, screenHeight));
    const Vector4& r = camera.rect;
    // The edges are clamped before the size is taken, so a rectangle hanging over the screen is
    // cut, not moved. With x 0.75 and width 0.5 on 800 pixels, the right edge 1.25 becomes 1 and
    // the viewport starts at 600 and is 200 wide.
    const float x0 = Clamp01(r.x), y0 = Clamp01(r.y), x1 = Clamp01(r.x + r.z), y1 = Clamp01(r.y + r.w);
    v.viewport[0] = int(std::lround(x0 * w));
    v.viewport[1] = int(std::lround(y0 * h));
    // At least one pixel each way, as the aspect ratio divides by the height.
    v.viewport[2] = std::max(1, int(std::lround((x1 - x0) * w)));
    v.viewport[3] = std::max(1, int(std::lround((y1 - y0) * h)));
    v.aspect = float(v.viewport[2]) / float(v.viewport[3]);
    v.fovY = Clamp(camera.fieldOfView, 1.0f, 179.0f);
    v.nearClip = std::max(camera.nearClipPlane, 1e-4f);
    // The projection divides by far minus near, so the far plane is kept just beyond the near one.
    v.farClip = std::max(camera.farClipPlane, v.nearClip * 1.001f);
    const Transform& t = camera.transform();
    const Quaternion rot = t.rotation();
    v.position = t.position();
    v.forward = rot * vec3::forward;
    v.right = rot * vec3::right;
    v.up = rot * vec3::up;
    v.view = camera.worldToCameraMatrix();
    // Left-handed with depth from -1 to 1, which is GL's clip space. The orthographic and spot
    // shadow projections use the same convention.
    v.proj = glm::perspectiveLH_NO(v.fovY * kDeg2Rad, v.aspect, v.nearClip, v.farClip);
    v.viewProj = v.proj * v.view;
    // Taken from the very matrix that draws, so culling and drawing agree on the edges of the
    // view.
    v.frustum = Frustum::FromMatrix(v.viewProj);
    v.cullingMask = uint32_t(camera.cullingMask);
    v.clear = camera.clearFlags;
    v.clearColor = camera.backgroundColor;
    return v;
}

namespace {

// The layer is a bit number in the mask: layer 5 is drawn when the bit of value 32 is set. Masking
// with 31 keeps the shift within the 32 bits.
bool Drawn(const CameraView& v, const GameObject& o) { return (v.cullingMask >> (o.layer() & 31)) & 1u; }

// Tests a sphere against a cone with its tip at the light; the direction must have unit length.
// The last line also rejects spheres wholly beyond the range or wholly behind the tip.
bool SphereInSpot(const ViewLight& l, const Vector3& c, float radius) {
    const Vector3 v = c - l.position;
    const float along = Dot(v, l.direction);
    const float sinA = std::sqrt(std::max(0.0f, 1 - l.cosOuter * l.cosOuter));
    // Signed distance from the centre to the side of the cone, negative inside. For a 60 degree
    // spot, a centre 10 m along and 6 m off the axis gives 0.866 * 6 - 0.5 * 10, about 0.2, so a
    // sphere of radius 0.5 still touches the cone.
    const float closest = l.cosOuter * std::sqrt(std::max(0.0f, Dot(v, v) - along * along)) - along * sinA;
    return closest <= radius && along <= radius + l.range && along >= -radius;
}

}  // namespace

// Bit i stands for out.lights[i], so the mask holds good just for this list and after
// SelectLights. kMaxViewLights is 16, which fits the 32 bits. A directional light has no range and
// passes the distance test by itself.
uint32_t FrameBuilder::LightMask(const Bounds& b, const DrawList& out) const {
    uint32_t mask = 0;
    const Vector3 c = b.center;
    // Half the diagonal of the box, so the sphere encloses it: the cone test may accept a box that
    // is slightly outside but does not drop one that is touched.
    const float radius = Magnitude(b.extents);
    for (size_t i = 0; i < out.lights.size(); ++i) {
        const ViewLight& l = out.lights[i];
        bool hit = l.type == LightType::Directional;
        if (!hit) hit = b.SqrDistance(l.position) <= l.range * l.range;
        if (hit && l.type == LightType::Spot) hit = SphereInSpot(l, c, radius);
        // Wholly above a cookie light's cut (a wall above the water): not lit, no fetch.
        if (hit && l.cutAbove) hit = c.y - b.extents.y <= l.cutHeight;
        if (hit) mask |= 1u << i;
    }
    return mask;
}

// Drops lights that cannot matter to this view, ranks the rest by score and copies the best ones.
// The resulting order counts later: SetUpShadows gives its few shadow maps to the first lights
// that want one.
void FrameBuilder::SelectLights(RenderScene& scene, DrawList& out) {
    const CameraView& v = out.view;
    order_.clear();
    const auto& lights = scene.lights();
    for (uint32_t i = 0; i < lights.size(); ++i) {
        const Light& l = *lights[i];
        // A black or switched-off light adds nothing but would take up one of the slots.
        if (l.intensity <= 0 || (l.color.r <= 0 && l.color.g <= 0 && l.color.b <= 0)) continue;
        float score;
        if (l.type == LightType::Directional) {
            // Far above the usual scores, so sunlight is not pushed out by a crowd of lamps.
            score = 1e30f;
        } else {
            const Vector3 p = l.transform().position();
            if (!v.frustum.IntersectsSphere(p, l.range)) continue;
            // Strong lights near the camera matter most: the flashlight first.
            score = l.intensity * l.range / (1 + Distance(p, v.position));
        }
        // Negated so that an ascending sort puts the strongest first. Equal scores fall back to
        // the index, which keeps scene order and stops lights from swapping places between frames.
        order_.push_back({-score, i});
    }
    std::stable_sort(order_.begin(), order_.end());
    for (const auto& [score, i] : order_) {
        if (out.lights.size() >= size_t(kMaxViewLights)) break;
        const Light& l = *lights[i];
        ViewLight vl;
        vl.type = l.type;
        vl.position = l.transform().position();
        vl.direction = l.transform().forward();
        vl.color = l.color;
        vl.intensity = l.intensity;
        vl.range = std::max(l.range, 1e-3f);
        vl.spotAngle = Clamp(l.spotAngle, 1.0f, 179.0f);
        vl.cosOuter = std::cos(vl.spotAngle * 0.5f * kDeg2Rad);
        // Full brightness reaches 70 percent of the half angle: a 60 degree spot has its outer
        // edge at 30 degrees and its inner edge at 21. The inner cosine is therefore the larger
        // one.
        vl.cosInner = std::cos(vl.spotAngle * 0.5f * 0.7f * kDeg2Rad);
        // A shadow view is one square map, which cannot look in all directions around a point
        // light.
        vl.wantsShadow = l.shadows && l.type != LightType::Point;
        vl.shadowBias = Clamp(l.shadowBias, 0.0f, 10.0f);
        vl.shadowStrength = Clamp01(l.shadowStrength);
        // The cut height is copied along with the cookie, so cutAbove stays false for a plain
        // light and LightMask skips that test.
        if (l.type == LightType::Spot && l.cookie) {
            vl.cookie = l.cookie.ptr;
            vl.right = l.transform().right();
            vl.up = l.transform().up();
            vl.cookieSize = std::max(l.cookieSize, 1e-3f);
            vl.cutAbove = l.cutAbove;
            vl.cutHeight = l.cutHeight;
        }
        out.lights.push_back(vl);
    }
    out.stats.lights = int(out.lights.size());
}

// Walks the lights in their ranked order until kMaxShadows views exist. Light and shadow view
// refer to each other by index, so neither vector may be reordered afterwards.
void FrameBuilder::SetUpShadows(DrawList& out) {
    const CameraView& v = out.view;
    for (size_t i = 0; i < out.lights.size() && out.shadows.size() < size_t(kMaxShadows); ++i) {
        ViewLight& l = out.lights[i];
        if (!l.wantsShadow) continue;
        ShadowView s;
        s.light = int(i);
        s.bias = l.shadowBias;
        s.strength = l.shadowStrength;
        // A light pointing straight up or down is parallel to the world's up, which would leave
        // the rotation undefined, so another axis takes over.
        const Vector3 up = std::fabs(l.direction.y) > 0.99f ? vec3::forward : vec3::up;
        // The inverse turns world directions into the light's own axes, as a view matrix does.
        const Matrix4 rotation = glm::mat4_cast(Inverse(LookRotation(l.direction, up)));
        if (l.type == LightType::Spot) {
            s.resolution = 1024;
            // The tangent of the half angle shoots up near 180 degrees: about 11 at 170 but over
            // 110 at 179, which would spread the texels very thin.
            const float fov = std::min(l.spotAngle, 170.0f) * kDeg2Rad;
            // The near plane grows with the range to save depth precision: a range of 50 gives
            // 0.1, and a range of 5 gives 0.01, raised to 0.02.
            const float nearPlane = std::clamp(l.range * 0.002f, 0.02f, 0.5f);
            s.viewProj = glm::perspectiveLH_NO(fov, 1.0f, nearPlane, l.range) * rotation *
                         glm::translate(Matrix4(1), -l.position);
            s.perspective = true;
            // The width of the map at 1 m divided by its texels. A 90 degree cone is 2 m wide
            // there, so a texel covers about 0.002 m.
            s.texelWorld = 2 * std::tan(fov * 0.5f) / float(s.resolution);
        } else {
            // Cover the part of the view within the shadow distance, snapped to whole
            // texels so the edges do not crawl as the camera moves.
            s.resolution = 2048;
            // A far clip plane of 1000 with a shadow distance of 50 gives 50, so the texels are
            // not spent on the far distance.
            const float farPlane = std::min(v.farClip, out.settings.shadowDistance);
            const float tanHalf = std::tan(v.fovY * 0.5f * kDeg2Rad);
            Vector3 corners[8];
            Vector3 centre(0);
            int n = 0;
            for (float z : {v.nearClip, farPlane})
                for (float sx : {-1.0f, 1.0f})
                    for (float sy : {-1.0f, 1.0f}) {
                        const float hh = z * tanHalf, hw = hh * v.aspect;
                        corners[n] = v.position + v.forward * z + v.right * (sx * hw) + v.up * (sy * hh);
                        centre += corners[n++];
                    }
            centre /= 8.0f;
            float radius = 0;
            for (const Vector3& c : corners) radius = std::max(radius, Distance(c, centre));
            // The sphere keeps its size when the camera turns, but rounding errors would still
            // make it flicker. Whole metres hold the texel size steady, and without that the
            // snapping below has no fixed grid.
            radius = std::ceil(radius);
            const float texel = 2 * radius / float(s.resolution);
            Vector3 lc = Vector3(rotation * Vector4(centre, 1));
            // With radius 32 a texel is 64 / 2048 = 0.03125 m, so 1.05 becomes 33 texels, or
            // 1.03125. This happens in light space because the texel grid lies along the light's
            // axes.
            lc.x = std::floor(lc.x / texel) * texel;
            lc.y = std::floor(lc.y / texel) * texel;
            const float back = radius + 60;  // casters behind the covered part still cast
            // Puts the light's origin back metres before the centre. With radius 32 that is 92, so
            // the centre lies at depth 92 of 124 and the whole sphere fits in front of the far
            // plane.
            const Matrix4 lightView = glm::translate(Matrix4(1), -Vector3(lc.x, lc.y, lc.z - back)) * rotation;
            s.viewProj = glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, back + radius) * lightView;
            s.perspective = false;
            s.texelWorld = texel;
        }
        s.frustum = Frustum::FromMatrix(s.viewProj);
        l.shadow = int(out.shadows.size());
        out.shadows.push_back(std::move(s));
    }
}

// Culling is the caller's job; this fills in key, instance data, light mask and depth, and files
// the item by blend mode. The item keeps the addresses of the two shared pointers, so the mesh
// pointer and the material must outlive the call to Batch.
void FrameBuilder::AddSurface(const std::shared_ptr<const MeshData>& mesh, const Material& m, const Matrix4& world,
                              const Bounds& bounds, const Color& tint, bool receiveShadows, DrawList& out) {
    Item it;
    it.mesh = &mesh;
    it.texture = &m.texture.ptr;
    it.key.mesh = mesh.get();
    it.key.texture = m.texture.get();
    uint32_t flags = uint32_t(m.blend());
    if (m.unlit) flags |= kUnlit;
    if (m.doubleSided) flags |= kDoubleSided;
    if (m.worldMapping) flags |= kWorldMapping;
    // Unlit surfaces drop the settings that lighting alone would use, here and for smoothness and
    // bump below. Their keys then match and they share a draw call.
    if (receiveShadows && !m.unlit) flags |= kReceiveShadows;
    // Scale (-1, 1, 1) has a negative determinant and turns triangles over; (-1, -1, 1) is just a
    // rotation and does not.
    if (glm::determinant(glm::mat3(world)) < 0) flags |= kMirrored;
    it.key.flags = flags;
    it.key.smoothness = m.unlit ? 0 : Clamp01(m.smoothness);
    it.key.bump = m.unlit || !m.texture ? 0 : Clamp(m.bump, 0.0f, 4.0f);
    it.data.model = world;
    it.data.color = {m.color.r * tint.r, m.color.g * tint.g, m.color.b * tint.b, m.color.a * tint.a};
    it.data.emission = {m.emission.r, m.emission.g, m.emission.b, 0};
    it.data.uv = {m.tiling.x, m.tiling.y, m.offset.x, m.offset.y};
    // Kept out of the key on purpose: neighbours under different lights can still share a batch,
    // and Batch merges their masks.
    it.lightMask = m.unlit ? 0 : LightMask(bounds, out);
    // Measured along the view direction to the middle of the box, in the same way as for particles
    // and lines, so the values can be compared.
    it.depth = Dot(bounds.center - out.view.position, out.view.forward);
    (m.blend() == BlendMode::Opaque ? opaque_ : transparent_).push_back(it);
}

// Writes the instances of equal keys in one run and opens a batch for each run. With keepOrder,
// only neighbours merge: keys A A B A give three batches in their given order, while sorting gives
// two.
void FrameBuilder::Batch(std::vector<Item>& items, bool keepOrder, std::vector<DrawBatch>& batches, DrawList& out) {
    // Sorting indices keeps the large items still.
    sorted_.resize(items.size());
    for (uint32_t i = 0; i < items.size(); ++i) sorted_[i] = i;
    if (!keepOrder)
        std::stable_sort(sorted_.begin(), sorted_.end(), [&](uint32_t a, uint32_t b) { return items[a].key < items[b].key; });
    out.instances.reserve(out.instances.size() + items.size());
    // Starts empty so that the first item opens a batch even when the target vector already holds
    // some.
    const Item* previous = nullptr;
    for (uint32_t index : sorted_) {
        const Item& it = items[index];
        if (!previous || !(it.key == previous->key)) {
            DrawBatch b;
            b.key = it.key;
            // From here on the batch shares ownership, so the draw list no longer depends on the
            // scratch items.
            b.mesh = *it.mesh;
            b.texture = *it.texture;
            b.firstInstance = uint32_t(out.instances.size());
            batches.push_back(std::move(b));
        }
        previous = &it;
        DrawBatch& b = batches.back();
        out.instances.push_back(it.data);
        ++b.instanceCount;
        b.lightMask |= it.lightMask;
    }
}

// Culls again for each shadow view against the light's frustum, as something outside the camera's
// view can cast a shadow into it. Objects marked shadowsOnly are let through here, while Build
// leaves them out of the camera pass.
void FrameBuilder::CollectCasters(RenderScene& scene, DrawList& out) {
    casters_.resize(out.shadows.size());
    for (size_t s = 0; s < out.shadows.size(); ++s) {
        std::vector<Item>& items = casters_[s];
        items.clear();
        ShadowView& sv = out.shadows[s];
        auto add = [&](const std::shared_ptr<const MeshData>& mesh, const Matrix4& world) {
            Item it;
            it.mesh = &mesh;
            // Batch dereferences the texture pointer, so it must point at something, even an empty
            // one. With no texture or flags in the key, casters merge by mesh alone.
            static const std::shared_ptr<const TextureData> none;
            it.texture = &none;
            it.key.mesh = mesh.get();
            it.data.model = world;
            it.lightMask = 0;
            it.depth = 0;
            items.push_back(it);
        };
        for (MeshRenderer* r : scene.meshes()) {
            if (!r->castShadows || !r->mesh || r->material.blend() != BlendMode::Opaque || !Drawn(out.view, r->gameObject()))
                continue;
            if (sv.frustum.Intersects(r->bounds())) add(r->mesh.ptr, r->worldMatrix());
        }
        for (ModelRenderer* r : scene.models()) {
            if (!r->castShadows || !r->model || !Drawn(out.view, r->gameObject())) continue;
            const auto& mats = r->PartMatrices();
            for (size_t i = 0; i < r->model->parts.size(); ++i) {
                const ModelPart& part = r->model->parts[i];
                if (part.material.blend() != BlendMode::Opaque) continue;
                if (sv.frustum.Intersects(part.meshBounds.Transformed(mats[i]))) add(part.mesh, mats[i]);
            }
        }
        Batch(items, false, sv.casters, out);
        out.stats.shadowBatches += int(sv.casters.size());
    }
}

// Makes one batch per visible emitter and adds it to order_, which Build has already filled with
// the transparent surfaces.
void FrameBuilder::AddParticles(RenderScene& scene, DrawList& out) {
    const CameraView& v = out.view;
    for (ParticleEmitter* e : scene.emitters()) {
        if (e->particleCount() == 0 || !Drawn(v, e->gameObject()) || !v.frustum.Intersects(e->bounds())) continue;
        ParticleBatch pb;
        pb.texture = e->texture.ptr ? e->texture.ptr : BuiltinTexture("particle");
        pb.additive = e->additive;
        pb.lit = e->lit;
        pb.stretch = std::max(0.0f, e->stretch);
        pb.first = uint32_t(out.particleInstances.size());
        pb.lightMask = e->lit ? LightMask(e->bounds(), out) : 0;
        const Matrix4 pose = e->worldSpace ? Matrix4(1) : e->transform().localToWorldMatrix();
        // The upper 3 x 3 part leaves out the translation, which must not be added to a velocity.
        const glm::mat3 turn(pose);
        particleOrder_.clear();
        const auto& ps = e->particles();
        for (uint32_t i = 0; i < ps.size(); ++i) {
            const Vector3 p = Vector3(pose * Vector4(ps[i].position, 1));
            particleOrder_.push_back({Dot(p - v.position, v.forward), i});
        }
        // Blended particles far to near; added light does not care.
        if (!e->additive) std::sort(particleOrder_.begin(), particleOrder_.end(), [](auto& a, auto& b) { return a.first > b.first; });
        for (const auto& [depth, i] : particleOrder_) {
            const Particle& p = ps[i];
            const Color c = e->ColorOf(p);
            // Particles too faint to see are dropped, so the count is taken from the instance
            // array afterwards and not from the emitter.
            if (c.a <= 0.002f) continue;
            const Vector3 pos = Vector3(pose * Vector4(p.position, 1));
            const Vector3 vel = turn * p.velocity;
            out.particleInstances.push_back(
                {Vector4(pos, e->SizeOf(p)), Vector4(c.r, c.g, c.b, c.a), Vector4(vel, p.rotation * kDeg2Rad)});
        }
        pb.count = uint32_t(out.particleInstances.size()) - pb.first;
        if (pb.count == 0) continue;
        out.stats.particles += int(pb.count);
        const float depth = Dot(e->bounds().center - v.position, v.forward);
        // Bits 30 and 31 hold the TransparentItem kind, 1 for particles, and the lower 30 the
        // batch index.
        order_.push_back({-depth, uint32_t(out.particleBatches.size()) | (1u << 30)});
        out.particleBatches.push_back(std::move(pb));
    }
}

// Turns each visible line into a flat ribbon facing the camera. The vertices depend on the camera
// position, so they are made anew for each view.
void FrameBuilder::AddLines(RenderScene& scene, DrawList& out) {
    const CameraView& v = out.view;
    for (LineRenderer* line : scene.lines()) {
        if (line->positions.size() < 2 || !Drawn(v, line->gameObject())) continue;
        const std::vector<Vector3> pts = line->WorldPositions();
        Bounds b;
        for (const Vector3& p : pts) b.Encapsulate(p);
        // A negative end width means the line keeps its starting width.
        const float w0 = std::max(0.0f, line->width), w1 = line->endWidth < 0 ? w0 : line->endWidth;
        b.Expand(std::max(w0, w1));
        if (!v.frustum.Intersects(b)) continue;
        LineBatch lb;
        lb.additive = line->additive;
        lb.first = uint32_t(out.lineVertices.size());
        const size_t n = pts.size();
        // The sideways step at a point, at right angles to both the line and the view. The
        // direction spans both neighbours, so two segments meeting at a point share the same edge
        // and leave no gap. A width of 0.2 shrinking to 0 over five points steps 0.05 at the
        // middle one.
        auto side = [&](size_t i) {
            const Vector3 along = Normalized(pts[std::min(i + 1, n - 1)] - pts[i > 0 ? i - 1 : 0]);
            const Vector3 toCamera = Normalized(v.position - pts[i]);
            const float t = float(i) / float(n - 1);
            return Normalized(Cross(along, toCamera)) * (LerpUnclamped(w0, w1, t) * 0.5f);
        };
        auto colour = [&](size_t i) {
            const float t = float(i) / float(n - 1);
            const Color& c = line->color;
            return Vector4(c.r, c.g, c.b, c.a * LerpUnclamped(1, Clamp01(line->endAlpha), t));
        };
        for (size_t i = 0; i + 1 < n; ++i) {
            const Vector3 sa = side(i), sb = side(i + 1);
            const Vector4 ca = colour(i), cb = colour(i + 1);
            const LineVertex a0{pts[i] - sa, ca, 0}, a1{pts[i] + sa, ca, 1};
            const LineVertex b0{pts[i + 1] - sb, cb, 0}, b1{pts[i + 1] + sb, cb, 1};
            // Two triangles per segment, so four points make 18 vertices.
            out.lineVertices.insert(out.lineVertices.end(), {a0, a1, b1, a0, b1, b0});
        }
        lb.count = uint32_t(out.lineVertices.size()) - lb.first;
        const float depth = Dot(b.center - v.position, v.forward);
        order_.push_back({-depth, uint32_t(out.lineBatches.size()) | (2u << 30)});
        out.lineBatches.push_back(lb);
    }
}

// Fills the list from scratch for one view. The steps depend on each other: masks need the chosen
// lights, and transparent batches need their depths before particles and lines join the sort.
void FrameBuilder::Build(RenderScene& scene, const CameraView& view, const RenderSettings& settings, DrawList& out) {
    out.Clear();
    out.view = view;
    out.settings = settings;
    opaque_.clear();
    decals_.clear();
    transparent_.clear();
    SelectLights(scene, out);
    SetUpShadows(out);

    static const Color white{1, 1, 1, 1};
    for (MeshRenderer* r : scene.meshes()) {
        ++out.stats.candidates;
        if (!r->mesh || r->shadowsOnly || !Drawn(view, r->gameObject())) continue;
        const Bounds b = r->bounds();
        if (!view.frustum.Intersects(b)) continue;
        AddSurface(r->mesh.ptr, r->material, r->worldMatrix(), b, white, r->receiveShadows, out);
    }
    for (ModelRenderer* r : scene.models()) {
        ++out.stats.candidates;
        if (!r->model || r->shadowsOnly || !Drawn(view, r->gameObject())) continue;
        const auto& mats = r->PartMatrices();
        for (size_t i = 0; i < r->model->parts.size(); ++i) {
            const ModelPart& part = r->model->parts[i];
            // Parts are culled one by one, so a large model half out of view costs just its
            // visible parts.
            const Bounds b = part.meshBounds.Transformed(mats[i]);
            if (view.frustum.Intersects(b))
                AddSurface(part.mesh, part.material, mats[i], b, r->color, r->receiveShadows, out);
        }
    }
    static const std::shared_ptr<const TextureData> hole = BuiltinTexture("bullethole");
    static const Bounds unit = MeshBounds(*DecalMesh());
    for (Decal* d : scene.decals()) {
        ++out.stats.candidates;
        if (d->color.a <= 0 || !Drawn(view, d->gameObject())) continue;
        // Read from right to left: the unit square is scaled, lifted along its own normal, then
        // placed in the world. The second size goes to z because the square lies in XZ.
        const Matrix4 m = d->worldMatrix() * glm::translate(Matrix4(1), Vector3(0, std::max(0.0f, d->offset), 0)) *
                          glm::scale(Matrix4(1), Vector3(d->size.x, 1, d->size.y));
        Bounds b = unit.Transformed(m);
        // The square has no thickness; a centimetre keeps its box from being completely flat.
        b.Expand(0.01f);
        if (!view.frustum.Intersects(b)) continue;
        Material mat;
        mat.color = d->color;
        mat.texture.ptr = d->texture.ptr ? d->texture.ptr : hole;
        // This sends the decal to transparent_, where the code below picks it up again with
        // back().
        mat.transparent = true;
        mat.unlit = !d->lit;
        mat.smoothness = 0;  // marks are matte: a hole must not catch the flashlight
        static const std::shared_ptr<const MeshData> mesh = DecalMesh();
        AddSurface(mesh, mat, m, b, white, true, out);
        // AddSurface filed it as transparent: decals are drawn straight after opaque surfaces.
        Item it = transparent_.back();
        transparent_.pop_back();
        it.key.flags |= kDecal;
        it.mesh = &mesh;
        // AddSurface stored the address of the texture in mat, which dies at the end of this pass
        // of the loop. Batch runs later, so the item must point at a longer-lived pointer.
        it.texture = &(d->texture.ptr ? d->texture.ptr : hole);
        decals_.push_back(it);
    }

    Batch(opaque_, false, out.opaque, out);
    Batch(decals_, false, out.decals, out);

    // Transparent surfaces, particles and lines together, far to near.
    std::stable_sort(transparent_.begin(), transparent_.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });
    order_.clear();
    {
        const size_t before = out.transparent.size();
        // Notes the depth of the farthest surface in each batch. The test must split exactly where
        // Batch does with keepOrder: keys A A B at depths 9, 7, 4 give two batches at 9 and 4.
        std::vector<float> depths;
        for (size_t i = 0; i < transparent_.size(); ++i)
            if (i == 0 || !(transparent_[i].key == transparent_[i - 1].key)) depths.push_back(transparent_[i].depth);
        Batch(transparent_, true, out.transparent, out);
        for (size_t i = before; i < out.transparent.size(); ++i) order_.push_back({-depths[i - before], uint32_t(i)});
    }
    AddParticles(scene, out);
    AddLines(scene, out);
    // Depths were stored negated, so ascending means far to near. On a tie, surfaces come before
    // particles and particles before lines, as they were added.
    std::stable_sort(order_.begin(), order_.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (const auto& [depth, tagged] : order_) {
        TransparentItem t;
        // A tagged value of 0x40000003 has kind 1, particles, and index 3. Surfaces carry no tag
        // because their kind is 0.
        t.kind = TransparentItem::Kind(tagged >> 30);
        t.index = tagged & ((1u << 30) - 1);
        out.transparentOrder.push_back(t);
    }

    CollectCasters(scene, out);
    for (const auto* list : {&out.opaque, &out.decals, &out.transparent})
        for (const DrawBatch& b : *list) out.stats.visible += int(b.instanceCount);
    out.stats.batches = int(out.opaque.size() + out.decals.size() + out.transparent.size() + out.particleBatches.size() +
                            out.lineBatches.size());
}

}  // namespace quill
