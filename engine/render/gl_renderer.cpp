// OpenGL submission of draw lists, shadow maps and the overlay pass.
#include "engine/render/gl_renderer.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstddef>
#include <cstring>

#include "engine/core/world.h"
#include "engine/render/gl_shaders.h"
#include "engine/render/render_scene.h"

namespace quill {

// Submits draw lists to OpenGL and draws the ImGui overlay. After a successful Init, RenderWorld
// has the builder make a list for each camera, and DrawView uploads it, renders the shadow maps,
// then draws opaque surfaces, decals and the sorted transparent items. Meshes and textures are
// uploaded at their first use and cached by address, with the source data held so that an address
// cannot be reused. The methods share GL's global state, so many lines exist to set or restore
// what the next pass relies on. A GL context must be current throughout, Shutdown included.
struct GlRenderer::Mesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei indexCount = 0;
    std::shared_ptr<const MeshData> keep;  // the address stays ours while cached
};

struct GlRenderer::Texture {
    GLuint albedo = 0, relief = 0;
    std::shared_ptr<const TextureData> keep;
};

// A linked program that remembers its uniform locations, so drawing does not ask the driver for
// them by name again.
struct GlRenderer::Program {
    GLuint id = 0;
    std::unordered_map<std::string, GLint> uniforms;
    GLint operator[](const char* name) {
        auto it = uniforms.find(name);
        if (it != uniforms.end()) return it->second;
        // A name the linker removed gives -1, which is cached as well; glUniform calls ignore that
        // location.
        return uniforms[name] = glGetUniformLocation(id, name);
    }
};

namespace {

// Mirrors the GLSL Frame block (std140: every member 16-byte aligned).
struct FrameBlock {
    Matrix4 view, proj, viewProj;
    Vector4 cameraPos, cameraRight, cameraUp;
    Vector4 ambient, fogColor, fogParams;
    Matrix4 shadowMatrix[kMaxShadows];
    Vector4 shadowParams[kMaxShadows];
    // Four integers, although one is used, because the next member has to start on a 16-byte
    // boundary.
    int32_t lightCount[4];
    Vector4 lightPos[kMaxViewLights], lightDir[kMaxViewLights], lightColor[kMaxViewLights], lightSpot[kMaxViewLights];
};

// A power of 2.2 approximates the sRGB curve: 0.5 becomes about 0.218. Negative input is raised to
// 0, as its power would be NaN.
float ToLinear(float c) { return std::pow(std::max(c, 0.0f), 2.2f); }
// The fourth value is passed on unconverted, so callers can pack other data into it.
Vector4 Linear(const Color& c, float w = 1) { return {ToLinear(c.r), ToLinear(c.g), ToLinear(c.b), w}; }

// On failure the shader is deleted, out is set back to 0 and error receives the label, the stage
// and the driver's log.
bool Compile(GLenum kind, const std::string& source, const char* label, GLuint& out, std::string& error) {
    out = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(out, 1, &text, nullptr);
    glCompileShader(out);
    GLint ok = 0;
    glGetShaderiv(out, GL_COMPILE_STATUS, &ok);
    if (ok) return true;
    GLint length = 0;
    glGetShaderiv(out, GL_INFO_LOG_LENGTH, &length);
    // A driver may report a log length of 0; one character keeps the buffer valid. Reading it
    // through c_str later stops at the terminator and drops the padding.
    std::string log(size_t(std::max(length, 1)), '\0');
    glGetShaderInfoLog(out, length, nullptr, log.data());
    error = std::string("shader '") + label + (kind == GL_VERTEX_SHADER ? "' (vertex)" : "' (fragment)") +
            " does not compile: " + log.c_str();
    glDeleteShader(out);
    out = 0;
    return false;
}

// Compiles both stages behind a common header and links them. On each failing path the objects
// made so far are deleted, so the caller has nothing to free but a successful program.
bool Link(bool gles, const char* label, const char* vs, const char* fs, GLuint& program, std::string& error) {
    GLuint v = 0, f = 0;
    const std::string header = glsl::Header(gles);
    if (!Compile(GL_VERTEX_SHADER, header + vs, label, v, error)) return false;
    if (!Compile(GL_FRAGMENT_SHADER, header + fs, label, f, error)) {
        glDeleteShader(v);
        return false;
    }
    program = glCreateProgram();
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    // Attached shaders are just marked for deletion here and go away together with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        GLint length = 0;
        glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(size_t(std::max(length, 1)), '\0');
        glGetProgramInfoLog(program, length, nullptr, log.data());
        error = std::string("shader '") + label + "' does not link: " + log.c_str();
        glDeleteProgram(program);
        program = 0;
        return false;
    }
    const GLuint block = glGetUniformBlockIndex(program, "Frame");
    // Programs that do not use the block report an invalid index and are left alone. For the rest,
    // one buffer binding serves them all.
    if (block != GL_INVALID_INDEX) glUniformBlockBinding(program, block, glsl::kFrameBinding);
    return true;
}

