// Particle emitters without a window: emission, bursts, motion, colour over life and the clock.
#include <gtest/gtest.h>

#include "engine/core/time.h"
#include "engine/render/particles.h"
#include "tests/support/test_world.h"

namespace quill {
namespace {

// Builds a one-object scene from JSON and hands back its emitter, which the tests fill either with
// Emit, for a fixed number, or with Play, for timed emission and bursts. Time then passes through
// the TestWorld's steps, or through Simulate for a chosen interval, and the results are read from
// the particle list. Automatic play is switched off here so that nothing is emitted before a test
// asks for it; the test of automatic play loads its own scene. The pointer is usable only while
// the TestWorld lives.
ParticleEmitter* Make(TestWorld& t, const std::string& fields, const char* transform = "{}") {
    // The fields are spliced in as bare JSON members without braces. With none given, the comma is
    // left out too, or the JSON would be invalid.
    const std::string error = t.Load(std::string(R"([{"name": "Fx", "transform": )") + transform +
                                     R"(, "components": [{"type": "ParticleEmitter", "playOnAwake": false)" +
                                     (fields.empty() ? "" : ", " + fields) + "}]}]");
    // ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(error, "");
    return t.Get<ParticleEmitter>("Fx");
}

TEST(ParticleEmitter, EmitAddsParticlesUpToTheCap) {
    TestWorld t;
    ParticleEmitter* e = Make(t, R"("maxParticles": 50, "startLifetime": 5)");
    e->Emit(30);
    EXPECT_EQ(e->particleCount(), 30);
    // 30 + 30 would be 60, so ten of these find no room.
    e->Emit(30);
    EXPECT_EQ(e->particleCount(), 50);
    t.Step();
    EXPECT_EQ(e->particleCount(), 50) << "not playing: nothing more is emitted";
    // Calls Emit by name without an argument. The pool is already full, so what counts is that the
    // call is accepted.
    ASSERT_TRUE(e->CallOperation("Emit", nullptr));
    e->Clear();
    EXPECT_EQ(e->particleCount(), 0);
}

TEST(ParticleEmitter, ParticlesFlyAgeAndDie) {
    TestWorld t(0.1f);
    ParticleEmitter* e = Make(t, R"("startLifetime": 1, "startSpeed": 2, "spreadAngle": 0, "startSize": 0.5,
        "endSize": 3, "startColor": [1, 0.5, 0, 1], "endColor": [1, 1, 1, 0])", R"({"position": [0, 1, 0], "rotation": [0, 90, 0]})");
    e->Emit(3);
    t.Step(5);  // half a second
    ASSERT_EQ(e->particleCount(), 3);
    // Refers into the emitter's own list, so it is not used after the next Step.
    const Particle& p = e->particles()[0];
    EXPECT_NEAR(p.position.x, 1.0f, 1e-3f) << "thrown along the emitter's forward (+X after a 90 degree yaw)";
    EXPECT_NEAR(p.position.y, 1.0f, 1e-3f);
    // The end size is a factor on the start size, not a size of its own: half way from 1 to 3 is
    // 2, times 0.5 gives 1.
    EXPECT_NEAR(e->SizeOf(p), 0.5f * 2.0f, 1e-3f) << "half way from 1x to 3x";
    const Color c = e->ColorOf(p);
    // The end colour multiplies as well: green stays 0.5 * 1. Blending straight from 0.5 to 1
    // would give 0.75.
    EXPECT_NEAR(c.g, 0.5f, 1e-3f);
    EXPECT_NEAR(c.a, 0.5f, 1e-3f) << "half faded";
    EXPECT_TRUE(e->bounds().valid());
    // Eleven steps make 1.1 s, clearly past the lifetime of 1 s, so rounding in the summed steps
    // cannot decide the result.
    t.Step(6);
    EXPECT_EQ(e->particleCount(), 0);
    EXPECT_FALSE(e->bounds().valid());
}

TEST(ParticleEmitter, GravityPullsAndDragSlows) {
    TestWorld t(0.01f);
    ParticleEmitter* falling = Make(t, R"("startLifetime": 5, "startSpeed": 0, "gravity": 1)");
    falling->Emit(1);
    t.StepSeconds(1);
    // A gravity of 1 means the full 9.81, so the fall is about 4.9 after one second. The tolerance
    // leaves room for the error of moving in steps of 0.01 s.
    EXPECT_NEAR(falling->particles()[0].position.y, -0.5f * 9.81f, 0.1f);
    TestWorld u(0.01f);
    ParticleEmitter* dragged = Make(u, R"("startLifetime": 5, "startSpeed": 10, "spreadAngle": 0, "drag": 2)");
    dragged->Emit(1);
    u.StepSeconds(1);
    const float speed = Magnitude(dragged->particles()[0].velocity);
    // Drag is a decay rate: 10 * e^-2 leaves a speed of about 1.35.
    EXPECT_NEAR(speed, 10 * std::exp(-2.0f), 0.1f);
}

TEST(ParticleEmitter, RateAndBurstsWhilePlaying) {
    TestWorld t(0.01f);
    ParticleEmitter* e = Make(t, R"("emissionRate": 30, "burstCount": 10, "burstInterval": 0.4, "startLifetime": 10,
        "looping": false, "duration": 1)");
    e->Play();
    EXPECT_EQ(e->particleCount(), 10) << "the burst comes with Play";
    // Slightly more than the duration, so the end has been passed whatever the step rounding.
    t.StepSeconds(1.05f);
    // 30 per second for a second, plus the bursts at 0.4 s and 0.8 s.
    EXPECT_NEAR(e->particleCount(), 10 + 30 + 20, 1.5);
    EXPECT_FALSE(e->isPlaying()) << "a play that does not loop ends after its duration";
    const int count = e->particleCount();
    t.StepSeconds(0.5f);
    // With a lifetime of 10 s none has died yet, so an equal count means nothing was emitted after
    // the end.
    EXPECT_EQ(e->particleCount(), count);
}

// Emitting what is owed one by one would take practically forever at these rates. In the last case
// two bursts together already exceed a 32-bit int, so the amount has to be limited before it is
// counted in one.
TEST(ParticleEmitter, ContentCannotStallAStep) {
    // Each owes the pool far more than it holds in one step; the step ends with the pool full.
    const char* cases[] = {
        R"("emissionRate": 1e30, "maxParticles": 100, "startLifetime": 10)",
        R"("burstCount": 5, "burstInterval": 1e-9, "maxParticles": 100, "startLifetime": 10)",
        R"("burstCount": 2000000000, "burstInterval": 1e-30, "maxParticles": 100, "startLifetime": 10)",
    };
    for (const char* fields : cases) {
        TestWorld t;
        ParticleEmitter* e = Make(t, fields);
        e->Play();
        t.Step(2);
        EXPECT_EQ(e->particleCount(), 100) << fields;
    }
}

TEST(ParticleEmitter, BurstsKeepTheirRateAfterDaysOfPlay) {
    TestWorld t;
    ParticleEmitter* e = Make(t, R"("emissionRate": 0, "looping": true, "burstCount": 1, "burstInterval": 1, "startLifetime": 0.001,
        "maxParticles": 10)");
    e->Play();
    e->Simulate(4 * 86400.0f);  // four days in one step
    int bursts = 0;
    for (int i = 0; i < 600; ++i) {  // then ten seconds at 60 frames a second
        e->Simulate(1.0f / 60);
        // A lifetime of 0.001 s is shorter than a frame, so a particle is counted in one frame and
        // the sum equals the number of bursts.
        bursts += e->particleCount();
    }
    EXPECT_NEAR(bursts, 10, 1) << "one burst a second";
}

TEST(ParticleEmitter, PlaysOnAwakeFreezesWithTheClockAndClearsWhenDisabled) {
    TestWorld t(0.1f);
    ASSERT_EQ(t.Load(R"([{"name": "Fx", "components": [{"type": "ParticleEmitter", "emissionRate": 0,
        "burstCount": 5, "startLifetime": 1, "startSpeed": 1}]}])"), "");
    ParticleEmitter* e = t.Get<ParticleEmitter>("Fx");
    EXPECT_TRUE(e->isPlaying());
    // The burst is there right after loading, before any step.
    EXPECT_EQ(e->particleCount(), 5);
    t.world.time.timeScale = 0;
    const Vector3 before = e->particles()[0].position;
    // Twenty steps of 0.1 s would outlast the lifetime of 1 s if the clock were running.
    t.Step(20);
    EXPECT_EQ(e->particleCount(), 5) << "paused: nothing ages";
    EXPECT_EQ(e->particles()[0].position, before);
    t.world.time.timeScale = 1;
    // Takes effect at once, without a step in between.
    e->gameObject().SetActive(false);
    EXPECT_EQ(e->particleCount(), 0);
    e->gameObject().SetActive(true);
    EXPECT_EQ(e->particleCount(), 5) << "enabled again, it plays again";
}

