// Lifecycle order, activation, destruction, handles and execution order.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/support/test_world.h"
#include "tests/support/test_component.h"

namespace quill {
namespace {

// Records the lifecycle calls of small test components as "label.Call" strings and compares the
// list with the order the engine must keep. Each test loads a scene from inline JSON into a
// TestWorld, steps it frame by frame and then reads the list, or the counters of a component. The
// list is global and shared by the tests, so the fixture empties it before each one, and some
// tests empty it again to look at a single stretch of events.
std::vector<std::string> g_events;

class Probe : public Component {
public:
    // Set per component from the scene JSON, so that the events of several probes can be told
    // apart in one list.
    std::string label = "p";
    int updates = 0, lateUpdates = 0, fixedUpdates = 0;
    static void Describe(Fields<Probe>& f) { f("label", &Probe::label); }
    void Awake() override { g_events.push_back(label + ".Awake"); }
    void OnEnable() override { g_events.push_back(label + ".OnEnable"); }
    void OnDisable() override { g_events.push_back(label + ".OnDisable"); }
    void Start() override { g_events.push_back(label + ".Start"); }
    void Update() override {
        // Only the first call is logged, while the counter goes on. A test that steps many frames
        // still gets a short event list and can check exact numbers through the counters.
        if (updates++ == 0) g_events.push_back(label + ".Update");
    }
    void LateUpdate() override {
        if (lateUpdates++ == 0) g_events.push_back(label + ".LateUpdate");
    }
    void FixedUpdate() override {
        if (fixedUpdates++ == 0) g_events.push_back(label + ".FixedUpdate");
    }
    void OnDestroy() override { g_events.push_back(label + ".OnDestroy"); }
};
QUILL_TEST_COMPONENT(Probe);

// Runs first and second by the declared order, whatever the creation order.
class EarlyProbe : public Component {
public:
    void Update() override { g_events.push_back("early"); }
};
QUILL_TEST_COMPONENT(EarlyProbe);
class LateProbe : public Component {
public:
    void Update() override { g_events.push_back("late"); }
};
QUILL_TEST_COMPONENT(LateProbe);

class Lifecycle : public ::testing::Test {
protected:
    // The list outlives a single test, so leftovers of the previous one would break the exact
    // comparisons.
    void SetUp() override { g_events.clear(); }
};

TEST_F(Lifecycle, FirstFrameRunsAwakeEnableStartThenTheUpdates) {
    // A frame of 0.02 s is as long as one fixed step, so the first frame holds a fixed step and
    // FixedUpdate shows up in the expected list.
    TestWorld t(0.02f);
    ASSERT_EQ(t.Load(R"([{ "name": "A", "components": [{ "type": "Probe", "label": "a" }] }])"), "");
    // Loading alone wakes and enables the component; Start waits for the first frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    t.Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.FixedUpdate", "a.Update",
                                                  "a.LateUpdate"}));
}

TEST_F(Lifecycle, InactiveObjectWakesOnFirstActivationAndDisabledComponentStillAwakes) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "A", "active": false, "components": [{ "type": "Probe", "label": "a" }] },
                         { "name": "B", "components": [{ "type": "Probe", "label": "b", "enabled": false }] }])"),
              "");
    // Nothing from "a", whose object is inactive. "b" is awake but has no OnEnable, because its
    // component is disabled.
    EXPECT_EQ(g_events, (std::vector<std::string>{"b.Awake"}));
    t.Step();
    auto* b = t.Get<Probe>("B");
    EXPECT_EQ(b->updates, 0) << "a disabled component never updates";

    // Taken by index, because a lookup by name passes over inactive objects.
    GameObject* a = t.world.objects()[0];
    a->SetActive(true);
    a->SetActive(false);
    a->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"b.Awake", "a.Awake", "a.OnEnable", "a.OnDisable", "a.OnEnable"}))
        << "Awake runs once; OnEnable/OnDisable follow every change";
    // The earlier frame did not count for this component, so one more step makes exactly one
    // update.
    b->setEnabled(true);
    t.Step();
    EXPECT_EQ(b->updates, 1);
    EXPECT_TRUE(a->GetComponent<Probe>()->started());
}