// With a buffer bound, GL reads the pointer argument as a byte offset into it.
void* Offset(size_t bytes) { return reinterpret_cast<void*>(bytes); }

}  // namespace

GlRenderer::GlRenderer() = default;
// Defined here, where Program is a complete type, as the unique_ptr members need. The cached
// structs hold bare GL names, so destroying them frees nothing in GL; that is the work of
// Shutdown.
GlRenderer::~GlRenderer() = default;

// Creates the programs, buffers, vertex arrays and shadow maps. It returns false with a message at
// the first failed shader, an incomplete framebuffer or a GL error, and ready_ is set at the very
// end.
bool GlRenderer::Init(bool gles, std::string& error) {
    gles_ = gles;
    struct Shader {
        // A reference to the member itself, so the loop below fills in the renderer's own
        // pointers.
        std::unique_ptr<Program>& slot;
        const char* label;
        const char* vs;
        const char* fs;
    };
    Shader shaders[] = {{surface_, "surface", glsl::kSurfaceVertex, glsl::kSurfaceFragment},
                    {depth_, "shadow depth", glsl::kDepthVertex, glsl::kDepthFragment},
                    {particle_, "particles", glsl::kParticleVertex, glsl::kParticleFragment},
                    {line_, "lines", glsl::kLineVertex, glsl::kLineFragment},
                    {overlay_, "overlay", glsl::kOverlayVertex, glsl::kOverlayFragment}};
    for (Shader& s : shaders) {
        s.slot = std::make_unique<Program>();
        if (!Link(gles, s.label, s.vs, s.fs, s.slot->id, error)) return false;
    }
    // Sampler units belong to the program and last, so they are set once. The draw code must keep
    // to them: 0 albedo, 1 relief, 2 and 3 shadow maps, 4 cookie.
    glUseProgram(surface_->id);
    glUniform1i((*surface_)["uAlbedo"], 0);
    glUniform1i((*surface_)["uRelief"], 1);
    glUniform1i((*surface_)["uShadow0"], 2);
    glUniform1i((*surface_)["uShadow1"], 3);
    glUniform1i((*surface_)["uCookie"], 4);
    glUniform1i((*surface_)["uCookieLight"], -1);
    glUseProgram(particle_->id);
    glUniform1i((*particle_)["uTexture"], 0);
    glUseProgram(overlay_->id);
    glUniform1i((*overlay_)["uTexture"], 0);
    glUseProgram(0);

    glGenBuffers(1, &frameUbo_);
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
    // Reserves the full size without data; UploadFrame later replaces the contents in place.
    glBufferData(GL_UNIFORM_BUFFER, sizeof(FrameBlock), nullptr, GL_DYNAMIC_DRAW);
    glBindBuffer(GL_UNIFORM_BUFFER, 0);
    // Must exist before the first MeshFor call, which ties the instance attributes of a mesh to
    // this buffer.
    glGenBuffers(1, &instanceVbo_);

    // Particles: one corner strip, instanced per particle.
    glGenVertexArrays(1, &particleVao_);
    glBindVertexArray(particleVao_);
    const float corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glGenBuffers(1, &particleQuad_);
    glBindBuffer(GL_ARRAY_BUFFER, particleQuad_);
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    // The three Vector4 members of ParticleInstance lie at offsets 0, 16 and 32. The divisor of 1
    // moves them on once per particle instead of once per corner.
    for (int a = 1; a <= 3; ++a) {
        glEnableVertexAttribArray(GLuint(a));
        glVertexAttribDivisor(GLuint(a), 1);
        glVertexAttribPointer(GLuint(a), 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), Offset((a - 1) * 16));
    }

    glGenVertexArrays(1, &lineVao_);
    glBindVertexArray(lineVao_);
    glGenBuffers(1, &lineVbo_);
    glBindBuffer(GL_ARRAY_BUFFER, lineVbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), Offset(offsetof(LineVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex), Offset(offsetof(LineVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 1, GL_FLOAT, GL_FALSE, sizeof(LineVertex), Offset(offsetof(LineVertex, across)));

    glGenVertexArrays(1, &overlayVao_);
    glBindVertexArray(overlayVao_);
    glGenBuffers(1, &overlayVbo_);
    glGenBuffers(1, &overlayIbo_);
    glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
    // The index buffer binding is stored in the vertex array, so this has to come after
    // overlayVao_ is bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo_);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), Offset(offsetof(ImDrawVert, pos)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert), Offset(offsetof(ImDrawVert, uv)));
    glEnableVertexAttribArray(2);
    // ImGui packs a colour into four bytes; normalising turns 0 to 255 into 0 to 1.
    glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert), Offset(offsetof(ImDrawVert, col)));
    glBindVertexArray(0);

    glGenTextures(1, &flatRelief_);
    glBindTexture(GL_TEXTURE_2D, flatRelief_);
    // One texel of middle height has no slope, so it can stand in for a missing relief map.
    const uint8_t mid = 128;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, 1, 1, 0, GL_RED, GL_UNSIGNED_BYTE, &mid);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // A sampler object overrides the settings of the texture it is used with. The cookie therefore
    // repeats, even when the same image is set to clamp for surfaces.
    glGenSamplers(1, &cookieSampler_);
    glSamplerParameteri(cookieSampler_, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glSamplerParameteri(cookieSampler_, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glSamplerParameteri(cookieSampler_, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glSamplerParameteri(cookieSampler_, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // Shadow maps start at 1 x 1 so the samplers always read a depth texture.
    glGenFramebuffers(kMaxShadows, shadowFbo_);
    glGenTextures(kMaxShadows, shadowTex_);
    GLint previous = 0;
    // The target in use need not be framebuffer 0, so it is remembered and put back on success and
    // on failure.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    for (int i = 0; i < kMaxShadows; ++i) {
        glBindTexture(GL_TEXTURE_2D, shadowTex_[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, 1, 1, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
        shadowSize_[i] = 1;
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Sampling now returns the result of a depth comparison instead of the depth: 1 where the
        // tested depth is not behind the stored one. With linear filtering, the results can be
        // blended, which softens the edges.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_[i], 0);
        const GLenum none = GL_NONE;
        // There is no colour attachment, so drawing to and reading from colour are switched off.
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            error = "the shadow-map framebuffer is not complete on this GL";
            glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
            return false;
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glBindTexture(GL_TEXTURE_2D, 0);

    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
        epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic")) {
        GLfloat most = 0;
        // The driver's limit is asked for first, as a higher value would be an error; 8 is enough
        // even where 16 is offered.
        glGetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &most);
        anisotropy_ = std::min(8.0f, most);
    }
    // GL keeps an error until it is read, so one check here covers the calls above.
    const GLenum e = glGetError();
    if (e != GL_NO_ERROR) {
        error = "GL error " + std::to_string(e) + " while setting up the renderer";
        return false;
    }
    ready_ = true;
    return true;
}

// Init creates surface_ first, so an empty one means there is nothing to free; resetting it at the
// end makes a second call return at once. It also works after Init stopped halfway.
void GlRenderer::Shutdown() {
    if (!surface_) return;
    for (auto& [k, m] : meshes_) {
        glDeleteVertexArrays(1, &m->vao);
        glDeleteBuffers(1, &m->vbo);
        glDeleteBuffers(1, &m->ibo);
    }
    meshes_.clear();
    for (auto& [k, t] : textures_) {
        glDeleteTextures(1, &t->albedo);
        if (t->relief) glDeleteTextures(1, &t->relief);
    }
    textures_.clear();
    // When a shader fails in Init, the later slots are still empty, hence the test.
    for (auto* p : {&surface_, &depth_, &particle_, &line_, &overlay_})
        if (*p) glDeleteProgram((*p)->id);
    const GLuint buffers[] = {frameUbo_, instanceVbo_, particleQuad_, particleVbo_, lineVbo_, overlayVbo_, overlayIbo_};
    glDeleteBuffers(GLsizei(std::size(buffers)), buffers);
    const GLuint arrays[] = {particleVao_, lineVao_, overlayVao_};
    glDeleteVertexArrays(GLsizei(std::size(arrays)), arrays);
    const GLuint textures[] = {flatRelief_, fontTexture_};
    glDeleteTextures(2, textures);
    glDeleteTextures(kMaxShadows, shadowTex_);
    glDeleteSamplers(1, &cookieSampler_);
    glDeleteFramebuffers(kMaxShadows, shadowFbo_);
    surface_.reset();
    ready_ = false;
}

// Returns the cached GL mesh or uploads it. The map holds pointers, so a returned reference stays
// good while other meshes are added. Vertex data changed later under the same address is not
// uploaded again.
const GlRenderer::Mesh& GlRenderer::MeshFor(const std::shared_ptr<const MeshData>& data) {
    auto it = meshes_.find(data.get());
    if (it != meshes_.end()) return *it->second;
    auto m = std::make_unique<Mesh>();
    m->keep = data;
    const MeshData& d = *data;
    // Interleaved position, normal, uv; smooth normals when the mesh has none.
    std::vector<Vector3> normals = d.normals;
    // A wrong number of normals counts as having none.
    if (normals.size() != d.positions.size()) {
        normals.assign(d.positions.size(), Vector3(0));
        // Leftover indices that do not make a full triangle are left out, and so are triangles
        // that point past the vertices.
        for (size_t i = 0; i + 2 < d.indices.size(); i += 3) {
            const uint32_t a = d.indices[i], b = d.indices[i + 1], c = d.indices[i + 2];
            if (a >= normals.size() || b >= normals.size() || c >= normals.size()) continue;
            // The cross product is left at its full length, twice the triangle's area, so large
            // faces weigh more in the shared normal.
            const Vector3 n = Cross(d.positions[b] - d.positions[a], d.positions[c] - d.positions[a]);
            normals[a] += n;
            normals[b] += n;
            normals[c] += n;
        }
        for (Vector3& n : normals) n = Normalized(n);
    }
    std::vector<float> vertices;
    vertices.reserve(d.positions.size() * 8);
    for (size_t i = 0; i < d.positions.size(); ++i) {
        // Vertices without a texture coordinate get zero, which keeps the eight-float layout
        // intact.
        const Vector2 uv = i < d.uvs.size() ? d.uvs[i] : Vector2(0);
        vertices.insert(vertices.end(), {d.positions[i].x, d.positions[i].y, d.positions[i].z, normals[i].x,
                                         normals[i].y, normals[i].z, uv.x, uv.y});
    }
    glGenVertexArrays(1, &m->vao);
    glBindVertexArray(m->vao);
    glGenBuffers(1, &m->vbo);
    glBindBuffer(GL_ARRAY_BUFFER, m->vbo);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertices.size() * sizeof(float)), vertices.data(), GL_STATIC_DRAW);
    glGenBuffers(1, &m->ibo);
    // Recorded in the mesh's vertex array, so drawing needs no further index buffer binding.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m->ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                 GL_STATIC_DRAW);
    m->indexCount = GLsizei(d.indices.size());
    for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
    // Eight floats make a stride of 32 bytes, with the normal after 12 and the texture coordinate
    // after 24.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 32, Offset(0));
    glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 32, Offset(12));
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 32, Offset(24));
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    // Attributes 3 to 6 are the columns of the model matrix, then come colour, emission and uv at
    // 7, 8 and 9. That is seven times 16 bytes, the 112 of InstanceData, so a new member there
    // needs changes here and in BindInstances.
    for (GLuint a = 3; a <= 9; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset((a - 3) * 16));
    }
    // Unbound so that a later index buffer binding does not end up in this mesh.
    glBindVertexArray(0);
    return *(meshes_[data.get()] = std::move(m));
}

