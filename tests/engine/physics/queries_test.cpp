// Casts and overlaps against scenes with known geometry: points, normals, distances,
// masks, trigger rules, starting inside, and the order of all-hits lists.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/physics/bullet_state.h"
#include "engine/physics/rigidbody.h"
#include "tests/engine/physics/physics_probe.h"

namespace quill {
namespace {

// Builds scenes from simple shapes at round positions, sends rays, sweeps and overlap probes
// through the static Physics functions, and compares the answers with distances worked out by
// hand. Most scenes stand still and are queried straight after loading; where a test moves
// something by its transform, it steps the world first, because queries answer from the last
// synced pose. One test instead fires hundreds of generated rays and checks them against an
// independent distance function and Bullet's own ray cast. This helper compares vectors one
// component at a time, so a failure shows which axis is off.
void ExpectNear(const Vector3& a, const Vector3& b, float tol = 1e-3f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// A 10 x 1 x 10 floor whose top is y = 0, scaled from a 5 x 1 x 5 box.
constexpr const char* kFloor = R"({ "name": "Floor", "transform": { "position": [0, -0.5, 0], "scale": [2, 1, 2] },
  "components": [{ "type": "BoxCollider", "size": [5, 1, 5] }] })";

using Queries = PhysicsTest;

// The scaled floor reaches 5 m from the centre along x and z (5 * 2 / 2). The cases are a ray well
// inside, one 0.1 m inside a corner and one 0.1 m past the edge, so a collider that ignored the
// object's scale would fail the second.
TEST_F(Queries, RayDownOntoBoxFloorHitsTopFaceWithUpNormal) {
    Load(std::string("[") + kFloor + "]");
    struct Case { Vector3 origin; bool hits; };
    for (const Case& c : {Case{{1, 5, 2}, true}, Case{{-4.9f, 3, 4.9f}, true}, Case{{5.1f, 3, 0}, false}}) {
        RaycastHit hit;
        const bool got = Physics::Raycast(c.origin, vec3::down, &hit, 100);
        ASSERT_EQ(got, c.hits) << c.origin.x;
        // After a miss there is nothing in hit worth checking.
        if (!got) continue;
        ExpectNear(hit.point, {c.origin.x, 0, c.origin.z});
        ExpectNear(hit.normal, vec3::up);
        // The ray goes straight down to y = 0, so the distance travelled equals the starting
        // height.
        EXPECT_NEAR(hit.distance, c.origin.y, 1e-3f);
        EXPECT_EQ(hit.collider, Get<BoxCollider>("Floor"));
        EXPECT_EQ(hit.transform, &t.Find("Floor")->transform());
        // A collider without a Rigidbody on it or above it reports none.
        EXPECT_EQ(hit.rigidbody, nullptr);
    }
    RaycastHit hit;
    // The surface is 5 m away, so a limit of 4.9 ends just short of it.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, vec3::down, &hit, 4.9f)) << "stops at maxDistance";
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, vec3::down, &hit)) << "infinite by default";
    EXPECT_TRUE(Physics::Linecast({0, 5, 0}, {0, -5, 0}, &hit));
    EXPECT_NEAR(hit.distance, 5, 1e-3f);
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, vec3::zero, &hit)) << "no direction, no hit";
}

