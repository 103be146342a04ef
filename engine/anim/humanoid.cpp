// Bone lookup: the listed transform or the descendant with the bone's conventional name.
#include "engine/anim/humanoid.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/game_object.h"

namespace quill {
namespace {

// Finds the transforms that stand for a model's bones. Resolve takes the field that Slot picks for
// a bone and, when that yields null, has FindByName search below the component's own transform;
// ResolveAll repeats this for each bone. The search goes depth first, so a match deep under an
// early child wins over a later sibling, and the starting transform itself is not compared.
Transform* FindByName(const Transform& root, const char* name) {
    for (Transform* child : root.children()) {
        if (child->gameObject().name == name) return child;
        if (Transform* deeper = FindByName(*child, name)) return deeper;
    }
    return nullptr;
}

}  // namespace

void HumanoidBones::Describe(Fields<HumanoidBones>& f) {
    f("hips", &HumanoidBones::hips)("spine", &HumanoidBones::spine)("chest", &HumanoidBones::chest)
     ("neck", &HumanoidBones::neck)("head", &HumanoidBones::head)
     ("leftUpperArm", &HumanoidBones::leftUpperArm)("leftLowerArm", &HumanoidBones::leftLowerArm)
     ("leftHand", &HumanoidBones::leftHand)("rightUpperArm", &HumanoidBones::rightUpperArm)
     ("rightLowerArm", &HumanoidBones::rightLowerArm)("rightHand", &HumanoidBones::rightHand)
     ("leftUpperLeg", &HumanoidBones::leftUpperLeg)("leftLowerLeg", &HumanoidBones::leftLowerLeg)
     ("leftFoot", &HumanoidBones::leftFoot)("rightUpperLeg", &HumanoidBones::rightUpperLeg)
     ("rightLowerLeg", &HumanoidBones::rightLowerLeg)("rightFoot", &HumanoidBones::rightFoot);
}

// The entries stand in the order of HumanBone, because the enum value is the index: LeftHand is 7
// and picks slots[7].
const Ref<Transform>& HumanoidBones::Slot(HumanBone bone) const {
    const Ref<Transform>* slots[] = {&hips, &spine, &chest, &neck, &head,
                                     &leftUpperArm, &leftLowerArm, &leftHand,
                                     &rightUpperArm, &rightLowerArm, &rightHand,
                                     &leftUpperLeg, &leftLowerLeg, &leftFoot,
                                     &rightUpperLeg, &rightLowerLeg, &rightFoot};
    // Stops the build when a bone is added without a slot; two swapped entries would still
    // compile.
    static_assert(std::size(slots) == size_t(HumanBone::Count));
    return *slots[size_t(bone)];
}

Transform* HumanoidBones::Resolve(HumanBone bone) const {
    // Count is no bone: it would index one past the last slot and the last name.
    if (bone == HumanBone::Count) return nullptr;
    if (Transform* t = Slot(bone).get()) return t;
    return FindByName(transform(), EnumNames<HumanBone>::names[size_t(bone)]);
}

std::array<Transform*, size_t(HumanBone::Count)> HumanoidBones::ResolveAll() const {
    std::array<Transform*, size_t(HumanBone::Count)> out{};
    for (size_t i = 0; i < out.size(); ++i) out[i] = Resolve(HumanBone(i));
    return out;
}


}  // namespace quill
