// Primitive meshes, mesh asset names and the model file format.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/render/mesh.h"
#include "tests/support/expect.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Compares built-in shapes with a table of expected extents and checks with cross products that
// their triangles face outward. The tests after that resolve asset names through
// AssetLibrary::Load, then feed inline JSON to ParseModel, whose ModelData keeps separate parts
// until MergeModel flattens them into one mesh. Failures come back as a false result plus an error
// string, and the tests search that string for a fragment, so the wording of messages is part of
// what is checked.
struct PrimitiveCase {
    const char* name;
    // Expected corners of the mesh's own bounds, so the capsule's y from -1 to 1 means two units
    // tall.
    Vector3 min, max;
    // Set for shapes that enclose a volume. A quad could not pass the outward test: its triangles
    // lie in the same plane as the axis point, so the dot product would be 0.
    bool closed;
};

// Box and sphere share their extents, as do capsule and cylinder, so the bounds check alone does
// not tell them apart.
const PrimitiveCase kPrimitives[] = {
    {"box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}, true},
    {"capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {"cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}, true},
    {"plane", {-5, 0, -5}, {5, 0, 5}, false},
    {"quad", {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, false},
};

TEST(Primitives, HaveEditorSizesAndFacesThatPointOut) {
    for (const PrimitiveCase& c : kPrimitives) {
        SCOPED_TRACE(c.name);
        auto mesh = PrimitiveMesh(c.name);
        // ASSERT rather than EXPECT, because the result is dereferenced on the next line.
        ASSERT_TRUE(mesh);
        const Bounds b = MeshBounds(*mesh);
        ExpectNear(b.min(), c.min);
        ExpectNear(b.max(), c.max);
        // Normals, uvs and positions are parallel arrays read with the same vertex index; a
        // shorter array would be read past its end below.
        ASSERT_EQ(mesh->normals.size(), mesh->positions.size());
        ASSERT_EQ(mesh->uvs.size(), mesh->positions.size());
        // With no indices the loop below would not run, and both counters would pass at 0.
        ASSERT_FALSE(mesh->indices.empty());
        ASSERT_EQ(mesh->indices.size() % 3, 0u);
        for (const Vector3& n : mesh->normals) EXPECT_NEAR(Magnitude(n), 1, 1e-4f);
        int wrong = 0, inward = 0;
        for (size_t i = 0; i < mesh->indices.size(); i += 3) {
            const uint32_t a = mesh->indices[i], bb = mesh->indices[i + 1], cc = mesh->indices[i + 2];
            const Vector3 pa = mesh->positions[a], pb = mesh->positions[bb], pc = mesh->positions[cc];
            // Clockwise seen from the front in a left-handed space: the cross product
            // points out of the front face.
            const Vector3 face = Cross(pb - pa, pc - pa);
            // The sum of the three vertex normals stands in for the surface direction, and only
            // its sign matters, so it is not normalised. Zero counts as wrong, which also catches
            // triangles without area.
            if (Dot(face, mesh->normals[a] + mesh->normals[bb] + mesh->normals[cc]) <= 0) ++wrong;
            if (c.closed) {
                // Out from the shape's axis (the Y axis through the centre).
                const Vector3 centre = (pa + pb + pc) / 3.0f;
                // Picks the axis point level with the triangle, kept 0.5 away from both ends. A
                // capsule triangle centred at y 0.8 is measured from y 0.5, the middle of its
                // round end; for box and sphere the range shrinks to y 0, their centre.
                const Vector3 axisPoint(0, Clamp(centre.y, c.min.y + 0.5f, c.max.y - 0.5f), 0);
                if (Dot(face, centre - axisPoint) <= 0) ++inward;
            }
        }
        EXPECT_EQ(wrong, 0) << "triangles wound against their normals";
        EXPECT_EQ(inward, 0) << "faces pointing into the shape";
    }
    EXPECT_EQ(PrimitiveMesh("plane")->normals[0], vec3::up);
    EXPECT_EQ(PrimitiveMesh("quad")->normals[0], vec3::back) << "a quad faces a camera looking along +Z";
    EXPECT_FALSE(PrimitiveMesh("cone"));
}

TEST(MeshAssets, NamesArePrimitivesOrModelFiles) {
    const std::string dir = TestWorld::ContentDir();
    std::string error;
    EXPECT_EQ(AssetLibrary::Load<MeshData>("primitive:capsule", dir, error), PrimitiveMesh("capsule"));

    EXPECT_FALSE(AssetLibrary::Load<MeshData>("primitive:cone", dir, error));
    EXPECT_NE(error.find("unknown primitive"), std::string::npos) << error;
    EXPECT_NE(error.find("primitive:cylinder"), std::string::npos) << "lists the primitives: " << error;

    // Load reports through this same string, so it is emptied to keep the previous message out of
    // the next check.
    error.clear();
    EXPECT_FALSE(AssetLibrary::Load<MeshData>("NoSuchModel", dir, error));
    EXPECT_NE(error.find("models/NoSuchModel.json"), std::string::npos) << error;

    error.clear();
    auto pistol = AssetLibrary::Load<ModelData>("RenderTestPistol", dir, error);
    ASSERT_TRUE(pistol) << error;
    EXPECT_EQ(pistol->parts.size(), 7u);
    auto merged = AssetLibrary::Load<MeshData>("RenderTestPistol", dir, error);
    ASSERT_TRUE(merged) << error;
    const Bounds b = MeshBounds(*merged);
    // Measures the merged vertices against the bounds stored with the model, so both must apply
    // the part transforms alike.
    EXPECT_NEAR(b.size().z, pistol->bounds.size().z, 1e-4f);
    EXPECT_LT(b.size().z, 0.3f) << "a pistol is a hand's length";
}

// Malformed text throws here, before ParseModel is reached, so the broken cases below are valid
// JSON with wrong content.
Json Doc(const char* text) { return Json::parse(text); }

TEST(ModelFiles, PartsKeepTheirPoseAndMaterial) {
    ModelData m;
    std::string error;
    ASSERT_TRUE(ParseModel(Doc(R"({ "parts": [
        { "name": "Head", "mesh": "primitive:box", "position": [0, 1, 0], "rotation": [0, 90, 0], "scale": [2, 2, 2],
          "material": { "color": "#ff0000", "texture": "wood", "smoothness": 0.5 }, "attach": "Neck/Head" },
        { "name": "Fin", "vertices": [[0, 0, 0], [0, 1, 0], [1, 0, 0]], "triangles": [0, 1, 2] } ] })"),
                           "test model", TestWorld::ContentDir(), m, error))
        << error;
    ASSERT_EQ(m.parts.size(), 2u);
    const ModelPart& head = m.parts[0];
    EXPECT_EQ(head.attach, "Neck/Head");
    // Six hex digits carry no alpha, which comes out as 1.
    EXPECT_EQ(head.material.color, Color(1, 0, 0, 1));
    EXPECT_EQ(head.material.texture.name, "wood");
    // Yaw 90 turns +Z onto +X; scale 2 and the offset follow.
    ExpectNear(Vector3(head.local * Vector4(0, 0, 0.5f, 1)), {1, 1, 0});
    // Parts with an attach point move with their bone, not with the model's bounds.
    ExpectNear(m.bounds.min(), {0, 0, 0});
    // These are the fin's corners alone. The head, a unit box scaled by 2 around (0, 1, 0), would
    // have stretched x to -1..1 and y to 0..2.
    ExpectNear(m.bounds.max(), {1, 1, 0});
    const ModelPart& fin = m.parts[1];
    ASSERT_EQ(fin.mesh->normals.size(), 3u);
    // Clockwise (0,0,0) -> (0,1,0) -> (1,0,0) seen from -Z: the made-up normal faces -Z.
    ExpectNear(fin.mesh->normals[0], vec3::back);
    // The box has 24 vertices, four for each of six faces, because a corner needs a different
    // normal on each face. The attached head is merged although the bounds leave it out.
    EXPECT_EQ(MergeModel(m).positions.size(), 24u + 3u);
}

