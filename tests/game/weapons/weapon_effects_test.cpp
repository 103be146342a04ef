// The object pool's rings, the surface table's impacts and marks, mark fading, positional
// one-shot sounds and tracers, driven the way a shot drives them: a ray hit handed over.
#include <gtest/gtest.h>

#include "engine/audio/audio_source.h"
#include "engine/physics/physics.h"
#include "engine/render/particles.h"
#include "engine/render/renderers.h"
#include "game/weapons/fade_out_decals.h"
#include "game/weapons/object_pool.h"
#include "game/weapons/player_weapons.h"
#include "game/weapons/surface_table.h"
#include "game/weapons/weapon_behavior.h"
#include "game/weapons/weapon_effects.h"
#include "tests/game/player_state/player_rig_fixture.h"

namespace quill {
namespace {

// A wall of targets in front of the player, one per surface, 4 m away at eye height.
std::string Targets() {
    std::string out;
    const char* tags[] = {"Wood", "Metal", "Stone", "Glass", "Dirt", "Grass", "Flesh", "Water", "NoHitMark", "Untagged"};
    // The count must match the tags above. The centres run from x = -9 for Wood to 9 for Untagged
    // in steps of 2, and boxes 1.5 wide leave gaps of 0.5, so a shot at one target cannot strike
    // its neighbour.
    for (int i = 0; i < 10; ++i) {
        out += R"({ "name": "Target )" + std::string(tags[i]) + R"(", "tag": ")" + tags[i] +
               R"(", "transform": { "position": [)" + std::to_string(-9 + 2 * i) +
               R"(, 1.5, 4] }, "components": [ { "type": "BoxCollider", "size": [1.5, 1.5, 0.2] } ] },)";
    }
    // Three special targets: a crate whose scale of 2 makes its 1 m box 2 m wide, a wooden one on
    // a layer that takes no marks, and a kinematic cart that a test can move.
    out += R"({ "name": "Big Crate", "tag": "Wood", "transform": { "position": [12, 1.5, 4], "scale": [2, 2, 2] },
                "components": [ { "type": "BoxCollider", "size": [1, 1, 0.2] } ] },
              { "name": "Ghost Layer", "tag": "Wood", "layer": 9, "transform": { "position": [15, 1.5, 4] },
                "components": [ { "type": "BoxCollider", "size": [1.5, 1.5, 0.2] } ] },
              { "name": "Cart", "tag": "Metal", "transform": { "position": [18, 1.5, 4] },
                "components": [ { "type": "Rigidbody", "useGravity": false, "isKinematic": true },
                                { "type": "BoxCollider", "size": [1.5, 1.5, 0.2] } ] },)";
    return out;
}

class WeaponEffectsTest : public ::testing::Test {
protected:
    // A rig that fails to build is not reported here; the first test checks rig.error.
    WeaponEffectsTest() : rig(Targets()) {
        rig.t.Step(3);  // a physics step sees the targets
    }

    QuillomarWeaponEffects& effects() { return *rig.t.Get<QuillomarWeaponEffects>("Weapons"); }
    QuillomarObjectPool& pool() { return *QuillomarObjectPool::instance; }

