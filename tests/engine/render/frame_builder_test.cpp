// What a camera's frame holds, built without GL: culling, batching, light choice,
// shadows, draw order, decals and the weapon camera's layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/render/draw_list.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// A camera at the origin looking along +Z; objects are added per test.
class FrameBuilderTest : public ::testing::Test {
protected:
    // Puts the camera ahead of the given objects and returns the load error, empty on success. The
    // argument is a run of JSON objects separated by commas, without outer brackets or a trailing
    // comma; an empty string gives a scene with the camera alone. The far plane at 100 is what the
    // culling test measures against.
    std::string Load(const std::string& objects) {
        Screen::SetSize(1280, 720);
        return t.Load(R"([{"name": "Cam", "tag": "MainCamera", "components": [{"type": "Camera", "farClipPlane": 100}]})" +
                      std::string(objects.empty() ? "" : ", ") + objects + "]");
    }
    // Refills the one shared list and returns a reference to it, so a second call changes what an
    // earlier reference shows. Finish checking one camera's result before building the next. The
    // name must belong to a loaded object with a Camera.
    const DrawList& Build(const char* camera = "Cam") {
        builder.Build(RenderScene::Of(t.world), MakeCameraView(*t.Get<Camera>(camera), 1280, 720),
                      RenderSettings::Of(t.world), list);
        return list;
    }
    // Writes one box object as JSON. The extra text is pasted straight after the material, so it
    // has to start with its own comma, as in `, "castShadows": false`; the material must be a
    // complete JSON object.
    static std::string Box(const std::string& name, Vector3 p, const std::string& extra = "",
                           const std::string& material = R"({"texture": "wood"})") {
        // A float printed with %g takes at most 12 characters, so three of them with brackets and
        // separators stay well within 96 bytes.
        char pos[96];
        std::snprintf(pos, sizeof pos, "[%g, %g, %g]", p.x, p.y, p.z);
        return R"({"name": ")" + name + R"(", "transform": {"position": )" + pos +
               R"(}, "components": [{"type": "MeshRenderer", "mesh": "primitive:box", "material": )" + material + extra +
               "}]}";
    }
    // Google Test creates a new fixture for each test, so world, builder and list start fresh
    // there, while repeated builds within a test reuse them.
    TestWorld t;
    FrameBuilder builder;
    DrawList list;
};

// Each object but Ahead fails for one reason of its own: behind the camera, past the far plane,
// outside the side of the view, on a masked layer, inactive, disabled or without a mesh. FarLeft
// is at x -40, while at depth 10 a 60 degree view of 1280 by 720 reaches only about 10 units to
// each side.
TEST_F(FrameBuilderTest, DrawsOnlyWhatTheCameraCanSee) {
    ASSERT_EQ(Load(Box("Ahead", {0, 0, 10}) + "," + Box("Behind", {0, 0, -10}) + "," + Box("Beyond", {0, 0, 150}) +
                   "," + Box("FarLeft", {-40, 0, 10}) + "," +
                   R"({"name": "Hidden", "layer": 5, "transform": {"position": [1, 0, 10]}, "components": [
                       {"type": "MeshRenderer", "mesh": "primitive:box"}]},)" +
                   R"({"name": "Off", "active": false, "transform": {"position": [2, 0, 10]}, "components": [
                       {"type": "MeshRenderer", "mesh": "primitive:box"}]},)" +
                   R"({"name": "Disabled", "transform": {"position": [3, 0, 10]}, "components": [
                       {"type": "MeshRenderer", "enabled": false, "mesh": "primitive:box"}]},)" +
                   R"({"name": "NoMesh", "components": [{"type": "MeshRenderer"}]})"),
              "");
    // Clears bit 5 alone, so Hidden, which stands in plain view, is dropped for its layer and
    // nothing else.
    t.Get<Camera>("Cam")->cullingMask = ~(1 << 5);
    const DrawList& d = Build();
    EXPECT_EQ(d.stats.visible, 1);
    ASSERT_EQ(d.opaque.size(), 1u);
    // A batch points into the shared instance array by its first index, and column 3 of the model
    // matrix is the translation, so this proves which box was drawn and not just how many.
    EXPECT_EQ(Vector3(d.instances[d.opaque[0].firstInstance].model[3]), Vector3(0, 0, 10));
    // Moving an object brings it in: the cached pose follows the transform.
    t.Find("Behind")->transform().setPosition({0, 5, 20});
    EXPECT_EQ(Build().stats.visible, 2);
}