// Boxes stacked along y: A (layer 0), B (layer 2, "ignore raycast"), T (trigger), seen from above.
TEST_F(Queries, MasksAndTriggerRulesPickTheRightCollider) {
    // The boxes take up y 0.5 to 1.5 (A), 2.5 to 3.5 (B) and 4.5 to 5.5 (T). A ray from above
    // meets T first, then B, then A, so the name it reports tells which ones the mask and the
    // trigger rule let through.
    Load(R"([
      { "name": "A", "transform": { "position": [0, 1, 0] }, "components": [{ "type": "BoxCollider" }] },
      { "name": "B", "layer": 2, "transform": { "position": [0, 3, 0] }, "components": [{ "type": "BoxCollider" }] },
      { "name": "T", "layer": 5, "transform": { "position": [0, 5, 0] },
        "components": [{ "type": "BoxCollider", "isTrigger": true }] } ])");
    struct Case { uint32_t mask; QueryTriggerInteraction qti; bool globalHits; const char* ray; const char* overlap; };
    using Q = QueryTriggerInteraction;
    // The rows pair a layer mask with a trigger rule. UseGlobal follows the globalHits flag, while
    // Ignore and Collide override it: the default mask with the flag off gives A, but with Collide
    // it gives T again. The default mask leaves out layer 2, which is why B shows up only with
    // kAllLayers or its own bit. An empty name means that nothing may be hit.
    const Case cases[] = {
        {kDefaultRaycastLayers, Q::UseGlobal, true, "T", "A,T"}, {kDefaultRaycastLayers, Q::Ignore, true, "A", "A"},
        {kAllLayers, Q::Ignore, true, "B", "A,B"},               {kDefaultRaycastLayers, Q::UseGlobal, false, "A", "A"},
        {kDefaultRaycastLayers, Q::Collide, false, "T", "A,T"},  {1u << 2, Q::UseGlobal, true, "B", "B"},
        {1u << 3, Q::Collide, true, "", ""},                      {1u << 5, Q::Ignore, true, "", ""},
        {1059841, Q::Collide, true, "A", "A"},
    };
    for (const Case& c : cases) {
        Physics::setQueriesHitTriggers(c.globalHits);
        RaycastHit hit;
        const bool got = Physics::Raycast({0, 10, 0}, vec3::down, &hit, 100, c.mask, c.qti);
        EXPECT_EQ(got ? hit.gameObject()->name : "", c.ray) << "mask " << c.mask << " rule " << int(c.qti);
        // Overlaps follow the same rules: a tall box through all three.
        std::vector<std::string> names;
        // The second argument is half the size, so the box runs from y = 0 to 6 and is only 0.4
        // wide: it touches all three, and the filter alone decides who is listed.
        for (Collider* col : Physics::OverlapBox({0, 3, 0}, {0.2f, 3, 0.2f}, QuatIdentity(), c.mask, c.qti))
            names.push_back(col->gameObject().name);
        // The names are sorted before joining, so the comparison doesn't depend on the order in
        // which the overlap returns them.
        std::sort(names.begin(), names.end());
        std::string joined;
        for (const std::string& n : names) joined += (joined.empty() ? "" : ",") + n;
        EXPECT_EQ(joined, c.overlap) << "mask " << c.mask << " rule " << int(c.qti);
    }
    // Leaves the trigger setting on, whichever row happens to be last in the table.
    Physics::setQueriesHitTriggers(true);
}

TEST_F(Queries, SweepsStopWhereTheShapeMeetsTheWall) {
    // Wall face at x = 4.5, a second wall behind with its face at x = 9.5.
    Load(R"([
      { "name": "Wall", "transform": { "position": [5, 0, 0] }, "components": [{ "type": "BoxCollider", "size": [1, 4, 4] }] },
      { "name": "Back", "transform": { "position": [10, 0, 0] }, "components": [{ "type": "BoxCollider", "size": [1, 4, 4] }] } ])");
    RaycastHit hit;
    // The wall's face is at 4.5 and the upright capsule sticks out 0.5 ahead of its axis, so it
    // travels 4.0. Sweep distances measure how far the shape moves, not how far away the contact
    // point is.
    ASSERT_TRUE(Physics::CapsuleCast({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, vec3::right, &hit, 20));
    EXPECT_NEAR(hit.distance, 4.0f, 2e-3f);
    ExpectNear(hit.normal, vec3::left, 2e-3f);
    EXPECT_NEAR(hit.point.x, 4.5f, 2e-3f);
    EXPECT_EQ(hit.gameObject()->name, "Wall");

    // Lying along z, the capsule still meets the wall with its round side, so only the radius
    // counts: 4.5 - 0.3 = 4.2.
    ASSERT_TRUE(Physics::CapsuleCast({0, 0, -0.6f}, {0, 0, 0.6f}, 0.3f, vec3::right, &hit, 20)) << "capsule lying along z";
    EXPECT_NEAR(hit.distance, 4.2f, 2e-3f);
    EXPECT_FALSE(Physics::CapsuleCast({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, vec3::right, &hit, 3.9f)) << "short of the wall";

    ASSERT_TRUE(Physics::SphereCast({0, 1, 0}, 0.25f, vec3::right, &hit, 20));
    // 4.5 less the sphere's radius of 0.25.
    EXPECT_NEAR(hit.distance, 4.25f, 2e-3f);
    // The box's half size along x is 1, so its front starts at x = 1 and has 3.5 left to go.
    ASSERT_TRUE(Physics::BoxCast({0, 0, 0}, {1, 0.5f, 0.5f}, vec3::right, &hit, QuatIdentity(), 20));
    EXPECT_NEAR(hit.distance, 3.5f, 2e-3f);
    // A quarter turn about y swaps the half sizes along x and z. The front is now 0.5 ahead of the
    // centre, and the way grows to 4.0.
    ASSERT_TRUE(Physics::BoxCast({0, 0, 0}, {1, 0.5f, 0.5f}, vec3::right, &hit, Euler(0, 90, 0), 20)) << "turned box";
    EXPECT_NEAR(hit.distance, 4.0f, 2e-3f);

    // Starting inside the first wall: it is ignored and the sweep reaches the one behind.
    ASSERT_TRUE(Physics::SphereCast({5, 0, 0}, 0.25f, vec3::right, &hit, 20));
    EXPECT_EQ(hit.gameObject()->name, "Back");
    // From x = 5 to the second face at 9.5, less the radius: 4.25.
    EXPECT_NEAR(hit.distance, 4.25f, 2e-3f);
    auto all = Physics::CapsuleCastAll({0, -0.5f, 0}, {0, 0.5f, 0}, 0.5f, vec3::right, 20);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].gameObject()->name, "Wall");
    EXPECT_EQ(all[1].gameObject()->name, "Back");
    // The list goes on behind the first wall, and its distances all count from the start: 9.5 -
    // 0.5 = 9.0.
    EXPECT_NEAR(all[1].distance, 9.0f, 2e-3f);
}