// Mirroring one axis reverses the winding. A triangle (0,0,0), (0,1,0), (1,0,0) faces -Z; with x
// negated its cross product points to +Z while its normal stays at -Z, so the index order has to
// be reversed too.
TEST(ModelFiles, MirroredPartsKeepTheirFacesOutward) {
    ModelData m;
    std::string error;
    ASSERT_TRUE(ParseModel(Doc(R"({ "parts": [ { "mesh": "primitive:box", "scale": [-1, 1, 1] } ] })"), "mirror",
                           TestWorld::ContentDir(), m, error));
    const MeshData merged = MergeModel(m);
    for (size_t i = 0; i < merged.indices.size(); i += 3) {
        const Vector3 a = merged.positions[merged.indices[i]], b = merged.positions[merged.indices[i + 1]],
                      c = merged.positions[merged.indices[i + 2]];
        ASSERT_GT(Dot(Cross(b - a, c - a), merged.normals[merged.indices[i]]), 0) << "triangle " << i / 3;
    }
}

// Each document holds one mistake, and the message must name both that mistake and the source
// label passed in. Unknown keys are errors, so a misspelt 'colour' is not silently dropped.
TEST(ModelFiles, BrokenFilesSayWhatIsWrong) {
    const struct {
        const char* json;
        const char* error;
    } cases[] = {
        {R"({ "pieces": [] })", "\"parts\""},
        {R"({ "parts": [ { "mesh": "primitive:box", "colour": [1, 0, 0] } ] })", "'colour'"},
        {R"({ "parts": [ { "name": "Tip" } ] })", "part 0 ('Tip')"},
        {R"({ "parts": [ { "mesh": "primitive:box", "vertices": [[0,0,0]], "triangles": [0,0,0] } ] })", "not both"},
        {R"({ "parts": [ { "vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0, 1, 3] } ] })", "index 3"},
        {R"({ "parts": [ { "vertices": [[0,0,0],[1,0,0],[0,1,0]], "triangles": [0, 1, 2], "uvs": [[0,0]] } ] })",
         "one entry per vertex"},
        {R"({ "parts": [ { "mesh": "primitive:box", "material": { "shine": 1 } } ] })", "material.shine"},
        {R"({ "parts": [ { "mesh": "primitive:box", "material": { "texture": "velvet" } } ] })", "texture 'velvet'"},
        {R"({ "parts": [ { "mesh": "primitive:box", "scale": [1, 2] } ] })", "'scale'"},
        {R"({ "parts": [ { "mesh": "primitive:torus" } ] })", "primitive:torus"},
    };
    for (const auto& c : cases) {
        ModelData m;
        std::string error;
        EXPECT_FALSE(ParseModel(Doc(c.json), "broken.json", TestWorld::ContentDir(), m, error)) << c.json;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.json << " -> " << error;
        EXPECT_NE(error.find("broken.json"), std::string::npos) << error;
    }
}

// Ouroboros uses Tail as a mesh and Tail uses Ouroboros, so loading has to notice the loop or it
// would recurse without end.
TEST(ModelFiles, AModelThatContainsItselfIsAnError) {
    // The process id keeps test runs on the same machine out of each other's directory.
    const auto dir = std::filesystem::temp_directory_path() / ("quill-models-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "models");
    // The temporary stream closes at the end of the statement, so the text is on disk before Load
    // reads it.
    std::ofstream(dir / "models/Ouroboros.json") << R"({ "parts": [ { "mesh": "Tail" } ] })";
    std::ofstream(dir / "models/Tail.json") << R"({ "parts": [ { "mesh": "Ouroboros" } ] })";
    std::string error;
    EXPECT_FALSE(AssetLibrary::Load<MeshData>("Ouroboros", dir.string(), error));
    EXPECT_NE(error.find("contains itself"), std::string::npos) << error;
    // Reached even when a check above fails, since EXPECT carries on where ASSERT would return.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quill