// Works like MeshFor, with the same lasting references. An upload binds on whichever texture unit
// is active and leaves that unit empty, so callers fetch a texture before they bind one.
const GlRenderer::Texture& GlRenderer::TextureFor(const std::shared_ptr<const TextureData>& data) {
    auto it = textures_.find(data.get());
    if (it != textures_.end()) return *it->second;
    auto t = std::make_unique<Texture>();
    t->keep = data;
    const TextureData& d = *data;
    const GLint wrap = d.repeat() ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    auto upload = [&](GLuint& id, GLint internal, GLenum format, const void* pixels) {
        glGenTextures(1, &id);
        glBindTexture(GL_TEXTURE_2D, id);
        // Rows are packed without gaps. A one-channel image 3 pixels wide has 3 bytes per row,
        // where GL's default of 4 would skew it.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, internal, d.width(), d.height(), 0, format, GL_UNSIGNED_BYTE, pixels);
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
        if (anisotropy_ > 1) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy_);
        stats_.uploadBytes += size_t(d.width()) * d.height() * (format == GL_RGBA ? 4 : 1);
    };
    // The sRGB format makes the sampler return linear colour, matching the light colours. Relief
    // is height, not colour, so it goes in as plain values.
    upload(t->albedo, GL_SRGB8_ALPHA8, GL_RGBA, d.pixels().data());
    if (!d.relief().empty()) upload(t->relief, GL_R8, GL_RED, d.relief().data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return *(textures_[data.get()] = std::move(t));
}