// Ten wood boxes, three stone boxes and a wooden ball must give three batches. The ball shares the
// wood texture but not the mesh, so it cannot join the boxes.
TEST_F(FrameBuilderTest, SameMeshAndTextureBecomeOneInstancedDraw) {
    std::string objects;
    for (int i = 0; i < 10; ++i) {
        char colour[64];
        // The reds run from 0 to 0.9, one per box, to show that a different colour does not split
        // a batch.
        std::snprintf(colour, sizeof colour, R"({"texture": "wood", "color": [%g, 0, 0]})", i / 10.0);
        objects += Box("Wood" + std::to_string(i), {float(i) - 5, 0, 20}, "", colour) + ",";
    }
    for (int i = 0; i < 3; ++i) objects += Box("Stone" + std::to_string(i), {float(i), 2, 20}, "", R"({"texture": "stone"})") + ",";
    objects += R"({"name": "Ball", "transform": {"position": [0, -2, 20]}, "components": [
        {"type": "MeshRenderer", "mesh": "primitive:sphere", "material": {"texture": "wood"}}]})";
    ASSERT_EQ(Load(objects), "");
    const DrawList& d = Build();
    ASSERT_EQ(d.opaque.size(), 3u) << "wood boxes, stone boxes, the wooden ball";
    std::vector<uint32_t> counts;
    for (const DrawBatch& b : d.opaque) counts.push_back(b.instanceCount);
    // The order of the batches is not part of this test, so the counts are sorted before
    // comparing.
    std::sort(counts.begin(), counts.end());
    EXPECT_EQ(counts, (std::vector<uint32_t>{1, 3, 10}));
    // Each instance keeps its own colour.
    std::vector<float> reds;
    for (const DrawBatch& b : d.opaque)
        if (b.instanceCount == 10)
            for (uint32_t i = 0; i < 10; ++i) reds.push_back(d.instances[b.firstInstance + i].color.x);
    std::sort(reds.begin(), reds.end());
    // After sorting, the ends must be the first and last box's reds, 0 and 9 / 10; a colour shared
    // by the whole batch would make them equal.
    EXPECT_NEAR(reds.front(), 0, 1e-6f);
    EXPECT_NEAR(reds.back(), 0.9f, 1e-6f);
    EXPECT_EQ(d.stats.batches, 3);
}

// The objects are listed out of depth order and mix blended and additive surfaces, particles and a
// line, so the expected order can only come from one sort across all kinds.
TEST_F(FrameBuilderTest, TransparentThingsOfEveryKindDrawFarToNear) {
    const std::string glass = R"({"transparent": true, "texture": "smoke"})";
    ASSERT_EQ(Load(Box("Near", {0, 0, 5}, "", glass) + "," + Box("Far", {0, 0, 15}, "", glass) + "," +
                   Box("Middle", {0, 0, 10}, "", R"({"additive": true})") + "," +
                   R"({"name": "Smoke", "transform": {"position": [0, 0, 12]}, "components": [{"type": "ParticleEmitter",
                       "playOnAwake": false, "startSpeed": 0, "startLifetime": 9}]},)" +
                   R"({"name": "Tracer", "components": [{"type": "LineRenderer", "positions": [[0, 0, 6], [0, 0, 8]]}]})"),
              "");
    // The emitter does not start by itself, so these four are its only particles. No start speed
    // and a lifetime of 9 keep them in place and alive through the step.
    t.Get<ParticleEmitter>("Smoke")->Emit(4);
    t.Step();
    const DrawList& d = Build();
    ASSERT_EQ(d.transparentOrder.size(), 5u);
    std::vector<float> depth;
    // Surfaces give their real depth through their instance. The other two kinds occur once each
    // and are stood for by known numbers: 12 is the emitter's z, and 7 is the middle of the line
    // from 6 to 8.
    for (const TransparentItem& item : d.transparentOrder) {
        if (item.kind == TransparentItem::Surface) depth.push_back(d.instances[d.transparent[item.index].firstInstance].model[3].z);
        else if (item.kind == TransparentItem::Particles) depth.push_back(12);
        else depth.push_back(7);
    }
    EXPECT_EQ(depth, (std::vector<float>{15, 12, 10, 7, 5}));
    EXPECT_EQ(d.particleInstances.size(), 4u);
    EXPECT_EQ(d.lineVertices.size(), 6u) << "one segment, two triangles";
    EXPECT_TRUE(d.opaque.empty());
}