TEST_F(Lifecycle, CountsPerPhaseUnderTimeScale) {
    // 60 frames of 1/60 s with a 0.02 s step: 50 fixed steps at scale 1, 25 at 0.5, 0 at 0.
    struct Case { float scale; int fixed; };
    for (const Case c : {Case{1, 50}, Case{0.5f, 25}, Case{0, 0}}) {
        TestWorld t(1.0f / 60.0f);
        ASSERT_EQ(t.Load(R"([{ "name": "A", "components": [{ "type": "Probe" }] }])"), "");
        t.world.time.timeScale = c.scale;
        t.Step(60);
        auto* p = t.Get<Probe>("A");
        EXPECT_EQ(p->updates, 60) << "scale " << c.scale;
        EXPECT_EQ(p->lateUpdates, 60) << "scale " << c.scale;
        EXPECT_EQ(p->fixedUpdates, c.fixed) << "scale " << c.scale;
        // Sixty frames add up to one unscaled second, so the game clock ends at the scale itself:
        // 1, 0.5 or 0. The tolerance absorbs the rounding of sixty float additions.
        EXPECT_NEAR(t.world.time.time, c.scale * 1.0, 1e-4);
        if (c.scale == 0) {
            // Exactly zero, not merely small: a paused game must not creep forward.
            EXPECT_EQ(t.world.time.deltaTime, 0.0f);
        }
    }
}

TEST_F(Lifecycle, DestroyIsDeferredToTheEndOfTheFrameAndHandlesGoStale) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Parent", "components": [{ "type": "Probe", "label": "p" }],
                           "children": [{ "name": "Child", "components": [{ "type": "Probe", "label": "c" }] }] }])"),
              "");
    t.Step();
    GameObject* parent = t.Find("Parent");
    // Both handles are taken before the destruction, so they can show the change from live to
    // stale.
    Ref<GameObject> parentRef = parent;
    Ref<Probe> childProbe = t.Get<Probe>("Parent/Child");
    t.world.Destroy(parent);
    EXPECT_TRUE(parentRef) << "still there until the frame ends";
    // Emptied after the Destroy call, so the child's OnDestroy found below must have come from the
    // step.
    g_events.clear();
    t.Step();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childProbe) << "children go with their parent";
    EXPECT_EQ(t.Find("Parent/Child"), nullptr);
    EXPECT_NE(std::find(g_events.begin(), g_events.end(), "c.OnDestroy"), g_events.end());

    // The freed slot is reused by a new object; the old handle must not see it.
    GameObject* fresh = t.world.CreateObject("Fresh");
    EXPECT_FALSE(parentRef);
    // A handle made from the new object does resolve to it, even though the old one stays empty.
    EXPECT_EQ(Ref<GameObject>(fresh).get(), fresh);
}

TEST_F(Lifecycle, DeclaredExecutionOrderBeatsCreationOrder) {
    // The order is set before the components are loaded. The scene lists LateProbe first, so
    // creation order alone would log "late" before "early"; -10 against 10 must turn that around.
    ComponentRegistry::Get().SetExecutionOrder("EarlyProbe", -10);
    ComponentRegistry::Get().SetExecutionOrder("LateProbe", 10);
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "A", "components": [{ "type": "LateProbe" }, { "type": "EarlyProbe" }] }])"), "");
    t.Step();
    EXPECT_EQ(g_events, (std::vector<std::string>{"early", "late"}));
}

TEST_F(Lifecycle, InstantiateWakesAtOnceAndStartsNextFrame) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "Original", "active": false, "components": [{ "type": "Probe", "label": "o" }] }])"), "");
    GameObject* original = t.world.objects()[0];
    original->SetActive(true);
    // Drops the original's own events. The copy carries the label "o" as well, so without this its
    // events could not be told from the original's.
    g_events.clear();
    GameObject* copy = t.world.Instantiate(*original, Vector3(1, 2, 3), QuatIdentity());
    EXPECT_EQ(g_events, (std::vector<std::string>{"o.Awake", "o.OnEnable"}));
    EXPECT_EQ(copy->name, "Original(Clone)");
    EXPECT_EQ(copy->transform().position(), Vector3(1, 2, 3));
    t.Step();
    EXPECT_TRUE(copy->GetComponent<Probe>()->started());
}

TEST_F(Lifecycle, FindSkipsInactiveObjects) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "A", "tag": "Player", "children": [{ "name": "B", "active": false }] }])"), "");
    EXPECT_NE(t.world.FindWithTag("Player"), nullptr);
    EXPECT_EQ(t.Find("B"), nullptr);
    EXPECT_EQ(t.Find("A/B"), nullptr);
    EXPECT_EQ(t.world.FindObjectsOfType<Probe>().size(), 0u);
    // The transform's own Find does reach an inactive child, unlike the world lookup above, which
    // is how the test gets hold of B to activate it.
    t.Find("A")->transform().Find("B")->gameObject().SetActive(true);
    EXPECT_NE(t.Find("A/B"), nullptr);
}

}  // namespace
}  // namespace quill