// The first light of the view (the strongest) that has a cookie is seen through it.
void GlRenderer::BindCookie(const DrawList& list) {
    int light = -1;
    for (size_t i = 0; i < list.lights.size() && light < 0; ++i)
        if (list.lights[i].cookie) light = int(i);
    glUseProgram(surface_->id);
    // Set on each call, also to -1, or the cookie of the previous view would stay on.
    glUniform1i((*surface_)["uCookieLight"], light);
    if (light < 0) return;
    const ViewLight& l = list.lights[size_t(light)];
    // Dividing by the size lets a dot product count in pattern widths: 3 m to the right at size 2
    // is 1.5, the middle of the second repeat.
    const Vector3 right = l.right / l.cookieSize, up = l.up / l.cookieSize;
    glUniform4f((*surface_)["uCookieRight"], right.x, right.y, right.z, 0);
    glUniform4f((*surface_)["uCookieUp"], up.x, up.y, up.z, 0);
    // Without a cut, the limit lies higher than a scene will reach.
    glUniform1f((*surface_)["uCookieTop"], l.cutAbove ? l.cutHeight : 1e9f);
    glActiveTexture(GL_TEXTURE4);
    // TextureFor runs before the bind, so an upload on unit 4 does no harm.
    glBindTexture(GL_TEXTURE_2D, TextureFor(l.cookie).albedo);
    glBindSampler(4, cookieSampler_);
}

