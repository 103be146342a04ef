// Level geometry that moves back and forth forever by its transform: elevators go up and
// down, platforms travel along the world diagonal (-1, 0, 1) and turn by their z. Spent
// casings that land on either go straight back to the pool.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"

namespace quill {

class QuillomarMovingElevator : public Component {
public:
    Ref<Transform> pointB;     // the lower turning point; only its height is used
    Vector3 pointA{0, 0, 0};   // the upper turning point; the start position
    float speed = 1;           // metres per 1/60 s
    float direction = 1;       // +1 up, -1 down
    Ref<Transform> myTransform;

    static void Describe(Fields<QuillomarMovingElevator>& f) {
        f("pointB", &QuillomarMovingElevator::pointB)("speed", &QuillomarMovingElevator::speed)(
            "direction", &QuillomarMovingElevator::direction);
    }
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
};

class QuillomarMovingPlatform : public Component {
public:
    Ref<Transform> pointB;   // the far turning point; only its z is used
    Ref<Transform> pointA;   // the near turning point; only its z is used
    float speed = 1;         // metres per 1/60 s along each moving axis
    float direction = 1;     // +1 towards pointB, -1 towards pointA
    Ref<Transform> myTransform;

    static void Describe(Fields<QuillomarMovingPlatform>& f) {
        f("pointB", &QuillomarMovingPlatform::pointB)("pointA", &QuillomarMovingPlatform::pointA)(
            "speed", &QuillomarMovingPlatform::speed)("direction", &QuillomarMovingPlatform::direction);
    }
    void Start() override;
    void Update() override;
    void OnCollisionEnter(const Collision& collision) override;
};

}  // namespace quill
