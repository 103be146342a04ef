// Engine systems in the frame: found by type, run by priority whatever the order they were
// made in, and one made inside a hook joins from the next hook on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"

namespace quill {
namespace {

std::vector<std::string> g_calls;

template <int P> class Probe : public WorldSystem {
public:
    explicit Probe(World& w) : world(w) {}
    void BeforeUpdate() override { Note("before"); }
    void AfterUpdate() override { Note("after"); }
    int Priority() const override { return P; }
    void Note(const char* hook) { g_calls.push_back(std::string(hook) + " " + std::to_string(P)); }
    World& world;
};

// Makes another system the first time its hook runs.
class Maker : public WorldSystem {
public:
    explicit Maker(World& w) : world(w) {}
    void BeforeUpdate() override {
        g_calls.push_back("before maker");
        world.GetSystem<Probe<-50>>();
    }
    World& world;
};

TEST(Systems, RunByPriorityAndJoinAfterTheHookThatMadeThem) {
    g_calls.clear();
    World world;
    EXPECT_EQ(world.FindSystem<Probe<20>>(), nullptr);
    Probe<20>& late = world.GetSystem<Probe<20>>();
    world.GetSystem<Probe<-10>>();
    world.GetSystem<Maker>();
    EXPECT_EQ(world.FindSystem<Probe<20>>(), &late);
    EXPECT_EQ(&world.GetSystem<Probe<20>>(), &late) << "one per type";

    world.Step(0.1f);
    const std::vector<std::string> first = {"before -10", "before maker", "before 20",
                                            "after -50", "after -10", "after 20"};
    EXPECT_EQ(g_calls, first) << "the new system waits for the next hook, then takes its place";
    g_calls.clear();
    world.Step(0.1f);
    const std::vector<std::string> second = {"before -50", "before -10", "before maker", "before 20",
                                             "after -50", "after -10", "after 20"};
    EXPECT_EQ(g_calls, second);
}

}  // namespace
}  // namespace quill