// Packs view, fog, shadows and lights into the uniform block shared by the programs. Free fourth
// components carry the small values, so the packing here and the reading in the shaders must
// change together.
void GlRenderer::UploadFrame(const DrawList& list) {
    FrameBlock f{};
    const CameraView& v = list.view;
    f.view = v.view;
    f.proj = v.proj;
    f.viewProj = v.viewProj;
    f.cameraPos = Vector4(v.position, 1);
    f.cameraRight = Vector4(v.right, 0);
    f.cameraUp = Vector4(v.up, 0);
    const RenderSettings& s = list.settings;
    f.ambient = Linear(s.ambientLight);
    // The fourth value is 0 without fog and the mode plus 1 with it, so that a mode numbered 0
    // still differs from no fog.
    f.fogColor = Linear(s.fogColor, s.fog ? float(int(s.fogMode) + 1) : 0.0f);
    f.fogParams = Vector4(std::max(0.0f, s.fogDensity), s.fogStartDistance, s.fogEndDistance, 0);
    // SetUpShadows and SelectLights stop at the array sizes used here, so the indices stay within
    // the block.
    for (size_t i = 0; i < list.shadows.size(); ++i) {
        const ShadowView& sv = list.shadows[i];
        f.shadowMatrix[i] = sv.viewProj;
        f.shadowParams[i] = Vector4(sv.texelWorld, sv.strength, sv.bias, sv.perspective ? 1.0f : 0.0f);
    }
    f.lightCount[0] = int32_t(list.lights.size());
    for (size_t i = 0; i < list.lights.size(); ++i) {
        const ViewLight& l = list.lights[i];
        f.lightPos[i] = Vector4(l.position, float(int(l.type)));
        f.lightDir[i] = Vector4(l.direction, l.range);
        // The colour is made linear before the intensity is applied: 0.5 at intensity 2 gives
        // about 0.435. The fourth value is the shadow index, with -1 for none.
        f.lightColor[i] = Vector4(Vector3(Linear(l.color)) * std::max(0.0f, l.intensity), float(l.shadow));
        f.lightSpot[i] = Vector4(l.cosOuter, l.cosInner, 0, 0);
    }
    glBindBuffer(GL_UNIFORM_BUFFER, frameUbo_);
    glBufferSubData(GL_UNIFORM_BUFFER, 0, sizeof(FrameBlock), &f);
    glBindBufferBase(GL_UNIFORM_BUFFER, glsl::kFrameBinding, frameUbo_);
}

// Sends the arrays of the whole view at once, shadow casters included. It has to run before any
// drawing, as batches are just ranges in these buffers.
void GlRenderer::UploadInstances(const DrawList& list) {
    auto upload = [&](GLuint buffer, const void* data, size_t bytes) {
        // With nothing to upload the old contents stay, which is harmless because no batch points
        // into them.
        if (bytes == 0) return;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        // Specifying the buffer anew lets the driver hand out fresh memory instead of waiting for
        // draws that still read the old.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STREAM_DRAW);
        stats_.uploadBytes += bytes;
    };
    upload(instanceVbo_, list.instances.data(), list.instances.size() * sizeof(InstanceData));
    upload(particleVbo_, list.particleInstances.data(), list.particleInstances.size() * sizeof(ParticleInstance));
    upload(lineVbo_, list.lineVertices.data(), list.lineVertices.size() * sizeof(LineVertex));
}

// The draw call used here has no argument for a first instance, so the attributes themselves are
// moved to it. For first = 10 the base is 1120 bytes and the colour starts at 1184. The mesh's
// vertex array must be bound; the depth pass needs just the matrix.
void GlRenderer::BindInstances(uint32_t first, bool full) {
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
    const size_t base = size_t(first) * sizeof(InstanceData);
    for (GLuint a = 3; a <= (full ? 9u : 6u); ++a)
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(InstanceData), Offset(base + (a - 3) * 16));
}