    // A shot from in front of the target straight at it, as the weapons cast it.
    RaycastHit Shoot(const std::string& target, float dx = 0, float dy = 0) {
        // The ray starts 3 m in front of the target's centre, at z = 1 for a target at z = 4, and
        // meets the unscaled face at 3.9. Offsets must stay within half the box's width, 0.75 for
        // most targets, or the ray misses.
        const Vector3 aim = rig.t.Find(target)->transform().position() + Vector3(dx, dy, 0);
        RaycastHit hit;
        // A miss is recorded as a failure, but the test goes on with an empty hit.
        EXPECT_TRUE(Physics::Raycast(aim - Vector3(0, 0, 3), vec3::forward, &hit, 10)) << target;
        return hit;
    }
    // What a shot hands over for a hit that is not flesh.
    void Impact(const RaycastHit& hit, bool melee = false) {
        // The third argument tells a character's shot from the player's, the fourth a melee blow.
        // Sound and particles come first, the mark second, and both calls work from the same hit.
        effects().ImpactEffects(hit.collider, hit.point, false, melee, hit.normal);
        effects().BulletMarks(hit, melee);
    }
    // The mark root handed out last from entry index.
    GameObject* LastHandedOut(int index) {
        const MultiDimensionalPool& e = pool().objRegistry[size_t(index)];
        // nextActive is the slot to be handed out next, so the last one is the slot before it.
        // Adding the size first keeps the value from going negative: with 8 copies and nextActive
        // 0, (0 + 8 - 1) % 8 is 7. The entry must not be empty.
        const int last = (e.nextActive + int(e.pooledObjs.size()) - 1) % int(e.pooledObjs.size());
        return e.pooledObjs[size_t(last)].get();
    }
    // The pool hands out and parents the root; the decal and its fading sit on the root's first
    // child.
    Transform& MarkOf(GameObject* root) { return *root->transform().GetChild(0); }

    PlayerRigFixture rig;
};

TEST_F(WeaponEffectsTest, RigHasThePoolAndTheEffects) {
    ASSERT_TRUE(rig.error.empty()) << rig.error;
    ASSERT_TRUE(QuillomarObjectPool::instance);
    ASSERT_NE(rig.t.Get<QuillomarWeaponEffects>("Weapons"), nullptr);
    EXPECT_GE(pool().objRegistry.size(), 9u);
    // This is the resting state that later tests expect copies to return to: inactive and parented
    // to the pool.
    for (const MultiDimensionalPool& e : pool().objRegistry) {
        EXPECT_EQ(int(e.pooledObjs.size()), e.poolSize);
        for (const Ref<GameObject>& copy : e.pooledObjs) {
            ASSERT_TRUE(copy);
            EXPECT_FALSE(copy->activeSelf()) << "idle copies wait inactive";
            EXPECT_EQ(copy->transform().parent(), pool().myTransform.get());
        }
    }
    EXPECT_NE(pool().objRegistry[0].pooledObjs[0]->GetComponent<QuillomarTempAudioTimer>(), nullptr)
        << "entry 0 holds the temporary audio objects";
}

TEST_F(WeaponEffectsTest, RingHandsOutInTurnAndTakesTheOldestAgain) {
    MultiDimensionalPool& e = pool().objRegistry[3];
    const int size = int(e.pooledObjs.size());
    std::vector<GameObject*> got;
    // Takes one more than the ring holds, so the last request wraps round to slot 0. Its x equals
    // the size, which tells the new place from the first one at x = 0. The order check relies on a
    // fresh rig whose ring starts at its first slot.
    for (int i = 0; i <= size; ++i) got.push_back(pool().SpawnPooledObj(3, Vector3(float(i), 2, 0), QuatIdentity()));
    for (int i = 0; i < size; ++i) EXPECT_EQ(got[size_t(i)], e.pooledObjs[size_t(i)].get());
    EXPECT_EQ(got.back(), got.front()) << "a full ring takes its oldest copy again";
    EXPECT_TRUE(got.back()->activeSelf());
    EXPECT_EQ(got.back()->transform().position(), Vector3(float(size), 2, 0)) << "moved to the new place";

    pool().RecyclePooledObj(3, got[1]);
    EXPECT_FALSE(got[1]->activeSelf());
    EXPECT_EQ(got[1]->transform().parent(), pool().myTransform.get());
    // got[2] came from entry 3. Recycling it under entry 2 must do nothing, so callers have to
    // keep the index a copy came from.
    pool().RecyclePooledObj(2, got[2]);
    EXPECT_TRUE(got[2]->activeSelf()) << "a copy of another entry is left alone";

    // An index outside the registry, on either side, gives null rather than a copy.
    EXPECT_EQ(pool().SpawnPooledObj(99, vec3::zero, QuatIdentity()), nullptr);
    EXPECT_EQ(pool().SpawnPooledObj(-1, vec3::zero, QuatIdentity()), nullptr);
}

