// JobPool: workers spin a little after a run (a frame's phases come in quick succession),
// then sleep until the next one.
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
}

JobPool::JobPool(int threads) { SetThreads(threads); }

JobPool::~JobPool() { Stop(); }

void JobPool::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_.store(true);
        generation_.fetch_add(1);
    }
    wake_.notify_all();
    for (std::thread& t : workers_) t.join();
    workers_.clear();
    stop_.store(false);
}

void JobPool::SetThreads(int threads) {
    threads = std::clamp(threads, 1, 64);
    if (threads == this->threads() && !workers_.empty()) return;
    Stop();
    // A worker starts from the generation of now, not of whenever its thread gets going:
    // a run started meanwhile is still its to join.
    const uint64_t now = generation_.load();
    for (int w = 1; w < threads; ++w) workers_.emplace_back([this, w, now] { Work(w, now); });
}

void JobPool::RunPieces(int worker) {
    for (;;) {
        const int begin = next_.fetch_add(grain_);
        if (begin >= count_) return;
        (*body_)(begin, std::min(count_, begin + grain_), worker);
    }
}

void JobPool::Work(int worker, uint64_t seen) {
    for (;;) {
        const auto until = std::chrono::steady_clock::now() + kSpin;
        int spins = 0;
        while (generation_.load(std::memory_order_acquire) == seen) {
            QUILL_PAUSE();
            if (++spins % 256 == 0 && std::chrono::steady_clock::now() > until) {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [&] { return generation_.load() != seen; });
            }
        }
        seen = generation_.load(std::memory_order_acquire);
        if (stop_.load()) return;
        RunPieces(worker);
        busy_.fetch_sub(1, std::memory_order_release);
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
    count_ = count;
    grain_ = grain;
    next_.store(0);
    busy_.store(int(workers_.size()));
    {
        std::lock_guard lock(mutex_);
        generation_.fetch_add(1, std::memory_order_release);
    }
    wake_.notify_all();
    RunPieces(0);
    while (busy_.load(std::memory_order_acquire) != 0) QUILL_PAUSE();
    body_ = nullptr;
}

}  // namespace quill
