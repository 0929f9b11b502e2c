/*
 * Sets start-up defaults, empties the owned lists at exit and coordinates the one worker thread
 * through workerLock. StartWorker installs fresh events and the thread handle under the lock. The
 * Current* readers copy those handles under the same lock, so the user-interface thread never
 * reads a shared_ptr while the worker clears it. StopWorkerForExit sets cancel, then waits outside
 * the lock.
 */
#include "app/wizard_state.h"

#include <utility>

void ApplyStartupDefaults(WizardState& state) {
    if (state.SDCardFolder.empty()) {
        state.SDCardFolder = "SDCard";
    }
}

void ReleaseLists(WizardState& state) {
    for (TextList& inner : state.VersionString) {
        inner.clear();
    }
    state.VersionString.clear();
    state.ProductString.clear();
    state.ModelList.clear();
    state.UpdateFileUris.clear();
    state.UpdateFileHashes.clear();
    state.UpdateFileSizes.clear();
}

void StartWorker(WizardState& state, std::function<void()> body) {
    using platform::Event;
    // Both events are made before the lock is taken, so the lock is held only while the handles
    // are swapped.
    auto cancel = platform::CreateEvent(Event::ResetMode::Auto);
    auto done = platform::CreateEvent(Event::ResetMode::Auto);
    std::lock_guard guard(state.workerLock);
    state.CancelEvent = cancel;
    state.WorkerDoneEvent = done;
    // The worker signals its own done event, not whatever handle the state
    // holds by then, so a later start cannot be woken by an old worker.
    state.WorkerThread = platform::WorkerThread::Start([&state, done, body = std::move(body)]() {
        struct EndOfRun {
            WizardState& state;
            platform::EventHandle done;
            // Runs after body() returns, so the slot is cleared and done is set without body
            // having to do either.
            ~EndOfRun() {
                {
                    // A worker started after this one owns the slot by now.
                    std::lock_guard endGuard(state.workerLock);
                    if (state.WorkerDoneEvent == done) {
                        state.WorkerThread.reset();
                    }
                }
                // Set only after the lock is released, so a thread woken by done can take
                // workerLock at once.
                done->Set();
            }
        } endOfRun{state, done};
        body();
    });
}

platform::WorkerThreadHandle CurrentWorker(const WizardState& state) {
    std::lock_guard guard(state.workerLock);
    return state.WorkerThread;
}

platform::EventHandle CurrentCancelEvent(const WizardState& state) {
    std::lock_guard guard(state.workerLock);
    return state.CancelEvent;
}

platform::EventHandle CurrentWorkerDoneEvent(const WizardState& state) {
    std::lock_guard guard(state.workerLock);
    return state.WorkerDoneEvent;
}

bool StopWorkerForExit(WizardState& state, uint32_t milliseconds) {
    platform::WorkerThreadHandle worker;
    {
        std::lock_guard guard(state.workerLock);
        worker = state.WorkerThread;
        if (state.CancelEvent) {
            state.CancelEvent->Set();
        }
        if (state.CopyStopEvent) {
            state.CopyStopEvent->Reset();
        }
    }
    if (!worker) {
        return true;
    }
    // The wait is outside the lock because the ending worker's EndOfRun takes workerLock; holding
    // it here would stall that worker until the wait times out.
    return worker->Wait(milliseconds);
}