// Box, Ball, Pill and End stand in a row along z. Each case starts at the centre of one and
// expects the next, which covers starting inside a box, a sphere and a capsule.
TEST_F(Queries, RayStartingInsideAShapeDoesNotHitIt) {
    Load(R"([
      { "name": "Box", "components": [{ "type": "BoxCollider", "size": [2, 2, 2] }] },
      { "name": "Ball", "transform": { "position": [0, 0, 10] }, "components": [{ "type": "SphereCollider", "radius": 1 }] },
      { "name": "Pill", "transform": { "position": [0, 0, 20] }, "components": [{ "type": "CapsuleCollider" }] },
      { "name": "End", "transform": { "position": [0, 0, 30] }, "components": [{ "type": "BoxCollider" }] } ])");
    struct Case { Vector3 origin; const char* next; float distance; };
    // Distances run to the near side of the next shape: the ball's at z = 9, the pill's at 19.5
    // and the end box's at 29.5. From z = 10 that makes 9.5.
    for (const Case& c : {Case{{0, 0, 0}, "Ball", 9}, Case{{0, 0, 10}, "Pill", 9.5f}, Case{{0, 0, 20}, "End", 9.5f}}) {
        RaycastHit hit;
        ASSERT_TRUE(Physics::Raycast(c.origin, vec3::forward, &hit, 100));
        EXPECT_EQ(hit.gameObject()->name, c.next);
        EXPECT_NEAR(hit.distance, c.distance, 2e-3f);
        // The list version has to leave out the surrounding shape as well, not just put it last or
        // at distance zero.
        auto all = Physics::RaycastAll(c.origin, vec3::forward, 100);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all[0].gameObject()->name, c.next);
    }
    // Sweeps starting inside ignore that shape too, for every kind of probe.
    RaycastHit hit;
    // With its ends at y -0.3 and 0.3 and a radius of 0.3, the capsule reaches from -0.6 to 0.6
    // and fits completely inside the 2 m box.
    ASSERT_TRUE(Physics::CapsuleCast({0, -0.3f, 0}, {0, 0.3f, 0}, 0.3f, vec3::forward, &hit, 100));
    EXPECT_EQ(hit.gameObject()->name, "Ball");
    ASSERT_TRUE(Physics::BoxCast({0, 0, 10}, {0.1f, 0.1f, 0.1f}, vec3::forward, &hit, QuatIdentity(), 100));
    EXPECT_EQ(hit.gameObject()->name, "Pill");
}

// Where a point is against one of the simple shapes: < 0 inside, the distance outside.
struct Solid {
    // Must match the object's name in the scene, because both the transform and the collider that
    // was hit are matched to a solid by it.
    const char* name;
    enum { Box, Ball, Pill } kind;
    Vector3 half{0};  // a box's half size
    float radius = 0;
    int axis = 1;     // a capsule's
    float halfHeight = 0;
    // Turns the point into the shape's own axes and measures there. The transform's scale is not
    // applied, so the sizes stored in a Solid must already include it.
    float Distance(const Transform& t, const Vector3& p) const {
        Vector3 q = glm::inverse(t.rotation()) * (p - t.position());
        if (kind == Box) {
            // Per axis, how far the point lies beyond the face, negative when within. Outside, the
            // positive parts give the distance; inside, the largest negative one gives the depth.
            // For half sizes 1.5, 0.5, 1.5, a point at x = 2.5 on the axis gives 1 and the centre
            // gives -0.5.
            const Vector3 out = glm::abs(q) - half;
            return Magnitude(glm::max(out, Vector3(0))) + std::min(std::max(out.x, std::max(out.y, out.z)), 0.0f);
        }
        // Takes away the nearest point of the capsule's inner segment, which leaves the offset
        // from the axis or from an end cap's centre. With half height 1.1 and radius 0.4, a point
        // 2 up the axis is 0.9 past the segment and so 0.5 outside.
        if (kind == Pill) q[axis] -= std::clamp(q[axis], -halfHeight, halfHeight);
        return Magnitude(q) - radius;
    }
};

