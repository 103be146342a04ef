// The animation pass of the frame and the registry of enabled animated components.
#include "engine/anim/anim_system.h"

#include <algorithm>

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"

namespace quill {

// Holds the enabled animators and legacy animations and, once the routines have run, advances
// those that are still alive and active, animators first. Components enter and leave the lists
// from their own OnEnable and OnDisable. Adding one that is already listed changes nothing, so it
// cannot advance twice in a pass.
void AnimationSystem::Add(Animator* a) {
    if (std::find(animators_.begin(), animators_.end(), Ref<Animator>(a)) == animators_.end())
        animators_.push_back(a);
}

void AnimationSystem::Remove(Animator* a) {
    // Entries whose component is already gone are dropped in the same sweep.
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
    walkAnimators_.assign(animators_.begin(), animators_.end());
    for (const Ref<Animator>& r : walkAnimators_)
        if (Animator* a = r.get(); a && a->isActiveAndEnabled())
            a->Advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? t.unscaledDeltaTime : t.deltaTime);
    // Copied after the animators ran, so an animation enabled by one of their events still
    // advances in this pass.
    walkAnimations_.assign(animations_.begin(), animations_.end());
    for (const Ref<Animation>& r : walkAnimations_)
        if (Animation* a = r.get(); a && a->isActiveAndEnabled()) a->Advance(t.deltaTime);
}

}  // namespace quill
