#include "shared/OrderedWork.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

using namespace mavora;

namespace {

// Tasks of uneven length, awaited in order and merged on the calling thread:
// each runs once, on a worker whose number the work gave, and the merge sees
// every result in ticket order, whether the work has no thread or several
// (also more than the machine has cores).
TEST(OrderedWorkTest, EachTaskRunsOnceAndIsMergedInTicketOrderOnAnyNumberOfThreads) {
    for (const int threads : {0, 1, 2, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        constexpr size_t kTasks = 300;
        std::vector<uint64_t> results(kTasks);
        std::vector<std::atomic<int>> runs(kTasks);
        std::vector<size_t> workers(kTasks);
        std::vector<size_t> merged;
        uint64_t expectedSum = 0;
        {
            OrderedWork work(threads);
            EXPECT_EQ(work.Threads(), size_t(threads));
            std::vector<size_t> tickets;
            size_t awaited = 0;
            for (size_t i = 0; i < kTasks; ++i) {
                tickets.push_back(work.Add([&, i](size_t worker) {
                    uint64_t sum = 0;
                    for (uint64_t k = 0; k < (i % 17) * 5000; ++k) sum += k ^ i;
                    results[i] = sum + i;
                    workers[i] = worker;
                    ++runs[i];
                }));
                EXPECT_EQ(tickets.back(), i);
                // Read ahead at most eight tasks, as the walks do.
                if (i >= 8) {
                    work.Await(tickets[awaited]);
                    merged.push_back(awaited++);
                }
            }
            for (; awaited < kTasks; ++awaited) {
                work.Await(tickets[awaited]);
                merged.push_back(awaited);
            }
            for (size_t i = 0; i < kTasks; ++i) {
                uint64_t sum = 0;
                for (uint64_t k = 0; k < (i % 17) * 5000; ++k) sum += k ^ i;
                expectedSum += sum + i;
            }
        }
        uint64_t sum = 0;
        for (size_t i = 0; i < kTasks; ++i) {
            EXPECT_EQ(runs[i].load(), 1) << i;
            EXPECT_LE(workers[i], size_t(threads)) << i;
            EXPECT_EQ(merged[i], i);
            sum += results[i];
        }
        EXPECT_EQ(sum, expectedSum);
    }
}

// What a task throws is raised by the Await of its ticket, and only there;
// the tasks after it still run and are merged.
TEST(OrderedWorkTest, AFailureIsRaisedByItsOwnTicket) {
    for (const int threads : {0, 2}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        OrderedWork work(threads);
        std::vector<int> done(6, 0);
        for (size_t i = 0; i < done.size(); ++i)
            work.Add([&, i](size_t) {
                if (i == 3) throw std::runtime_error("task 3 failed");
                done[i] = 1;
            });
        for (size_t i = 0; i < done.size(); ++i) {
            if (i == 3) {
                EXPECT_THROW(
                    {
                        try {
                            work.Await(i);
                        } catch (const std::runtime_error& e) {
                            EXPECT_STREQ(e.what(), "task 3 failed");
                            throw;
                        }
                    },
                    std::runtime_error);
            } else {
                EXPECT_NO_THROW(work.Await(i));
                EXPECT_EQ(done[i], 1) << i;
            }
        }
    }
}

// Drop leaves no task running and none to run later: a task not taken by
// then never runs, and the tickets go on for the next round of work.
TEST(OrderedWorkTest, DropEndsTheRoundAndTheTicketsGoOn) {
    for (const int threads : {0, 1, 4}) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        OrderedWork work(threads);
        std::atomic<int> started{0};
        std::atomic<int> finished{0};
        const auto task = [&](size_t) {
            ++started;
            volatile uint64_t sum = 0;
            for (uint64_t k = 0; k < 20000; ++k) sum = sum + k;
            (void)sum;
            ++finished;
        };
        for (int i = 0; i < 40; ++i) work.Add(task);
        work.Await(1);
        EXPECT_GE(started.load(), 2);
        work.Drop();
        const int afterDrop = started.load();
        EXPECT_EQ(finished.load(), afterDrop);  // nothing still running
        if (threads == 0) {
            EXPECT_EQ(afterDrop, 2);  // the calling thread ran the first two only
        }

        const size_t next = work.Add(task);
        EXPECT_EQ(next, 40u);
        work.Await(next);
        EXPECT_EQ(started.load(), afterDrop + 1);  // the dropped ones stayed dropped
        EXPECT_EQ(finished.load(), afterDrop + 1);
    }
}

TEST(OrderedWorkTest, AForcedThreadCountIsTakenAsItIsAndTheBudgetKeepsItsLimit) {
    for (const int forced : {0, 1, 2, 4, 9}) EXPECT_EQ(WorkerThreads(forced, 4), forced);
    for (const int most : {0, 1, 4}) {
        const int budget = WorkerThreads(-1, most);
        EXPECT_GE(budget, 0);
        EXPECT_LE(budget, most);
    }
}

}  // namespace