// Boxes, spheres and capsules answer rays in closed form: the hit lies on the shape it names,
// nothing is passed through on the way, a miss passes through nothing, and where Bullet's
// iterative cast gives a true hit it names the same collider at the same distance.
TEST_F(Queries, RaysAtSimpleShapesHitTheirSurfacesAsBulletsCastDoes) {
    // The scene mixes rotated, scaled and upright shapes, capsules along all three axes and one on
    // a kinematic body, so the closed-form ray code is tried with each kind of pose.
    Load(R"([
      { "name": "Crate", "transform": { "position": [3, 0.5, 2], "rotation": [20, 35, 10], "scale": [1.5, 1, 1] },
        "components": [{ "type": "BoxCollider", "size": [2, 1, 3] }] },
      { "name": "Plate", "transform": { "position": [-4, -0.5, -3] }, "components": [{ "type": "BoxCollider", "size": [4, 0.1, 4] }] },
      { "name": "Ball", "transform": { "position": [-3, 1, 4], "scale": [2, 2, 2] }, "components": [{ "type": "SphereCollider", "radius": 0.7 }] },
      { "name": "Post", "transform": { "position": [0, 0, -5] }, "components": [{ "type": "CapsuleCollider", "radius": 0.4, "height": 3 }] },
      { "name": "Log", "transform": { "position": [5, 1, -3], "rotation": [0, 40, 0] },
        "components": [{ "type": "CapsuleCollider", "radius": 0.5, "height": 4, "direction": 0 }] },
      { "name": "Pipe", "transform": { "position": [-6, 2, 1], "rotation": [30, 0, 15] },
        "components": [{ "type": "CapsuleCollider", "radius": 0.3, "height": 2.5, "direction": 2 }] },
      { "name": "Guard", "transform": { "position": [1, 0.9, 5] },
        "components": [{ "type": "Rigidbody", "isKinematic": true }, { "type": "CapsuleCollider", "radius": 0.4, "height": 1.8 }] } ])");
    // These repeat the scene's sizes with scale worked in, so a change above has to be made here
    // too. Crate: 2 * 1.5 / 2 = 1.5 along x. Ball: 0.7 * 2 = 1.4. A capsule's half height leaves
    // out the caps, as for Post: 3 / 2 - 0.4 = 1.1.
    const Solid solids[] = {
        {"Crate", Solid::Box, {1.5f, 0.5f, 1.5f}},  {"Plate", Solid::Box, {2, 0.05f, 2}},
        {"Ball", Solid::Ball, {}, 1.4f},            {"Post", Solid::Pill, {}, 0.4f, 1, 1.1f},
        {"Log", Solid::Pill, {}, 0.5f, 0, 1.5f},    {"Pipe", Solid::Pill, {}, 0.3f, 2, 0.95f},
        {"Guard", Solid::Pill, {}, 0.4f, 1, 0.5f}};
    // The rays below also go straight to Bullet's world, past the Physics functions, so its
    // objects must hold the current poses before the first one.
    physics().SyncTransforms();
    btDiscreteDynamicsWorld& bullet = BulletStateOf::Get(physics()).dynamics;
    auto distance = [&](const Solid& s, const Vector3& p) { return s.Distance(t.Find(s.name)->transform(), p); };
    // Gives null both for no collider and for one that isn't in the table, so callers check the
    // result before using it.
    auto solidOf = [&](const Collider* c) -> const Solid* {
        for (const Solid& s : solids)
            if (c && c->gameObject().name == s.name) return &s;
        return nullptr;
    };
    // A fixed seed repeats the same rays on every run, so a ray number in a failure message can be
    // looked up again.
    uint32_t seed = 12345;
    auto next = [&seed](float lo, float hi) {
        // Unsigned arithmetic wraps by definition, which the generator relies on. The shift keeps
        // the upper 24 bits, as many as a float holds exactly, and dividing by 2 to the 24th gives
        // a fraction from 0 up to just below 1.
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * float(seed >> 8) / float(1u << 24);
    };
    constexpr float kLength = 30;
    // These counts guard against an empty test: had the rays mostly missed, or had most
    // comparisons been skipped, the checks in the loop would pass without showing much.
    int hits = 0, fromInside = 0, agreed = 0;
    for (int i = 0; i < 350; ++i) {
        // Going round the seven shapes gives each 50 aimed rays. The offset of up to 1.5 per axis
        // makes some of them graze or miss.
        const Vector3 aim = t.Find(solids[i % 7].name)->transform().position() +
                            Vector3(next(-1.5f, 1.5f), next(-1.5f, 1.5f), next(-1.5f, 1.5f));
        // Every fifth ray starts near another shape's centre, mostly inside it.
        const bool inside = i % 5 == 0;
        // The offset of 3 in the index picks a shape other than the one aimed at, so the ray has
        // somewhere to go after leaving its start.
        const Vector3 origin = inside ? t.Find(solids[(i + 3) % 7].name)->transform().position() +
                                            Vector3(next(-0.3f, 0.3f), next(-0.3f, 0.3f), next(-0.3f, 0.3f))
                                      : Vector3(next(-12, 12), next(-3, 6), next(-12, 12));
        // With a unit direction, a distance along the ray is also the factor in origin + dir * d
        // used below.
        const Vector3 dir = Normalized(aim - origin);
        RaycastHit hit;
        const bool got = Physics::Raycast(origin, dir, &hit, kLength);
        // Nothing but the shapes around the start is passed through before the hit.
        const float reach = got ? hit.distance - 2e-3f : kLength;
        // Walks the ray in 3 cm steps, up to 2 mm short of the hit so that the struck surface
        // doesn't count as passed through. After a miss the whole 30 m are walked, about 1000
        // samples.
        for (float d = 0; d < reach; d += 0.03f)
            for (const Solid& s : solids) {
                // A shape that holds the starting point is meant to be ignored by the ray, so
                // being inside it on the way out is no error.
                if (distance(s, origin) <= 0) continue;
                ASSERT_GT(distance(s, origin + dir * d), -1e-3f) << "ray " << i << " passes through " << s.name << " at " << d;
            }
        if (got) {
            ++hits;
            // The flag adds 1 when the ray belongs to the fifth that start near a shape's centre.
            fromInside += inside;
            const Solid* s = solidOf(hit.collider);
            ASSERT_NE(s, nullptr);
            EXPECT_NEAR(distance(*s, hit.point), 0, 1e-3f) << "ray " << i << " on " << s->name;
            // One centimetre along the normal must be one centimetre off the surface. A normal
            // pointing inwards would give a negative distance, and a tilted or wrongly scaled one
            // a smaller or different value.
            const Vector3 past = hit.point + hit.normal * 0.01f;
            EXPECT_NEAR(distance(*s, past), 0.01f, 2e-3f) << "ray " << i << ": the normal points out of " << s->name;
            auto all = Physics::RaycastAll(origin, dir, kLength);
            ASSERT_FALSE(all.empty());
            // The single cast and the list are compared with each other, so the two can't drift
            // apart on which hit is nearest.
            EXPECT_EQ(all[0].collider, hit.collider) << "ray " << i;
            EXPECT_NEAR(all[0].distance, hit.distance, 1e-5f) << "ray " << i;
        }
        // Bullet's cast stops within a tolerance of the surface and, when it runs out of steps,
        // may report a point off any shape; where its hit is on what it names, ours is too.
        btCollisionWorld::ClosestRayResultCallback raw(ToBt(origin), ToBt(origin + dir * kLength));
        bullet.rayTest(raw.m_rayFromWorld, raw.m_rayToWorld, raw);
        const Solid* named = raw.hasHit() ? solidOf(ColliderOfObject(raw.m_collisionObject, -1)) : nullptr;
        // Bullet's answer serves as a reference only where it proves itself: it must name a known
        // shape and lie within 2 mm of that shape's surface. Other rays still went through the
        // checks above.
        if (!named || std::fabs(distance(*named, ToVec(raw.m_hitPointWorld))) > 2e-3f) continue;
        // The dot product is the cosine between ray and normal, so below 0.2 the ray runs within
        // about 12 degrees of the surface, where a small depth error becomes a long one along the
        // ray.
        if (std::fabs(glm::dot(dir, ToVec(raw.m_hitNormalWorld.normalized()))) < 0.2f) continue;  // grazing: its tolerance stretches along the ray
        ++agreed;
        // Stops the test here on a miss, because the next two lines read the hit.
        ASSERT_TRUE(got) << "ray " << i << " misses what Bullet hits, " << named->name;
        EXPECT_EQ(hit.gameObject()->name, named->name) << "ray " << i;
        EXPECT_NEAR(hit.distance, raw.m_closestHitFraction * kLength, 1e-2f) << "ray " << i;
    }
    EXPECT_GT(hits, 150) << "most rays are aimed at a shape";
    // Seventy of the 350 rays start this way, so more than 20 hits leaves room for those that meet
    // nothing further on.
    EXPECT_GT(fromInside, 20) << "rays from inside go on to the next shape";
    EXPECT_GT(agreed, 100);
}