// The lamp at z 11 with range 3 is 1 unit from the near box but over 8 from the far one. The torch
// at z 20 is turned by 180 degrees, so it shines back towards the camera: the near box is 10 away
// on its axis, the far one about 39 degrees off it, and the metal box at z 30 is behind it.
TEST_F(FrameBuilderTest, LightsReachWhatIsInTheirRangeAndCone) {
    ASSERT_EQ(Load(Box("Near", {0, 0, 10}, "", R"({"texture": "wood"})") + "," +
                   Box("Far", {8, 0, 10}, "", R"({"texture": "stone"})") + "," +
                   Box("Behind", {0, 0, 30}, "", R"({"texture": "metal"})") + "," +
                   R"({"name": "Lamp", "transform": {"position": [0, 0, 11]}, "components": [{"type": "Light", "range": 3}]},)" +
                   R"({"name": "Torch", "transform": {"position": [0, 0, 20], "rotation": [0, 180, 0]}, "components": [
                       {"type": "Light", "lightType": "spot", "range": 15, "spotAngle": 30}]},)" +
                   R"({"name": "Sun", "transform": {"rotation": [50, 30, 0]}, "components": [{"type": "Light", "lightType": "directional"}]},)" +
                   R"({"name": "Off", "components": [{"type": "Light", "intensity": 0}]})"),
              "");
    const DrawList& d = Build();
    ASSERT_EQ(d.lights.size(), 3u) << "a light of no intensity is left out";
    EXPECT_EQ(d.lights[0].type, LightType::Directional) << "the sun comes first";
    // A light's place in the list is its bit in every batch's mask: index 2 is 1 << 2 = 4. The
    // scene has one light of each type, so the type is enough to find it.
    auto bit = [&](LightType type) {
        for (size_t i = 0; i < d.lights.size(); ++i)
            if (d.lights[i].type == type) return 1u << i;
        return 0u;
    };
    auto mask = [&](const char* texture) {
        for (const DrawBatch& b : d.opaque)
            if (b.texture && b.texture->name() == texture) return b.lightMask;
        // With three lights a real mask is at most 7, so all bits set marks a texture that was not
        // drawn and cannot match an expected value.
        return 0xffffffffu;
    };
    const uint32_t sun = bit(LightType::Directional), lamp = bit(LightType::Point), torch = bit(LightType::Spot);
    EXPECT_EQ(mask("wood"), sun | lamp | torch) << "the near box sits in the lamp's range and the torch's beam";
    EXPECT_EQ(mask("stone"), sun) << "too far from the lamp and outside the beam";
    EXPECT_EQ(mask("metal"), sun) << "behind the torch";
}

TEST_F(FrameBuilderTest, ACookieGoesWithASpotLightAndItsBeamAcross) {
    ASSERT_EQ(Load(Box("Floor", {0, -2, 10}) + "," +
                   R"({"name": "Caustics", "transform": {"position": [0, 1, 10], "rotation": [90, 0, 0]}, "components": [
                       {"type": "Light", "lightType": "spot", "range": 8, "spotAngle": 120, "cookie": "caustics_3", "cookieSize": 1.5}]},)" +
                   R"({"name": "Lamp", "transform": {"position": [0, 1, 12]}, "components": [
                       {"type": "Light", "range": 8, "cookie": "caustics_0"}]})"),
              "");
    const DrawList& d = Build();
    ASSERT_EQ(d.lights.size(), 2u);
    // The loop tells the lights apart by type, so the test does not depend on which of the two
    // comes first.
    for (const ViewLight& l : d.lights) {
        if (l.type == LightType::Point) {
            EXPECT_EQ(l.cookie, nullptr) << "only a spot light casts its cookie";
            continue;
        }
        // Asserted rather than expected, because the next line reads through the pointer.
        ASSERT_NE(l.cookie, nullptr);
        EXPECT_EQ(l.cookie->name(), "caustics_3");
        EXPECT_FLOAT_EQ(l.cookieSize, 1.5f);
        // Pointing down, the cookie lies across the floor: its axes are level and square to the beam.
        EXPECT_NEAR(l.direction.y, -1, 1e-5f);
        EXPECT_NEAR(std::fabs(Dot(l.right, l.up)), 0, 1e-5f);
        EXPECT_NEAR(l.right.y, 0, 1e-5f);
        EXPECT_NEAR(l.up.y, 0, 1e-5f);
    }
}

