// Camera matrices and the conversions between world, viewport and screen points.
#include "engine/render/camera.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"
#include "engine/core/screen.h"

namespace quill {


Camera* Camera::main() { return MainOf(World::current()); }

// Gives null when the world has no RenderScene or no listed camera carries the tag; with several
// tagged, the first in the scene's list wins.
Camera* Camera::MainOf(World& world) {
    const RenderScene* scene = world.FindSystem<RenderScene>();
    if (!scene) return nullptr;
    for (Camera* c : scene->cameras())
        if (c->gameObject().CompareTag("MainCamera")) return c;
    return nullptr;
}

Vector4 Camera::pixelRect() const {
    const float w = float(Screen::width()), h = float(Screen::height());
    const float x0 = Clamp01(rect.x), y0 = Clamp01(rect.y);
    // Clamps the far edges rather than the size, so a rect hanging off the screen is cut: x -0.25
    // with width 0.5 leaves 0 to 0.25, or 200 pixels of 800.
    const float x1 = Clamp01(rect.x + rect.z), y1 = Clamp01(rect.y + rect.w);
    // The one-pixel minimum keeps aspect() and the screen-to-viewport divisions from dividing by
    // zero.
    return {x0 * w, y0 * h, std::max(1.0f, (x1 - x0) * w), std::max(1.0f, (y1 - y0) * h)};
}

float Camera::aspect() const {
    const Vector4 r = pixelRect();
    return r.z / r.w;
}

Matrix4 Camera::worldToCameraMatrix() const {
    const Transform& t = transform();
    return glm::mat4_cast(Inverse(t.rotation())) * glm::translate(Matrix4(1), -t.position());
}

Matrix4 Camera::projectionMatrix() const {
    const float fov = Clamp(fieldOfView, 1.0f, 179.0f) * kDeg2Rad;
    const float nearPlane = std::max(nearClipPlane, 1e-4f);
    // Keeps far beyond near so the projection's depth range never collapses: near 0.3 with far 0.1
    // gives about 0.3003.
    const float farPlane = std::max(farClipPlane, nearPlane * 1.001f);
    return glm::perspectiveLH_NO(fov, aspect(), nearPlane, farPlane);
}

Vector3 Camera::WorldToViewportPoint(const Vector3& world) const {
    const Vector4 clip = viewProjectionMatrix() * Vector4(world, 1);
    const float depth = Vector3(worldToCameraMatrix() * Vector4(world, 1)).z;
    // Clip w is the distance along the view axis, so it is zero level with the camera and negative
    // behind it, where x and y come out mirrored; callers can tell by a negative z.
    const float w = std::fabs(clip.w) > 1e-7f ? clip.w : 1e-7f;
    return {clip.x / w * 0.5f + 0.5f, clip.y / w * 0.5f + 0.5f, depth};
}

Vector3 Camera::WorldToScreenPoint(const Vector3& world) const {
    const Vector3 v = WorldToViewportPoint(world);
    const Vector4 r = pixelRect();
    return {r.x + v.x * r.z, r.y + v.y * r.w, v.z};
}

Vector3 Camera::ViewportToWorldPoint(const Vector3& viewport) const {
    // Must clamp the field of view as projectionMatrix() does, or the round trip drifts. At 90
    // degrees and z 2, the top edge lies 2 metres above the axis.
    const float tanHalf = std::tan(Clamp(fieldOfView, 1.0f, 179.0f) * 0.5f * kDeg2Rad);
    const float z = viewport.z;
    const Vector3 local((viewport.x * 2 - 1) * z * tanHalf * aspect(), (viewport.y * 2 - 1) * z * tanHalf, z);
    return transform().position() + transform().rotation() * local;
}

Vector3 Camera::ScreenToWorldPoint(const Vector3& screen) const {
    const Vector4 r = pixelRect();
    return ViewportToWorldPoint({(screen.x - r.x) / r.z, (screen.y - r.y) / r.w, screen.z});
}

ViewRay Camera::ViewportPointToRay(const Vector2& viewport) const {
    const Vector3 nearPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane});
    // One metre deeper on the same sight line, so the difference is never zero when normalised.
    const Vector3 farPoint = ViewportToWorldPoint({viewport.x, viewport.y, nearClipPlane + 1});
    return {nearPoint, Normalized(farPoint - nearPoint)};
}

ViewRay Camera::ScreenPointToRay(const Vector2& screen) const {
    const Vector4 r = pixelRect();
    return ViewportPointToRay({(screen.x - r.x) / r.z, (screen.y - r.y) / r.w});
}

}  // namespace quill