// The scene lists Far before Near and Mid, so load order can't pass for distance order. Side
// stands 3 m off the ray and must not appear.
TEST_F(Queries, RaycastAllListsEachColliderOnceInOrderOfDistance) {
    Load(R"([
      { "name": "Far", "transform": { "position": [0, 0, 9] }, "components": [{ "type": "BoxCollider" }] },
      { "name": "Near", "transform": { "position": [0, 0, 3] }, "components": [{ "type": "SphereCollider" }] },
      { "name": "Mid", "transform": { "position": [0, 0, 6] }, "components": [{ "type": "CapsuleCollider", "direction": 2 }] },
      { "name": "Side", "transform": { "position": [3, 0, 6] }, "components": [{ "type": "BoxCollider" }] } ])");
    auto hits = Physics::RaycastAll({0, 0, 0}, vec3::forward, 100);
    ASSERT_EQ(hits.size(), 3u);
    const char* names[] = {"Near", "Mid", "Far"};
    // Near sides along z: the sphere at 3 - 0.5, the capsule lying along the ray at 6 - 1, since
    // its half length counts here, and the box at 9 - 0.5.
    const float distances[] = {2.5f, 5, 8.5f};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(hits[i].gameObject()->name, names[i]);
        EXPECT_NEAR(hits[i].distance, distances[i], 2e-3f);
    }
    // The sphere has a radius of 0.2 and Side begins at x = 2.5, so the sweep finds the same three
    // shapes; only their order is checked.
    auto sweeps = Physics::SphereCastAll({0, 0, 0}, 0.2f, vec3::forward, 100);
    ASSERT_EQ(sweeps.size(), 3u);
    EXPECT_LT(sweeps[0].distance, sweeps[1].distance);
    EXPECT_LT(sweeps[1].distance, sweeps[2].distance);
}

