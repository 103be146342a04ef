// Surface friction and bounce of a collider, and the rules by which two surfaces combine.
#pragma once

#include "engine/assets/fields.h"

namespace quill {

// When the two surfaces ask for different rules, the later one in this list wins.
enum class PhysicMaterialCombine { Average, Minimum, Multiply, Maximum };

template <> struct EnumNames<PhysicMaterialCombine> {
    static constexpr const char* names[] = {"Average", "Minimum", "Multiply", "Maximum"};
};

// Static friction holds while the two surfaces slip slower than 0.05 m/s, dynamic above.
struct PhysicMaterial {
    float dynamicFriction = 0.6f;  // friction while sliding, >= 0 (0 ice, 1 rubber)
    float staticFriction = 0.6f;   // friction at rest, >= 0
    float bounciness = 0;          // 0 (no bounce) .. 1 (keeps all its speed)
    PhysicMaterialCombine frictionCombine = PhysicMaterialCombine::Average;
    PhysicMaterialCombine bounceCombine = PhysicMaterialCombine::Average;

    static void Describe(Fields<PhysicMaterial>& f) {
        f("dynamicFriction", &PhysicMaterial::dynamicFriction).min(0)("staticFriction", &PhysicMaterial::staticFriction).min(0)
         ("bounciness", &PhysicMaterial::bounciness).range(0, 1)("frictionCombine", &PhysicMaterial::frictionCombine)
         ("bounceCombine", &PhysicMaterial::bounceCombine);
    }
    bool operator==(const PhysicMaterial&) const = default;
};

// The value two touching surfaces use, by the rule of higher rank of the two.
inline float CombineMaterialValue(float a, PhysicMaterialCombine ruleA, float b, PhysicMaterialCombine ruleB) {
    switch (ruleA > ruleB ? ruleA : ruleB) {
        case PhysicMaterialCombine::Minimum: return a < b ? a : b;
        case PhysicMaterialCombine::Multiply: return a * b;
        case PhysicMaterialCombine::Maximum: return a > b ? a : b;
        default: return (a + b) * 0.5f;
    }
}

}  // namespace quill
