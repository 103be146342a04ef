// Primitive shapes, model files and the mesh asset loaders.
#include "engine/render/mesh.h"

#include <algorithm>
#include <functional>
#include <map>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/assets/content_file.h"
#include "engine/assets/field_codecs.h"

namespace quill {
namespace {

// Appends a triangle wound clockwise seen from the side its vertex normals face.
void AddTriangle(MeshData& m, uint32_t a, uint32_t b, uint32_t c) {
    // Only the sign of the dot product below matters, so the sum is not normalised. All three
    // vertices need their normals before this call.
    const Vector3 n = m.normals[a] + m.normals[b] + m.normals[c];
    const Vector3 face = Cross(m.positions[b] - m.positions[a], m.positions[c] - m.positions[a]);
    // Swapping two corners reverses the winding, so callers may pass corners in either order.
    if (Dot(face, n) < 0) std::swap(b, c);
    m.indices.insert(m.indices.end(), {a, b, c});
}

// The three arrays grow together, so the returned index is valid in each of them.
uint32_t AddVertex(MeshData& m, const Vector3& p, const Vector3& n, const Vector2& uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
    return uint32_t(m.positions.size() - 1);
}

// A (rows+1) x (cols+1) grid of vertices from a surface function, two triangles per cell.
void AddGrid(MeshData& m, int rows, int cols, const std::function<void(int r, int c, Vector3& p, Vector3& n, Vector2& uv)>& f) {
    // The mesh may already hold vertices, as when Box adds its later faces, so this grid's indices
    // start after them.
    const uint32_t base = uint32_t(m.positions.size());
    for (int r = 0; r <= rows; ++r)
        for (int c = 0; c <= cols; ++c) {
            Vector3 p, n;
            Vector2 uv;
            f(r, c, p, n, uv);
            AddVertex(m, p, n, uv);
        }
    // Vertices lie row by row with cols + 1 in each: with 32 columns, at(1, 0) is base + 33.
    auto at = [&](int r, int c) { return base + uint32_t(r * (cols + 1) + c); };
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < cols; ++c) {
            // Skip cells collapsed to a point (the poles of spheres).
            const uint32_t a = at(r, c), b = at(r, c + 1), d = at(r + 1, c), e = at(r + 1, c + 1);
            // The cross product's length is twice the triangle's area. Each half is tested on its
            // own: at a sphere's bottom pole a and b coincide, so this half goes and the other
            // stays; at the top pole it is the reverse.
            if (SqrMagnitude(Cross(m.positions[b] - m.positions[a], m.positions[d] - m.positions[a])) > 1e-12f)
                AddTriangle(m, a, b, d);
            if (SqrMagnitude(Cross(m.positions[e] - m.positions[b], m.positions[d] - m.positions[b])) > 1e-12f)
                AddTriangle(m, b, e, d);
        }
}

// Each of the six faces has its own four vertices, 24 in all, because a corner needs a different
// normal for each face it belongs to.
MeshData Box() {
    MeshData m;
    m.name = "primitive:box";
    const Vector3 axes[3] = {vec3::right, vec3::up, vec3::forward};
    for (int axis = 0; axis < 3; ++axis)
        for (float s : {1.0f, -1.0f}) {
            const Vector3 n = axes[axis] * s;
            // The next two axes in turn span the face: for right they are up and forward. For s =
            // -1 they run the wrong way round for the normal, which AddTriangle corrects.
            const Vector3 u = axes[(axis + 1) % 3], v = axes[(axis + 2) % 3];
            AddGrid(m, 1, 1, [&](int r, int c, Vector3& p, Vector3& nn, Vector2& uv) {
                p = n * 0.5f + u * (c - 0.5f) + v * (r - 0.5f);
                nn = n;
                uv = {float(c), float(r)};
            });
        }
    return m;
}

// A sphere of radius 0.5 split at the equator and pushed apart by stretch (a capsule).
MeshData Sphere(float stretch, const char* name) {
    MeshData m;
    m.name = name;
    constexpr int kSegments = 32, kHalfRings = 8;
    // Full height including both domes: 1 for stretch 0, 2 for the capsule's 0.5.
    const float height = 1.0f + 2 * stretch;
    // 17 rows of cells need 18 rows of vertices: nine for each half, with the equator in both. At
    // stretch 0 the two equator rows coincide, and AddGrid drops the empty cells between them.
    AddGrid(m, 2 * kHalfRings + 1, kSegments, [&](int r, int c, Vector3& p, Vector3& n, Vector2& uv) {
        // Rows 0..kHalfRings are the lower half, the rest the upper half; the equator twice.
        const int ring = r <= kHalfRings ? r : r - 1;
        // Row 0 gives -90 degrees, rows 8 and 9 both give 0, and row 17 (ring 16) gives +90.
        const float lat = (float(ring) / kHalfRings - 1) * 90.0f * kDeg2Rad;
        const float lon = float(c) / kSegments * 2 * kPi;
        n = Vector3(std::cos(lat) * std::sin(lon), std::sin(lat), std::cos(lat) * std::cos(lon));
        // The shift comes after the normal is set, so the domes keep their round shading. The
        // cells between the two equator rows become the capsule's straight side, 2 * stretch long.
        p = n * 0.5f + Vector3(0, r <= kHalfRings ? -stretch : stretch, 0);
        // The last column repeats the first one's positions but has u = 1, so the texture does not
        // run backwards across the closing cell. v follows height, not latitude, which keeps it
        // even along a capsule.
        uv = {float(c) / kSegments, (p.y + height * 0.5f) / height};
    });
    return m;
}

// Radius 0.5 and height 2, from y = -1 to 1. Side and caps do not share rim vertices, since their
// normals differ there.
MeshData Cylinder() {
    MeshData m;
    m.name = "primitive:cylinder";
    constexpr int kSegments = 32;
    AddGrid(m, 1, kSegments, [&](int r, int c, Vector3& p, Vector3& n, Vector2& uv) {
        const float lon = float(c) / kSegments * 2 * kPi;
        n = Vector3(std::sin(lon), 0, std::cos(lon));
        p = n * 0.5f + Vector3(0, r == 0 ? -1.0f : 1.0f, 0);
        uv = {float(c) / kSegments, float(r)};
    });
    for (float s : {1.0f, -1.0f}) {
        const Vector3 n = vec3::up * s;
        // The normal doubles as the position: the cap's centre is at (0, s, 0).
        const uint32_t centre = AddVertex(m, n, n, {0.5f, 0.5f});
        const uint32_t first = uint32_t(m.positions.size());
        for (int c = 0; c <= kSegments; ++c) {
            const float lon = float(c) / kSegments * 2 * kPi;
            const Vector3 p(0.5f * std::sin(lon), s, 0.5f * std::cos(lon));
            // The cap's texture is projected straight down the axis: x and z from -0.5 to 0.5 map
            // to 0..1.
            AddVertex(m, p, n, {0.5f + p.x, 0.5f + p.z});
        }
        // Both caps pass their fan in the same order; AddTriangle turns the triangles of one of
        // them over.
        for (int c = 0; c < kSegments; ++c) AddTriangle(m, centre, first + c, first + c + 1);
    }
    return m;
}

// 10 by 10 units around the origin in 100 cells, with the texture spread once over the whole
// plane. It has triangles for the upper side only.
MeshData Plane() {
    MeshData m;
    m.name = "primitive:plane";
    AddGrid(m, 10, 10, [](int r, int c, Vector3& p, Vector3& n, Vector2& uv) {
        p = Vector3(c - 5.0f, 0, r - 5.0f);
        n = vec3::up;
        uv = {c / 10.0f, r / 10.0f};
    });
    return m;
}

// One unit square in the XY plane, facing vec3::back, with a single face.
MeshData Quad() {
    MeshData m;
    m.name = "primitive:quad";
    AddGrid(m, 1, 1, [](int r, int c, Vector3& p, Vector3& n, Vector2& uv) {
        p = Vector3(c - 0.5f, r - 0.5f, 0);
        n = vec3::back;
        uv = {float(c), float(r)};
    });
    return m;
}

struct PrimitiveKind {
    const char* name;
    MeshData (*make)();
};
// The one table of primitives: the name list, the error texts and PrimitiveMesh all read it, in
// this order. Names here lack the prefix, while the finished mesh's own name includes it.
constexpr PrimitiveKind kPrimitives[] = {
    {"box", Box},
    {"sphere", [] { return Sphere(0, "primitive:sphere"); }},
    {"capsule", [] { return Sphere(0.5f, "primitive:capsule"); }},
    {"cylinder", Cylinder},
    {"plane", Plane},
    {"quad", Quad},
};

// An array, not a pointer, so that sizeof minus the terminator gives the prefix length, 10, to the
// loaders that strip it.
const char kPrimitivePrefix[] = "primitive:";

// Searching backwards from position 0 can match only at the very start of the name.
bool IsPrimitiveName(const std::string& name) { return name.rfind(kPrimitivePrefix, 0) == 0; }

std::string PrimitiveList() {
    std::string all;
    for (const PrimitiveKind& k : kPrimitives) all += std::string(all.empty() ? "" : ", ") + kPrimitivePrefix + k.name;
    return all;
}

// --- model files -------------------------------------------------------------------------

bool ReadModelFile(const std::string& name, const std::string& contentDir, ModelData& out, std::string& error) {
    // The name becomes part of a file path below, so it has to pass this check first.
    if (!ValidAssetName(name, AssetNaming::Folders)) {
        error = "mesh '" + ShortText(name) + "': not a model name and not one of " + PrimitiveList();
        return false;
    }
    const std::string path = contentDir + "/models/" + name + ".json";
    Json doc;
    if (!ReadContentJson(path, doc, error, "model file")) {
        error = "mesh '" + name + "': " + error + " (primitives are " + PrimitiveList() + ")";
        return false;
    }
    // Has to be set before ParseModel, which builds the names of inline meshes from it.
    out.name = name;
    return ParseModel(doc, path, contentDir, out, error);
}

// Models being read right now, so a model that names itself through others is an error.
std::vector<std::string>& LoadingModels() {
    static std::vector<std::string> stack;
    return stack;
}

// A primitive becomes a model of one part with an identity matrix and a default material; other
// names are read from a model file.
std::shared_ptr<const ModelData> LoadModelAsset(const std::string& name, const std::string& contentDir,
                                                std::string& error) {
    auto model = std::make_shared<ModelData>();
    if (IsPrimitiveName(name)) {
        auto mesh = PrimitiveMesh(name.substr(sizeof(kPrimitivePrefix) - 1));
        if (!mesh) {
            error = "mesh '" + name + "': unknown primitive (one of " + PrimitiveList() + ")";
            return nullptr;
        }
        model->name = name;
        model->parts.push_back({name, mesh, Matrix4(1), Material{}, "", MeshBounds(*mesh)});
        model->bounds = MeshBounds(*mesh);
        return model;
    }
    auto& stack = LoadingModels();
    // Reading a model loads the meshes its parts name, which can lead back here. If a uses b and b
    // uses a, the second request for a finds it still on the stack and stops the recursion.
    if (std::find(stack.begin(), stack.end(), name) != stack.end()) {
        error = "model '" + name + "' contains itself";
        return nullptr;
    }
    stack.push_back(name);
    const bool ok = ReadModelFile(name, contentDir, *model, error);
    // Popped whether or not the read worked; a name left behind would make a later load of that
    // model report that it contains itself.
    stack.pop_back();
    // A failed read may have filled some parts already, so the half-built model is dropped.
    return ok ? model : nullptr;
}

// A name without the primitive prefix is taken as a model, whose parts are merged into one mesh.
// Their materials and attach paths are lost on this route.
std::shared_ptr<const MeshData> LoadMeshAsset(const std::string& name, const std::string& contentDir,
                                              std::string& error) {
    if (IsPrimitiveName(name)) {
        auto mesh = PrimitiveMesh(name.substr(sizeof(kPrimitivePrefix) - 1));
        if (!mesh) error = "mesh '" + name + "': unknown primitive (one of " + PrimitiveList() + ")";
        return mesh;
    }
    auto model = AssetLibrary::Load<ModelData>(name, contentDir, error);
    if (!model) return nullptr;
    auto mesh = std::make_shared<MeshData>(MergeModel(*model));
    mesh->name = name;
    return mesh;
}

}  // namespace

