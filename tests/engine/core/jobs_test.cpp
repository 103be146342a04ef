// The job pool hands every item out exactly once, to workers in range, run after run.
#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "engine/core/jobs.h"

namespace quill {
namespace {

TEST(JobPool, EveryItemRunsOnceOnAWorkerInRange) {
    struct Case { int threads, count, grain; };
    for (const Case& c : {Case{1, 10, 3}, Case{3, 0, 4}, Case{3, 1, 4}, Case{3, 4, 4}, Case{3, 101, 8},
                          Case{4, 1000, 1}, Case{2, 17, 100}}) {
        JobPool pool(c.threads);
        ASSERT_EQ(pool.threads(), c.threads);
        for (int run = 0; run < 20; ++run) {
            std::vector<std::atomic<int>> hits(size_t(c.count));
            std::vector<std::atomic<int>> inside(size_t(c.threads));
            std::atomic<bool> badWorker{false}, badPiece{false}, shared{false};
            pool.For(c.count, c.grain, [&](int begin, int end, int worker) {
                if (worker < 0 || worker >= c.threads) {
                    badWorker = true;
                    return;
                }
                // A worker's scratch is its own: never two pieces on one worker at once.
                if (inside[size_t(worker)].fetch_add(1) != 0) shared = true;
                if (begin >= end || end - begin > c.grain) badPiece = true;
                for (int i = begin; i < end; ++i) hits[size_t(i)].fetch_add(1);
                inside[size_t(worker)].fetch_sub(1);
            });
            for (int i = 0; i < c.count; ++i) ASSERT_EQ(hits[size_t(i)].load(), 1) << i << " of " << c.count;
            EXPECT_FALSE(badWorker.load());
            EXPECT_FALSE(badPiece.load());
            EXPECT_FALSE(shared.load());
        }
    }
    // Fewer threads later: the pool still covers everything.
    JobPool pool(4);
    pool.SetThreads(2);
    EXPECT_EQ(pool.threads(), 2);
    std::atomic<int> sum{0};
    pool.For(30, 1, [&](int b, int e, int) { sum += e - b; });
    EXPECT_EQ(sum.load(), 30);
}

}  // namespace
}  // namespace quill
