/*
 * Exercises the platform Event and WorkerThread wrappers. Auto-reset and manual-reset events are
 * checked for their initial state, Set, Reset and timed Wait, and then with two worker threads
 * blocked on one event to count how many threads each Set releases. The Waiters helper owns that
 * event, a second auto-reset event each worker signals after its release, an atomic release count
 * and the worker handles. Its destructor keeps setting the event until each worker has finished,
 * so no thread outlives the object it captured. The worker tests check that Wait reports the end
 * of the body, that captures are gone by then, and that a handle can be dropped while the thread
 * still runs.
 */
#include "platform/events.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/local_time.h"
#include "platform/worker_thread.h"

namespace {

using platform::Event;
using platform::WorkerThread;

// Timeouts are in the same units as platform::GetTickCount, which the timing test relies on.
// kShort keeps each expected timeout cheap, and kLong leaves a slow machine ample room before a
// success is declared missing.
constexpr uint32_t kShort = 50;   // a wait expected to time out
constexpr uint32_t kLong = 5000;  // a wait expected to succeed well before

TEST(Events, InitialStateAndReset) {
    struct Case {
        Event::ResetMode mode;
        bool initiallySet;
    };
    // All four combinations of reset mode and initial state must report their start state through
    // both IsSet and a zero-timeout Wait.
    for (const Case& c :
         {Case{Event::ResetMode::Auto, false}, Case{Event::ResetMode::Auto, true},
          Case{Event::ResetMode::Manual, false}, Case{Event::ResetMode::Manual, true}}) {
        // SCOPED_TRACE labels any failure with its case, since all four cases share one body.
        SCOPED_TRACE(testing::Message() << "manual " << (c.mode == Event::ResetMode::Manual)
                                        << " set " << c.initiallySet);
        Event event(c.mode, c.initiallySet);
        EXPECT_EQ(event.IsSet(), c.initiallySet);
        // Wait(0) polls without blocking. For an initially set auto-reset event it also consumes
        // the signal, which is harmless because IsSet was read first and Reset follows.
        EXPECT_EQ(event.Wait(0), c.initiallySet);
        event.Reset();
        EXPECT_FALSE(event.IsSet());
        EXPECT_FALSE(event.Wait(0));
        // A Set followed by a Reset must leave no signal pending, so even a bounded wait then
        // times out.
        event.Set();
        EXPECT_TRUE(event.IsSet());
        event.Reset();
        EXPECT_FALSE(event.Wait(kShort));
    }
}

TEST(Events, AutoResetFallsBackAfterOneWait) {
    Event event(Event::ResetMode::Auto);
    event.Set();
    event.Set();  // setting a set event changes nothing
    // The first Wait consumes the single signal, so the two Sets count as one and the bounded wait
    // afterwards times out.
    EXPECT_TRUE(event.Wait(0));
    EXPECT_FALSE(event.IsSet());
    EXPECT_FALSE(event.Wait(kShort));
}

TEST(Events, ManualResetStaysSetUntilReset) {
    Event event(Event::ResetMode::Manual);
    event.Set();
    // Waiting does not clear a manual-reset event, so every zero and bounded wait in the loop
    // succeeds.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(event.Wait(0));
        EXPECT_TRUE(event.Wait(kShort));
    }
    event.Reset();
    EXPECT_FALSE(event.Wait(kShort));
}

TEST(Events, WaitTimesOutWhenNothingSetsTheEvent) {
    Event event(Event::ResetMode::Manual);
    // Ticks are 32-bit and the difference is taken in unsigned arithmetic, so a counter wrap
    // between the two reads still gives the true elapsed value.
    const uint32_t start = platform::GetTickCount();
    EXPECT_FALSE(event.Wait(kShort));
    const uint32_t elapsed = platform::GetTickCount() - start;
    // The tick counter went forward across the wait (and by about its length).
    EXPECT_GE(elapsed, kShort - 1);
    // The upper bound catches a counter that went backwards, which would show up as a huge
    // unsigned difference; kShort - 1 allows for one tick of rounding.
    EXPECT_LT(elapsed, 60000u);
}

// Two workers wait on one event; each release is counted and reported.
struct Waiters {
    explicit Waiters(Event::ResetMode mode) : event(mode) {}
    ~Waiters() {
        // A failed check may leave workers waiting; they use this object, so free them first.
        for (const auto& worker : workers) {
            // Set is repeated on each pass because an auto-reset event frees only one waiter per
            // Set; each pass then gives that worker up to kShort to end.
            while (!worker->Finished()) {
                event.Set();
                worker->Wait(kShort);
            }
        }
    }
    Waiters(const Waiters&) = delete;
    Waiters& operator=(const Waiters&) = delete;

    // Launches two workers that each block on event with no timeout. A worker counts itself only
    // when Wait returned true, and then signals oneReleased so the test can observe releases one
    // at a time.
    void Start() {
        for (int i = 0; i < 2; ++i) {
            workers.push_back(WorkerThread::Start([this] {
                if (event.Wait(platform::kInfinite)) {
                    ++released;
                    oneReleased.Set();
                }
            }));
        }
    }
    // Gives each worker up to kLong in turn and stops at the first one that does not end, so the
    // whole call waits at most twice kLong.
    bool AllFinished() {
        for (const auto& worker : workers) {
            if (!worker->Wait(kLong)) {
                return false;
            }
        }
        return true;
    }

