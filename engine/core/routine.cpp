// The awaitables of timed routines: each records what its routine waits for.
#include "engine/core/routine.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/world.h"

namespace quill {

// Records on a routine's entry what it waits for whenever it reaches a co_await; nothing here
// resumes a waiting routine later. Time waits store a deadline, step waits a counter, and waits on
// another routine share its done flag. Every wait relies on the promise's entry being set before
// the body runs.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Error(std::string("A routine ended with an exception: ") + e.what());
    } catch (...) {
        Log::Error("A routine ended with an exception");
    }
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        // The frame held so far is destroyed first, since overwriting the handle would leak it.
        if (handle_) handle_.destroy();
        handle_ = o.handle_;
        o.handle_ = {};
    }
    return *this;
}

Routine::~Routine() {
    if (handle_) handle_.destroy();
}

// Awaiting a temporary Routine moves its frame into a new entry with the parent's owner, then runs
// it up to its first wait. Returning false resumes the parent at once; true leaves it suspended on
// the child's done flag.
bool Routine::await_suspend(Handle awaiting) {
    World& w = World::current();
    RoutineEntry* parent = awaiting.promise().entry;
    RoutineEntry* child = w.AdoptRoutine(*parent->owner, std::string(), release());
    parent->wait = WaitKind::Routine;
    parent->waitingOn = child->done;
    w.RunRoutine(*child);
    if (*child->done) {
        // The child finished without waiting: go straight on.
        parent->wait = WaitKind::None;
        parent->waitingOn.reset();
        return false;
    }
    return true;
}

void RoutineHandle::await_suspend(Routine::Handle awaiting) {
    RoutineEntry* e = awaiting.promise().entry;
    e->wait = WaitKind::Routine;
    // done_ is not null here: await_ready skips the suspension for an empty handle or a finished
    // routine.
    e->waitingOn = done_;
}

void WaitForSeconds::await_suspend(Routine::Handle h) const {
    const TimeState& t = World::current().time;
    RoutineEntry* e = h.promise().entry;
    e->wait = WaitKind::Seconds;
    e->deadline = t.time + seconds;
    e->waitFrame = t.frameCount;
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
    const TimeState& t = World::current().time;
    RoutineEntry* e = h.promise().entry;
    e->wait = WaitKind::RealSeconds;
    e->deadline = t.unscaledTime + seconds;
    e->waitFrame = t.frameCount;
}

void NextFrame::await_suspend(Routine::Handle h) const {
    RoutineEntry* e = h.promise().entry;
    e->wait = WaitKind::NextFrame;
    e->waitFrame = World::current().time.frameCount;
}

void NextFixedStep::await_suspend(Routine::Handle h) const {
    RoutineEntry* e = h.promise().entry;
    e->wait = WaitKind::NextFixedStep;
    // For this wait kind waitFrame holds a fixed step count, so it can't be compared with
    // frameCount.
    e->waitFrame = World::current().time.fixedStepCount;
}

void WaitUntil::await_suspend(Routine::Handle h) const {
    RoutineEntry* e = h.promise().entry;
    e->wait = WaitKind::Until;
    e->condition = condition;
}

}  // namespace quill
