// Render components headless: their fields from scene files, the main camera, camera
// conversions and the render settings block.
#include <gtest/gtest.h>

#include "engine/core/screen.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/render/line_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/render_settings.h"
#include "engine/render/renderers.h"
#include "tests/support/expect.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Loads small JSON scenes into a fresh TestWorld and checks what the cameras, renderers, lights
// and render settings hold afterwards. Load returns its error as a string, so an empty result
// means success, and the tables of bad input search that string for the value or field at fault.
// The screen size is set through a static call, so the tests that expect pixel results set 1280 by
// 720 themselves. Camera::main() and RenderSettings::current() are also reached without naming a
// world, so what they return depends on what is loaded and enabled at that moment.
TEST(RenderComponents, SceneFilesSetTheirFields) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([
        {"name": "Cam", "components": [{"type": "Camera", "fieldOfView": 45, "clearFlags": "depth",
          "cullingMask": 256, "depth": 2, "rect": [0, 0, 0.5, 1]}]},
        {"name": "Torch", "components": [{"type": "Light", "lightType": "spot", "spotAngle": 40, "shadows": true,
          "intensity": 2}]},
        {"name": "Ball", "components": [{"type": "MeshRenderer", "mesh": "primitive:sphere", "castShadows": false,
          "material": {"color": "#ff8000", "texture": "stone", "tiling": [2, 3], "transparent": true}}]},
        {"name": "Mark", "components": [{"type": "Decal", "texture": "blood", "size": [0.5, 0.25]}]},
        {"name": "Wire", "components": [{"type": "LineRenderer", "positions": [[0, 0, 0], [0, 1, 0]], "width": 0.2}]},
        {"name": "Smoke", "components": [{"type": "ParticleEmitter", "playOnAwake": false, "emissionRate": 12,
          "startColor": [0.5, 0.5, 0.5, 0.5], "gravity": -0.1, "texture": "smoke"}]}
    ])"), "");
    const Camera* cam = t.Get<Camera>("Cam");
    EXPECT_EQ(cam->fieldOfView, 45);
    EXPECT_EQ(cam->clearFlags, CameraClearFlags::Depth);
    // The pixel rectangle follows the screen size at the time of the call, so setting it after
    // loading is enough. A rect of [0, 0, 0.5, 1] gives 0.5 * 1280 = 640 by 720 pixels, and the
    // aspect comes from that area, not from the whole screen.
    Screen::SetSize(1280, 720);
    EXPECT_EQ(cam->pixelRect(), Vector4(0, 0, 640, 720)) << "the left half of the screen";
    EXPECT_FLOAT_EQ(cam->aspect(), 640.0f / 720.0f);
    // The culling mask has one bit per layer: 256 is 1 << 8, so layer 8 passes and layer 0 does
    // not.
    EXPECT_TRUE(cam->drawsLayer(8));
    EXPECT_FALSE(cam->drawsLayer(0));
    const Light* light = t.Get<Light>("Torch");
    EXPECT_EQ(light->type, LightType::Spot);
    EXPECT_TRUE(light->shadows);
    const MeshRenderer* ball = t.Get<MeshRenderer>("Ball");
    // Pointers are compared, so the name in the file must resolve to the very mesh object that
    // PrimitiveMesh hands out, not to an equal copy.
    EXPECT_EQ(ball->mesh.get(), PrimitiveMesh("sphere").get());
    EXPECT_FALSE(ball->castShadows);
    // Hex 80 is 128, hence 128 / 255 for green; a colour written without alpha gets an alpha of 1.
    EXPECT_EQ(ball->material.color, Color(1, 128 / 255.0f, 0, 1));
    EXPECT_EQ(ball->material.texture.name, "stone");
    EXPECT_EQ(ball->material.blend(), BlendMode::Transparent);
    EXPECT_EQ(t.Get<Decal>("Mark")->texture.name, "blood");
    EXPECT_EQ(t.Get<LineRenderer>("Wire")->positionCount(), 2);
    const ParticleEmitter* smoke = t.Get<ParticleEmitter>("Smoke");
    EXPECT_FALSE(smoke->isPlaying());
    EXPECT_EQ(smoke->emissionRate, 12);
    EXPECT_EQ(smoke->texture.name, "smoke");
}

// Each case pairs one faulty component with a fragment its load error must contain. The object's
// name must appear as well, so that an error can be traced to its place in a large scene.
TEST(RenderComponents, BadValuesAreLoadErrorsNamingTheField) {
    const struct {
        const char* component;
        const char* error;
    } cases[] = {
        {R"({"type": "Light", "lightType": "laser"})", "unknown value \"laser\""},
        {R"({"type": "Camera", "clearFlags": "sky"})", "field 'clearFlags'"},
        {R"({"type": "MeshRenderer", "mesh": "primitive:cone"})", "primitive:cone"},
        {R"({"type": "MeshRenderer", "material": {"texture": "woood"}})", "texture 'woood'"},
        {R"({"type": "MeshRenderer", "material": {"colour": [1, 0, 0]}})", "material.colour"},
        {R"({"type": "ParticleEmitter", "texture": 3})", "field 'texture'"},
    };
    for (const auto& c : cases) {
        // A new world for each case keeps one failed load from affecting the next.
        TestWorld t;
        const std::string error = t.Load(std::string(R"([{"name": "Thing", "components": [)") + c.component + "]}]");
        EXPECT_NE(error.find(c.error), std::string::npos) << c.component << " -> " << error;
        EXPECT_NE(error.find("'Thing'"), std::string::npos) << error;
    }
}