    Event event;
    // Auto-reset, so each Wait on it in a test consumes one worker's report; two reports arriving
    // before a wait collapse into a single signal.
    Event oneReleased{Event::ResetMode::Auto};
    // Atomic because both workers may increment it at the same time.
    std::atomic<int> released{0};
    std::vector<platform::WorkerThreadHandle> workers;
};

// One Set must free exactly one of the two blocked workers: a second report must not arrive within
// kShort, the count is 1, and the event is clear again.
TEST(Events, AutoResetReleasesOneWaiterPerSet) {
    Waiters waiters(Event::ResetMode::Auto);
    waiters.Start();

    waiters.event.Set();
    ASSERT_TRUE(waiters.oneReleased.Wait(kLong));
    EXPECT_FALSE(waiters.oneReleased.Wait(kShort)) << "one Set released a second waiter";
    EXPECT_EQ(waiters.released.load(), 1);
    EXPECT_FALSE(waiters.event.IsSet()) << "the release consumed the signal";

    // The second Set frees the remaining worker, after which both workers have finished and the
    // count is 2.
    waiters.event.Set();
    ASSERT_TRUE(waiters.oneReleased.Wait(kLong));
    EXPECT_TRUE(waiters.AllFinished());
    EXPECT_EQ(waiters.released.load(), 2);
}

TEST(Events, ManualResetReleasesEveryWaiterAndStaysSet) {
    Waiters waiters(Event::ResetMode::Manual);
    waiters.Start();
    // Before any Set, no worker may report a release.
    EXPECT_FALSE(waiters.oneReleased.Wait(kShort));

    // A single Set of a manual-reset event frees both workers, and the event stays set afterwards.
    waiters.event.Set();
    EXPECT_TRUE(waiters.AllFinished());
    EXPECT_EQ(waiters.released.load(), 2);
    EXPECT_TRUE(waiters.event.IsSet());
}

TEST(Events, HandlesShareOneEvent) {
    // EventHandle is copied and compared with nullptr like a shared pointer, so both copies reach
    // one event and a Reset through one is seen through the other.
    const platform::EventHandle handle = platform::CreateEvent(Event::ResetMode::Manual, true);
    const platform::EventHandle copy = handle;
    ASSERT_NE(handle, nullptr);
    copy->Reset();
    EXPECT_FALSE(handle->IsSet());
}

TEST(WorkerThreads, RunTheBodyAndReportTheEnd) {
    std::atomic<int> runs{0};
    const platform::WorkerThreadHandle worker = WorkerThread::Start([&runs] { ++runs; });
    ASSERT_NE(worker, nullptr);
    ASSERT_TRUE(worker->Wait(kLong));
    EXPECT_TRUE(worker->Finished());
    EXPECT_EQ(runs.load(), 1);
    // A finished worker keeps answering Wait at once, whether the timeout is zero or infinite.
    EXPECT_TRUE(worker->Wait(0)) << "a finished worker stays finished";
    EXPECT_TRUE(worker->Wait(platform::kInfinite));
}

TEST(WorkerThreads, BlockedWorkerIsNotFinishedUntilReleased) {
    auto go = platform::CreateEvent(Event::ResetMode::Auto);
    std::atomic<bool> passed{false};
    // go is captured as a handle copy, so the worker keeps the event alive. passed is captured by
    // reference and is read here only after Wait shows the worker has ended.
    const platform::WorkerThreadHandle worker = WorkerThread::Start([go, &passed] {
        go->Wait(platform::kInfinite);
        passed = true;
    });
    // While the body is blocked on go, Wait times out, Finished stays false and passed is still
    // unset.
    EXPECT_FALSE(worker->Wait(kShort));
    EXPECT_FALSE(worker->Finished());
    EXPECT_FALSE(passed.load());

    go->Set();
    ASSERT_TRUE(worker->Wait(kLong));
    EXPECT_TRUE(worker->Finished());
    EXPECT_TRUE(passed.load());
}

TEST(WorkerThreads, CapturesAreReleasedBeforeTheEndIsReported) {
    // The body's captures die before Wait returns, so the waiter may take
    // back sole ownership of what it lent the worker.
    auto token = std::make_shared<int>(7);
    const platform::WorkerThreadHandle worker = WorkerThread::Start([token] { (void)*token; });
    ASSERT_TRUE(worker->Wait(kLong));
    // A use_count of 1 shows that the lambda's copy of token was destroyed before Wait returned.
    EXPECT_EQ(token.use_count(), 1);
}

TEST(WorkerThreads, HandleMayBeDroppedWhileTheWorkerRuns) {
    auto go = platform::CreateEvent(Event::ResetMode::Manual);
    auto done = platform::CreateEvent(Event::ResetMode::Manual);
    platform::WorkerThreadHandle worker = WorkerThread::Start([go, done] {
        go->Wait(platform::kInfinite);
        done->Set();
    });
    worker.reset();  // the thread is detached; dropping the handle must not end the process
    // go and done are captured by value, so the detached thread still holds both events after its
    // handle is gone.
    go->Set();
    EXPECT_TRUE(done->Wait(kLong));
}

}  // namespace
