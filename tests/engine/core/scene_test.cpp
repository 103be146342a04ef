// Scene files: messages, references, templates and the errors a broken file gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/core/log.h"
#include "tests/support/test_world.h"
#include "tests/support/test_component.h"

namespace quill {
namespace {

// Loads scene and template files and checks what becomes of their fields, references, messages and
// faults. The component here offers fields of several kinds for the loader to fill and two
// operations for messages to call, and it counts the calls. Most tests load inline JSON, where an
// empty error string means success. The template tests write their files into a temporary folder
// first and point the world's content folder at it before loading.
class Receiver : public Component {
public:
    int hits = 0;
    float last = 0;
    float speed = 1;
    std::vector<int> path;
    Ref<GameObject> target;
    Ref<Receiver> partner;
    Color tint;
    static void Describe(Fields<Receiver>& f) {
        f("speed", &Receiver::speed)("path", &Receiver::path)("target", &Receiver::target)("partner", &Receiver::partner)(
            "tint", &Receiver::tint);
        // Messages find these operations by name; a method that is not listed here would not be
        // known to the component's description.
        f.operation("Hit", &Receiver::Hit).operation("Damage", &Receiver::Damage);
    }
    void Hit() { ++hits; }
    void Damage(float amount) { last = amount; ++hits; }
};
QUILL_TEST_COMPONENT(Receiver);

// A chain of three, so a message sent from the middle can show whether it goes up, down or both
// ways.
const char* kTree = R"([{ "name": "Root", "components": [{ "type": "Receiver" }],
  "children": [{ "name": "Mid", "components": [{ "type": "Receiver" }],
                 "children": [{ "name": "Leaf", "components": [{ "type": "Receiver" }] }] }] }])";

TEST(Messages, UpwardsReachesTheObjectAndItsAncestorsOnly) {
    TestWorld t;
    ASSERT_EQ(t.Load(kTree), "");
    // Sent from the middle: Mid and Root take the damage, while Leaf below is left out.
    t.Find("Root/Mid")->SendMessageUpwards("Damage", 12.5f);
    EXPECT_EQ(t.Get<Receiver>("Root")->last, 12.5f);
    EXPECT_EQ(t.Get<Receiver>("Root/Mid")->last, 12.5f);
    EXPECT_EQ(t.Get<Receiver>("Root/Mid/Leaf")->hits, 0);
}

TEST(Messages, ArgumentsConvertAndAreOptionalForReceiversWithout) {
    TestWorld t;
    ASSERT_EQ(t.Load(kTree), "");
    GameObject* root = t.Find("Root");
    root->BroadcastMessage("Hit", 3);  // Hit takes nothing: the argument is dropped
    root->SendMessage("Damage", 7);    // int argument for a float parameter
    EXPECT_EQ(t.Get<Receiver>("Root/Mid/Leaf")->hits, 1);
    EXPECT_EQ(t.Get<Receiver>("Root")->last, 7.0f);
}

TEST(Messages, InactiveObjectsDoNotReceiveAndMissingReceiversAreSilentUnlessRequired) {
    TestWorld t;
    ASSERT_EQ(t.Load(kTree), "");
    t.Find("Root/Mid")->SetActive(false);
    t.Find("Root")->BroadcastMessage("Hit");
    EXPECT_EQ(t.Get<Receiver>("Root")->hits, 1);
    // Index 1 is Mid, as objects are listed in load order with the parent first. The path lookup
    // would not find it while it is inactive.
    EXPECT_EQ(t.world.objects()[1]->GetComponent<Receiver>()->hits, 0);
    Log::ClearCaptured();
    EXPECT_FALSE(t.Find("Root")->SendMessage("Nothing"));
    // By default a message without a receiver gives false and logs nothing; only the option below
    // turns it into a log entry.
    EXPECT_TRUE(Log::Captured().empty());
    t.Find("Root")->SendMessage("Nothing", {}, SendOptions::RequireReceiver);
    EXPECT_TRUE(Log::Contains("has no receiver"));
}

