// The weapon in the sun's shade (its models darken while the sun is hidden from the player)
// and the light mounted on it (toggled by its button, the beam kept on the view).
#include <algorithm>

#include "engine/audio/audio_source.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "engine/render/light.h"
#include "engine/render/renderers.h"
#include "game/player/camera_control.h"
#include "game/player/input_control.h"
#include "game/player/player_character.h"
#include "game/player/rigid_body_walker.h"
#include "game/player_state/fps_player.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/weapon_behavior.h"

namespace quill {

namespace {

// A directional sun has no place, only a direction: look this far towards it.
constexpr float kSunRayLength = 1000;

// True when something on the mask stands between the point and the sun. A sun carried by
// a directional light is looked for along the light's reverse direction; any other object
// by the line to where it stands.
bool SunHidden(const Vector3& from, const Transform& sun, uint32_t mask) {
    const Light* light = sun.gameObject().GetComponent<Light>();
    if (light && light->type == LightType::Directional)
        return Physics::Raycast(from, -sun.forward(), nullptr, kSunRayLength, mask, QueryTriggerInteraction::Ignore);
    return Physics::Linecast(from, sun.position(), nullptr, mask, QueryTriggerInteraction::Ignore);
}

Color Toward(const Color& from, const Color& to, float t) {
    return {Lerp(from.r, to.r, t), Lerp(from.g, to.g, t), Lerp(from.b, to.b, t), Lerp(from.a, to.a, t)};
}

}  // namespace

void QuillomarWeaponBehavior::ShadeWeapon() {
    if (!sunLightObj)
        if (const QuillomarPlayerWeapons* weapons = PlayerWeaponsComponent.get()) sunLightObj = weapons->sunLightObj;
    const Transform* sun = sunLightObj.get();
    const Transform* cam = mainCamTransform.get();
    const float step = std::min(5 * Time::deltaTime(), 1.0f);
    auto write = [&] {
        for (const Ref<ModelRenderer>& model : materialList)
            if (ModelRenderer* m = model.get()) m->color = smoothedColor;
    };

    if (shadeWeapon && sun && cam) {
        const float now = Time::time();
        if (now - lastUpdate >= updateInterval) {
            lastUpdate = now;
            litPos = cam->position() - cam->up() * 0.25f;
            if (!manualShadingMode) shaded = SunHidden(litPos, *sun, uint32_t(bulletMask));
        }
        if (shaded) {
            if (smoothedColor.r > shadeColor.r) {
                smoothedColor = Toward(smoothedColor, shadeColor, step);
                write();
            }
            return;
        }
    } else if (!shadeWeapon) {
        shaded = false;
    }
    smoothedColor = Toward(smoothedColor, Color(1, 1, 1, 1), step);
    write();
}

void QuillomarWeaponBehavior::SetLightParts(bool on) {
    if (MeshRenderer* cone = lightConeMesh.get()) cone->setEnabled(on);
    if (Light* beam = spot.get()) beam->setEnabled(on);
    if (Light* spill = point.get()) spill->setEnabled(on);
    if (GameObject* lamp = FlashlightObject.get()) lamp->SetActive(on);
}

void QuillomarWeaponBehavior::WeaponLightToggle() {
    const QuillomarInputControl* in = InputComponent.get();
    if (!in || !(in->flashlightPress || (useZoomSwitch && in->zoomPress))) return;
    if (AudioSource* fx = otherfx.get(); fx && lightSnd) fx->PlayOneShot(lightSnd, 1);
    lightOn = !lightOn;
    SetLightParts(lightOn);
}

// The beam comes from the eyes in first person (or aimed); in the third-person view it
// comes from beside the body, as seen from the camera behind it.
void QuillomarWeaponBehavior::PlaceWeaponLight() {
    Light* beam = spot.get();
    const Transform* cam = mainCamTransform.get();
    if (!beam || !cam) return;
    Transform& t = beam->transform();
    if (!ThirdPerson() || Zoomed()) {
        Quaternion rotation = lightBaseObj ? lightBaseObj->rotation() : cam->rotation();
        if (flipLightFacing) rotation = rotation * AngleAxis(180.0f, vec3::up);
        t.setPositionAndRotation(cam->position(), rotation);
        return;
    }
    const QuillomarFPSRigidBodyWalker* walker = FPSWalkerComponent.get();
    const QuillomarPlayerCharacter* body = walker ? walker->PlayerCharacterComponent.get() : nullptr;
    if (!body) return;
    const Transform& b = body->transform();
    t.setPositionAndRotation(b.position() - b.forward() * 1.2f + b.up() * 0.5f + b.right() * 0.5f, b.rotation());
}

}  // namespace quill