// The two loaders lean on each other: a mesh may be merged from a model, and a model's parts load
// meshes by name.
void RegisterMeshLoaders() {
    AssetLibrary::RegisterLoader<MeshData>(LoadMeshAsset);
    AssetLibrary::RegisterLoader<ModelData>(LoadModelAsset);
}

namespace {

// n must equal the number of floats in T, because LoadFloats gets only a pointer to x: 2 for uvs,
// 3 for positions and normals.
template <class T>
bool ReadVectors(const Json& v, size_t n, std::vector<T>& out, LoadContext& ctx) {
    if (!v.is_array()) return ctx.Fail("expected a list of points");
    out.resize(v.size());
    for (size_t i = 0; i < v.size(); ++i)
        if (!LoadFloats(&out[i].x, n, v[i], ctx, n == 2 ? "[u, v]" : "[x, y, z]")) return false;
    return true;
}

// Positions are read first because the index check and the per-vertex counts below depend on how
// many there are. The caller has made sure that "vertices" exists.
bool ReadTriangles(const Json& part, MeshData& mesh, LoadContext& ctx) {
    ctx.field = "vertices";
    if (!ReadVectors(part["vertices"], 3, mesh.positions, ctx)) return false;
    ctx.field = "triangles";
    // A missing key becomes an empty Json, which fails the list test below with the normal
    // message.
    const Json& tri = part.contains("triangles") ? part["triangles"] : Json();
    if (!tri.is_array() || tri.size() % 3 != 0 || tri.empty())
        return ctx.Fail("expected a list of vertex indices, three per triangle");
    for (const Json& i : tri) {
        // With 4 vertices, 0 to 3 pass while 4 and -1 fail.
        if (!i.is_number_integer() || i.get<int64_t>() < 0 || i.get<uint64_t>() >= mesh.positions.size())
            return ctx.Fail("index " + ShortValue(i) + " is not one of the " + std::to_string(mesh.positions.size()) +
                            " vertices");
        mesh.indices.push_back(i.get<uint32_t>());
    }
    for (const char* key : {"normals", "uvs"}) {
        if (!part.contains(key)) continue;
        ctx.field = key;
        const bool isUv = key[0] == 'u';
        const bool ok = isUv ? ReadVectors(part[key], 2, mesh.uvs, ctx) : ReadVectors(part[key], 3, mesh.normals, ctx);
        if (!ok) return false;
        // Both lists are optional, but one that is given must match the vertices. Missing uvs stay
        // empty, and MergeModel fills in zeros.
        if ((isUv ? mesh.uvs.size() : mesh.normals.size()) != mesh.positions.size())
            return ctx.Fail(std::string("needs one entry per vertex (") + std::to_string(mesh.positions.size()) + ")");
    }
    if (mesh.normals.empty()) {
        // Smooth normals from the faces around each vertex.
        mesh.normals.assign(mesh.positions.size(), Vector3(0));
        for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
            const uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
            // Left unnormalised on purpose: its length is twice the face's area, so large faces
            // weigh more in the average. Its direction follows the file's winding, which
            // AddTriangle does not touch here.
            const Vector3 n = Cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
            mesh.normals[a] += n;
            mesh.normals[b] += n;
            mesh.normals[c] += n;
        }
        for (Vector3& n : mesh.normals) n = Normalized(n);
    }
    return true;
}

}  // namespace

