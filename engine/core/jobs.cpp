// JobPool: a run is open while the generation is odd. Workers spin a little after a run (a
// frame's phases come in quick succession), then sleep until the next one. The caller does
// not wait for workers that never got a core (the machine may be busy): it takes the pieces
// left itself, and only waits for pieces already taken and for workers inside the run.
#include "engine/core/jobs.h"

#include <algorithm>
#include <chrono>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QUILL_PAUSE() _mm_pause()
#else
#define QUILL_PAUSE() std::this_thread::yield()
#endif

namespace quill {

namespace {

constexpr auto kSpin = std::chrono::microseconds(1000);  // about the gap between two frames' runs

// Spins, then lets whoever shares the core run (a worker holding a piece, perhaps).
template <class Done> void WaitUntil(Done done) {
    for (int spins = 0; !done(); ++spins) {
        if (spins < 4096) QUILL_PAUSE();
        else std::this_thread::yield();
    }
}

bool Open(uint64_t generation) { return generation & 1; }

}  // namespace

JobPool::JobPool(int threads) { SetThreads(threads); }

JobPool::~JobPool() { Stop(); }

void JobPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_.store(true);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stop_.store(false);
}

void JobPool::SetThreads(int threads) {
    threads = std::clamp(threads, 1, 64);
    if (threads == this->threads()) return;
    Stop();
    shares_ = std::vector<Share>(size_t(threads));
    for (int w = 1; w < threads; ++w) workers_.emplace_back([this, w] { Work(w); });
}

// Each worker first takes the pieces of its own share of the items (the same items run
// after run, so their data stay in its cache), then helps with the others' shares.
void JobPool::RunPieces(int worker) {
    const int shares = threads();
    for (int k = 0; k < shares; ++k) {
        Share& share = shares_[size_t((worker + k) % shares)];
        for (;;) {
            const int begin = share.next.fetch_add(grain_);
            if (begin >= share.end) break;
            const int end = std::min(share.end, begin + grain_);
            (*body_)(begin, end, worker);
            done_.fetch_add(end - begin, std::memory_order_release);
        }
    }
}

void JobPool::Work(int worker) {
    uint64_t seen = 0;  // the last run this worker looked at
    auto fresh = [&] {
        const uint64_t g = generation_.load(std::memory_order_acquire);
        return Open(g) && g != seen;
    };
    for (;;) {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        for (int spins = 0; !fresh() && !stop_.load(std::memory_order_relaxed); ++spins) {
            QUILL_PAUSE();
            if (spins % 256 == 255 && std::chrono::steady_clock::now() > until) {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return fresh() || stop_.load(); });
            }
        }
        if (stop_.load()) return;
        const uint64_t run = generation_.load();
        inside_.fetch_add(1);
        // Still the same run once inside: its pieces (if any are left) are ours to take.
        if (generation_.load() == run && Open(run)) RunPieces(worker);
        inside_.fetch_sub(1);
        seen = run;
    }
}

void JobPool::For(int count, int grain, const Body& body) {
    if (count <= 0) return;
    grain = std::max(1, grain);
    if (workers_.empty() || count <= grain) {
        for (int b = 0; b < count; b += grain) body(b, std::min(count, b + grain), 0);
        return;
    }
    body_ = &body;
    grain_ = grain;
    const int shares = threads();
    for (int w = 0; w < shares; ++w) {
        shares_[size_t(w)].next.store(int(int64_t(count) * w / shares));
        shares_[size_t(w)].end = int(int64_t(count) * (w + 1) / shares);
    }
    done_.store(0);
    {
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1);  // open
    }
    wake_.notify_all();
    RunPieces(0);
    WaitUntil([&] { return done_.load(std::memory_order_acquire) == count; });
    generation_.fetch_add(1);  // closed: a worker that comes in now leaves at once
    WaitUntil([&] { return inside_.load() == 0; });
    body_ = nullptr;
}

}  // namespace quill