TEST_F(WeaponEffectsTest, LongBurstCreatesNoObjects) {
    const size_t objectsBefore = rig.t.world.objects().size();
    const int pooledBefore = pool().pooledCount();
    const char* targets[] = {"Target Wood", "Target Metal", "Target Stone", "Target Glass", "Target Grass"};
    for (int shot = 0; shot < 400; ++shot) {
        // The sideways offset sweeps from -0.25 to 0.24 and the height stays at 0.3, well inside
        // every box, so all 400 rays hit.
        const RaycastHit hit = Shoot(targets[shot % 5], 0.01f * float(shot % 50) - 0.25f, 0.3f);
        // Every seventh shot is a melee blow, so the melee rings are worked in the same burst as
        // the bullet marks.
        Impact(hit, shot % 7 == 0);
        effects().BulletTracers(vec3::forward, Vector3(0, 1.8f, 0), 1, 0.5f, true);
        // Four shots share each step, so copies are requested much faster than marks can fade and
        // the rings have to reuse active ones.
        if (shot % 4 == 0) rig.t.Step();
    }
    effects().ExplosionEffect(Vector3(0, 1, 6));
    // The wait has to be longer than twice a mark's duration, because a mark keeps its object
    // until then.
    rig.t.StepSeconds(25);  // every mark fades and goes back
    EXPECT_EQ(rig.t.world.objects().size(), objectsBefore);
    EXPECT_EQ(pool().pooledCount(), pooledBefore);
    // Starts at 1 because entry 0 holds the audio objects, not marks.
    for (size_t i = 1; i < pool().objRegistry.size(); ++i)
        for (const Ref<GameObject>& copy : pool().objRegistry[i].pooledObjs) {
            EXPECT_FALSE(copy->activeSelf()) << copy->name;
            EXPECT_EQ(copy->transform().parent(), pool().myTransform.get()) << copy->name;
        }
}

// What a gun hit on each surface shows: impact object, turned particles, sound and mark.
struct SurfaceCase {
    const char* target;
    const char* impact;   // the impact object moved to the hit
    bool turned;          // particles fly along the normal
    const char* sound;
    const char* mark;     // the mark's texture, or null for none
};

