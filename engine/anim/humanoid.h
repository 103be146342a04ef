// The humanoid bone map of a model: which transforms are its head, chest, hands...
//
// A model is humanoid when its animator's object carries HumanoidBones. A bone left
// unset there is the first descendant named as the bone is ("Head", "LeftUpperArm"), so
// a rig that follows the conventional names only needs the empty component. The animator
// writes every mapped bone's rotation each frame (its rest rotation unless a clip turns
// it), so bends added in late update never pile up from frame to frame.
#pragma once

#include <array>

#include "engine/assets/fields.h"
#include "engine/core/component.h"

namespace quill {

enum class HumanBone {
    Hips, Spine, Chest, Neck, Head,
    LeftUpperArm, LeftLowerArm, LeftHand,
    RightUpperArm, RightLowerArm, RightHand,
    LeftUpperLeg, LeftLowerLeg, LeftFoot,
    RightUpperLeg, RightLowerLeg, RightFoot,
    Count
};

template <> struct EnumNames<HumanBone> {
    static constexpr const char* names[] = {
        "Hips", "Spine", "Chest", "Neck", "Head",
        "LeftUpperArm", "LeftLowerArm", "LeftHand",
        "RightUpperArm", "RightLowerArm", "RightHand",
        "LeftUpperLeg", "LeftLowerLeg", "LeftFoot",
        "RightUpperLeg", "RightLowerLeg", "RightFoot"};
};

class HumanoidBones : public Component {
public:
    // Optional: a bone's transform when it is not named as the bone.
    Ref<Transform> hips, spine, chest, neck, head;
    Ref<Transform> leftUpperArm, leftLowerArm, leftHand, rightUpperArm, rightLowerArm, rightHand;
    Ref<Transform> leftUpperLeg, leftLowerLeg, leftFoot, rightUpperLeg, rightLowerLeg, rightFoot;

    static void Describe(Fields<HumanoidBones>& f);

    // The bone's transform: the field, else a descendant by the bone's name; null if neither.
    Transform* Resolve(HumanBone bone) const;
    // Every bone resolved, null where the model has none.
    std::array<Transform*, size_t(HumanBone::Count)> ResolveAll() const;

private:
    const Ref<Transform>& Slot(HumanBone bone) const;
};

}  // namespace quill
