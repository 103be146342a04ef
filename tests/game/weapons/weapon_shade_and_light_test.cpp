// The weapon in the sun's shade and the light mounted on it, on the real rig: the look at the
// sun from the eyes (open sky, under a roof, at a roof's edge), the fade of the weapon's
// models, and the light's switch, its place on the view and its state across switches.
#include <gtest/gtest.h>

#include <string>

#include "engine/audio/audio_source.h"
#include "engine/render/light.h"
#include "engine/render/renderers.h"
#include "game/player/player_character.h"
#include "tests/game/weapons/weapon_rig_fixture.h"

namespace quill {
namespace {

// A low sun to the south (it shines along +Z and down) and a thin roof on a layer, parked
// far away until a test moves it over the player.
std::string SunAndRoof(int roofLayer) {
    return R"(
    { "name": "Sun", "transform": { "rotation": [50, 0, 0] },
      "components": [ { "type": "Light", "lightType": "directional" } ] },
    { "name": "Roof", "layer": )" + std::to_string(roofLayer) + R"(, "transform": { "position": [200, 3.5, 0] },
      "components": [ { "type": "BoxCollider", "size": [20, 0.02, 20] } ] },
)";
}

class ShadeRig : public WeaponRigFixture {
public:
    explicit ShadeRig(int roofLayer = 0) : WeaponRigFixture(SunAndRoof(roofLayer)) {}

    Transform& roof() const { return t.Find("Roof")->transform(); }

    // Where the look at the sun from the weapon's lit point crosses the roof's underside.
    Vector3 SunRayAtRoof() const {
        const Transform& cam = camera->transform();
        const Vector3 lit = cam.position() - cam.up() * 0.25f;
        const Vector3 toSun = -t.Find("Sun")->transform().forward();
        const float underside = roof().position().y - 0.01f;
        return lit + toSun * ((underside - lit.y) / toSun.y);
    }

    // Puts the roof over the sun's side, its edge nearest the player `edge` metres past the
    // crossing point towards the player (positive: the ray meets the roof).
    void RoofEdgeAt(float edge) {
        const Vector3 cross = SunRayAtRoof();
        roof().setPosition({cross.x, roof().position().y, cross.z + edge - 10});
    }

