// The world's animation pass: every enabled animator, then every legacy animation, after
// the updates and routines and before the late updates (bones are bent in late update).
#pragma once

#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"

namespace quill {

class Animator;
class Animation;

class AnimationSystem : public WorldSystem {
public:
    explicit AnimationSystem(World& world) : world_(world) {}

    void Add(Animator* a);
    void Remove(Animator* a);
    void Add(Animation* a);
    void Remove(Animation* a);

    void AfterRoutines() override;

private:
    World& world_;
    std::vector<Ref<Animator>> animators_;     // in the order they were enabled
    std::vector<Ref<Animation>> animations_;
    // The copies a pass walks, kept so that a frame allocates nothing.
    std::vector<Ref<Animator>> walkAnimators_;
    std::vector<Ref<Animation>> walkAnimations_;
};

}  // namespace quill
