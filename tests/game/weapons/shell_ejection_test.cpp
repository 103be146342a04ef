// Spent casings: pooled through a long burst, riding with the weapon for a moment, keeping
// the walking player's speed, clinking once, gone after their lifetime or on a moving floor.
#include <gtest/gtest.h>

#include <memory>

#include "engine/audio/audio_system.h"
#include "engine/physics/rigidbody.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/shell_ejection.h"
#include "game/world/movers.h"
#include "tests/game/weapons/weapon_rig_fixture.h"

namespace quill {
namespace {

constexpr int kPistol = 1, kRifle = 5;
constexpr int kCasingPool = 9;  // the pistol's and the rifle's casings

class ShellTest : public ::testing::Test {
protected:
    void Make(const std::string& objects = "", int first = kPistol) {
        rig = std::make_unique<WeaponRigFixture>(objects, first);
        ASSERT_EQ(rig->error, "");
    }
    QuillomarObjectPool& pool() const { return *QuillomarObjectPool::instance; }
    // Casings of the pistol's and rifle's pool entry that are out in the world.
    int CasingsOut() const {
        int n = 0;
        for (const Ref<GameObject>& c : pool().objRegistry[kCasingPool].pooledObjs) n += c->activeSelf();
        return n;
    }
    // The casing of the last shot, once it has left the weapon.
    GameObject* Fire() {
        rig->Tap("Fire");
        rig->t.StepSeconds(0.05f);
        return rig->weapon().shell.get();
    }
    // Steps while held() is true, at most seconds.
    template <class F> void StepWhile(F held, float seconds) {
        const float end = rig->now() + seconds;
        while (held() && rig->now() < end) rig->t.Step();
    }
    int Clinks() const {
        int n = 0;
        for (const auto& s : AudioSystem::Of(rig->t.world).started())
            n += s.clip.rfind("shell_bounce_", 0) == 0;
        return n;
    }
    std::unique_ptr<WeaponRigFixture> rig;
};

TEST_F(ShellTest, ALongAutomaticBurstReusesTheRingWithoutNewObjects) {
    Make("", kRifle);
    ASSERT_TRUE(rig->weapon().spawnShell);
    rig->weapon().ammo = 500;
    const size_t objects = rig->t.world.objects().size();
    const int ring = int(pool().objRegistry[kCasingPool].pooledObjs.size());
    const int shots = rig->HoldFire(4.0f) + rig->HoldFire(4.0f);
    ASSERT_GT(shots, ring) << "the burst outnumbers the ring";
    EXPECT_EQ(rig->t.world.objects().size(), objects) << "every casing came from the pool";
    EXPECT_LE(CasingsOut(), ring);
}

TEST_F(ShellTest, ACasingRidesWithTheWeaponThenFliesFreeAndGoesBackAfterItsLifetime) {
    Make();
    const float duration = rig->weapon().shellDuration;
    ASSERT_EQ(duration, 5);
    GameObject* casing = Fire();
    ASSERT_NE(casing, nullptr);
    const QuillomarShellEjection* shell = casing->GetComponent<QuillomarShellEjection>();
    ASSERT_NE(shell, nullptr);
    const float shot = shell->startTime;
    EXPECT_TRUE(shell->parentState);
    EXPECT_NE(casing->transform().parent(), nullptr) << "on the weapon's frame at first";
    EXPECT_EQ(shell->RBPoolIndex, kCasingPool);
    rig->t.StepSeconds(0.5f);
    EXPECT_FALSE(shell->parentState) << "released after half a second standing still";
    EXPECT_EQ(casing->transform().parent(), nullptr);
    rig->t.StepSeconds(shot + duration - 0.1f - rig->now());
    EXPECT_TRUE(casing->activeSelf()) << "still lying there just before its lifetime ends";
    rig->t.StepSeconds(0.2f);
    EXPECT_FALSE(casing->activeSelf()) << "back in the pool " << duration << " s after the shot";
}

TEST_F(ShellTest, ACasingFiredWhileWalkingKeepsThePlayersHorizontalSpeed) {
    // Two casings from the same standstill and walking shots: the walking one gains the
    // player's horizontal velocity as it lets go, so it does not fall behind the weapon.
    Make();
    GameObject* still = Fire();
    ASSERT_NE(still, nullptr);
    rig->t.StepSeconds(0.6f);
    rig->t.Hold("Forward");
    rig->t.StepSeconds(1.5f);
    ASSERT_TRUE(rig->walker().moving);
    const Vector3 walking = rig->player->GetComponent<Rigidbody>()->velocity();
    ASSERT_GT(std::hypot(walking.x, walking.z), 1.0f);
    GameObject* moving = Fire();
    ASSERT_NE(moving, nullptr);
    ASSERT_NE(moving, still);
    const QuillomarShellEjection* shell = moving->GetComponent<QuillomarShellEjection>();
    StepWhile([&] { return shell->parentState; }, 1.0f);
    ASSERT_FALSE(shell->parentState);
    rig->t.Step();  // the velocity change goes in with the next physics step
    const Vector3 v = moving->GetComponent<Rigidbody>()->velocity();
    // Along the walk the casing moves at least at the walker's pace.
    const Vector3 dir = Normalized(Vector3(walking.x, 0, walking.z));
    EXPECT_GT(Dot(Vector3(v.x, 0, v.z), dir), 0.8f * std::hypot(walking.x, walking.z));
}

TEST_F(ShellTest, ABouncingCasingClinksOnce) {
    Make();
    const int before = Clinks();
    GameObject* casing = Fire();
    ASSERT_NE(casing, nullptr);
    rig->t.StepSeconds(3.0f);  // released, fallen, bounced and rolled
    EXPECT_FALSE(casing->GetComponent<QuillomarShellEjection>()->soundState) << "it landed";
    EXPECT_EQ(Clinks() - before, 1);
}

TEST_F(ShellTest, ACasingLandingOnAMovingPlatformGoesBackAtOnce) {
    // A platform under the weapon's ejection side, sliding slowly to and fro.
    Make(R"({ "name": "A", "transform": { "position": [0, 0, -20] } },
            { "name": "B", "transform": { "position": [0, 0, 20] } },
            { "name": "Platform", "transform": { "position": [0, 0.05, 0] },
              "components": [ { "type": "BoxCollider", "size": [6, 0.1, 6] },
                              { "type": "QuillomarMovingPlatform", "pointA": "A", "pointB": "B", "speed": 0.001 } ] },)");
    GameObject* casing = Fire();
    ASSERT_NE(casing, nullptr);
    StepWhile([&] { return casing->activeSelf(); }, 3.0f);
    EXPECT_FALSE(casing->activeSelf()) << "recycled by the platform it fell on";
    EXPECT_LT(rig->now() - casing->GetComponent<QuillomarShellEjection>()->startTime, 3.0f)
        << "long before its lifetime";
}

}  // namespace
}  // namespace quill