TEST_F(WeaponEffectsTest, SurfaceTagChoosesImpactSoundAndMark) {
    // Grass, Untagged and NoHitMark fall back to the default row, which borrows the metal impact
    // object but does not turn its particles; only a real Metal tag does that. Ghost Layer shows
    // that tag and layer act separately: the tag still picks the wood impact and sound, while the
    // layer stops the mark.
    const SurfaceCase cases[] = {
        {"Target Wood", "Wood Impact", true, "impact_wood", "hole_wood"},
        {"Target Metal", "Metal Impact", true, "impact_metal", "hole_metal"},
        {"Target Stone", "Stone Impact", true, "impact_stone", "hole_stone"},
        {"Target Dirt", "Dirt Impact", true, "impact_dirt", "bullethole"},
        {"Target Glass", "Glass Impact", false, "impact_glass", "hole_glass"},
        {"Target Grass", "Metal Impact", false, "impact_dirt", "bullethole"},
        {"Target Untagged", "Metal Impact", false, "impact_dirt", "bullethole"},
        {"Target NoHitMark", "Metal Impact", false, "impact_dirt", nullptr},
        {"Target Flesh", "Flesh Impact", false, "impact_flesh", nullptr},
        {"Target Water", "Water Impact", false, "impact_water", nullptr},
        {"Ghost Layer", "Wood Impact", true, "impact_wood", nullptr},
    };
    for (const SurfaceCase& c : cases) {
        SCOPED_TRACE(c.target);
        const RaycastHit hit = Shoot(c.target);
        // No time passes between the cases, so marks from earlier rows are still active. The new
        // mark is found as the copy that was not active before the impact, which works only while
        // its ring still has an idle copy to give.
        std::vector<GameObject*> activeBefore;
        for (size_t i = 1; i < pool().objRegistry.size(); ++i)
            for (const Ref<GameObject>& copy : pool().objRegistry[i].pooledObjs)
                if (copy->activeSelf()) activeBefore.push_back(copy.get());
        Impact(hit);

        ASSERT_TRUE(effects().impactObj);
        EXPECT_EQ(effects().impactObj->name, c.impact);
        EXPECT_LT(Distance(effects().impactObj->transform().position(), hit.point), 1e-4f);
        // Nothing has stepped since the impact, so the newest particle, at the back of the list,
        // still has the velocity it was emitted with.
        ParticleEmitter& first = *effects().impactObj->transform().GetChild(0)->gameObject().GetComponent<ParticleEmitter>();
        ASSERT_GT(first.particleCount(), 0);
        const Vector3 v = first.particles().back().velocity;
        // A dot product above 0.999 means within about 2.6 degrees of the normal. The comparison
        // works both ways: surfaces marked as not turned must fail it.
        EXPECT_EQ(Dot(Normalized(v), hit.normal) > 0.999f, c.turned) << "velocity " << v.x << " " << v.y << " " << v.z;
        ASSERT_TRUE(effects().hitSound);
        // Searching backwards from position 0 is a starts-with test. It accepts any clip whose
        // name begins with impact_wood, but not melee_impact_wood.
        EXPECT_EQ(effects().hitSound.name.rfind(c.sound, 0), 0u) << effects().hitSound.name;

        AudioSource* played = pool().objRegistry[0].pooledObjs.empty() ? nullptr
                                  : LastHandedOut(0)->GetComponent<AudioSource>();
        // The impact's sound was the last request to entry 0, so the copy handed out last is the
        // one playing it.
        ASSERT_NE(played, nullptr);
        EXPECT_EQ(played->clip.name, effects().hitSound.name);
        EXPECT_EQ(played->transform().position(), hit.point);
        EXPECT_FLOAT_EQ(played->spatialBlend, 1);
        EXPECT_FLOAT_EQ(played->minDistance, 3);
        EXPECT_FLOAT_EQ(played->maxDistance, 500);

        GameObject* placed = nullptr;
        for (size_t i = 1; i < pool().objRegistry.size(); ++i)
            for (const Ref<GameObject>& copy : pool().objRegistry[i].pooledObjs)
                if (copy->activeSelf() && std::find(activeBefore.begin(), activeBefore.end(), copy.get()) == activeBefore.end())
                    placed = copy.get();
        if (!c.mark) {
            EXPECT_EQ(placed, nullptr) << "no mark on this surface";
            continue;
        }
        ASSERT_NE(placed, nullptr);
        EXPECT_EQ(MarkOf(placed).gameObject().GetComponent<Decal>()->texture.name, c.mark);
        // Being a child of the collider's object makes the mark move with it, and also be
        // destroyed with it.
        EXPECT_EQ(placed->transform().parent(), &hit.collider->transform()) << "the mark follows what it is stuck on";
    }
}

