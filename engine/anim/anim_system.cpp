// The animation pass of the frame and the registry of enabled animated components.
#include "engine/anim/anim_system.h"

#include <algorithm>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"

namespace quill {

void AnimationSystem::Add(Animator* a) {
    if (std::find(animators_.begin(), animators_.end(), Ref<Animator>(a)) == animators_.end())
        animators_.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
    std::erase_if(animators_, [a](const Ref<Animator>& r) { return r.get() == a || !r; });
}

void AnimationSystem::Add(Animation* a) {
    if (std::find(animations_.begin(), animations_.end(), Ref<Animation>(a)) == animations_.end())
        animations_.push_back(a);
}

void AnimationSystem::Remove(Animation* a) {
    std::erase_if(animations_, [a](const Ref<Animation>& r) { return r.get() == a || !r; });
}

void AnimationSystem::AfterRoutines() {
    const TimeState& t = world_.time;
    // Event receivers may enable or disable animated components: walk a copy.
    const std::vector<Ref<Animator>> animators = animators_;
    for (const Ref<Animator>& r : animators)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled())
            a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
    const std::vector<Ref<Animation>> animations = animations_;
    for (const Ref<Animation>& r : animations)
        if (Animation* a = r.get(); a && a->isActiveAndEnabled()) a->Advance(t.deltaTime);
}

}  // namespace quill