TEST(SceneFiles, FieldsAndReferencesLoad) {
    TestWorld t;
    ASSERT_EQ(t.Load(R"([{ "name": "A", "layer": 13, "tag": "Usable", "transform": { "position": [1, 2, 3], "rotation": [0, 90, 0] },
      "components": [{ "type": "Receiver", "speed": 2.5, "path": [1, 2, 3], "target": "B/C", "partner": "B", "tint": "#ff8000" }] },
      { "name": "B", "components": [{ "type": "Receiver" }], "children": [{ "name": "C" }] }])"),
              "");
    auto* a = t.Get<Receiver>("A");
    EXPECT_EQ(a->speed, 2.5f);
    EXPECT_EQ(a->path, (std::vector<int>{1, 2, 3}));
    // The target is listed after A in the file, so references can be resolved only once all
    // objects exist.
    EXPECT_EQ(a->target.get(), t.Find("B/C"));
    // The file names just an object; the field's type decides that the Receiver on it is meant.
    EXPECT_EQ(a->partner.get(), t.Get<Receiver>("B"));
    // The middle byte of #ff8000 is hex 80, which is 128 of 255.
    EXPECT_NEAR(a->tint.g, 128 / 255.0f, 1e-6);
    EXPECT_EQ(a->gameObject().layer(), 13);
    // A yaw of 90 degrees turns forward from +z to +x.
    EXPECT_NEAR(a->transform().forward().x, 1.0f, 1e-5);
}

TEST(SceneFiles, ErrorsNameFileObjectAndFieldAndNothingLoads) {
    struct Case { const char* json; const char* expect; };
    // Each entry has a single fault, and the text beside it is a part of the expected message. The
    // first also shows the full object path 'A/B', and the one with 2.5 shows that a list element
    // is named by its index, counted from 0.
    const Case cases[] = {
        {R"([{ "name": "A", "children": [{ "name": "B", "components": [{ "type": "Receiver", "speed": "fast" }] }] }])",
         "object 'A/B', component 'Receiver', field 'speed': expected a number"},
        {R"([{ "name": "A", "components": [{ "type": "Receiver", "sped": 1 }] }])", "field 'sped': unknown field"},
        {R"([{ "name": "A", "components": [{ "type": "Nope" }] }])", "component 'Nope': unknown component type"},
        {R"([{ "name": "A", "components": [{ "type": "Receiver", "target": "A/Missing" }] }])",
         "field 'target': reference 'A/Missing' points at nothing"},
        {R"([{ "name": "A", "components": [{ "type": "Receiver", "partner": "B" }] }, { "name": "B" }])",
         "reference 'B' has no Receiver component"},
        {R"([{ "name": "A", "components": [{ "type": "Receiver", "path": [1, 2.5] }] }])", "field 'path[1]': expected a whole number"},
        {R"([{ "name": "A", "layer": 40 }])", "a layer is 0..31"},
        {R"([{ "name": "A", "components": [ )", "broken JSON"},
    };
    for (const Case& c : cases) {
        // A new world for each case, so the check for an empty object list is not blurred by an
        // earlier load.
        TestWorld t;
        const std::string error = t.Load(c.json);
        EXPECT_NE(error.find(c.expect), std::string::npos) << "got: " << error;
        EXPECT_NE(error.find("'test scene'"), std::string::npos) << "got: " << error;
        // Loading is all or nothing: even objects that came before the faulty one must not remain.
        EXPECT_TRUE(t.world.objects().empty()) << "half a scene was loaded for " << c.json;
    }
}

