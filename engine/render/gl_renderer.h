// The OpenGL side of the renderer: turns draw lists into GL calls (shadow maps, instanced
// surfaces, decals, particles, lines) and draws the overlay's Dear ImGui lists. Only the
// window module creates one, with its context current; nothing here runs headless.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/draw_list.h"

struct ImDrawData;

namespace quill {

class World;

struct GlFrameStats {
    int cameras = 0;
    int drawCalls = 0;           // every draw call of the frame, shadow passes and overlay included
    int shadowMaps = 0;
    long long triangles = 0;
    size_t uploadBytes = 0;      // instance, particle, line and overlay data sent this frame
    DrawStats scene;             // summed over the cameras
};

class GlRenderer {
public:
    GlRenderer();
    ~GlRenderer();
    GlRenderer(const GlRenderer&) = delete;
    GlRenderer& operator=(const GlRenderer&) = delete;

    // Compiles the shaders for the current context (GLSL ES 3.00 when gles); false with
    // the compiler's message.
    bool Init(bool gles, std::string& error);
    // Frees the GL objects; the context must still be current.
    void Shutdown();

    // Draws every enabled camera of the world, lowest depth first, into the bound
    // framebuffer of the given size; with no camera it clears to black.
    void RenderWorld(World& world, int width, int height);
    // Draws one built list (tests and benchmarks build their own).
    void DrawView(const DrawList& list);

    // The overlay pass. The font atlas is uploaded on first use after fonts change.
    void RenderOverlay(ImDrawData* data, int width, int height);
    void InvalidateOverlayFonts();

    // Reads the bound framebuffer as RGBA rows from the top.
    static void ReadPixels(int width, int height, std::vector<uint8_t>& rgba);
    // The first GL error since the last call, 0 for none.
    static unsigned LastError();

    const GlFrameStats& stats() const { return stats_; }
    void ResetStats() { stats_ = {}; }
    FrameBuilder& builder() { return builder_; }
    const DrawList& lastList() const { return list_; }
    bool gles() const { return gles_; }

private:
    struct Mesh;
    struct Texture;
    struct Program;
    const Mesh& MeshFor(const std::shared_ptr<const MeshData>& mesh);
    const Texture& TextureFor(const std::shared_ptr<const TextureData>& texture);
    void UploadFrame(const DrawList& list);
    void BindCookie(const DrawList& list);
    void UploadInstances(const DrawList& list);
    void RenderShadows(const DrawList& list);
    void DrawSurfaces(const std::vector<DrawBatch>& batches, const DrawList& list, bool decals);
    void DrawSurface(const DrawBatch& batch, const DrawList& list);
    void DrawParticles(const ParticleBatch& batch);
    void DrawLines(const LineBatch& batch);
    void BindInstances(uint32_t first, bool full);
    void SetBlend(BlendMode mode);

    bool gles_ = false;
    bool ready_ = false;
    std::unique_ptr<Program> surface_, depth_, particle_, line_, overlay_;
    unsigned frameUbo_ = 0, instanceVbo_ = 0;
    unsigned particleVao_ = 0, particleQuad_ = 0, particleVbo_ = 0;
    unsigned lineVao_ = 0, lineVbo_ = 0;
    unsigned overlayVao_ = 0, overlayVbo_ = 0, overlayIbo_ = 0, fontTexture_ = 0;
    unsigned flatRelief_ = 0;
    unsigned cookieSampler_ = 0;  // plain trilinear: the soft cookie needs no anisotropic taps
    unsigned shadowFbo_[kMaxShadows] = {};
    unsigned shadowTex_[kMaxShadows] = {};
    int shadowSize_[kMaxShadows] = {};
    float anisotropy_ = 0;
    std::unordered_map<const MeshData*, std::unique_ptr<Mesh>> meshes_;
    std::unordered_map<const TextureData*, std::unique_ptr<Texture>> textures_;
    FrameBuilder builder_;
    DrawList list_;
    GlFrameStats stats_;
};

}  // namespace quill