TEST_F(WeaponEffectsTest, MeleeHitsLeaveTheirOwnMarksAndSounds) {
    // Stone and Grass share one melee mark, and Glass keeps the sound a bullet makes. Marks are
    // named here by the template of their pool entry, not by texture as in the gun test.
    struct { const char* target; const char* mark; const char* sound; } cases[] = {
        {"Target Stone", "MarkMeleeDirt", "melee_impact_stone"}, {"Target Wood", "MarkMeleeWood", "melee_impact_wood"},
        {"Target Metal", "MarkMeleeMetal", "melee_impact_metal"}, {"Target Glass", "MarkGlass", "impact_glass"},
        {"Target Grass", "MarkMeleeDirt", "melee_impact_dirt"}, {"Target Flesh", nullptr, "melee_hit"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // A hit without a mark list leaves markObjID as it was, so Flesh is judged by the value
        // the row before it left behind.
        const int markBefore = effects().markObjID;
        Impact(Shoot(c.target), true);
        EXPECT_EQ(effects().hitSound.name.rfind(c.sound, 0), 0u) << effects().hitSound.name;
        if (!c.mark) {
            EXPECT_EQ(effects().markObjID, markBefore) << "flesh has no mark list";
            continue;
        }
        const GameObject* root = LastHandedOut(effects().markObjID);
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(pool().objRegistry[size_t(effects().markObjID)].templateObj->name, c.mark);
        EXPECT_TRUE(root->activeSelf());
    }
}

TEST_F(WeaponEffectsTest, ImpactVolumeFollowsTheWeaponInHand) {
    QuillomarPlayerWeapons& weapons = *rig.t.Get<QuillomarPlayerWeapons>("Weapons");
    auto weapon = [&](const char* name) {
        // A wrong path or a missing component gives null, which the check inside the loop reports
        // under the weapon's name.
        Transform* t = rig.t.Find("Weapons")->transform().Find(std::string("Pivot/Aim/Bob/") + name);
        return t ? t->gameObject().GetComponent<QuillomarWeaponBehavior>() : nullptr;
    };
    // The same shotgun gives 0.2 for its pellets and 1 for its bash, and the same rifle 0.8 for
    // the player and 1 for a character, so neither volume can be a fixed property of the weapon.
    struct { const char* weapon; bool npc; bool offhand; float volume; } cases[] = {
        {"Pistol", false, false, 1.0f},   // semi-automatic
        {"Rifle", false, false, 0.8f},    // automatic
        {"Shotgun", false, false, 0.2f},  // pellets
        {"Shotgun", false, true, 1.0f},   // its off-hand bash
        {"Rifle", true, false, 1.0f},     // a character's shot
    };
    const RaycastHit hit = Shoot("Target Metal");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.weapon) + (c.npc ? " npc" : "") + (c.offhand ? " off-hand" : ""));
        QuillomarWeaponBehavior* w = weapon(c.weapon);
        ASSERT_NE(w, nullptr);
        // Puts the weapon in hand directly, without a real switch. Effects that kept the weapon
        // from an earlier impact would fail from the second row on.
        weapons.CurrentWeaponBehaviorComponent = w;
        w->meleeActive = c.offhand;
        effects().ImpactEffects(hit.collider, hit.point, c.npc, false, hit.normal);
        // Cleared straight after the impact, so that the bash does not carry over to a later row.
        w->meleeActive = false;
        EXPECT_EQ(effects().WeaponBehaviorComponent.get(), w) << "the weapon is read again at each impact";
        EXPECT_FLOAT_EQ(effects().hitVolumeAmt, c.volume);
        EXPECT_FLOAT_EQ(LastHandedOut(0)->GetComponent<AudioSource>()->volume, c.volume);
    }
}

TEST_F(WeaponEffectsTest, MarkLiesOnTheSurfaceAndKeepsItsSizeOnScaledObjects) {
    // Both targets go through the same checks, so the plain one shows the normal result and the
    // crate shows that scale changes nothing.
    for (const char* target : {"Target Wood", "Big Crate"}) {
        SCOPED_TRACE(target);
        const RaycastHit hit = Shoot(target, 0.1f, -0.2f);
        Impact(hit);
        Transform& mark = MarkOf(LastHandedOut(effects().markObjID));
        // The mark faces along its up axis, not its forward axis.
        EXPECT_GT(Dot(mark.up(), hit.normal), 0.999f) << "the mark faces out of the surface";
        // The mark is lifted 0.025 off the surface in world units: to z = 3.875 on the plain
        // target, whose face is at 3.9, and to 3.775 on the crate, whose face is at 3.8. The
        // crate's scale must not double the gap.
        EXPECT_LT(Distance(mark.position(), hit.point + hit.normal * 0.025f), 1e-3f);
        // This is the scale in the world, parents included. An uncorrected mark on the crate would
        // show 2 in y. Width and length may vary by a quarter either way but must stay equal, so
        // the mark is never stretched.
        const Vector3 s = mark.lossyScale();
        EXPECT_NEAR(s.y, 1, 1e-3f) << "the crate's scale of 2 is cancelled";
        EXPECT_NEAR(s.x, s.z, 1e-3f);
        EXPECT_GE(s.x, 0.75f - 1e-3f);
        EXPECT_LE(s.x, 1.25f + 1e-3f);
    }
}