TEST_F(Queries, OverlapsFindExactlyTheCollidersTheShapeEnters) {
    // Unit boxes centred at x = 0, 2, 4; a sphere at x = 1.2 with radius 0.5 spans 0.7..1.7.
    Load(R"([
      { "name": "B0", "components": [{ "type": "BoxCollider" }] },
      { "name": "B2", "transform": { "position": [2, 0, 0] }, "components": [{ "type": "BoxCollider" }] },
      { "name": "B4", "transform": { "position": [4, 0, 0] }, "components": [{ "type": "BoxCollider" }] },
      { "name": "Ball", "transform": { "position": [0, 3, 0] }, "components": [{ "type": "SphereCollider", "radius": 0.5 }] } ])");
    // Sorting the names makes the comparisons below independent of the order in which an overlap
    // lists its colliders.
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs) out.push_back(c->gameObject().name);
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    // The sphere reaches x = 1.7 and so enters B2, which starts at 1.5, but ends at 0.7, short of
    // B0's side at 0.5.
    EXPECT_EQ(names(Physics::OverlapSphere({1.2f, 0, 0}, 0.5f)), V{"B2"});
    EXPECT_EQ(names(Physics::OverlapSphere({1, 0, 0}, 0.49f)), V{}) << "a 0.01 gap on both sides is no overlap";
    // Now it spans 0.4 to 1.6 and reaches 0.1 into both neighbours.
    EXPECT_EQ(names(Physics::OverlapSphere({1, 0, 0}, 0.6f)), (V{"B0", "B2"}));
    // The second argument is half the size: the box spans x -0.2 to 4.2 and so enters all three.
    EXPECT_EQ(names(Physics::OverlapBox({2, 0, 0}, {2.2f, 0.1f, 0.1f})), (V{"B0", "B2", "B4"}));
    // The capsule stands upright from B0's centre to the ball's centre at y = 3, so it touches
    // both ends of the column.
    EXPECT_EQ(names(Physics::OverlapCapsule({0, 0, 0}, {0, 3, 0}, 0.2f)), (V{"B0", "Ball"}));
    // It spans x 0.7 to 1.1, clear of B0 and the ball, which both end at 0.5, and of B2, which
    // starts at 1.5.
    EXPECT_EQ(names(Physics::OverlapCapsule({0.9f, 0, 0}, {0.9f, 3, 0}, 0.2f)), V{}) << "between the boxes, beside the ball";
    EXPECT_TRUE(Physics::CheckSphere({1.2f, 0, 0}, 0.5f));
    EXPECT_FALSE(Physics::CheckSphere({1, 0, 0}, 0.49f));
    // The capsule lies across at y 2.7 to 2.9, above the ball's lowest point at 2.5. The next one,
    // at 1.4 to 1.6, runs through the gap between the ball and the boxes' tops at 0.5.
    EXPECT_TRUE(Physics::CheckCapsule({-1, 2.8f, 0}, {1, 2.8f, 0}, 0.1f));
    EXPECT_FALSE(Physics::CheckCapsule({-1, 1.5f, 0}, {1, 1.5f, 0}, 0.1f));
    // The same sphere as above, which does touch B2; the boxes are on layer 0, so asking for layer
    // 4 finds nothing.
    EXPECT_FALSE(Physics::CheckSphere({1.2f, 0, 0}, 0.5f, 1u << 4)) << "mask";
}

// Body and Head share one Rigidbody but keep separate layers. Filtering goes by the layer of the
// collider's own object, while the hit's transform is that of the body.
TEST_F(Queries, BodyChildrenAnswerWithTheirOwnLayerAndTheBodysTransform) {
    Load(R"([{ "name": "Body", "transform": { "position": [0, 0, 5] },
               "components": [{ "type": "Rigidbody", "useGravity": false }, { "type": "BoxCollider" }],
               "children": [{ "name": "Head", "layer": 13, "transform": { "position": [0, 2, 0] },
                              "components": [{ "type": "SphereCollider", "radius": 0.5 }] }] }])");
    Rigidbody* body = Get<Rigidbody>("Body");
    auto* head = Get<SphereCollider>("Body/Head");
    EXPECT_EQ(head->attachedRigidbody(), body);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 2, 0}, vec3::forward, &hit, 100, 1u << 13));
    EXPECT_EQ(hit.collider, head);
    EXPECT_EQ(hit.rigidbody, body);
    // Two different objects in one hit: transform leads to the body, gameObject() to the child
    // that carries the collider. Code that wants the part that was struck must use the latter.
    EXPECT_EQ(hit.transform, &body->transform());
    EXPECT_EQ(hit.gameObject(), &head->gameObject());
    // Head's centre is at z = 5, the sum of the body's position and its own offset, and its radius
    // is 0.5.
    EXPECT_NEAR(hit.distance, 4.5f, 2e-3f);
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, vec3::forward, &hit, 100, 1u << 13)) << "the layer-0 box is masked out";
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, vec3::forward, &hit, 100, 1u));
    EXPECT_EQ(hit.collider, Get<BoxCollider>("Body"));
    // The point lies inside Head, so the two overlap calls differ in their mask alone.
    EXPECT_EQ(Physics::OverlapSphere({0, 2, 5}, 0.1f, 1u << 13).size(), 1u);
    EXPECT_TRUE(Physics::OverlapSphere({0, 2, 5}, 0.1f, 1u).empty());
}