// The centre of Half is above the cut, at y 0.2, yet the box must keep the caustics bit: what
// counts is whether any of it reaches below the height, not where its middle lies.
TEST_F(FrameBuilderTest, ACookieLightCutAtTheWaterReachesOnlyWhatReachesBelowIt) {
    // Caustics from 3 m above a surface at y 0, over a sunken floor, a box half out of the
    // water and a wall wholly above it; a plain lamp asking for the same cut is not cut.
    ASSERT_EQ(Load(Box("Floor", {0, -2, 10}, "", R"({"texture": "stone"})") + "," +
                   Box("Half", {1.5f, 0.2f, 10}, "", R"({"texture": "wood"})") + "," +
                   Box("Wall", {-1.5f, 1.2f, 10}, "", R"({"texture": "metal"})") + "," +
                   R"({"name": "Caustics", "transform": {"position": [0, 3, 10], "rotation": [90, 0, 0]}, "components": [
                       {"type": "Light", "lightType": "spot", "range": 12, "spotAngle": 120, "cookie": "caustics_0",
                        "cutAbove": true, "cutHeight": 0}]},)" +
                   R"({"name": "Lamp", "transform": {"position": [0, 3, 10]}, "components": [
                       {"type": "Light", "range": 12, "cutAbove": true, "cutHeight": 0}]})"),
              "");
    const DrawList& d = Build();
    ASSERT_EQ(d.lights.size(), 2u);
    uint32_t caustics = 0, lamp = 0;
    // Only the caustics light carries a cookie, so that tells which variable takes the bit for
    // index i.
    for (size_t i = 0; i < d.lights.size(); ++i) (d.lights[i].cookie ? caustics : lamp) = 1u << i;
    // Both must be set; otherwise two lights of one kind would leave a zero that weakens the
    // comparisons below.
    ASSERT_TRUE(caustics && lamp);
    const struct {
        const char* texture;
        uint32_t mask;
    } cases[] = {{"stone", caustics | lamp}, {"wood", caustics | lamp}, {"metal", lamp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.texture);
        // Starts with all bits set so that a box missing from the opaque list fails instead of
        // passing with a leftover mask.
        uint32_t mask = 0xffffffffu;
        for (const DrawBatch& b : d.opaque)
            if (b.texture && b.texture->name() == c.texture) mask = b.lightMask;
        EXPECT_EQ(mask, c.mask);
    }
}