TEST(ParticleEmitter, LocalParticlesMoveWithTheEmitterWorldOnesStay) {
    for (bool world : {true, false}) {
        TestWorld t;
        ParticleEmitter* e = Make(t, std::string(R"("startLifetime": 5, "startSpeed": 0, "worldSpace": )") + (world ? "true" : "false"));
        e->Emit(1);
        // Moved after emission. With a start speed of 0, any offset in the particle comes from the
        // emitter.
        e->transform().setPosition({3, 0, 0});
        t.Step();
        EXPECT_NEAR(e->WorldPosition(e->particles()[0]).x, world ? 0.0f : 3.0f, 1e-4f) << (world ? "world" : "local");
    }
}

TEST(ParticleEmitter, SpreadScattersDirectionsWithinTheCone) {
    TestWorld t;
    ParticleEmitter* e = Make(t, R"("startLifetime": 5, "startSpeed": 4, "spreadAngle": 30, "maxParticles": 500)");
    // 400 stays below the cap, and no step follows, so the velocities are those given at birth.
    e->Emit(400);
    float widest = 0;
    for (const Particle& p : e->particles()) {
        EXPECT_NEAR(Magnitude(p.velocity), 4, 1e-3f);
        widest = std::max(widest, Angle(p.velocity, vec3::forward));
    }
    // The angle is measured from the axis to the edge, not across the whole cone, which would have
    // stopped at 15 degrees.
    EXPECT_LE(widest, 30.01f);
    EXPECT_GT(widest, 25.0f) << "the cone is filled to its edge";
}

}  // namespace
}  // namespace quill