TEST_F(Queries, MeshCollidersHitFrontFacesAndReportBrokenMeshes) {
    Load(R"([{ "name": "Ground", "active": false, "components": [{ "type": "MeshCollider" }] },
             { "name": "Rock", "active": false, "transform": { "position": [10, 0, 0] },
               "components": [{ "type": "MeshCollider", "convex": true }] }])");
    // Both objects are loaded inactive, so their colliders can be given a mesh before they take
    // part in physics. The indices follow the order in the JSON.
    GameObject* ground = t.world.objects()[0];
    GameObject* rock = t.world.objects()[1];
    // A 4 x 4 square at y = 0, clockwise from above (its front faces up).
    auto quad = std::make_shared<MeshData>();
    quad->name = "quad";
    quad->positions = {{-2, 0, -2}, {-2, 0, 2}, {2, 0, 2}, {2, 0, -2}};
    // Corner order decides which side is the front. For the first triangle the edges (0, 0, 4) and
    // (4, 0, 4) have a cross product along +y, so rays from above hit and rays from below pass.
    quad->indices = {0, 1, 2, 0, 2, 3};
    auto tetra = std::make_shared<MeshData>();
    tetra->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    tetra->indices = {0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3};
    ground->GetComponent<MeshCollider>()->setMesh(quad);
    rock->GetComponent<MeshCollider>()->setMesh(tetra);
    ground->SetActive(true);
    rock->SetActive(true);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0.5f, 3, 0.5f}, vec3::down, &hit, 10));
    ExpectNear(hit.point, {0.5f, 0, 0.5f});
    ExpectNear(hit.normal, vec3::up);
    EXPECT_FALSE(Physics::Raycast({0.5f, -3, 0.5f}, vec3::up, &hit, 10)) << "back face";
    // In the rock's own space the ray comes down at x = 0.2, z = 0.2, where the slanted face lies
    // at y = 1 - 0.2 - 0.2 = 0.6.
    ASSERT_TRUE(Physics::Raycast({10.2f, 5, 0.2f}, vec3::down, &hit, 10));
    EXPECT_EQ(hit.gameObject()->name, "Rock");
    EXPECT_NEAR(hit.point.y, 0.6f, 0.02f) << "the slanted face x + y + z = 1 (hull margin aside)";

    auto broken = std::make_shared<MeshData>();
    broken->name = "broken";
    broken->positions = {{0, 0, 0}, {1, 0, 0}};
    // Index 7 points past the two positions, so building a shape from this would read outside the
    // array.
    broken->indices = {0, 1, 7};
    // Clears earlier messages, so the matches below can only come from setting the broken mesh.
    Log::ClearCaptured();
    Get<MeshCollider>("Ground")->setMesh(broken);
    EXPECT_TRUE(Log::Contains("MeshCollider on 'Ground'"));
    EXPECT_TRUE(Log::Contains("'broken'"));
    // There is no step in between: replacing the mesh on an active object takes effect for the
    // next query, here and when the good mesh returns.
    EXPECT_FALSE(Physics::Raycast({0.5f, 3, 0.5f}, vec3::down, &hit, 10)) << "a broken mesh is left out";
    Get<MeshCollider>("Ground")->setMesh(quad);
    EXPECT_TRUE(Physics::Raycast({0.5f, 3, 0.5f}, vec3::down, &hit, 10)) << "and comes back when fixed";
}