// Four lights ask for shadows: a sun, two spots and a point light. Of the three boxes only Caster
// qualifies, since NoShadow opts out and Glass is transparent.
TEST_F(FrameBuilderTest, ShadowsGoToTheSpotAndSunLightsThatCastThem) {
    ASSERT_EQ(Load(Box("Caster", {0, 0, 10}) + "," +
                   Box("NoShadow", {1, 0, 10}, R"(, "castShadows": false)") + "," +
                   Box("Glass", {-1, 0, 10}, "", R"({"transparent": true})") + "," +
                   R"({"name": "Torch", "transform": {"position": [0, 0, 2]}, "components": [
                       {"type": "Light", "lightType": "spot", "range": 20, "shadows": true}]},)" +
                   R"({"name": "Bulb", "transform": {"position": [0, 1, 9]}, "components": [{"type": "Light", "shadows": true}]},)" +
                   R"({"name": "Sun", "transform": {"rotation": [60, 0, 0]}, "components": [
                       {"type": "Light", "lightType": "directional", "shadows": true}]},)" +
                   R"({"name": "Second Torch", "transform": {"position": [3, 0, 2]}, "components": [
                       {"type": "Light", "lightType": "spot", "range": 5, "shadows": true}]})"),
              "");
    const DrawList& d = Build();
    // The list is filled to its limit, with the sun in the first place and a spot light after it.
    ASSERT_EQ(d.shadows.size(), size_t(kMaxShadows));
    // Lights and shadows refer to each other by index: a shadow view holds its light's place in
    // the list, and a light holds -1 when it has no shadow.
    EXPECT_EQ(d.lights[size_t(d.shadows[0].light)].type, LightType::Directional);
    EXPECT_EQ(d.lights[size_t(d.shadows[1].light)].type, LightType::Spot);
    for (const ViewLight& l : d.lights) {
        if (l.type == LightType::Point) {
            EXPECT_EQ(l.shadow, -1) << "point lights cast no shadows";
        }
    }
    for (const ShadowView& s : d.shadows) {
        ASSERT_EQ(s.casters.size(), 1u);
        EXPECT_EQ(s.casters[0].instanceCount, 1u) << "only the opaque box that casts shadows";
        // The three boxes differ only in x, so the position shows that the one caster is neither
        // NoShadow at 1 nor Glass at -1.
        EXPECT_EQ(Vector3(d.instances[s.casters[0].firstInstance].model[3]), Vector3(0, 0, 10));
    }
    // The caster lies inside the spot light's shadow frustum.
    const Vector4 clip = d.shadows[1].viewProj * Vector4(0, 0, 10, 1);
    // Dividing by w gives normalised coordinates. The torch looks straight along Z at the box, so
    // x must be about 0, and a z between -1 and 1 lies between the near and far planes.
    EXPECT_LT(std::fabs(clip.x / clip.w), 0.01f);
    EXPECT_GT(clip.z / clip.w, -1);
    EXPECT_LT(clip.z / clip.w, 1);
}

TEST_F(FrameBuilderTest, DecalsLieOnTheirSurface) {
    ASSERT_EQ(Load(R"({"name": "Hole", "transform": {"position": [0, 1, 10], "rotation": [-90, 0, 0]}, "components": [
        {"type": "Decal", "size": [0.2, 0.4], "offset": 0.01}]},
        {"name": "Faded", "transform": {"position": [1, 1, 10]}, "components": [{"type": "Decal", "color": [1, 1, 1, 0]}]})"),
              "");
    const DrawList& d = Build();
    ASSERT_EQ(d.decals.size(), 1u) << "a fully faded mark is not drawn";
    EXPECT_TRUE(d.decals[0].key.flags & kDecal);
    // The scene names no texture, so this is the decal's default.
    EXPECT_EQ(d.decals[0].texture->name(), "bullethole");
    const Matrix4& m = d.instances[d.decals[0].firstInstance].model;
    // A decal lies flat in its local XZ plane with +Y as its normal. Turning by -90 degrees about
    // X takes +Y to -Z, towards the camera. The w of 0 keeps the translation out of the direction.
    const Vector3 up = Normalized(Vector3(m * Vector4(0, 1, 0, 0)));
    EXPECT_NEAR(Dot(up, vec3::back), 1, 1e-4f) << "turned to face the camera off the wall";
    // The length of a matrix column is the scale along that axis, so the two sizes appear in
    // columns 0 and 2.
    EXPECT_NEAR(Magnitude(Vector3(m[0])), 0.2f, 1e-5f);
    EXPECT_NEAR(Magnitude(Vector3(m[2])), 0.4f, 1e-5f);
    // The offset is applied along the normal, here -Z, so 10 becomes 9.99.
    EXPECT_NEAR(m[3].z, 10 - 0.01f, 1e-5f) << "lifted off the surface towards the camera";
}

