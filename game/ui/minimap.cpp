// The radar's maths: ground distance and bearing from the player to each marker, the rim for
// markers past the range, and the map or the arrow turned by the player's heading.
#include "game/ui/minimap.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/registry.h"
#include "engine/core/log.h"
#include "engine/core/screen.h"
#include "engine/core/world.h"
#include "engine/ui/ui_graphics.h"
#include "engine/ui/ui_rect.h"
#include "game/ui/in_game_menu.h"

namespace quill {

Ref<QuillomarMapCanvasController> QuillomarMapCanvasController::_instance;

float QuillomarInnerMap::getRadius() {
    if (!_innerMapRect) _innerMapRect = GetComponent<UIRect>();
    ScreenRect r;
    float s = 1;
    if (!ResolveRect(gameObject(), Screen::width(), Screen::height(), r, &s) || s <= 0) return 0;
    // Half the shorter side, in canvas units.
    return std::min(std::fabs(r.width), std::fabs(r.height)) / (2 * s);
}

void QuillomarMapCanvasController::Describe(Fields<QuillomarMapCanvasController>& f) {
    using M = QuillomarMapCanvasController;
    f("playerTransform", &M::playerTransform)("radarDistance", &M::radarDistance).above(0)
     ("hideOutOfRadius", &M::hideOutOfRadius)("useOpacity", &M::useOpacity)
     ("maxRadarDistance", &M::maxRadarDistance).min(0)("rotateMap", &M::rotateMap)("scale", &M::scale).above(0)
     ("minimalOpacity", &M::minimalOpacity).range(0, 1)("mapRect", &M::mapRect)("innerMap", &M::innerMap)
     ("mapArrow", &M::mapArrow)("markerGroup", &M::markerGroup)("innerMapRadius", &M::innerMapRadius);
}

QuillomarMapCanvasController* QuillomarMapCanvasController::Instance(World& world) {
    // The cache is the scene's: a map of another world (a second world alive at once) is
    // looked up again.
    if (_instance && &_instance->world() != &world) _instance.reset();
    if (!_instance) {
        // A map hidden with its HUD (during the intro) is still the scene's map: the markers
        // that start meanwhile must not take it for none and remove themselves.
        const std::vector<QuillomarMapCanvasController*> maps =
            world.FindObjectsOfType<QuillomarMapCanvasController>(true);
        if (maps.empty()) Log::Once(LogLevel::Error, "You should add Map object to your canvas");
        else if (maps.size() == 1) _instance = maps.front();
        else Log::Once(LogLevel::Error, "You have more than one MapCanvasController in the scene.");
    }
    return _instance.get();
}

void QuillomarMapCanvasController::Awake() {
    if (!playerTransform) Log::Error("You must specify the player transform");
    mapRect = GetComponent<UIRect>();
    innerMap = gameObject().GetComponentInChildren<QuillomarInnerMap>(true);
    if (!innerMap) Log::Error("InnerMap component is missing from children");
    mapArrow = gameObject().GetComponentInChildren<QuillomarMapArrow>(true);
    if (!mapArrow) Log::Error("MapArrow component is missing from children");
    markerGroup = gameObject().GetComponentInChildren<QuillomarMarkerGroup>(true);
    if (!markerGroup) Log::Error("MerkerGroup component is missing. It must be a child of InnerMap");
    if (innerMap) innerMapRadius = innerMap->getRadius();
}

void QuillomarMapCanvasController::Update() {
    const Transform* player = playerTransform.get();
    if (!player) return;
    const float yaw = player->eulerAngles().y;
    if (rotateMap) {
        transform().setRotation(Euler(0, 0, yaw));
        if (mapArrow) mapArrow->rotate(Quaternion(1, 0, 0, 0));
    } else if (mapArrow) {
        mapArrow->rotate(Euler(0, 0, -yaw));
    }
}

float QuillomarMapCanvasController::distanceToPlayer(const Vector3& other) const {
    const Vector3 p = playerTransform->position();
    return std::hypot(other.x - p.x, other.z - p.z);
}

void QuillomarMapCanvasController::checkIn(QuillomarMapMarker& marker) {
    if (!playerTransform) return;
    // 1.
    if (!marker.isActive) {
        if (marker.isVisible()) marker.hide();
        return;
    }
    // 2.
    const float R = radarDistance * scale;
    const float M = maxRadarDistance * scale;
    const Vector3 pos = marker.getPosition();
    float d = distanceToPlayer(pos);
    float opacity = 1;
    // 3. Past the range: hidden, or pinned to the rim and faded towards the far limit.
    if (d > R) {
        if (hideOutOfRadius || d > M) {
            if (marker.isVisible()) marker.hide();
            return;
        }
        if (useOpacity) {
            if (M - R <= 0) {
                Log::Error("Max radar distance should be bigger than radar distance");
                return;
            }
            opacity = std::max(minimalOpacity, 1 - (d - R) / (M - R));
        }
        d = R;
    }
    // 4.
    if (!marker.isVisible()) marker.show();
    // 5.
    const Vector3 p = playerTransform->position();
    Vector2 dir(pos.x - p.x, pos.z - p.z);
    const float length = std::hypot(dir.x, dir.y);
    dir = length > 0.00001f ? dir / length : Vector2(0, 0);
    // 6. Inside the rim by half an icon, so a pinned icon stays on the map.
    const float radius = d / R * (innerMapRadius - 0.5f * marker.markerSize);
    // 7.
    marker.setLocalPos(dir * radius);
    marker.setOpacity(opacity);
}

void QuillomarMapMarker::Describe(Fields<QuillomarMapMarker>& f) {
    f("markerSprite", &QuillomarMapMarker::markerSprite)("markerSize", &QuillomarMapMarker::markerSize).above(0)
     ("isActive", &QuillomarMapMarker::isActive)("storyOnly", &QuillomarMapMarker::storyOnly)
     ("markerImage", &QuillomarMapMarker::markerImage);
}

void QuillomarMapMarker::Start() {
    if (markerSprite.empty()) Log::Error(" Please, specify the marker sprite.");
    if (storyOnly && PlayedGameType() != 0) isActive = false;
    GameObject* icon = world().CreateObject("Marker");
    UIRect* rect = icon->AddComponent<UIRect>();
    UIImage* image = icon->AddComponent<UIImage>();
    image->raycastTarget = false;
    markerImage = image;
    QuillomarMapCanvasController* map = QuillomarMapCanvasController::Instance(world());
    if (!map || !map->markerGroup) {
        world().Destroy(icon);
        world().Destroy(&gameObject());
        return;
    }
    icon->transform().SetParent(&map->markerGroup->transform(), false);
    image->sprite = markerSprite;
    icon->transform().setLocalPosition(Vector3(0));
    icon->transform().setLocalScale(Vector3(1));
    rect->anchorMin = rect->anchorMax = rect->pivot = Vector2(0.5f, 0.5f);
    rect->anchoredPosition = Vector2(0, 0);
    rect->sizeDelta = Vector2(markerSize, markerSize);
    hide();
}

void QuillomarMapMarker::Update() {
    QuillomarMapCanvasController* map = QuillomarMapCanvasController::Instance(world());
    if (!map) return;
    map->checkIn(*this);
    // Upright on the screen however the map turns.
    if (UIImage* image = markerImage.get()) image->transform().setRotation(Quaternion(1, 0, 0, 0));
}

void QuillomarMapMarker::OnDisable() {
    // No more check-ins while its object is inactive (a key card taken, a piece placed): the
    // icon must not stay where the object was.
    hide();
}

void QuillomarMapMarker::OnDestroy() {
    if (UIImage* image = markerImage.get()) world().Destroy(&image->gameObject());
}

void QuillomarMapMarker::show() {
    if (UIImage* image = markerImage.get()) image->gameObject().SetActive(true);
}

void QuillomarMapMarker::hide() {
    if (UIImage* image = markerImage.get()) image->gameObject().SetActive(false);
}

bool QuillomarMapMarker::isVisible() const {
    const UIImage* image = markerImage.get();
    return image && image->gameObject().activeSelf();
}

void QuillomarMapMarker::setLocalPos(const Vector2& pos) {
    if (UIImage* image = markerImage.get())
        if (UIRect* rect = image->GetComponent<UIRect>()) rect->anchoredPosition = pos;
}

void QuillomarMapMarker::setOpacity(float opacity) {
    if (UIImage* image = markerImage.get()) image->color = Color(1, 1, 1, opacity);
}

}  // namespace quill