const std::vector<std::string>& PrimitiveNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (const PrimitiveKind& k : kPrimitives) n.push_back(k.name);
        return n;
    }();
    return names;
}

// Takes the kind without its prefix. A shape is built on first request and then shared by later
// callers; an unknown kind gives null and is not stored.
std::shared_ptr<const MeshData> PrimitiveMesh(const std::string& kind) {
    static std::map<std::string, std::shared_ptr<const MeshData>> made;
    if (auto it = made.find(kind); it != made.end()) return it->second;
    for (const PrimitiveKind& k : kPrimitives)
        if (kind == k.name) return made[kind] = std::make_shared<MeshData>(k.make());
    return nullptr;
}

Bounds MeshBounds(const MeshData& mesh) {
    // A mesh without vertices returns the default Bounds.
    Bounds b;
    for (const Vector3& p : mesh.positions) b.Encapsulate(p);
    return b;
}

// label only names the source in errors. out.name is used but not set here, so the caller fills it
// in. On failure error is set, and out may still hold the parts before the bad one.
bool ParseModel(const Json& doc, const std::string& label, const std::string& contentDir, ModelData& out,
                std::string& error) {
    LoadContext ctx;
    ctx.file = label;
    ctx.contentDir = contentDir;
    // Errors go through ctx to pick up its current place, so objectPath and field must be up to
    // date before a call.
    auto fail = [&](const std::string& what) {
        ctx.Fail(what);
        error = ctx.error;
        return false;
    };
    if (!doc.is_object() || !doc.contains("parts") || !doc["parts"].is_array() || doc["parts"].empty())
        return fail("a model file is { \"parts\": [ { \"name\": ..., \"mesh\": ... }, ... ] } with at least one part");
    if (const std::string k = UnknownKey(doc, {"parts"}); !k.empty()) return fail("unknown key '" + ShortText(k) + "'");
    out.parts.clear();
    out.bounds = {};
    size_t index = 0;
    for (const Json& p : doc["parts"]) {
        ModelPart part;
        // Parts count from 0 in messages; a named one reads like "part 0 ('lid')".
        ctx.objectPath = "part " + std::to_string(index++);
        ctx.field.clear();
        if (!p.is_object()) return fail("expected an object");
        if (p.contains("name")) {
            if (!p["name"].is_string()) return fail("\"name\" must be a string");
            part.name = p["name"].get<std::string>();
            ctx.objectPath += " ('" + ShortText(part.name) + "')";
        }
        // Runs before the loop below, which has no branch for unlisted keys and would pass over
        // them silently. A new key has to be added in both places.
        if (const std::string k = UnknownKey(p, {"name", "vertices", "triangles", "normals", "uvs", "mesh", "position",
                                                  "rotation", "scale", "material", "attach"});
            !k.empty()) {
            ctx.field = k;
            return fail("unknown key");
        }
        Vector3 position(0), scale(1);
        Quaternion rotation = QuatIdentity();
        for (auto it = p.begin(); it != p.end(); ++it) {
            const std::string& key = it.key();
            ctx.field = key;
            bool ok = true;
            // The geometry keys depend on one another, so ReadTriangles handles them together
            // after the loop; the name has been read already.
            if (key == "name" || key == "vertices" || key == "triangles" || key == "normals" || key == "uvs") continue;
            if (key == "mesh") {
                if (!it.value().is_string()) return fail("expected a mesh name");
                std::string why;
                // The name may be a primitive or another model, which arrives merged into one
                // mesh.
                part.mesh = AssetLibrary::Load<MeshData>(it.value().get<std::string>(), contentDir, why);
                if (!part.mesh) return fail(why);
            } else if (key == "position") {
                ok = FieldCodec<Vector3>::Load(position, it.value(), ctx);
            } else if (key == "rotation") {
                ok = FieldCodec<Quaternion>::Load(rotation, it.value(), ctx);
            } else if (key == "scale") {
                ok = FieldCodec<Vector3>::Load(scale, it.value(), ctx);
            } else if (key == "material") {
                ok = FieldCodec<Material>::Load(part.material, it.value(), ctx);
            } else if (key == "attach") {
                if (!it.value().is_string()) return fail("expected a child path such as \"Hips/Spine\"");
                part.attach = it.value().get<std::string>();
            }
            if (!ok) {
                error = ctx.error;
                return false;
            }
        }
        ctx.field.clear();
        if (p.contains("vertices")) {
            // A mesh set by now can only have come from the "mesh" key.
            if (part.mesh) return fail("give either \"mesh\" or \"vertices\" and \"triangles\", not both");
            auto mesh = std::make_shared<MeshData>();
            mesh->name = out.name + "/" + part.name;
            if (!ReadTriangles(p, *mesh, ctx)) {
                error = ctx.error;
                return false;
            }
            part.mesh = mesh;
        } else if (!part.mesh) {
            return fail("needs \"mesh\" (such as \"primitive:box\") or \"vertices\" and \"triangles\"");
        }
        // Applied right to left: scale, then rotation, then translation. With scale 2 and position
        // (1, 0, 0), the point (1, 0, 0) lands at (3, 0, 0).
        part.local = glm::translate(Matrix4(1), position) * glm::mat4_cast(rotation) * glm::scale(Matrix4(1), scale);
        part.meshBounds = MeshBounds(*part.mesh);
        // Attached parts do not count towards the model's bounds, though their own meshBounds is
        // filled in.
        if (part.attach.empty()) out.bounds.Encapsulate(part.meshBounds.Transformed(part.local));
        out.parts.push_back(std::move(part));
    }
    return true;
}

