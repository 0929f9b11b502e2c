/*
 * Runs a function on a detached thread and lets others wait for or poll its end through a shared
 * WorkerThread. A mutex guards the one finished flag, which MarkFinished sets and then announces
 * through the condition variable. The thread's lambda holds its own shared_ptr, so the object
 * lives until the body has ended, even after every caller has let go.
 */
#include "platform/worker_thread.h"

#include <chrono>
#include <thread>

#include "platform/events.h"

namespace platform {

std::shared_ptr<WorkerThread> WorkerThread::Start(std::function<void()> body) {
    auto worker = std::make_shared<WorkerThread>(PrivateTag{});
    // The body is moved into the lambda so that only the thread owns it and what it captured.
    std::thread thread([worker, body = std::move(body)]() mutable {
        body();
        // Destroy what the body captured before anyone is told it is over.
        body = nullptr;
        worker->MarkFinished();
    });
    thread.detach();
    return worker;
}

bool WorkerThread::Wait(uint32_t milliseconds) {
    std::unique_lock guard(lock_);
    // kInfinite waits without limit and so always returns true; any other value returns the flag
    // as it stands at the time-out, so 0 just polls.
    if (milliseconds == kInfinite) {
        finishedChanged_.wait(guard, [this] { return finished_; });
        return true;
    }
    return finishedChanged_.wait_for(guard, std::chrono::milliseconds(milliseconds),
                                     [this] { return finished_; });
}

bool WorkerThread::Finished() const {
    std::lock_guard guard(lock_);
    return finished_;
}

void WorkerThread::MarkFinished() {
    {
        std::lock_guard guard(lock_);
        finished_ = true;
    }
    // Notifying after the lock is released lets woken waiters take it at once. The predicate
    // rechecks the flag, so a spurious wake-up goes back to sleep.
    finishedChanged_.notify_all();
}

}  // namespace platform
