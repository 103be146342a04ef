// A few worker threads for the parts of a frame that split into independent pieces (one
// crowd agent's avoidance, say). The calling thread takes pieces too, and a run returns
// only when every piece is done, so the frame stays one sequence of steps. Which thread
// runs a piece is not fixed: a piece must write only its own results (and scratch of the
// worker it is given), then the outcome is the same for any number of threads.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quill {

class JobPool {
public:
    // threads counts the caller: 1 runs everything on the calling thread.
    explicit JobPool(int threads = 1);
    ~JobPool();
    JobPool(const JobPool&) = delete;
    JobPool& operator=(const JobPool&) = delete;

    int threads() const { return int(workers_.size()) + 1; }
    // Joins the workers and starts threads - 1 new ones (clamped to 1..64); not during a run.
    void SetThreads(int threads);

    // Calls body(begin, end, worker) over [0, count) in pieces of at most grain items;
    // worker is in [0, threads()) and no two pieces run on the same worker at once.
    // Not reentrant: a body must not call For on the same pool.
    using Body = std::function<void(int begin, int end, int worker)>;
    void For(int count, int grain, const Body& body);

private:
    void Work(int worker);
    void RunPieces(int worker);
    void Stop();

    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<uint64_t> generation_{0};  // odd while a run is open
    std::atomic<bool> stop_{false};
    struct alignas(64) Share {
        std::atomic<int> next{0};  // its next item to hand out
        int end = 0;
    };
    std::vector<Share> shares_;            // a run's items, one contiguous share per worker
    std::atomic<int> done_{0};             // items finished in this run
    std::atomic<int> inside_{0};           // workers inside a run
    const Body* body_ = nullptr;
    int grain_ = 1;
};

}  // namespace quill
