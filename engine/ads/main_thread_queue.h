// Actions handed over from other threads, run on the main thread at the start of a frame.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace quill {

class MainThreadQueue {
public:
    // Any thread.
    void Post(std::function<void()> action);
    // Main thread: runs what was posted before the call, in order; actions they post wait
    // for the next Run. Returns how many ran.
    size_t Run();
    size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> actions_;
};

}  // namespace quill