// Spare stays enabled throughout, so a lookup that fell back to just any camera would return it
// where null is expected.
TEST(Camera, MainIsTheEnabledCameraTaggedMainCamera) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([
        {"name": "Spare", "components": [{"type": "Camera"}]},
        {"name": "Eyes", "tag": "MainCamera", "components": [{"type": "Camera"}]}
    ])"), "");
    Camera* eyes = t.Get<Camera>("Eyes");
    EXPECT_EQ(Camera::main(), eyes);
    eyes->setEnabled(false);
    EXPECT_EQ(Camera::main(), nullptr) << "an untagged camera is never the main one";
    eyes->setEnabled(true);
    EXPECT_EQ(Camera::main(), eyes);
    // The component itself is still enabled here; an inactive object is enough to take its camera
    // out of the running.
    eyes->gameObject().SetActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(Camera, ConvertsBetweenWorldScreenAndRays) {
    TestWorld t;
    Screen::SetSize(1280, 720);
    ASSERT_EQ(t.Load(R"([{"name": "Cam", "transform": {"position": [1, 2, 3]}, "components": [{"type": "Camera"}]}])"), "");
    Camera* cam = t.Get<Camera>("Cam");
    // The camera is unrotated at z 3, so a point at z 13 straight ahead lands on the screen centre
    // with 13 - 3 = 10 as its depth.
    ExpectNear(cam->WorldToScreenPoint({1, 2, 13}), {640, 360, 10});
    const Vector3 right = cam->WorldToScreenPoint({2, 3, 13});
    EXPECT_GT(right.x, 640) << "right of the camera is right on screen";
    EXPECT_GT(right.y, 360) << "screen y counts up from the bottom";
    // The round trip works because the z of a screen point carries the depth; x and y alone would
    // only fix a ray.
    ExpectNear(cam->ScreenToWorldPoint(right), {2, 3, 13});
    const ViewRay centre = cam->ScreenPointToRay({640, 360});
    ExpectNear(centre.direction, vec3::forward);
    // Rays start on the near plane, not at the camera's own position.
    ExpectNear(centre.origin, {1, 2, 3 + cam->nearClipPlane});
    // The top edge of the view is half the vertical field of view above the axis.
    EXPECT_NEAR(Angle(cam->ViewportPointToRay({0.5f, 1}).direction, vec3::forward), 30, 0.01f);
    // Pitching down by a positive x angle, as for every object.
    cam->transform().setLocalEulerAngles({30, 0, 0});
    // At a pitch of 30 degrees the centre ray has a y of -sin(30) = -0.5, which leaves some room
    // below the limit of -0.4.
    EXPECT_LT(cam->ScreenPointToRay({640, 360}).direction.y, -0.4f);
    EXPECT_GT(cam->WorldToScreenPoint({1, 2, 13}).y, 360) << "looking down, what was straight ahead is above the centre";
}

TEST(RenderSettings, TheSceneBlockSetsThemAndTheNextSceneStartsFresh) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"({"settings": {"render": {"fog": true, "fogMode": "linear", "fogEndDistance": 40,
        "ambientLight": [0.1, 0.1, 0.2]}}, "objects": []})"), "");
    const RenderSettings& s = RenderSettings::Of(t.world);
    EXPECT_TRUE(s.fog);
    EXPECT_EQ(s.fogMode, FogMode::Linear);
    EXPECT_EQ(s.fogEndDistance, 40);
    EXPECT_EQ(s.ambientLight, Color(0.1f, 0.1f, 0.2f, 1));
    // Comparing with a default-constructed block keeps the test valid if the default number
    // changes.
    EXPECT_EQ(s.fogDensity, RenderSettings{}.fogDensity) << "what the block leaves out keeps its default";
    // The colour is written through current() and looked up again through Of() after the unload,
    // so the reset must also cover changes that did not come from the scene file.
    RenderSettings::current().fogColor = Color(0, 0, 1, 1);  // changed at run time, as under water
    t.world.UnloadScene(false);
    EXPECT_FALSE(RenderSettings::Of(t.world).fog);
    EXPECT_EQ(RenderSettings::Of(t.world).fogColor, RenderSettings{}.fogColor);

    // In the distance case both numbers are acceptable alone; it is the end at 10 lying before the
    // start at 50 that must be refused. An unknown key is reported with its full path.
    const struct {
        const char* block;
        const char* error;
    } bad[] = {
        {R"({"fogMode": "fuzzy"})", "fuzzy"},
        {R"({"fogStartDistance": 50, "fogEndDistance": 10})", "fogEndDistance"},
        {R"({"fogDensity": -1})", "fogDensity"},
        {R"({"bloom": true})", "settings.render.bloom"},
    };
    for (const auto& b : bad) {
        TestWorld w;
        const std::string error = w.Load(std::string(R"({"settings": {"render": )") + b.block + R"(}, "objects": []})");
        EXPECT_NE(error.find(b.error), std::string::npos) << b.block << " -> " << error;
    }
}

}  // namespace
}  // namespace quill