TEST_F(WeaponEffectsTest, MarkFollowsAMovingObject) {
    const RaycastHit hit = Shoot("Cart");
    Impact(hit);
    Transform& mark = MarkOf(LastHandedOut(effects().markObjID));
    // A hit at the centre puts the mark 0.125 in front of the cart: half the box, 0.1, plus the
    // lift of 0.025. After the move to z = 9 it must be at 8.875. No step runs in between, so
    // parenting alone has to carry it.
    const Vector3 offset = mark.position() - rig.t.Find("Cart")->transform().position();
    rig.t.Find("Cart")->transform().setPosition(Vector3(18, 3, 9));
    EXPECT_LT(Distance(mark.position() - rig.t.Find("Cart")->transform().position(), offset), 1e-4f);
}

TEST_F(WeaponEffectsTest, MarkFadesAfterItsTimeAndReturnsToThePool) {
    Impact(Shoot("Target Stone"));
    GameObject* root = LastHandedOut(effects().markObjID);
    Transform& mark = MarkOf(root);
    QuillomarFadeOutDecals& fade = *mark.gameObject().GetComponent<QuillomarFadeOutDecals>();
    Decal& decal = *mark.gameObject().GetComponent<Decal>();
    const float duration = float(fade.markDuration);
    ASSERT_GT(duration, 1);
    EXPECT_FLOAT_EQ(decal.color.a, 1);
    // With D for the duration, the four waits end at D - 0.2, D + 0.5, D + 1.5 and 2D. Changing
    // one of them shifts all the later checks.
    rig.t.StepSeconds(duration - 0.2f);
    EXPECT_FLOAT_EQ(decal.color.a, 1) << "full strength while its time runs";
    rig.t.StepSeconds(0.7f);
    // Half a second into the fade leaves about half the strength, so a mark takes one second to
    // vanish.
    EXPECT_NEAR(decal.color.a, 0.5f, 0.1f) << "then fades by the frame time";
    rig.t.StepSeconds(1);
    EXPECT_FLOAT_EQ(decal.color.a, 0);
    // The mark is already invisible here but still holds its copy; the return to the pool follows
    // its own, later limit.
    EXPECT_TRUE(root->activeSelf()) << "stays until twice its time";
    rig.t.StepSeconds(duration - 1.5f);
    EXPECT_FALSE(root->activeSelf());
    EXPECT_EQ(root->transform().parent(), pool().myTransform.get());

    Impact(Shoot("Target Stone"));  // a mark taken again starts at full strength
    GameObject* again = LastHandedOut(effects().markObjID);
    EXPECT_FLOAT_EQ(MarkOf(again).gameObject().GetComponent<Decal>()->color.a, 1);
}

TEST_F(WeaponEffectsTest, RingRefillsACopyLostWithTheObjectItWasStuckTo) {
    const int index = effects().stoneMarksID.front();
    const int size = int(pool().objRegistry[size_t(index)].pooledObjs.size());
    Impact(Shoot("Target Stone"));
    GameObject* stuck = LastHandedOut(index);
    // Makes sure that the mark really came from this entry and sits on the target. Otherwise
    // destroying the target would not touch the ring and the rest would prove nothing.
    ASSERT_EQ(stuck->transform().parent(), &rig.t.Find("Target Stone")->transform());
    rig.t.world.Destroy(rig.t.Find("Target Stone"));
    // Lets the destruction take effect before the ring is used, which leaves one slot whose copy
    // is gone.
    rig.t.Step();
    // A full turn asks for every slot once, so the lost one is certain to come up.
    for (int i = 0; i < size; ++i) {
        GameObject* got = pool().SpawnPooledObj(index, vec3::zero, QuatIdentity());
        ASSERT_NE(got, nullptr) << "shot " << i;
        // Checks the whole parent chain, since a copy can be active itself and still be hidden by
        // an inactive parent.
        EXPECT_TRUE(got->activeInHierarchy());
    }
    // The replacement has to go into the empty slot; appending it would make the ring grow.
    EXPECT_EQ(int(pool().objRegistry[size_t(index)].pooledObjs.size()), size);
}