// Queries don't sync transforms themselves. A door moved by its transform keeps answering from its
// old place until a step, whereas a deactivated object is gone from the next query on.
TEST_F(Queries, MovedStaticCollidersAreSeenAfterTheNextSync) {
    Load(R"([{ "name": "Door", "components": [{ "type": "BoxCollider", "size": [2, 2, 0.2] }] }])");
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, -5}, vec3::forward, &hit, 10));
    t.Find("Door")->transform().setPosition({5, 0, 0});
    EXPECT_TRUE(Physics::Raycast({0, 0, -5}, vec3::forward, &hit, 10)) << "until the sync the old pose answers";
    t.Step();
    EXPECT_FALSE(Physics::Raycast({0, 0, -5}, vec3::forward, &hit, 10));
    // The second ray makes sure that the door arrived at x = 5 and didn't merely vanish from its
    // old place.
    EXPECT_TRUE(Physics::Raycast({5, 0, -5}, vec3::forward, &hit, 10));
    t.Find("Door")->SetActive(false);
    EXPECT_FALSE(Physics::Raycast({5, 0, -5}, vec3::forward, &hit, 10)) << "deactivation is seen at once";
}

// Changes a static collider in several ways (moved parent, new layer, new object, new parent) and
// steps once after each, since that is when the change has to be picked up.
TEST_F(Queries, StaticCollidersFollowWhatChangesOnTheirObjects) {
    Load(R"([{ "name": "Base", "components": [],
               "children": [{ "name": "Post", "transform": { "position": [0, 1, 0] },
                              "components": [{ "type": "BoxCollider", "size": [1, 2, 1] }] }] },
             { "name": "Cart", "transform": { "position": [20, 1, 0] },
               "components": [{ "type": "Rigidbody", "isKinematic": true }] }])");
    RaycastHit hit;
    // Drops a ray from 10 m above the given point down to 10 m below it. It writes into the shared
    // hit, so a detail such as the height must be read before the next call.
    auto hitsAt = [&](const Vector3& x, uint32_t mask = kDefaultRaycastLayers) {
        return Physics::Raycast(x + Vector3(0, 10, 0), vec3::down, &hit, 20, mask);
    };
    ASSERT_TRUE(hitsAt({0, 0, 0}));

    // Base has no collider itself; Post's own local position doesn't change, only the world
    // position it gets from its parent.
    t.Find("Base")->transform().setPosition({5, 0, 0});  // moved through its parent
    t.Step();
    EXPECT_FALSE(hitsAt({0, 0, 0}));
    EXPECT_TRUE(hitsAt({5, 0, 0}));

    t.Find("Base/Post")->setLayer(9);
    t.Step();
    // The default mask would also find layer 9, so each call asks for a single layer to tell the
    // old from the new.
    EXPECT_FALSE(hitsAt({5, 0, 0}, 1u << 0)) << "its new layer is seen";
    EXPECT_TRUE(hitsAt({5, 0, 0}, 1u << 9));

    GameObject* added = t.world.CreateObject("Added");
    added->transform().setPosition({-5, 0, 0});
    // The size is set after the component was added, so a shape built with the default size would
    // put the top at 0.5 instead of 2.
    added->AddComponent<BoxCollider>()->size = {1, 4, 1};  // sized right after adding
    t.Step();
    ASSERT_TRUE(hitsAt({-5, 0, 0}));
    EXPECT_NEAR(hit.point.y, 2, 1e-3f);

    // Re-parented under a body, it rides with the body.
    t.Find("Base/Post")->transform().SetParent(&t.Find("Cart")->transform());
    t.Step();
    EXPECT_EQ(t.Get<BoxCollider>("Cart/Post")->attachedRigidbody(), t.Get<Rigidbody>("Cart"));
    // Post stood at x = 5 and the cart at 20 when it was re-parented, so it sits 15 to the cart's
    // left. With the cart at 30 it must be found at 15, and no longer at 5.
    t.Find("Cart")->transform().setPosition({30, 1, 0});
    t.Step();
    EXPECT_TRUE(hitsAt({15, 0, 0}, 1u << 9)) << "the post keeps its place on the cart";
    EXPECT_FALSE(hitsAt({5, 0, 0}, 1u << 9));
}

// A sleeping body is not simulated, so without a wake-up it would hang in the air where its
// support used to be.
TEST_F(Queries, AStaticFloorMovedAwayWakesTheBodySleepingOnIt) {
    Load(R"([{ "name": "Shelf", "components": [{ "type": "BoxCollider", "size": [4, 1, 4] }] },
             { "name": "Box", "transform": { "position": [0, 1, 0] },
               "components": [{ "type": "Rigidbody" }, { "type": "BoxCollider" }] }])");
    auto* box = Get<Rigidbody>("Box");
    // The box starts with its underside at y = 0.5, right on the shelf's top, and five seconds are
    // enough for it to settle and sleep. The assert makes sure that the test really begins with a
    // sleeping body.
    t.Step(250);
    ASSERT_TRUE(box->IsSleeping());
    const float rest = t.Find("Box")->transform().position().y;
    t.Find("Shelf")->transform().setPosition({0, -20, 0});
    t.StepSeconds(0.5f);
    // Half a second of free fall is about 1.2 m, so a drop of more than 0.5 m leaves room for a
    // wake-up a few steps late.
    EXPECT_LT(t.Find("Box")->transform().position().y, rest - 0.5f) << "it falls once its shelf is gone";
}

}  // namespace
}  // namespace quill
