// What one camera draws in one frame, built on the CPU (culling, light choice, batching)
// so it can be measured and tested without GL; the GL renderer only submits it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/mesh_data.h"
#include "engine/render/bounds.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/render_settings.h"

namespace quill {

constexpr int kMaxViewLights = 16;   // lights one view shades with
constexpr int kMaxShadows = 2;       // shadow-mapped lights per view

struct CameraView {
    Matrix4 view{1}, proj{1}, viewProj{1};
    Vector3 position{0, 0, 0}, forward{0, 0, 1}, right{1, 0, 0}, up{0, 1, 0};
    Frustum frustum;
    int viewport[4] = {0, 0, 1, 1};  // pixels: x, y from the bottom left, width, height
    uint32_t cullingMask = ~0u;
    float nearClip = 0.3f, farClip = 1000, fovY = 60, aspect = 1;
    CameraClearFlags clear = CameraClearFlags::Skybox;
    Color clearColor;
};
// The view of a camera on a screen of the given size.
CameraView MakeCameraView(const Camera& camera, int screenWidth, int screenHeight);

// Per-instance data of a surface draw (an instanced vertex stream).
struct InstanceData {
    Matrix4 model{1};
    Vector4 color{1, 1, 1, 1};
    Vector4 emission{0, 0, 0, 0};
    Vector4 uv{1, 1, 0, 0};  // tiling x, y, offset x, y
};

enum SurfaceFlag : uint32_t {
    kBlendMask = 3,              // BlendMode
    kUnlit = 1u << 2,
    kDoubleSided = 1u << 3,
    kWorldMapping = 1u << 4,
    kReceiveShadows = 1u << 5,
    kMirrored = 1u << 6,         // negative scale: the winding is turned over
    kDecal = 1u << 7,            // drawn pulled towards the camera onto a surface
};

struct SurfaceKey {
    const MeshData* mesh = nullptr;
    const TextureData* texture = nullptr;
    uint32_t flags = 0;
    float smoothness = 0, bump = 0;
    bool operator==(const SurfaceKey&) const = default;
    bool operator<(const SurfaceKey& o) const;
};

struct DrawBatch {
    SurfaceKey key;
    std::shared_ptr<const MeshData> mesh;
    std::shared_ptr<const TextureData> texture;
    uint32_t firstInstance = 0, instanceCount = 0;
    uint32_t lightMask = 0;      // lights (bits of DrawList::lights) any instance is lit by
};

struct ViewLight {
    LightType type = LightType::Point;
    Vector3 position{0, 0, 0}, direction{0, 0, 1};
    Color color;                 // as authored
    float intensity = 1;
    float range = 10;
    float cosOuter = 0, cosInner = 0;
    int shadow = -1;             // index in DrawList::shadows
    bool wantsShadow = false;
    float spotAngle = 30;        // degrees, full cone
    float shadowBias = 1, shadowStrength = 1;
    std::shared_ptr<const TextureData> cookie;  // spot lights only; none: plain light
    Vector3 right{1, 0, 0}, up{0, 1, 0};          // the beam's axes across it
    float cookieSize = 2;
    bool cutAbove = false;       // with a cookie: nothing above cutHeight is lit
    float cutHeight = 0;
};

struct ShadowView {
    int light = 0;               // index in DrawList::lights
    Matrix4 viewProj{1};
    Frustum frustum;
    bool perspective = true;
    float texelWorld = 0;        // metres per texel (at 1 m from a spot light)
    float bias = 1, strength = 1;
    int resolution = 1024;
    std::vector<DrawBatch> casters;
};

struct ParticleInstance {
    Vector4 posSize;             // world centre, size in metres
    Vector4 color;
    Vector4 velRot;              // world velocity (stretching), rotation in radians
};

struct ParticleBatch {
    std::shared_ptr<const TextureData> texture;
    bool additive = false, lit = false;
    float stretch = 0;
    uint32_t first = 0, count = 0;
    uint32_t lightMask = 0;
};

struct LineVertex {
    Vector3 position;
    Vector4 color;
    float across;                // 0..1 across the ribbon
};

struct LineBatch {
    bool additive = false;
    uint32_t first = 0, count = 0;  // vertices, three per triangle
};

// Transparent things of every kind, drawn far to near.
struct TransparentItem {
    enum Kind : uint8_t { Surface, Particles, Lines } kind = Surface;
    uint32_t index = 0;          // into transparent, particleBatches or lineBatches
};

struct DrawStats {
    int candidates = 0;          // renderers looked at
    int visible = 0;             // drawn instances
    int batches = 0;             // draw calls of the camera pass
    int shadowBatches = 0;       // draw calls of the shadow passes
    int particles = 0;
    int lights = 0;
};

struct DrawList {
    CameraView view;
    RenderSettings settings;
    std::vector<ViewLight> lights;
    std::vector<ShadowView> shadows;
    std::vector<InstanceData> instances;
    std::vector<DrawBatch> opaque, decals, transparent;
    std::vector<ParticleInstance> particleInstances;
    std::vector<ParticleBatch> particleBatches;
    std::vector<LineVertex> lineVertices;
    std::vector<LineBatch> lineBatches;
    std::vector<TransparentItem> transparentOrder;
    DrawStats stats;
    void Clear();
};

// Builds draw lists; keeps its scratch space between frames.
class FrameBuilder {
public:
    void Build(RenderScene& scene, const CameraView& view, const RenderSettings& settings, DrawList& out);

private:
    struct Item {
        SurfaceKey key;
        const std::shared_ptr<const MeshData>* mesh;
        const std::shared_ptr<const TextureData>* texture;
        InstanceData data;
        uint32_t lightMask;
        float depth;
    };
    void SelectLights(RenderScene& scene, DrawList& out);
    void SetUpShadows(DrawList& out);
    void AddSurface(const std::shared_ptr<const MeshData>& mesh, const Material& material, const Matrix4& world,
                    const Bounds& bounds, const Color& tint, bool receiveShadows, DrawList& out);
    void CollectCasters(RenderScene& scene, DrawList& out);
    void Batch(std::vector<Item>& items, bool keepOrder, std::vector<DrawBatch>& batches, DrawList& out);
    void AddParticles(RenderScene& scene, DrawList& out);
    void AddLines(RenderScene& scene, DrawList& out);
    uint32_t LightMask(const Bounds& b, const DrawList& out) const;

    std::vector<Item> opaque_, decals_, transparent_;
    std::vector<uint32_t> sorted_;
    std::vector<std::vector<Item>> casters_;
    std::vector<std::pair<float, uint32_t>> order_;
    std::vector<std::pair<float, uint32_t>> particleOrder_;
};

// The built-in square the decals are drawn with (1 x 1 m in XZ, facing +Y).
std::shared_ptr<const MeshData> DecalMesh();

}  // namespace quill
