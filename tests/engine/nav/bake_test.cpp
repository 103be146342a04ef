// Baking: the cache on disk, broken caches, bake settings from scene files, climb and slope.
#include <DetourNavMesh.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <fstream>

#include "engine/core/log.h"
#include "tests/engine/nav/nav_fixture.h"

namespace quill {
namespace {

using BakeTest = NavTest;

TEST_F(BakeTest, SecondLoadReusesTheCacheAndChangedGeometryRebakes) {
    const Level level = WallLevel();
    ASSERT_TRUE(Bake(level));
    // Taken by value, because the later bakes replace what lastBake reports while the hash and
    // polygon count are still needed for comparison.
    const NavBakeInfo first = nav.lastBake();
    EXPECT_FALSE(first.fromCache);
    EXPECT_GT(first.polygons, 0);
    EXPECT_TRUE(std::filesystem::exists(first.cachePath)) << first.cachePath;
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(first.cachePath.rfind(cache.path, 0), 0u) << "cache outside the chosen directory";

    // A new world loading the same level takes the mesh from disk.
    {
        // The second world has its own navigation system, so a mesh without a fresh bake can only
        // come from the file that the first world left on disk.
        TestWorld other;
        NavSystem& nav2 = other.world.GetSystem<NavSystem>();
        ASSERT_TRUE(nav2.Bake(level.g));
        EXPECT_TRUE(nav2.lastBake().fromCache);
        EXPECT_EQ(nav2.lastBake().hash, first.hash);
        EXPECT_EQ(nav2.lastBake().polygons, first.polygons);
        other.world.MakeCurrent();
        NavMeshPath path;
        EXPECT_TRUE(nav2.CalculatePath({-5, 0, 0}, {5, 0, 0}, NavMesh::AllAreas, &path));
        EXPECT_EQ(path.status, NavMeshPathStatus::PathComplete);
    }
    // The inner world had made itself current and is destroyed by now, so the fixture's world has
    // to take over again before the test goes on.
    t.world.MakeCurrent();

    // Moving one wall is other geometry: baked anew under another key.
    Level moved = OpenFloor();
    moved.Wall(1, 0, 0.4f, 10);
    ASSERT_TRUE(Bake(moved));
    EXPECT_FALSE(nav.lastBake().fromCache);
    EXPECT_NE(nav.lastBake().hash, first.hash);
    // Other settings are another key too.
    nav.settings.agentRadius = 0.3f;
    // This is the first level again, whose geometry is already cached with the old radius. The
    // miss can therefore only come from the changed setting.
    ASSERT_TRUE(Bake(level));
    EXPECT_FALSE(nav.lastBake().fromCache);
}

TEST_F(BakeTest, BrokenCacheFilesAreRebuilt) {
    const Level level = WallLevel();
    ASSERT_TRUE(Bake(level));
    const std::string file = nav.lastBake().cachePath;
    std::string good;
    {
        // The scope closes the file before the cases below overwrite it. Binary mode keeps the
        // bytes exact, as the cases are edited copies of them.
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_GT(good.size(), 64u);

    struct Case {
        const char* name;
        std::string bytes;
        // Part of the cache note that the bake must give as its reason for rejecting the file.
        const char* note;
    };
    std::string flipped = good;
    // XOR with a nonzero value changes the byte whatever it was, while the length stays the same.
    // Size checks cannot notice this case, only a check of the contents can.
    flipped[good.size() / 2] ^= 0x5a;
    std::string otherMagic = good;
    otherMagic[0] = 'X';
    const Case cases[] = {
        {"empty", "", "not a baked navigation mesh"},
        {"truncated", good.substr(0, good.size() - 10), "truncated"},
        {"trailing bytes", good + "xx", "trailing"},
        {"flipped byte", flipped, "corrupt"},
        {"other magic", otherMagic, "not a baked navigation mesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The stream must be closed before Bake reads the file, hence the scope; otherwise the
            // bytes could still sit in its buffer.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        // A broken cache is no error for the caller: the bake succeeds from the geometry and only
        // the note tells what was wrong. It also replaces the file, so each case starts from a
        // sound one.
        ASSERT_TRUE(Bake(level));
        EXPECT_FALSE(nav.lastBake().fromCache);
        EXPECT_NE(nav.lastBake().cacheNote.find(c.note), std::string::npos) << nav.lastBake().cacheNote;
        // The rebuilt file is good again.
        ASSERT_TRUE(Bake(level));
        EXPECT_TRUE(nav.lastBake().fromCache) << nav.lastBake().cacheNote;
    }
}

TEST_F(BakeTest, InconsistentDataWithAMatchingChecksumIsRebaked) {
    const Level level = WallLevel();
    ASSERT_TRUE(Bake(level));
    const std::string file = nav.lastBake().cachePath;
    const uint64_t hash = nav.lastBake().hash;
    std::vector<unsigned char> good;
    std::string why;
    // Read hands back the navigation data that starts with Detour's tile header, so the offsets
    // below count from its first byte. The unedited data is checked first, so that later
    // complaints come from the edits.
    ASSERT_TRUE(NavCache::Read(file, hash, good, why)) << why;
    ASSERT_EQ(CheckNavData(good.data(), good.size()), "");

    dtMeshHeader h;
    // A copy of the sound header. The offsets and limits keep using its counts even after an edit
    // has changed the header inside the data.
    std::memcpy(&h, good.data(), sizeof h);
    // Rounds up to a multiple of four, as Detour pads each section of a tile: 13 becomes 16 and 12
    // stays 12.
    auto align = [](size_t n) { return (n + 3) & ~size_t(3); };
    // The sections follow each other in Detour's fixed order: header, vertices of three floats,
    // polygons, links, detail meshes, detail vertices, detail triangles and then the
    // bounding-volume tree. A wrong size or order here would make the edits hit other fields.
    const size_t polys = align(sizeof h) + align(12 * size_t(h.vertCount));
    const size_t bv = polys + align(sizeof(dtPoly) * h.polyCount) + align(sizeof(dtLink) * h.maxLinkCount) +
                      align(sizeof(dtPolyDetail) * h.detailMeshCount) + align(12 * size_t(h.detailVertCount)) +
                      align(4 * size_t(h.detailTriCount));
    // The tree cases write to the first node, so there has to be one.
    ASSERT_GT(h.bvNodeCount, 0);
    using Edit = std::function<void(std::vector<unsigned char>&)>;
    auto poly = [&](std::vector<unsigned char>& d) { return reinterpret_cast<dtPoly*>(d.data() + polys); };
    auto header = [](std::vector<unsigned char>& d) { return reinterpret_cast<dtMeshHeader*>(d.data()); };
    const size_t details = polys + align(sizeof(dtPoly) * h.polyCount) + align(sizeof(dtLink) * h.maxLinkCount);
    const size_t detailTris =
        details + align(sizeof(dtPolyDetail) * h.detailMeshCount) + align(12 * size_t(h.detailVertCount));
    // The triangles of polygon 0's detail mesh, four bytes each (three corners and edge flags).
    auto firstDetail = [&](std::vector<unsigned char>& d) {
        const auto* detail = reinterpret_cast<const dtPolyDetail*>(d.data() + details);
        // The pointer leads into the vector passed in and holds only while that vector is not
        // resized.
        return std::make_pair(d.data() + detailTris + 4 * size_t(detail->triBase), int(detail->triCount));
    };
    struct Case { const char* name; Edit edit; const char* note; };
    // Each edit breaks one rule. Detour stores neighbours as index plus one, so polyCount + 5
    // names polygon polyCount + 4. The polygon count case raises offMeshBase too, which keeps
    // those two in step and leaves the detail meshes as the mismatch. A tree node with i >= 0 is a
    // leaf naming a polygon, and polyCount is one past the last; a negative i is the number of
    // nodes to skip, here one more than the tree has.
    const Case cases[] = {
        {"vertex index", [&](auto& d) { poly(d)->verts[1] = 60000; }, "names a missing vertex"},
        {"neighbour", [&](auto& d) { poly(d)->neis[0] = uint16_t(h.polyCount + 5); }, "names a missing neighbour"},
        {"corner count", [&](auto& d) { poly(d)->vertCount = 9; }, "has 9 corners"},
        {"polygon count", [&](auto& d) { header(d)->polyCount += 1, header(d)->offMeshBase += 1; }, "detail meshes do not match"},
        {"vertex count", [&](auto& d) { header(d)->vertCount -= 1; }, "size does not match"},
        {"negative count", [&](auto& d) { header(d)->bvNodeCount = -4; }, "count is out of range"},
        {"no links", [&](auto& d) { header(d)->maxLinkCount = 0; }, "empty tile"},
        {"bounds", [&](auto& d) { header(d)->bmin[0] = std::nanf(""); }, "bounds are broken"},
        {"tree leaf", [&](auto& d) { reinterpret_cast<dtBVNode*>(d.data() + bv)->i = h.polyCount; }, "bounding-volume tree"},
        {"tree escape", [&](auto& d) { reinterpret_cast<dtBVNode*>(d.data() + bv)->i = -(h.bvNodeCount + 1); }, "bounding-volume tree"},
        {"short", [&](auto& d) { d.resize(40); }, "shorter than a tile header"},
        {"detail corner twice", [&](auto& d) { auto [tri, n] = firstDetail(d); tri[1] = tri[0]; }, "corner named twice"},
        {"detail without boundary",
         [&](auto& d) {
             auto [tri, n] = firstDetail(d);
             // The fourth byte of a detail triangle holds its edge flags. Clearing it in all of
             // the polygon's triangles leaves no edge marked as boundary.
             for (int t = 0; t < n; ++t) tri[4 * t + 3] = 0;
         },
         "has no boundary edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bad = good;
        c.edit(bad);
        ASSERT_TRUE(NavCache::Write(file, hash, bad, why)) << why;  // the checksum matches the bad data
        ASSERT_TRUE(Bake(level));
        EXPECT_FALSE(nav.lastBake().fromCache);
        // Both texts are required: the general one shows that the data check rejected the file
        // rather than the checksum, the specific one that it found this very edit.
        EXPECT_NE(nav.lastBake().cacheNote.find("inconsistent navigation data"), std::string::npos) << nav.lastBake().cacheNote;
        EXPECT_NE(nav.lastBake().cacheNote.find(c.note), std::string::npos) << nav.lastBake().cacheNote;
        ASSERT_TRUE(Bake(level));
        EXPECT_TRUE(nav.lastBake().fromCache) << nav.lastBake().cacheNote;
    }
}

TEST(NavBakeLimits, HugeCollidersAreAnErrorNotAnOverflow) {
    struct Case { float scale; const char* error; };
    // Scale 3e9 makes a floor 6e10 wide, a valid float whose cell count would not fit in 32 bits
    // at ordinary cell sizes. Scale 3e38 times 20 is beyond the largest float of about 3.4e38 and
    // becomes infinity, so it needs an error of its own.
    const Case cases[] = {{1, ""}, {3e9f, "too large for cell size"}, {3e38f, "beyond the number range"}};
    for (const Case& c : cases) {
        NavGeometry g;
        g.AddBox(Matrix4(1), Vector3(0, -0.1f, 0), Vector3(20 * c.scale, 0.2f, 20 * c.scale));
        std::vector<unsigned char> data;
        NavBakeStats stats;
        std::string error;
        const bool ok = BakeNavData(g, NavSettings{}, data, stats, error);
        EXPECT_EQ(ok, !*c.error) << c.scale << ": " << error;
        if (*c.error) {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST_F(BakeTest, WithoutGeometryThereIsNoMeshAndQueriesFail) {
    EXPECT_FALSE(nav.Bake(NavGeometry{}));
    EXPECT_NE(nav.lastBake().error.find("no static geometry"), std::string::npos);
    EXPECT_FALSE(nav.hasMesh());
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::SamplePosition({0, 0, 0}, &hit, 10, NavMesh::AllAreas));
    NavMeshPath path;
    EXPECT_FALSE(NavMesh::CalculatePath({0, 0, 0}, {1, 0, 0}, NavMesh::AllAreas, &path));
    // The status is set even when the call returns false, so a path object that is used again does
    // not keep an older result.
    EXPECT_EQ(path.status, NavMeshPathStatus::PathInvalid);
    NavMeshAgent* a = Agent("Lost", {0, 0, 0});
    t.Step();
    EXPECT_FALSE(a->isOnNavMesh());
}

TEST_F(BakeTest, StepHeightAndSlopeDecideWhatIsWalkable) {
    struct Case {
        const char* name;
        float step;       // metres, height of a raised platform at x in [2, 8]
        float climb;      // metres
        float rampAngle;  // degrees; 0: a step instead of a ramp
        float slope;      // degrees
        NavMeshPathStatus expected;
    };
    // Each pair differs only in what decides it: step height against a climb of 0.4, then ramp
    // angle against a slope of 45. The ramps use a climb of 0.2, so the platform 1.0 up cannot be
    // reached by stepping.
    const Case cases[] = {
        {"low step, climb allows", 0.3f, 0.4f, 0, 45, NavMeshPathStatus::PathComplete},
        {"high step, climb too small", 0.6f, 0.4f, 0, 45, NavMeshPathStatus::PathPartial},
        {"gentle ramp", 1.0f, 0.2f, 20, 45, NavMeshPathStatus::PathComplete},
        {"steep ramp", 1.0f, 0.2f, 50, 45, NavMeshPathStatus::PathPartial},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Level level = Level().Floor(-10, -3, 2, 3);
        if (c.rampAngle == 0) {
            level.Floor(2, -3, 10, 3, c.step);
        } else {
            // A ramp from the floor at x = 2 up to the platform.
            const float run = c.step / std::tan(c.rampAngle * kDeg2Rad);
            level.Floor(2 + run, -3, 10 + run, 3, c.step);
            // Two triangles form the ramp, with corners ordered so that the normals point up,
            // which is what Recast's slope test looks at.
            level.g.AddTriangles({{2, 0, -3}, {2, 0, 3}, {2 + run, c.step, 3}, {2 + run, c.step, -3}},
                                 {0, 1, 2, 0, 2, 3}, Matrix4(1));
        }
        nav.settings.agentClimb = c.climb;
        nav.settings.agentSlope = c.slope;
        ASSERT_TRUE(Bake(level));
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::CalculatePath({-5, 0, 0}, {8, c.step, 0}, NavMesh::AllAreas, &path));
        // The last corner shows where a partial path gave up, which tells at which edge the mesh
        // came apart.
        EXPECT_EQ(path.status, c.expected) << "ends at " << path.corners.back().x << ", " << path.corners.back().y;
    }
}

TEST(NavSettingsTest, SceneSettingsBlockIsReadAndChecked) {
    TempCacheDir cache;
    {
        TestWorld t;
        ASSERT_EQ(t.Load(R"({"settings": {"nav": {"agentRadius": 0.3, "agentHeight": 1.8, "agentClimb": 0.5,
                              "agentSlope": 30, "cellSize": 0.15, "cellHeight": 0.05, "bake": false}},
                              "objects": []})"),
                  "");
        const NavSettings& s = t.world.GetSystem<NavSystem>().settings;
        EXPECT_FLOAT_EQ(s.agentRadius, 0.3f);
        EXPECT_FLOAT_EQ(s.agentHeight, 1.8f);
        EXPECT_FLOAT_EQ(s.agentClimb, 0.5f);
        EXPECT_FLOAT_EQ(s.agentSlope, 30);
        EXPECT_FLOAT_EQ(s.cellSize, 0.15f);
        EXPECT_FLOAT_EQ(s.cellHeight, 0.05f);
        EXPECT_FALSE(s.bake);
    }
    struct Case {
        const char* block;
        const char* error;
    };
    const Case bad[] = {
        {R"({"agentRadius": -1})", "agentRadius must be > 0"},
        {R"({"agentSlope": 95})", "agentSlope must be >= 0 and <= 89"},
        {R"({"cellSize": "fine"})", "expected a number"},
        {R"({"radius": 1})", "unknown field"},
        {R"(3)", "expected an object of navigation settings"},
    };
    for (const Case& c : bad) {
        SCOPED_TRACE(c.block);
        TestWorld t;
        // The block is pasted into the scene text as it stands, so a case can also supply
        // something that is not an object, such as the bare 3.
        const std::string error = t.Load(std::string(R"({"settings": {"nav": )") + c.block + R"(}, "objects": []})");
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // The message must also name the nav block, so that the author of a scene can find the
        // faulty setting.
        EXPECT_NE(error.find("nav"), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace quill
