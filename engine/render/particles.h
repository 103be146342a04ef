// Billboard particle emitters: impacts, smoke, muzzle flashes, blood, bubbles, splashes.
// Particles are simulated on the scaled clock with or without a window.
#pragma once

#include <vector>

#include "engine/assets/asset.h"
#include "engine/math/bounds.h"
#include "engine/render/material.h"
#include "engine/render/render_scene.h"

namespace quill {

struct Particle {
    Vector3 position{0, 0, 0};       // world space, or the emitter's space when not worldSpace
    Vector3 velocity{0, 0, 0};       // metres per second, same space
    float age = 0;                   // seconds since emission
    float lifetime = 1;              // seconds it lives, > 0
    float size = 0.1f;               // metres across at emission
    float rotation = 0;              // degrees about the view axis
    float spin = 0;                  // degrees per second
    Color color{1, 1, 1, 1};         // colour at emission
};

class ParticleEmitter : public RenderComponent {
public:
    bool playOnAwake = true;         // plays when enabled
    bool looping = true;             // false: emits for duration seconds, then stops
    float duration = 5;              // seconds of one play, > 0
    float emissionRate = 10;         // particles per second while playing, >= 0
    int burstCount = 0;              // particles emitted at once when a play starts, >= 0
    float burstInterval = 0;         // seconds between repeated bursts while playing; 0 once
    int maxParticles = 1000;         // live particles kept, 1..100000
    float startLifetime = 1;         // seconds, > 0
    float lifetimeVariation = 0;     // 0..1: lifetimes shortened by up to this fraction
    float startSpeed = 5;            // metres per second along the emission direction
    float speedVariation = 0;        // 0..1: speeds lowered by up to this fraction
    float startSize = 0.1f;          // metres across, >= 0
    float sizeVariation = 0;         // 0..1: sizes lowered by up to this fraction
    float endSize = 1;               // size at the end of life as a factor of the start size, >= 0
    Color startColor{1, 1, 1, 1};
    Color endColor{1, 1, 1, 1};      // multiplies startColor at the end of life ([1,1,1,0] fades out)
    float gravity = 0;               // multiples of 9.81 m/s^2 pulling down (negative floats up)
    float drag = 0;                  // 1/s: fraction of speed lost per second, >= 0
    float spreadAngle = 25;          // degrees from the object's +Z that directions scatter, 0..180
    float shapeRadius = 0;           // metres: particles start inside this sphere, >= 0
    float startRotation = 0;         // degrees: random start angle in 0..this, 0..360
    float spin = 0;                  // degrees per second: random in -spin..spin
    bool worldSpace = true;          // false: particles move with the object
    bool additive = false;           // adds light (flashes, sparks) instead of blending (smoke, blood)
    bool lit = false;                // lit by the scene's lights (dust, smoke) or full colour
    float stretch = 0;               // seconds: billboards stretched along motion by speed x this
    Asset<TextureData> texture;      // none: "particle", a soft round dot

    static void Describe(Fields<ParticleEmitter>& f) {
        f("playOnAwake", &ParticleEmitter::playOnAwake)("looping", &ParticleEmitter::looping)(
            "duration", &ParticleEmitter::duration).above(0)("emissionRate", &ParticleEmitter::emissionRate).min(0)(
            "burstCount", &ParticleEmitter::burstCount).min(0)("burstInterval", &ParticleEmitter::burstInterval)(
            "maxParticles", &ParticleEmitter::maxParticles).range(1, 100000)("startLifetime", &ParticleEmitter::startLifetime).above(0)(
            "lifetimeVariation", &ParticleEmitter::lifetimeVariation).range(0, 1)("startSpeed", &ParticleEmitter::startSpeed)(
            "speedVariation", &ParticleEmitter::speedVariation).range(0, 1)("startSize", &ParticleEmitter::startSize).min(0)(
            "sizeVariation", &ParticleEmitter::sizeVariation).range(0, 1)("endSize", &ParticleEmitter::endSize).min(0)(
            "startColor", &ParticleEmitter::startColor)("endColor", &ParticleEmitter::endColor)(
            "gravity", &ParticleEmitter::gravity)("drag", &ParticleEmitter::drag).min(0)(
            "spreadAngle", &ParticleEmitter::spreadAngle).range(0, 180)("shapeRadius", &ParticleEmitter::shapeRadius).min(0)(
            "startRotation", &ParticleEmitter::startRotation).range(0, 360)("spin", &ParticleEmitter::spin)(
            "worldSpace", &ParticleEmitter::worldSpace)("additive", &ParticleEmitter::additive)(
            "lit", &ParticleEmitter::lit)("stretch", &ParticleEmitter::stretch)("texture", &ParticleEmitter::texture);
        f.operation("Play", &ParticleEmitter::Play)
            .operation("Stop", &ParticleEmitter::Stop)
            .operation("Clear", &ParticleEmitter::Clear)
            .operation("Emit", &ParticleEmitter::Emit);
    }

    void OnEnable() override;
    void OnDisable() override;

    // Starts emitting (with the burst); Stop ends emission and lets live particles die.
    void Play();
    void Stop();
    // Removes every live particle.
    void Clear();
    // Emits count particles now from the object's current pose, playing or not.
    void Emit(int count);
    bool isPlaying() const { return playing_; }
    int particleCount() const { return int(particles_.size()); }

    // Live particles, oldest first; edits (positions, velocities) are kept.
    std::vector<Particle>& particles() { return particles_; }
    const std::vector<Particle>& particles() const { return particles_; }

    // One step of dt seconds: emission, motion, ageing.
    void Simulate(float dt);
    // The colour and size of a particle at its age.
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;
    // World box around the live particles (invalid when there are none).
    const Bounds& bounds() const { return bounds_; }
    // World position of a particle.
    Vector3 WorldPosition(const Particle& p) const;

private:
    void EmitOne(const Matrix4& pose, const Vector3& origin);
    std::vector<Particle> particles_;
    bool playing_ = false;
    float playTime_ = 0;             // seconds since Play
    float emitDebt_ = 0;             // fraction of a particle owed to emissionRate
    float nextBurst_ = 0;            // playTime_ of the next repeated burst
    Bounds bounds_;
};

}  // namespace quill