    const ModelRenderer& pistolModel() const {
        return *t.Find("Weapons/Pivot/Aim/Bob/Pistol/Pose/Model")->GetComponent<ModelRenderer>();
    }
};

TEST(WeaponShade, TheWeaponIsShadedWhenTheSunIsHiddenFromTheEyes) {
    struct Case {
        const char* name;
        float edge;  // far below zero: the roof is nowhere near the ray
        int layer;
        bool shaded;
    };
    const Case cases[] = {
        {"open sky", -50, 0, false},
        {"under the roof", 3, 0, true},
        {"the ray passes just inside the roof's edge", 0.1f, 0, true},
        {"the ray passes just beyond the roof's edge", -0.1f, 0, false},
        {"a roof shots pass through", 3, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShadeRig rig(c.layer);
        ASSERT_EQ(rig.error, "");
        ASSERT_TRUE(rig.weapon().shadeWeapon);
        rig.RoofEdgeAt(c.edge);
        rig.t.StepSeconds(0.3f);  // past one look at the sun
        EXPECT_EQ(rig.weapon().shaded, c.shaded);
    }
}

TEST(WeaponShade, TheModelsFadeToTheShadeColourAndBackToWhite) {
    ShadeRig rig;
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& w = rig.weapon();
    const Color shade = rig.weapons().shadeColor;
    ASSERT_EQ(w.shadeColor, shade);  // copied from the weapons component
    EXPECT_EQ(rig.pistolModel().color, Color(1, 1, 1, 1));

    rig.RoofEdgeAt(3);
    rig.t.StepSeconds(0.1f);
    const float early = rig.pistolModel().color.r;  // still on its way down
    rig.t.StepSeconds(2.0f);
    const Color c = rig.pistolModel().color;
    EXPECT_TRUE(w.shaded);
    EXPECT_GT(early, shade.r + 0.1f);
    EXPECT_NEAR(c.r, shade.r, 0.01f);
    EXPECT_NEAR(c.b, shade.b, 0.01f);
    EXPECT_EQ(c, w.smoothedColor);

    rig.RoofEdgeAt(-50);
    rig.t.StepSeconds(2.0f);
    EXPECT_FALSE(w.shaded);
    EXPECT_NEAR(rig.pistolModel().color.r, 1, 0.01f);

    // Another component decides under manual shading; switching shading off clears it.
    w.manualShadingMode = true;
    w.shaded = true;
    rig.t.StepSeconds(2.0f);
    EXPECT_TRUE(w.shaded);
    EXPECT_NEAR(rig.pistolModel().color.g, shade.g, 0.01f);
    w.shadeWeapon = false;
    rig.t.StepSeconds(2.0f);
    EXPECT_FALSE(w.shaded);
    EXPECT_NEAR(rig.pistolModel().color.g, 1, 0.01f);
}

// Every enabled spot light in the world on an active object.
int BeamsOn(const WeaponRigFixture& rig) {
    int on = 0;
    for (const Light* l : rig.t.world.FindObjectsOfType<Light>())
        if (l->type == LightType::Spot && l->enabled() && l->gameObject().activeInHierarchy()) ++on;
    return on;
}

TEST(WeaponLight, TheSwitchTurnsEveryPartOfTheLightTogetherAndClicks) {
    struct Case {
        const char* name;
        int key;       // number key from the pistol
        bool hasLamp;  // a lamp held in view, hidden while off
        bool hasLens;
    };
    const Case cases[] = {{"pistol", 0, false, true}, {"empty hands", 1, true, true}, {"knife", 2, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WeaponRigFixture rig;
        ASSERT_EQ(rig.error, "");
        if (c.key) rig.Select(c.key);
        QuillomarWeaponBehavior& w = rig.weapon();
        ASSERT_TRUE(w.useLight && w.spot);
        auto parts = [&](bool on) {
            EXPECT_EQ(w.lightOn, on);
            EXPECT_EQ(w.spot->enabled(), on);
            EXPECT_EQ(BeamsOn(rig), on ? 1 : 0);
            if (c.hasLens) {
                EXPECT_EQ(w.lightConeMesh->enabled(), on);
                EXPECT_EQ(w.point->enabled(), on);
            }
            if (c.hasLamp) {
                EXPECT_EQ(w.FlashlightObject->activeSelf(), on);
            }
        };
        parts(true);  // the rig's lights start on
        const int voices = w.otherfx->voiceCount();
        rig.Tap("Toggle Flashlight");
        rig.t.Step();
        parts(false);
        EXPECT_GT(w.otherfx->voiceCount(), voices);
        rig.Tap("Toggle Flashlight");
        rig.t.Step();
        parts(true);
        // With the zoom switch the aiming button works the light too.
        w.useZoomSwitch = true;
        rig.Tap("Zoom");
        rig.t.Step();
        parts(false);
    }
}

TEST(WeaponLight, EachWeaponKeepsItsLightAcrossSwitches) {
    WeaponRigFixture rig;
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& pistol = rig.weaponAt(1);
    QuillomarWeaponBehavior& knife = rig.weaponAt(2);
    rig.Tap("Toggle Flashlight");
    rig.t.Step();
    ASSERT_FALSE(pistol.lightOn);

    rig.Select(2);  // the knife's own light was left on
    EXPECT_TRUE(knife.spot->enabled());
    EXPECT_EQ(BeamsOn(rig), 1);
    rig.Select(1);  // the pistol's stays off, the knife's goes dark with it
    EXPECT_FALSE(pistol.lightOn);
    EXPECT_FALSE(pistol.spot->enabled());
    EXPECT_FALSE(knife.spot->enabled());
    EXPECT_TRUE(knife.lightOn);
    EXPECT_EQ(BeamsOn(rig), 0);

    rig.Tap("Toggle Flashlight");
    rig.t.Step();
    rig.Select(4);  // the bow has no light: nothing shines
    EXPECT_FALSE(pistol.spot->enabled());
    EXPECT_EQ(BeamsOn(rig), 0);
    rig.Tap("Toggle Flashlight");  // and the button does nothing to it
    rig.t.Step();
    EXPECT_EQ(BeamsOn(rig), 0);
    rig.Select(1);
    EXPECT_TRUE(pistol.lightOn);
    EXPECT_TRUE(pistol.spot->enabled());
    EXPECT_TRUE(pistol.point->enabled());
}

TEST(WeaponLight, TheBeamComesFromTheEyesAlongTheWeaponOrFromBesideTheBody) {
    WeaponRigFixture rig;
    ASSERT_EQ(rig.error, "");
    QuillomarWeaponBehavior& w = rig.weapon();
    rig.t.SetAxis("Mouse X", 3);  // turn while it follows
    rig.t.StepSeconds(0.5f);
    const Transform& beam = w.spot->transform();
    const Transform& cam = rig.camera->transform();
    EXPECT_LT(Distance(beam.position(), cam.position()), 1e-4f);
    EXPECT_GT(Dot(beam.forward(), w.lightBaseObj->forward()), 0.9999f);
    EXPECT_GT(Dot(beam.forward(), cam.forward()), 0.95f);  // the weapon points where the view does

    w.flipLightFacing = true;
    rig.t.Step();
    EXPECT_LT(Dot(beam.forward(), w.lightBaseObj->forward()), -0.9999f);

    // Seen from behind, the beam comes from beside the body and follows its turn.
    w.flipLightFacing = false;
    rig.Tap("Toggle Camera");
    rig.t.StepSeconds(1.0f);
    ASSERT_TRUE(rig.cameraControl().thirdPersonActive);
    const Transform& body = rig.walker().PlayerCharacterComponent->transform();
    const Vector3 side = body.position() - body.forward() * 1.2f + body.up() * 0.5f + body.right() * 0.5f;
    EXPECT_LT(Distance(beam.position(), side), 1e-3f);
    EXPECT_GT(Dot(beam.forward(), body.forward()), 0.9999f);
}

}  // namespace
}  // namespace quill