// Draws the casters of each shadow view into its depth map, then binds the previous framebuffer
// again. The viewport is left at the map's size, so DrawView sets its own afterwards.
void GlRenderer::RenderShadows(const DrawList& list) {
    if (list.shadows.empty()) return;
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    // Clearing obeys the scissor rectangle and the depth mask, so one left over from an earlier
    // view would clear just a part of the map, or none of it.
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);  // thin planes and open meshes cast too
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the stored depths slightly away from the light, so that a lit surface does not shade
    // itself through rounding.
    glPolygonOffset(1.5f, 3.0f);
    glUseProgram(depth_->id);
    for (size_t i = 0; i < list.shadows.size(); ++i) {
        const ShadowView& sv = list.shadows[i];
        // A slot can change from a 1024 spot map to a 2048 directional one, so storage is made
        // anew when the size differs. The texture name stays the same and with it the framebuffer
        // attachment.
        if (shadowSize_[i] != sv.resolution) {
            glBindTexture(GL_TEXTURE_2D, shadowTex_[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, sv.resolution, sv.resolution, 0, GL_DEPTH_COMPONENT,
                         GL_UNSIGNED_INT, nullptr);
            shadowSize_[i] = sv.resolution;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_[i]);
        glViewport(0, 0, sv.resolution, sv.resolution);
        glClear(GL_DEPTH_BUFFER_BIT);
        glUniformMatrix4fv((*depth_)["uLightViewProj"], 1, GL_FALSE, &sv.viewProj[0][0]);
        for (const DrawBatch& b : sv.casters) {
            const Mesh& m = MeshFor(b.mesh);
            glBindVertexArray(m.vao);
            BindInstances(b.firstInstance, false);
            glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.instanceCount));
            ++stats_.drawCalls;
            // Widened before multiplying, as many instances of a large mesh could overflow an int.
            stats_.triangles += (long long)(m.indexCount / 3) * b.instanceCount;
        }
        ++stats_.shadowMaps;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    glBindTexture(GL_TEXTURE_2D, 0);
}

void GlRenderer::SetBlend(BlendMode mode) {
    if (mode == BlendMode::Opaque) {
        glDisable(GL_BLEND);
        return;
    }
    glEnable(GL_BLEND);
    // Additive light leaves the target's alpha as it was. Normal blending builds up coverage
    // instead: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    if (mode == BlendMode::Additive) glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
    else glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
}

// Draws one batch with its full state. The surface program must already be in use, as uniforms go
// to the current program. Mesh and texture are fetched first, because a first upload changes
// bindings that are set further down.
void GlRenderer::DrawSurface(const DrawBatch& b, const DrawList&) {
    const Mesh& m = MeshFor(b.mesh);
    static const std::shared_ptr<const TextureData> white = BuiltinTexture("white");
    const Texture& t = TextureFor(b.texture ? b.texture : white);
    const uint32_t flags = b.key.flags;
    if (flags & kDoubleSided) {
        glDisable(GL_CULL_FACE);
    } else {
        glEnable(GL_CULL_FACE);
        // Front faces are clockwise here; a mirrored model has its triangles turned over, so the
        // rule is turned over with it.
        glFrontFace((flags & kMirrored) ? GL_CCW : GL_CW);
    }
    SetBlend(BlendMode(flags & kBlendMask));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.albedo);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, t.relief ? t.relief : flatRelief_);
    Program& p = *surface_;
    glUniform1i(p["uFlags"], GLint(flags));
    glUniform1ui(p["uLightMask"], b.lightMask);
    glUniform1f(p["uSmoothness"], b.key.smoothness);
    glUniform1f(p["uBump"], t.relief ? b.key.bump : 0.0f);
    glBindVertexArray(m.vao);
    BindInstances(b.firstInstance, true);
    glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr, GLsizei(b.instanceCount));
    ++stats_.drawCalls;
    stats_.triangles += (long long)(m.indexCount / 3) * b.instanceCount;
}

// Draws a list of batches in the given order. The decal state is set once around the loop and
// undone after it, since later draws expect normal depth.
void GlRenderer::DrawSurfaces(const std::vector<DrawBatch>& batches, const DrawList& list, bool decals) {
    if (batches.empty()) return;
    glUseProgram(surface_->id);
    if (decals) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        // A negative offset pulls decals towards the camera, so they pass the depth test against
        // the surface they lie on instead of flickering with it.
        glPolygonOffset(-1.0f, -4.0f);
        // Decals leave the depth buffer untouched, so overlapping marks do not hide one another.
        glDepthMask(GL_FALSE);
    }
    for (const DrawBatch& b : batches) DrawSurface(b, list);
    if (decals) {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
    }
}

// Sets up its own program, blending and culling, as a surface or a line may have been drawn just
// before it.
void GlRenderer::DrawParticles(const ParticleBatch& b) {
    static const std::shared_ptr<const TextureData> dot = BuiltinTexture("particle");
    const Texture& t = TextureFor(b.texture ? b.texture : dot);
    glUseProgram(particle_->id);
    Program& p = *particle_;
    SetBlend(b.additive ? BlendMode::Additive : BlendMode::Transparent);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, t.albedo);
    glUniform1f(p["uStretch"], b.stretch);
    glUniform1ui(p["uLightMask"], b.lightMask);
    glUniform1i(p["uLit"], b.lit ? 1 : 0);
    glUniform1i(p["uAdditive"], b.additive ? 1 : 0);
    glBindVertexArray(particleVao_);
    // Setting an attribute pointer records the buffer bound at that moment, so the particle buffer
    // must be bound first. A particle takes 48 bytes, so a batch starting at 100 begins at byte
    // 4800.
    glBindBuffer(GL_ARRAY_BUFFER, particleVbo_);
    for (GLuint a = 1; a <= 3; ++a)
        glVertexAttribPointer(a, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                              Offset(size_t(b.first) * sizeof(ParticleInstance) + (a - 1) * 16));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(b.count));
    ++stats_.drawCalls;
    stats_.triangles += 2LL * b.count;
}

