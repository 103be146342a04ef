// A prop with health that breaks when it runs out: a burst of its particles, its sound, and
// it disappears once the last particle has gone.
#pragma once

#include "engine/assets/fields.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"
#include "game/weapons/damage_receivers.h"

namespace quill {

class BoxCollider;
class ParticleEmitter;
class RenderComponent;

class QuillomarBreakableObject : public Component, public PropDamageReceiver {
public:
    float hitPoints = 150;
    Ref<ParticleEmitter> breakParticles;  // the one on the same object unless set
    bool broken = false;
    Ref<Transform> myTransform;

    static void Describe(Fields<QuillomarBreakableObject>& f);

    void Awake() override;
    Kind damageKind() const override { return Kind::Breakable; }
    void ApplyDamage(float damage) override;

private:
    // Frees what stuck in the broken prop, then removes it when its burst is over.
    Routine CleanUp();

    Ref<RenderComponent> mesh_;
    Ref<BoxCollider> box_;
};

}  // namespace quill
