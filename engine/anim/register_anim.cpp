// Makes the animation components, clips and animator controllers known.
#include "engine/anim/register_anim.h"

#include "engine/anim/animation.h"
#include "engine/anim/animator.h"
#include "engine/anim/clip.h"
#include "engine/anim/controller.h"
#include "engine/anim/humanoid.h"
#include "engine/assets/registry.h"

namespace quill {

// Registers the component types and pairs each of the two asset types with its static Load
// function, which is how the asset library can read a clip or a controller.
void RegisterAnim() {
    RegisterComponent<Animation>();
    RegisterComponent<Animator>();
    RegisterComponent<HumanoidBones>();
    AssetLibrary::RegisterLoader<AnimationClip>(&AnimationClip::Load);
    AssetLibrary::RegisterLoader<AnimatorController>(&AnimatorController::Load);
}

}  // namespace quill