// Lines are plain vertices, not instances, so the start of the batch goes straight into the draw
// call.
void GlRenderer::DrawLines(const LineBatch& b) {
    glUseProgram(line_->id);
    SetBlend(b.additive ? BlendMode::Additive : BlendMode::Transparent);
    glDisable(GL_CULL_FACE);
    glUniform1i((*line_)["uAdditive"], b.additive ? 1 : 0);
    glBindVertexArray(lineVao_);
    glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
    ++stats_.drawCalls;
    stats_.triangles += b.count / 3;
}

// Draws one camera's list into its part of the current framebuffer. Shadow maps come before the
// viewport is set, as they change it, and before the surfaces that read them. At the end the
// bindings and switches are put back for the next view or the overlay.
void GlRenderer::DrawView(const DrawList& list) {
    UploadInstances(list);
    UploadFrame(list);
    RenderShadows(list);

    const int* vp = list.view.viewport;
    glViewport(vp[0], vp[1], vp[2], vp[3]);
    // The viewport does not limit clearing, but the scissor does; without it a second camera would
    // wipe the picture of the first.
    glEnable(GL_SCISSOR_TEST);
    glScissor(vp[0], vp[1], vp[2], vp[3]);
    glDepthMask(GL_TRUE);
    GLbitfield clear = 0;
    switch (list.view.clear) {
        // The sky is a single colour, filled in by the clear.
        case CameraClearFlags::Skybox: {
            const Color& c = list.settings.skyboxColor;
            glClearColor(c.r, c.g, c.b, 1);
            clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
            break;
        }
        case CameraClearFlags::SolidColor: {
            const Color& c = list.view.clearColor;
            glClearColor(c.r, c.g, c.b, 1);
            clear = GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT;
            break;
        }
        // Keeps the colours already drawn, so this camera's objects appear on top of an earlier
        // camera's picture.
        case CameraClearFlags::Depth: clear = GL_DEPTH_BUFFER_BIT; break;
        case CameraClearFlags::Nothing: break;
    }
    if (clear) glClear(clear);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    for (int i = 0; i < kMaxShadows; ++i) {
        glActiveTexture(GLenum(GL_TEXTURE2 + i));
        glBindTexture(GL_TEXTURE_2D, shadowTex_[i]);
    }
    BindCookie(list);
    // BindCookie can leave unit 4 active. A texture uploaded for the first time would then be
    // bound and unbound there and push the cookie out.
    glActiveTexture(GL_TEXTURE0);
    DrawSurfaces(list.opaque, list, false);
    DrawSurfaces(list.decals, list, true);

    // Transparent items are tested against depth but do not write it, so a near one does not cut a
    // hole into those behind it.
    glDepthMask(GL_FALSE);
    for (const TransparentItem& item : list.transparentOrder) {
        switch (item.kind) {
            case TransparentItem::Surface:
                // Particles or lines may have switched programs since the last surface.
                glUseProgram(surface_->id);
                DrawSurface(list.transparent[item.index], list);
                break;
            case TransparentItem::Particles: DrawParticles(list.particleBatches[item.index]); break;
            case TransparentItem::Lines: DrawLines(list.lineBatches[item.index]); break;
        }
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_CULL_FACE);
    glBindVertexArray(0);
    glUseProgram(0);
    // Counts down so that unit 0 is the active one afterwards.
    for (int i = 4; i >= 0; --i) {
        glActiveTexture(GLenum(GL_TEXTURE0 + i));
        glBindTexture(GL_TEXTURE_2D, 0);
    }

    const DrawStats& s = list.stats;
    // Added up, not assigned, because RenderWorld draws several cameras into one set of
    // statistics.
    stats_.scene.candidates += s.candidates;
    stats_.scene.visible += s.visible;
    stats_.scene.batches += s.batches;
    stats_.scene.shadowBatches += s.shadowBatches;
    stats_.scene.particles += s.particles;
    stats_.scene.lights += s.lights;
}

// Renders a frame of the world: the whole target is cleared to black first, so areas no camera
// covers hold no old picture. The builder and the list are reused from camera to camera, which
// saves allocations.
void GlRenderer::RenderWorld(World& world, int width, int height) {
    stats_ = {};
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    RenderScene& scene = RenderScene::Of(world);
    const RenderSettings& settings = RenderSettings::Of(world);
    for (Camera* camera : scene.DrawingCameras()) {
        builder_.Build(scene, MakeCameraView(*camera, width, height), settings, list_);
        DrawView(list_);
        ++stats_.cameras;
    }
}

// To be called when the font atlas changes; the zero makes the next RenderOverlay upload it again.
void GlRenderer::InvalidateOverlayFonts() {
    if (fontTexture_) glDeleteTextures(1, &fontTexture_);
    fontTexture_ = 0;
}

