// Shifts the whole scene back towards the origin when the player wanders far from it, so
// positions keep their precision on long walks.
#include "game/player/world_recenter.h"

#include "engine/assets/field_codecs.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/render/particles.h"

namespace quill {

void QuillomarWorldRecenter::Describe(Fields<QuillomarWorldRecenter>& f) {
    using R = QuillomarWorldRecenter;
    f("objects", &R::objects)("threshold", &R::threshold).above(0)("refreshTerrain", &R::refreshTerrain)
     ("worldRecenterTime", &R::worldRecenterTime)("numParticlesAlive", &R::numParticlesAlive);
}

void QuillomarWorldRecenter::LateUpdate() {
    const Vector3 at = transform().position();
    if (std::sqrt(at.x * at.x + at.z * at.z) <= threshold) return;
    worldRecenterTime = Time::time();
    if (Time::timeScale() > 0) ShiftWorld({-at.x, 0, -at.z});
}

void QuillomarWorldRecenter::ShiftWorld(const Vector3& shift) {
    objects.clear();
    for (GameObject* root : world().RootObjects()) {
        if (root->layer() == kStayLayer) continue;
        root->transform().setPosition(root->transform().position() + shift);
        objects.emplace_back(root);
    }
    // Particles in the emitter's own space already moved with their object.
    numParticlesAlive = 0;
    for (ParticleEmitter* emitter : world().FindObjectsOfType<ParticleEmitter>(true)) {
        if (!emitter->worldSpace) continue;
        for (Particle& p : emitter->particles()) p.position += shift;
        numParticlesAlive += int(emitter->particles().size());
    }
}

}  // namespace quill