TEST_F(WeaponEffectsTest, PlayClipAtUsesATemporaryAudioObjectThatGoesIdle) {
    Asset<AudioClip> clip = effects().woodImpactSounds.front();
    ASSERT_TRUE(clip);
    // After the position come volume, spatial blend, pitch, and the minimum and maximum distance.
    // All five values differ, so two arguments passed on in the wrong order would show.
    AudioSource* source = QuillomarPlayAudioAtPos::PlayClipAt(clip, Vector3(1, 2, 3), 0.6f, 0.5f, 0.9f, 2, 40);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(source->transform().position(), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(source->volume, 0.6f);
    EXPECT_FLOAT_EQ(source->spatialBlend, 0.5f);
    EXPECT_FLOAT_EQ(source->pitch, 0.9f);
    EXPECT_FLOAT_EQ(source->minDistance, 2);
    EXPECT_FLOAT_EQ(source->maxDistance, 40);
    GameObject& obj = source->gameObject();
    EXPECT_TRUE(obj.activeSelf());
    rig.t.StepSeconds(clip->length() + 0.1f);
    EXPECT_FALSE(obj.activeSelf()) << "idle once the clip's length has passed";

    // An empty clip gives null, so callers must check the result before using the source.
    EXPECT_EQ(QuillomarPlayAudioAtPos::PlayClipAt(Asset<AudioClip>{}, vec3::zero, 1), nullptr);
}

TEST_F(WeaponEffectsTest, TakenAgainWhileSoundingTheAudioObjectWaitsForTheNewClip) {
    Asset<AudioClip> shortClip = effects().woodImpactSounds.front(), longClip = effects().defaultImpactSounds.front();
    ASSERT_TRUE(shortClip && longClip);
    const int size = int(pool().objRegistry[0].pooledObjs.size());
    AudioSource* first = QuillomarPlayAudioAtPos::PlayClipAt(longClip, vec3::zero, 1);
    rig.t.StepSeconds(longClip->length() * 0.5f);
    // Starts at 1 because the long clip already took one slot. These requests use up the others,
    // so the next one wraps round to the object that is still sounding.
    for (int i = 1; i < size; ++i) QuillomarPlayAudioAtPos::PlayClipAt(shortClip, vec3::zero, 1);
    AudioSource* again = QuillomarPlayAudioAtPos::PlayClipAt(longClip, vec3::zero, 1);
    ASSERT_EQ(again, first);
    // With L for the clip's length, this is 1.25 L after the first start and 0.75 L after the
    // second. The first wait would have ended at L, the second ends at 1.5 L, so the object is
    // active here only if the old wait was dropped.
    rig.t.StepSeconds(longClip->length() * 0.75f);
    EXPECT_TRUE(first->gameObject().activeSelf()) << "the first clip's wait does not cut the second";
}

TEST_F(WeaponEffectsTest, TracerStartsAlongTheShotFromItsOrigin) {
    QuillomarWeaponEffects& fx = effects();
    const Vector3 dir = Normalized(Vector3(0.1f, 0.05f, 1));
    const Vector3 muzzle(0.2f, 1.7f, 0.4f);
    // The third argument is how far ahead of the origin a tracer starts, the fourth how far behind
    // it the bubbles start, and the last picks the player's emitter.
    fx.BulletTracers(dir, muzzle, 0.5f, 0.2f, true);
    ParticleEmitter& player = *fx.playerTracerParticles;
    ASSERT_GT(player.particleCount(), 0);
    // Particle positions go through WorldPosition before they are compared with a point in the
    // world.
    EXPECT_LT(Distance(player.WorldPosition(player.particles().back()), muzzle + dir * 0.5f), 1e-3f);
    EXPECT_LT(Distance(player.particles().back().velocity, dir * player.startSpeed), 1e-3f);

    const int npcBefore = fx.npcTracerParticles->particleCount();
    fx.BulletTracers(dir, muzzle, 0.5f, 0.2f, false);
    EXPECT_EQ(fx.npcTracerParticles->particleCount(), npcBefore + 1) << "other shots use the other emitter";
    // tracerParticles refers to the emitter used by the latest shot, so it changes from call to
    // call.
    EXPECT_EQ(fx.tracerParticles.get(), fx.npcTracerParticles.get());

    // This flag on the walker is what makes the player's shot count as under water; no actual
    // water is needed.
    rig.walker().holdingBreath = true;
    const int playerBefore = player.particleCount();
    fx.BulletTracers(dir, muzzle, 0.5f, 0.2f, true);
    // No step runs between the two counts, so no particle can have died, and an equal count means
    // that none was emitted.
    EXPECT_EQ(player.particleCount(), playerBefore) << "under water a bubble trail instead";
    EXPECT_GT(fx.bubbleParticles->particleCount(), 0);
    // For bubbles the emitter object itself is moved and turned along the shot, so the test reads
    // its transform and not a particle.
    EXPECT_LT(Distance(fx.bubbleParticles->transform().position(), muzzle - dir * 0.2f), 1e-4f);
    EXPECT_GT(Dot(fx.bubbleParticles->transform().forward(), dir), 0.999f);
}

TEST_F(WeaponEffectsTest, ExplosionEmitsEveryChildAtTheBlast) {
    effects().ExplosionEffect(Vector3(3, 0.5f, 8));
    ASSERT_TRUE(effects().explosionObj);
    EXPECT_EQ(effects().explosionObj->transform().position(), Vector3(3, 0.5f, 8));
    for (Transform* child : effects().explosionObj->transform().children()) {
        const ParticleEmitter& e = *child->gameObject().GetComponent<ParticleEmitter>();
        // Each child emits one second's worth of its rate at once, rounded to a whole number: a
        // rate of 20 gives 20 particles. The count is exact because no time has passed since the
        // blast.
        EXPECT_EQ(e.particleCount(), int(std::nearbyint(e.emissionRate))) << child->gameObject().name;
    }
}

TEST(SurfaceTable, SoftGroundHasFootstepsButDefaultImpacts) {
    for (const char* tag : {"Wood", "Metal", "Stone", "Dirt", "Sand", "Grass", "Gravel"})
        EXPECT_TRUE(SurfaceHasFootsteps(tag)) << tag;
    // Flesh, Glass and Water have impacts of their own but no footsteps, so having one says
    // nothing about the other. An empty tag is treated like an unknown one.
    for (const char* tag : {"Flesh", "Glass", "Water", "Untagged", ""}) EXPECT_FALSE(SurfaceHasFootsteps(tag)) << tag;
    // Sand is known for footsteps, yet its impact is the one an untagged surface gets.
    EXPECT_EQ(SurfaceFor("Sand").impact, SurfaceFor("Untagged").impact);
    // Either the tag or the layer is enough to refuse a mark. Usable is also the tag an arrow
    // takes once it sticks, so a shot at a stuck arrow leaves none.
    EXPECT_TRUE(SuppressesMarks("Usable", 0));
    EXPECT_TRUE(SuppressesMarks("PickUp", 0));
    EXPECT_TRUE(SuppressesMarks("Wood", 13));
    EXPECT_FALSE(SuppressesMarks("Wood", 0));
}

}  // namespace
}  // namespace quill
