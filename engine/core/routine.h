// Timed routines: C++20 coroutines owned by a component, started and stopped by name.
//
//   Routine Reload() {
//       co_await WaitForSeconds(reloadTime);   // scaled clock: stalls while time scale is 0
//       ammo = magazine;
//   }
//   StartRoutine("Reload", Reload());
//
// A routine's body runs at once up to its first wait; later it resumes after the frame's
// updates (or after a fixed step). It ends when its owner's object is deactivated or
// destroyed. Awaiting another Routine starts it and waits until it ends.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace quill {

class Component;
class World;
struct RoutineEntry;

enum class WaitKind { None, Seconds, RealSeconds, NextFrame, NextFixedStep, Until, Routine };

class [[nodiscard]] Routine {
public:
    struct promise_type {
        RoutineEntry* entry = nullptr;
        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : handle_(h) {}
    Routine(Routine&& o) noexcept : handle_(o.handle_) { o.handle_ = {}; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    // Gives up ownership of the coroutine frame (the scheduler takes it).
    Handle release() { Handle h = handle_; handle_ = {}; return h; }

    // co_await Sub(): starts Sub on the same owner and waits until it ends.
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Handle awaiting);
    void await_resume() const noexcept {}

private:
    Handle handle_;
};

// A started routine, as seen from outside: it can be waited for or asked whether it runs.
class RoutineHandle {
public:
    RoutineHandle() = default;
    explicit RoutineHandle(std::shared_ptr<bool> done) : done_(std::move(done)) {}
    bool running() const { return done_ && !*done_; }

    bool await_ready() const noexcept { return !running(); }
    void await_suspend(Routine::Handle awaiting);
    void await_resume() const noexcept {}

private:
    std::shared_ptr<bool> done_;
};

// Waits on the scaled game clock; a wait of 0 resumes on the next frame.
struct WaitForSeconds {
    // A constructor rather than an aggregate, so `WaitForSeconds(0.5f)` builds with every compiler.
    explicit WaitForSeconds(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Waits on the unscaled clock (runs while the game is frozen).
struct WaitForSecondsRealtime {
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct NextFixedStep {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

// Checked once per frame after the updates; resumes on the first frame it holds.
struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const { return condition(); }
    void await_suspend(Routine::Handle h) const;
    void await_resume() const noexcept {}
};

struct RoutineEntry {
    Routine::Handle handle;
    Component* owner = nullptr;
    uint32_t ownerSlot = 0, ownerGeneration = 0;
    std::string name;
    WaitKind wait = WaitKind::None;
    double deadline = 0;        // Seconds / RealSeconds
    int64_t waitFrame = 0;      // the frame (or fixed step) the wait began in
    std::function<bool()> condition;
    std::shared_ptr<bool> waitingOn;   // Routine: the awaited routine's done flag
    std::shared_ptr<bool> done = std::make_shared<bool>(false);
    bool running = false;
    bool stopped = false;
};

}  // namespace quill
