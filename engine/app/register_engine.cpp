// The composition of the engine: each module registers what scenes can name.
#include "engine/app/register_engine.h"

#include "engine/anim/register_anim.h"
#include "engine/assets/register_assets.h"
#include "engine/audio/register_audio.h"
#include "engine/nav/register_nav.h"
#include "engine/physics/register_physics.h"
#include "engine/render/register_render.h"
#include "engine/ui/register_ui.h"

namespace quill {

void RegisterEngine() {
    static bool done = false;
    if (done) return;
    done = true;
    RegisterAssets();
    RegisterPhysics();
    RegisterAudio();
    RegisterRender();
    RegisterAnim();
    RegisterNav();
    RegisterUI();
}

}  // namespace quill
