// The radar minimap on the HUD: a round map around the player where world objects that carry
// a marker show as small icons by their distance and bearing on the ground plane. Markers past
// the radar's range hide or sit on the rim, fading with distance; the map turns with the
// player (the arrow stays put) or stays north-up (the arrow turns).
#pragma once

#include <string>

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/game_object.h"
#include "engine/math/math.h"

namespace quill {

class QuillomarMapMarker;
class UIImage;
class UIRect;

// The round area of the map; its radius is half its shorter side.
class QuillomarInnerMap : public Component {
public:
    Ref<UIRect> _innerMapRect;  // its own, taken on first use

    static void Describe(Fields<QuillomarInnerMap>& f) { f("_innerMapRect", &QuillomarInnerMap::_innerMapRect); }
    // Canvas units.
    float getRadius();
};

// The player's arrow in the middle of the map.
class QuillomarMapArrow : public Component {
public:
    Ref<UIRect> _arrowRect;

    static void Describe(Fields<QuillomarMapArrow>& f) { f("_arrowRect", &QuillomarMapArrow::_arrowRect); }
    void Awake() override { _arrowRect = GetComponent<UIRect>(); }
    void rotate(const Quaternion& q) { transform().setRotation(q); }
};

// The parent of every marker's icon, inside the inner map.
class QuillomarMarkerGroup : public Component {
public:
    Ref<UIRect> _rectTransform;

    static void Describe(Fields<QuillomarMarkerGroup>& f) { f("_rectTransform", &QuillomarMarkerGroup::_rectTransform); }
    void Awake() override { _rectTransform = GetComponent<UIRect>(); }
};

class QuillomarMapCanvasController : public Component {
public:
    Ref<Transform> playerTransform;  // scene: the player
    float radarDistance = 10;        // metres shown inside the map, > 0
    bool hideOutOfRadius = true;     // hide markers past radarDistance instead of pinning them to the rim
    bool useOpacity = true;          // fade pinned markers with distance
    float maxRadarDistance = 10;     // metres: past it markers always hide
    bool rotateMap = false;          // turn the map with the player
    float scale = 1;                 // multiplies both distances, > 0
    float minimalOpacity = 0.3f;     // the faintest a pinned marker gets, 0..1

    // --- found at wake-up ---
    Ref<UIRect> mapRect;
    Ref<QuillomarInnerMap> innerMap;
    Ref<QuillomarMapArrow> mapArrow;
    Ref<QuillomarMarkerGroup> markerGroup;
    float innerMapRadius = 0;  // canvas units

    static Ref<QuillomarMapCanvasController> _instance;

    static void Describe(Fields<QuillomarMapCanvasController>& f);

    // The map of the scene, found on first use; none (with an error) when there is no map or
    // more than one.
    static QuillomarMapCanvasController* Instance(World& world);

    void Awake() override;
    void Update() override;

    // Places one marker's icon for this frame.
    void checkIn(QuillomarMapMarker& marker);
    // Metres between the player and other on the ground plane (x and z only).
    float distanceToPlayer(const Vector3& other) const;
};

// On a world object that shows on the map. It makes its own icon under the marker group; put
// it on a small child of the object, since a scene without a map removes the object it is on.
// The icon hides while the marker's object is inactive and shows again when it comes back.
// The story's objectives mean nothing in the faction war and wave survival: a storyOnly
// marker stays inactive there (the mode is fixed for the scene's life; changing it reloads).
class QuillomarMapMarker : public Component {
public:
    std::string markerSprite;  // scene: the icon, content/sprites/NAME.png
    float markerSize = 6.5f;   // canvas units, > 0
    bool isActive = true;      // shown only while set
    bool storyOnly = false;    // scene: a story objective, off the map in the other game modes
    Ref<UIImage> markerImage;  // the icon it made

    static void Describe(Fields<QuillomarMapMarker>& f);

    void Start() override;
    void Update() override;
    void OnDisable() override;
    void OnDestroy() override;

    void show();
    void hide();
    bool isVisible() const;
    Vector3 getPosition() const { return transform().position(); }
    void setLocalPos(const Vector2& pos);
    void setOpacity(float opacity);
};

}  // namespace quill
