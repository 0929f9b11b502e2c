/*
 * Decides whether a page may close. With a worker running it asks to stop it, signals cancellation
 * and waits a bounded time for the worker to finish; otherwise it asks to leave only while
 * ConfirmExit is nonzero.
 */
#include "app/close_handling.h"

#include "app/strings.h"

bool ConfirmPageClose(WizardState& state, MessageBoxService& boxes) {
    if (CurrentWorker(state)) {
        if (boxes.Show(LoadString(IDS_CONFIRM_STOP_WORKER), "", BoxIcon::Exclamation,
                       BoxButtons::YesNo) != kAnswerYes) {
            return false;
        }
        // The handles are copied under workerLock and used after the guard is released, so neither
        // the Set nor the Wait holds the lock.
        platform::EventHandle cancel;
        platform::EventHandle done;
        {
            std::lock_guard guard(state.workerLock);
            cancel = state.CancelEvent;
            done = state.WorkerDoneEvent;
            // The copy engine listens to its stop event rather than CancelEvent.
            if (state.CopyStopEvent) {
                state.CopyStopEvent->Reset();
            }
        }
        if (cancel) {
            cancel->Set();
        }
        if (done) {
            done->Wait(kCloseWorkerWaitMs);
        }
        // True even when the wait timed out and the worker is still running.
        return true;
    }
    if (state.ConfirmExit.load() != 0) {
        return boxes.Show(LoadString(IDS_CONFIRM_LEAVE), "", BoxIcon::Question,
                          BoxButtons::YesNo) == kAnswerYes;
    }
    return true;
}
