// Timed routines and delayed invocation: clocks, stopping, nesting and ownership.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/support/test_world.h"
#include "tests/support/test_component.h"

namespace quill {
namespace {

// Starts coroutines on a component and checks in which frame each one resumes, stops or ends. The
// component's routines leave marks that carry the current frame number, so a test can compare a
// whole run with a list such as "begin@1", "end@4". The rig loads one such component with frames
// of 0.1 s and steps once, so every test that uses it begins in frame 1 and a wait of 0.3 s ends
// in frame 4. Routines without an end count ticks instead.
class Waiter : public Component {
public:
    std::vector<std::string> marks;
    int ticks = 0;
    bool flag = false;

    // Makes Tick callable by its name, which is how the Invoke tests reach it.
    static void Describe(Fields<Waiter>& f) { f.operation("Tick", &Waiter::Tick); }
    void Tick() { ++ticks; }

    void Mark(const std::string& m) {
        marks.push_back(m + "@" + std::to_string(Time::frameCount()));
    }

    Routine Seconds(float s) {
        Mark("begin");
        co_await WaitForSeconds(s);
        Mark("end");
    }
    // Ticks before it waits, so the first tick falls within StartRoutine itself and each later
    // frame adds one.
    Routine Forever() {
        for (;;) {
            ++ticks;
            co_await NextFrame();
        }
    }
    Routine Inner() {
        Mark("inner");
        co_await WaitForSeconds(0.1f);
        Mark("inner-done");
    }
    Routine Outer() {
        Mark("outer");
        co_await Inner();
        Mark("outer-done");
    }
    Routine UntilFlag() {
        // The condition reads the member through this at the time it is checked, so a test can set
        // the flag while the routine is waiting.
        co_await WaitUntil{[this] { return flag; }};
        Mark("flag");
    }
    Routine Realtime(float s) {
        co_await WaitForSecondsRealtime(s);
        Mark("real");
    }
    Routine Fixed() {
        co_await NextFixedStep();
        Mark("fixed");
    }
};
QUILL_TEST_COMPONENT(Waiter);

// The world is declared before the pointer into it and is built first. The pointer is plain, so it
// must not be used once the object is destroyed.
struct Rig {
    TestWorld t{0.1f};
    Waiter* w = nullptr;
    Rig() {
        EXPECT_EQ(t.Load(R"([{ "name": "W", "components": [{ "type": "Waiter" }] }])"), "");
        w = t.Get<Waiter>("W");
        t.Step();  // frame 1: Start
    }
};

TEST(Routines, BodyRunsAtOnceThenWaitsOnTheScaledClock) {
    Rig r;
    r.w->StartRoutine("S", r.w->Seconds(0.3f));
    EXPECT_EQ(r.w->marks, (std::vector<std::string>{"begin@1"}));
    // After two frames 0.2 s have passed, which is short of 0.3; the third frame completes the
    // wait.
    r.t.Step(2);
    EXPECT_EQ(r.w->marks.size(), 1u);
    r.t.Step();
    EXPECT_EQ(r.w->marks.back(), "end@4");
}

TEST(Routines, TimeScaleZeroStallsScaledWaitsButNotRealtimeOnes) {
    Rig r;
    r.t.world.time.timeScale = 0;
    r.w->StartRoutine("S", r.w->Seconds(0.1f));
    r.w->StartRoutine("R", r.w->Realtime(0.2f));
    r.t.Step(10);
    // The real-time wait of 0.2 s ends after two frames although the game clock stands still. The
    // scaled wait has made no progress in all ten.
    EXPECT_EQ(r.w->marks, (std::vector<std::string>{"begin@1", "real@3"}));
    r.t.world.time.timeScale = 1;
    r.t.Step();
    // Frame 1 plus ten stalled frames plus this one: 0.1 s of game time is all the wait needed.
    EXPECT_EQ(r.w->marks.back(), "end@12");
}

TEST(Routines, ZeroSecondsResumesOnTheNextFrame) {
    Rig r;
    r.w->StartRoutine("S", r.w->Seconds(0));
    r.t.Step();
    // Even a wait of zero gives up the current frame; it does not run straight on.
    EXPECT_EQ(r.w->marks, (std::vector<std::string>{"begin@1", "end@2"}));
}

TEST(Routines, StopByNameEndsOnlyThatName) {
    Rig r;
    r.w->StartRoutine("A", r.w->Forever());
    r.w->StartRoutine("B", r.w->Seconds(0.5f));
    EXPECT_TRUE(r.w->IsRoutineRunning("A"));
    r.t.Step(2);
    r.w->StopRoutine("A");
    const int ticks = r.w->ticks;
    r.t.Step(5);
    EXPECT_EQ(r.w->ticks, ticks);
    EXPECT_FALSE(r.w->IsRoutineRunning("A"));
    // B was started in frame 1 and needs five frames of 0.1 s, so stopping A in between did not
    // disturb it.
    EXPECT_EQ(r.w->marks.back(), "end@6");
}

TEST(Routines, EndOnDeactivationAndDestructionButNotOnDisable) {
    Rig r;
    r.w->StartRoutine("A", r.w->Forever());
    r.w->setEnabled(false);
    r.t.Step(2);
    // One tick at the start and one for each of the two frames.
    EXPECT_EQ(r.w->ticks, 3) << "a disabled component's routines go on";
    r.w->gameObject().SetActive(false);
    r.t.Step(2);
    EXPECT_EQ(r.w->ticks, 3);
    r.w->gameObject().SetActive(true);
    r.t.Step(2);
    EXPECT_EQ(r.w->ticks, 3) << "re-activation does not revive a routine";

    RoutineHandle h = r.w->StartRoutine("B", r.w->Forever());
    r.t.world.Destroy(&r.w->gameObject());
    r.t.Step(2);
    EXPECT_FALSE(h.running());
    // Counts the whole world, so routine A, ended earlier by the deactivation, must be gone as
    // well.
    EXPECT_EQ(r.t.world.routineCount(), 0u);
}

TEST(Routines, AwaitingAnotherRoutineWaitsForItsEnd) {
    Rig r;
    r.w->StartRoutine("Outer", r.w->Outer());
    // Starting the outer routine runs straight into the inner one, up to its first wait.
    EXPECT_EQ(r.w->marks, (std::vector<std::string>{"outer@1", "inner@1"}));
    r.t.Step();
    // The outer routine goes on in the same frame in which the inner one ends, without losing a
    // frame.
    EXPECT_EQ(r.w->marks, (std::vector<std::string>{"outer@1", "inner@1", "inner-done@2", "outer-done@2"}));
}

TEST(Routines, WaitUntilAndFixedStep) {
    Rig r;
    r.w->StartRoutine(r.w->UntilFlag());
    r.w->StartRoutine(r.w->Fixed());
    r.t.Step(2);
    EXPECT_EQ(r.w->marks, (std::vector<std::string>{"fixed@2"}));
    // Set between frames 3 and 4, so frame 4 is the first whose check can see it.
    r.w->flag = true;
    r.t.Step();
    EXPECT_EQ(r.w->marks.back(), "flag@4");
}

TEST(Routines, InvokeAndInvokeRepeatingOnTheGameClock) {
    Rig r;
    r.w->Invoke("Tick", 0.25f);
    // 0.2 s have passed, not yet the 0.25 asked for; the call comes with the third frame, at 0.3
    // s.
    r.t.Step(2);
    EXPECT_EQ(r.w->ticks, 0);
    r.t.Step();
    EXPECT_EQ(r.w->ticks, 1);
    r.w->InvokeRepeating("Tick", 0, 0.2f);
    r.t.Step(10);  // one second: due at 0, 0.2, ... 1.0
    EXPECT_EQ(r.w->ticks, 1 + 6);
    r.w->CancelInvoke("Tick");
    r.t.Step(5);
    EXPECT_EQ(r.w->ticks, 7);
    EXPECT_FALSE(r.w->IsInvoking("Tick"));
}

}  // namespace
}  // namespace quill