class TemplateFixture : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The process id in the name keeps runs that go on side by side apart.
        dir = std::filesystem::temp_directory_path() / ("quill-templates-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir / "templates");
        // The references start at the template's own root name, "Lamp". Instances get other names,
        // so these paths can work only if they are resolved within the template and not by a
        // search of the scene.
        std::ofstream(dir / "templates" / "Lamp.json") << R"({ "name": "Lamp",
            "components": [{ "type": "Receiver", "target": "Lamp/Bulb", "partner": "Lamp" }],
            "children": [{ "name": "Bulb", "components": [{ "type": "Receiver", "target": "Lamp" }] }] })";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
};

TEST_F(TemplateFixture, InstancesRemapReferencesInsideThemselves) {
    TestWorld t;
    t.world.contentDir = dir.string();
    ASSERT_EQ(t.Load(R"([{ "template": "Lamp", "name": "Lamp1", "transform": { "position": [5, 0, 0] },
                           "overrides": { "Bulb": { "Receiver": { "speed": 9 } } } },
                         { "template": "Lamp", "name": "Lamp2" },
                         { "name": "Spawner", "components": [{ "type": "Receiver", "target": "template:Lamp" }] }])"),
              "");
    auto* l1 = t.Get<Receiver>("Lamp1");
    auto* l2 = t.Get<Receiver>("Lamp2");
    // Each instance points at its own bulb. Without the remapping both would share one, or point
    // into the master copy.
    EXPECT_EQ(l1->target.get(), t.Find("Lamp1/Bulb"));
    EXPECT_EQ(l1->partner.get(), l1);
    EXPECT_EQ(l2->target.get(), t.Find("Lamp2/Bulb"));
    // The way back up is remapped too: the bulb's "Lamp" means the root of its own instance, here
    // called Lamp2.
    EXPECT_EQ(t.Get<Receiver>("Lamp2/Bulb")->target.get(), t.Find("Lamp2"));
    // The override names the child, then the component type, then the field. It touches this
    // instance alone; the other keeps the default of 1.
    EXPECT_EQ(t.Get<Receiver>("Lamp1/Bulb")->speed, 9.0f);
    EXPECT_EQ(t.Get<Receiver>("Lamp2/Bulb")->speed, 1.0f);
    EXPECT_EQ(t.Find("Lamp1")->transform().position(), Vector3(5, 0, 0));

    // A run-time copy of the master copy gets its own remapped references too.
    GameObject* proto = t.Get<Receiver>("Spawner")->target.get();
    // The "template:" prefix gives the master copy itself, which can be referred to although no
    // lookup by name finds it.
    ASSERT_NE(proto, nullptr);
    EXPECT_TRUE(proto->isPrototype());
    EXPECT_EQ(t.Find("Lamp"), nullptr) << "the master copy is never part of the scene";
    GameObject* copy = t.world.Instantiate(*proto, Vector3(0, 3, 0), QuatIdentity());
    // Compared with the bulb found under the copy's own transform, so a reference still pointing
    // into the master copy would fail here.
    EXPECT_EQ(copy->GetComponent<Receiver>()->target.get(), &copy->transform().Find("Bulb")->gameObject());
    // The copy is live in the scene even though it was made from a prototype.
    EXPECT_TRUE(copy->activeInHierarchy());
}

TEST_F(TemplateFixture, ABrokenTemplateNamesItsFile) {
    // Written before the load that asks for it; an empty list stands where a number belongs.
    std::ofstream(dir / "templates" / "Bad.json") << R"({ "name": "Bad", "components": [{ "type": "Receiver", "speed": [] }] })";
    TestWorld t;
    t.world.contentDir = dir.string();
    const std::string error = t.Load(R"([{ "template": "Bad" }])");
    // The message must name the template's file, since the fault is there and not in the scene
    // that uses it.
    EXPECT_NE(error.find("Bad.json"), std::string::npos) << error;
    EXPECT_NE(error.find("field 'speed'"), std::string::npos) << error;
    // A template is asked for by plain name, so text that reads as a path is turned down with a
    // message of its own.
    EXPECT_NE(t.Load(R"([{ "template": "../etc/passwd" }])").find("not a template name"), std::string::npos);
}

}  // namespace
}  // namespace quill