// The two masks complement each other: 256 is the bit for layer 8, which the gun is on, and the
// world camera takes every layer except that one. Neither object may then be drawn twice.
TEST_F(FrameBuilderTest, TheWeaponCameraDrawsOnlyItsLayerOverTheWorld) {
    ASSERT_EQ(Load(Box("Wall", {0, 0, 10}) + "," +
                   R"({"name": "Gun", "layer": 8, "transform": {"position": [0.2, -0.2, 0.5], "scale": [0.1, 0.1, 0.3]},
                       "components": [{"type": "MeshRenderer", "mesh": "primitive:box"}]},
                     {"name": "GunCam", "components": [{"type": "Camera", "depth": 1, "clearFlags": "depth",
                       "cullingMask": 256, "nearClipPlane": 0.01}]})"),
              "");
    t.Get<Camera>("Cam")->cullingMask = ~256;
    // The weapon camera has the higher depth of 1 and so must come second, after the world it is
    // drawn over.
    const std::vector<Camera*> order = RenderScene::Of(t.world).DrawingCameras();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], t.Get<Camera>("Cam"));
    EXPECT_EQ(order[1], t.Get<Camera>("GunCam"));
    // The result is used within this line because the next build overwrites the same list.
    EXPECT_EQ(Build("Cam").stats.visible, 1);
    const DrawList& gun = Build("GunCam");
    EXPECT_EQ(gun.stats.visible, 1);
    EXPECT_EQ(gun.view.clear, CameraClearFlags::Depth);
    EXPECT_NEAR(gun.instances[gun.opaque[0].firstInstance].model[3].z, 0.5f, 1e-6f);
}

// Puppet's scene object has an Arm/Hand child but no Tail, which covers both a part that follows
// its attach point and one whose attach point is missing.
TEST_F(FrameBuilderTest, ModelPartsFollowTheirAttachPoints) {
    // The process id in the name keeps test runs at the same time from sharing a directory.
    const auto dir = std::filesystem::temp_directory_path() / ("quill-attach-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "models");
    // The unnamed stream is destroyed at the end of the statement, which closes the file, so its
    // text is on disk before the scene loads.
    std::ofstream(dir / "models/Puppet.json") << R"({ "parts": [
        { "name": "Body", "mesh": "primitive:box", "position": [0, 1, 0] },
        { "name": "Hand", "mesh": "primitive:box", "position": [0, 0, 0.1], "scale": [0.1, 0.1, 0.1], "attach": "Arm/Hand" },
        { "name": "Tail", "mesh": "primitive:box", "attach": "Tail" } ] })";
    // Has to be set before loading, so that the model name Puppet is found under this directory.
    t.world.contentDir = dir.string();
    ASSERT_EQ(Load(R"({"name": "Puppet", "transform": {"position": [0, 0, 10]}, "components": [
        {"type": "ModelRenderer", "model": "Puppet", "color": [1, 0.5, 0.5]}],
        "children": [{"name": "Arm", "children": [{"name": "Hand", "transform": {"position": [2, 0, 0]}}]}]})"),
              "");
    // Rebuilds on each call, so it shows the current transforms. Positions are sorted by x + y
    // because the batch order is not under test.
    auto positions = [&] {
        const DrawList& d = Build();
        std::vector<Vector3> out;
        for (const DrawBatch& b : d.opaque)
            for (uint32_t i = 0; i < b.instanceCount; ++i) out.push_back(Vector3(d.instances[b.firstInstance + i].model[3]));
        std::sort(out.begin(), out.end(), [](const Vector3& a, const Vector3& b) { return a.x + a.y < b.x + b.y; });
        return out;
    };
    // Hand is 10 + 0.1 in z and takes x 2 from its attach point; Body is raised by 1. Tail, with
    // nothing to attach to, stays at the model's root. The sort keys are 0, 1 and 2.
    EXPECT_EQ(positions(), (std::vector<Vector3>{{0, 0, 10}, {0, 1, 10}, {2, 0, 10.1f}}));
    EXPECT_TRUE(Log::Contains("has no child 'Tail'")) << "a missing attach point is reported";
    t.Find("Puppet/Arm/Hand")->transform().setLocalPosition({3, 1, 0});
    // With x + y = 4 the hand still sorts last, so back() is the part that moved.
    EXPECT_EQ(positions().back(), Vector3(3, 1, 10.1f)) << "the hand part moved with its bone";
    // The list still holds the build made by the last positions() call.
    EXPECT_NEAR(list.instances[0].color.y, 0.5f, 1e-6f) << "the renderer's colour tints every part";
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace quill