// Draws ImGui's lists in their order, on top of what the target holds and without depth. With no
// data or an empty target it does nothing.
void GlRenderer::RenderOverlay(ImDrawData* data, int width, int height) {
    if (!data || width <= 0 || height <= 0) return;
    ImGuiIO& io = ImGui::GetIO();
    if (!fontTexture_) {
        unsigned char* pixels = nullptr;
        int w = 0, h = 0;
        io.Fonts->GetTexDataAsRGBA32(&pixels, &w, &h);
        glGenTextures(1, &fontTexture_);
        glBindTexture(GL_TEXTURE_2D, fontTexture_);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // Draw commands name their texture by this ID, which is turned back into a GL name further
        // down.
        io.Fonts->SetTexID(reinterpret_cast<ImTextureID>(intptr_t(fontTexture_)));
    }
    glEnable(GL_BLEND);
    glBlendEquation(GL_FUNC_ADD);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_SCISSOR_TEST);
    glViewport(0, 0, width, height);
    const float l = data->DisplayPos.x, r = l + data->DisplaySize.x;
    const float t = data->DisplayPos.y, b = t + data->DisplaySize.y;
    // Column by column, a projection from display units to clip space with y pointing down. On an
    // 800 x 600 display at the origin, y = 0 gives 1 at the top and y = 600 gives -2 + 1 = -1.
    const float ortho[16] = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -1, 0, (r + l) / (l - r), (t + b) / (b - t), 0, 1};
    glUseProgram(overlay_->id);
    glUniformMatrix4fv((*overlay_)["uProjection"], 1, GL_FALSE, ortho);
    glBindVertexArray(overlayVao_);
    glActiveTexture(GL_TEXTURE0);
    // Clip rectangles come in display units but the scissor wants pixels: 1600 pixels over 800
    // units is a factor of 2.
    const float sx = width / std::max(1.0f, data->DisplaySize.x), sy = height / std::max(1.0f, data->DisplaySize.y);
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* cl = data->CmdLists[n];
        glBindBuffer(GL_ARRAY_BUFFER, overlayVbo_);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(cl->VtxBuffer.Size * sizeof(ImDrawVert)), cl->VtxBuffer.Data, GL_STREAM_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, overlayIbo_);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(cl->IdxBuffer.Size * sizeof(ImDrawIdx)), cl->IdxBuffer.Data,
                     GL_STREAM_DRAW);
        stats_.uploadBytes += size_t(cl->VtxBuffer.Size) * sizeof(ImDrawVert) + size_t(cl->IdxBuffer.Size) * sizeof(ImDrawIdx);
        for (const ImDrawCmd& cmd : cl->CmdBuffer) {
            if (cmd.UserCallback) {
                // The reset value is a marker and not a function, so it must not be called.
                if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(cl, &cmd);
                continue;
            }
            const float x0 = (cmd.ClipRect.x - l) * sx, y0 = (cmd.ClipRect.y - t) * sy;
            const float x1 = (cmd.ClipRect.z - l) * sx, y1 = (cmd.ClipRect.w - t) * sy;
            // A negative width or height would be a GL error, and an empty rectangle shows
            // nothing.
            if (x1 <= x0 || y1 <= y0) continue;
            // GL counts from the bottom. In a height of 600, a rectangle from 100 to 150 below the
            // top starts at 450 and is 50 high.
            glScissor(GLint(x0), GLint(height - y1), GLsizei(x1 - x0), GLsizei(y1 - y0));
            glBindTexture(GL_TEXTURE_2D, GLuint(reinterpret_cast<intptr_t>(cmd.GetTexID())));
            // ImGui can be built with 16-bit or 32-bit indices, and the type follows that choice.
            glDrawElements(GL_TRIANGLES, GLsizei(cmd.ElemCount), sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                           Offset(cmd.IdxOffset * sizeof(ImDrawIdx)));
            ++stats_.drawCalls;
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
    glBindVertexArray(0);
    glUseProgram(0);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Reads the current framebuffer as RGBA rows from top to bottom, resizing the vector to fit.
void GlRenderer::ReadPixels(int width, int height, std::vector<uint8_t>& rgba) {
    rgba.resize(size_t(width) * height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    std::vector<uint8_t> rows(rgba.size());
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    // GL rows start at the bottom; images start at the top.
    const size_t stride = size_t(width) * 4;
    // In a picture of three rows, row 0 is taken from GL's row 2.
    for (int y = 0; y < height; ++y)
        std::memcpy(&rgba[size_t(y) * stride], &rows[size_t(height - 1 - y) * stride], stride);
    // Blending leaves varying alpha in the target, which would make a saved picture partly
    // see-through.
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

// Returns the first error found and reads off the rest, so the next call reports just what
// happened since.
unsigned GlRenderer::LastError() {
    const GLenum e = glGetError();
    while (glGetError() != GL_NO_ERROR) {
    }
    return e;
}

}  // namespace quill
