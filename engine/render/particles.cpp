// Particle emission and motion.
#include "engine/render/particles.h"

#include <algorithm>

#include "engine/core/game_object.h"

namespace quill {


// Emits particles into a vector and advances them by a time step. Play resets the clocks and fires
// the first burst; Simulate then moves and ages what is alive, drops the expired, rebuilds the
// bounds and only afterwards emits what the rate and the repeated bursts owe. That order matters
// because Emit grows the box that Simulate has just rebuilt. Disabling stops and clears the
// emitter before it leaves the render scene.
void ParticleEmitter::OnEnable() {
    RenderComponent::OnEnable();
    if (playOnAwake) Play();
}

void ParticleEmitter::OnDisable() {
    playing_ = false;
    Clear();
    RenderComponent::OnDisable();
}

void ParticleEmitter::Play() {
    playing_ = true;
    playTime_ = 0;
    emitDebt_ = 0;
    nextBurst_ = burstInterval;
    if (burstCount > 0) Emit(burstCount);
}

void ParticleEmitter::Stop() { playing_ = false; }

void ParticleEmitter::Clear() {
    particles_.clear();
    bounds_ = {};
}

void ParticleEmitter::Emit(int count) {
    if (count <= 0) return;
    const Matrix4 pose = transform().localToWorldMatrix();
    const Vector3 origin = transform().position();
    // The cap is tested for each particle, so a burst larger than the room left is cut short and
    // older particles stay.
    for (int i = 0; i < count && int(particles_.size()) < std::max(1, maxParticles); ++i) EmitOne(pose, origin);
    // New particles sit at the end of the vector, so growing the box by the last count entries
    // covers them without a full rebuild.
    for (size_t i = particles_.size() - std::min<size_t>(particles_.size(), size_t(count)); i < particles_.size(); ++i) {
        const float r = SizeOf(particles_[i]) * 0.5f;
        const Vector3 p = WorldPosition(particles_[i]);
        bounds_.Encapsulate(p - Vector3(r));
        bounds_.Encapsulate(p + Vector3(r));
    }
}

void ParticleEmitter::EmitOne(const Matrix4& pose, const Vector3& origin) {
    RandomGenerator& rng = world().random;
    Particle p;
    // A direction inside the cone around +Z, uniform over the cap of the sphere.
    const float cosSpread = std::cos(Clamp(spreadAngle, 0.0f, 180.0f) * kDeg2Rad);
    // An even draw of the cosine spreads directions evenly over the cap, where an even draw of the
    // angle would crowd the axis. At 90 degrees cosSpread is 0, so a draw of 0.5 gives cosTheta
    // 0.5, which is 60 degrees off the axis.
    const float cosTheta = 1 - rng.value() * (1 - cosSpread);
    const float sinTheta = std::sqrt(std::max(0.0f, 1 - cosTheta * cosTheta));
    const float phi = rng.value() * 2 * kPi;
    const Vector3 dir(sinTheta * std::cos(phi), sinTheta * std::sin(phi), cosTheta);
    Vector3 start(0);
    if (shapeRadius > 0) {
        // Points of the cube outside the unit sphere are drawn again, which keeps the density even
        // through the volume.
        do start = Vector3(rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f), rng.range(-1.0f, 1.0f));
        while (SqrMagnitude(start) > 1);
        start *= shapeRadius;
    }
    const float speed = startSpeed * (1 - Clamp01(speedVariation) * rng.value());
    if (worldSpace) {
        p.position = Vector3(pose * Vector4(start, 1));
        // Only the rotation is applied, so the object's scale changes the start offset but not the
        // speed.
        p.velocity = transform().rotation() * dir * speed;
        if (shapeRadius <= 0) p.position = origin;
    } else {
        p.position = start;
        p.velocity = dir * speed;
    }
    // The floor keeps the division by lifetime in ColorOf and SizeOf finite.
    p.lifetime = std::max(1e-3f, startLifetime * (1 - Clamp01(lifetimeVariation) * rng.value()));
    p.size = std::max(0.0f, startSize * (1 - Clamp01(sizeVariation) * rng.value()));
    p.rotation = rng.value() * startRotation;
    p.spin = rng.range(-spin, spin);
    p.color = startColor;
    particles_.push_back(p);
}

Color ParticleEmitter::ColorOf(const Particle& p) const {
    const float t = Clamp01(p.age / p.lifetime);
    return {p.color.r * LerpUnclamped(1, endColor.r, t), p.color.g * LerpUnclamped(1, endColor.g, t),
            p.color.b * LerpUnclamped(1, endColor.b, t), p.color.a * LerpUnclamped(1, endColor.a, t)};
}

float ParticleEmitter::SizeOf(const Particle& p) const {
    return p.size * LerpUnclamped(1, std::max(0.0f, endSize), Clamp01(p.age / p.lifetime));
}

Vector3 ParticleEmitter::WorldPosition(const Particle& p) const {
    return worldSpace ? p.position : transform().TransformPoint(p.position);
}

void ParticleEmitter::Simulate(float dt) {
    if (dt > 0 && !particles_.empty()) {
        Vector3 g(0, -9.81f * gravity, 0);
        if (!worldSpace) g = Inverse(transform().rotation()) * g;
        // Clamped so that strong drag stops a particle instead of reversing it: drag 4 with dt 0.5
        // gives 0, not -1.
        const float keep = std::max(0.0f, 1 - drag * dt);
        for (Particle& p : particles_) {
            p.velocity = (p.velocity + g * dt) * keep;
            p.position += p.velocity * dt;
            p.age += dt;
            p.rotation += p.spin * dt;
        }
        std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });
    }
    bounds_ = {};
    if (!particles_.empty()) {
        const Matrix4 pose = worldSpace ? Matrix4(1) : transform().localToWorldMatrix();
        float largest = 0;
        for (const Particle& p : particles_) {
            bounds_.Encapsulate(Vector3(pose * Vector4(p.position, 1)));
            largest = std::max(largest, SizeOf(p));
        }
        bounds_.Expand(largest * 0.5f + 0.01f);
    }
    if (playing_ && dt > 0) {
        // New particles start where the emitter is now and move from the next step.
        playTime_ += dt;
        emitDebt_ += std::max(0.0f, emissionRate) * dt;
        // At 10 per second and dt 0.25 the debt is 2.5: two are emitted and 0.5 carries over, so
        // low rates still emit in time.
        const int n = int(emitDebt_);
        emitDebt_ -= float(n);
        Emit(n);
        // A long step catches up on each burst it passed: with interval 0.5, a first step of 1.25
        // fires those due at 0.5 and 1.0.
        if (burstInterval > 0 && burstCount > 0)
            while (playTime_ >= nextBurst_) {
                Emit(burstCount);
                nextBurst_ += burstInterval;
            }
        if (!looping && playTime_ >= duration) playing_ = false;
    }
}

}  // namespace quill
