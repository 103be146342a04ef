// Breaking: the burst, the sound, hiding, and the clean-up that frees stuck marks and arrows.
#include "game/world/breakable_object.h"

#include "engine/assets/field_codecs.h"
#include "engine/audio/audio_source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/particles.h"
#include "game/weapons/pickups.h"
#include "game/weapons/weapon_effects.h"
#include "game/world/prop_parts.h"

namespace quill {

void QuillomarBreakableObject::Describe(Fields<QuillomarBreakableObject>& f) {
    using B = QuillomarBreakableObject;
    f("hitPoints", &B::hitPoints)("breakParticles", &B::breakParticles)("broken", &B::broken)
     ("myTransform", &B::myTransform);
    f.operation("ApplyDamage", &B::ApplyDamage);
}

// Found on waking rather than at the first frame: a blast may reach the prop before that.
void QuillomarBreakableObject::Awake() {
    myTransform = &transform();
    if (!breakParticles) breakParticles = GetComponent<ParticleEmitter>();
    mesh_ = PropMesh(gameObject());
    box_ = GetComponent<BoxCollider>();
}

void QuillomarBreakableObject::ApplyDamage(float damage) {
    hitPoints -= damage;
    if (hitPoints > 0 || broken) return;
    if (ParticleEmitter* burst = breakParticles.get()) burst->Emit(EmitCount(*burst));
    if (AudioSource* sound = GetComponent<AudioSource>()) {
        sound->pitch = Random::Range(0.95f * Time::timeScale(), Time::timeScale());
        sound->Play();
    }
    if (RenderComponent* mesh = mesh_.get()) mesh->setEnabled(false);
    if (BoxCollider* box = box_.get()) box->setEnabled(false);
    broken = true;
    StartRoutine("CleanUp", CleanUp());
}

Routine QuillomarBreakableObject::CleanUp() {
    while (broken) {
        co_await WaitForSeconds{0.1f};
        FreePickupMarksAndArrows(gameObject());
        ParticleEmitter* burst = breakParticles.get();
        if (!burst) co_return;  // nothing to wait for: it stays, hidden and without its collider
        if (burst->particleCount() == 0) {
            world().Destroy(&gameObject());
            co_return;
        }
    }
}

}  // namespace quill
