// Cameras: what the world is drawn from, in which order and into which part of the screen.
#pragma once

#include "engine/assets/fields.h"
#include "engine/render/render_scene.h"

namespace quill {

enum class CameraClearFlags { Skybox, SolidColor, Depth, Nothing };
template <> struct EnumNames<CameraClearFlags> {
    static constexpr const char* names[] = {"skybox", "solidColor", "depth", "nothing"};
};

// A half-line from a camera into the scene.
struct ViewRay {
    Vector3 origin{0, 0, 0};
    Vector3 direction{0, 0, 1};  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public RenderComponent {
public:
    float fieldOfView = 60;          // degrees, vertical, 1..179
    float nearClipPlane = 0.3f;      // metres, > 0
    float farClipPlane = 1000;       // metres, > nearClipPlane
    float depth = 0;                 // lower draws first; a weapon camera draws over the world
    int cullingMask = -1;            // layers drawn: bit n for layer n
    CameraClearFlags clearFlags = CameraClearFlags::Skybox;
    Color backgroundColor{0.192f, 0.302f, 0.475f, 0};  // cleared to with solidColor
    Vector4 rect{0, 0, 1, 1};        // viewport x, y (from the bottom left), width, height; 0..1

    static void Describe(Fields<Camera>& f) {
        f("fieldOfView", &Camera::fieldOfView).range(1, 179)("nearClipPlane", &Camera::nearClipPlane).above(0)(
            "farClipPlane", &Camera::farClipPlane)("depth", &Camera::depth)("cullingMask", &Camera::cullingMask)(
            "clearFlags", &Camera::clearFlags)("backgroundColor", &Camera::backgroundColor)("rect", &Camera::rect);
    }

    // The enabled camera whose object is tagged "MainCamera" in the current world.
    static Camera* main();
    static Camera* MainOf(World& world);

    // Screen pixels (x, y from the bottom left, width, height) of the viewport.
    Vector4 pixelRect() const;
    float aspect() const;
    // World to camera space (left-handed, looking along +Z); scale is ignored.
    Matrix4 worldToCameraMatrix() const;
    // Camera space to clip space (-w..w on every axis).
    Matrix4 projectionMatrix() const;
    Matrix4 viewProjectionMatrix() const { return projectionMatrix() * worldToCameraMatrix(); }

    // Screen points are pixels from the bottom left with z the distance in front of the
    // camera in metres; viewport points run 0..1 over the camera's rect.
    Vector3 WorldToScreenPoint(const Vector3& world) const;
    Vector3 WorldToViewportPoint(const Vector3& world) const;
    Vector3 ScreenToWorldPoint(const Vector3& screen) const;
    Vector3 ViewportToWorldPoint(const Vector3& viewport) const;
    ViewRay ScreenPointToRay(const Vector2& screen) const;
    ViewRay ViewportPointToRay(const Vector2& viewport) const;

    bool drawsLayer(int layer) const { return (uint32_t(cullingMask) >> (layer & 31)) & 1u; }
};

}  // namespace quill