MeshData MergeModel(const ModelData& model) {
    MeshData out;
    out.name = model.name;
    for (const ModelPart& part : model.parts) {
        // Every part needs a mesh here; ParseModel and LoadModelAsset add none without one.
        const MeshData& m = *part.mesh;
        // Each part's indices count from its own first vertex, so they are moved up by the
        // vertices already merged.
        const uint32_t base = uint32_t(out.positions.size());
        // Normals need the inverse transpose to stay at right angles under uneven scale: with
        // scale (2, 1, 1), the normal (1, 1, 0) becomes (0.5, 1, 0) before normalising.
        const glm::mat3 normalMatrix = glm::transpose(glm::inverse(glm::mat3(part.local)));
        for (size_t i = 0; i < m.positions.size(); ++i) {
            out.positions.push_back(Vector3(part.local * Vector4(m.positions[i], 1)));
            // Missing normals and uvs are padded with zeros so that the arrays stay as long as the
            // positions.
            out.normals.push_back(i < m.normals.size() ? Normalized(normalMatrix * m.normals[i]) : Vector3(0));
            out.uvs.push_back(i < m.uvs.size() ? m.uvs[i] : Vector2(0));
        }
        // A mirroring scale turns the winding over; keep faces facing out.
        const bool flip = glm::determinant(glm::mat3(part.local)) < 0;
        for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
            out.indices.push_back(base + m.indices[i]);
            // When flipped, corners 0, 1, 2 are written as 0, 2, 1.
            out.indices.push_back(base + m.indices[i + (flip ? 2 : 1)]);
            out.indices.push_back(base + m.indices[i + (flip ? 1 : 2)]);
        }
    }
    return out;
}

}  // namespace quill
