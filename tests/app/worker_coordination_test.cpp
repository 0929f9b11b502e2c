/*
 * Tests how the wizard runs its one background worker and how closing or exiting the page deals
 * with it. StartWorker records the thread and fresh cancel and done events in WizardState. The
 * tests read these back through CurrentWorker, CurrentCancelEvent and CurrentWorkerDoneEvent.
 * Every worker here has a way to end, either a release event or a cancel poll, and each test waits
 * for it before `state` goes out of scope, because the worker bodies reference that state.
 * ConfirmPageClose and StopWorkerForExit are judged by which message boxes they show and whether
 * the worker is gone when they return.
 */
#include <gtest/gtest.h>

#include "app/close_handling.h"
#include "app/strings.h"
#include "app/wizard_state.h"
#include "support/named_case.h"
#include "support/scripted_boxes.h"

namespace {

using platform::Event;

// Starts a worker that runs until CancelEvent is set (or `release` is).
void StartCancellableWorker(WizardState& state, platform::EventHandle release) {
    // The lambda holds `state` by reference, so the caller must keep the state alive until the
    // worker ends. Polling in 10 ms steps lets a set release end the worker even when nobody sets
    // the cancel event.
    StartWorker(state, [&state, release] {
        platform::EventHandle cancel = CurrentCancelEvent(state);
        while (!cancel->Wait(10)) {
            // `release` may be null, since the exit test passes nullptr, so it is checked before
            // IsSet.
            if (release && release->IsSet()) {
                return;
            }
        }
    });
}

TEST(StartWorker, EndOfRunClearsTheThreadAndSignalsDone) {
    WizardState state;
    // A manual-reset event stays set once released, so the worker's Wait returns however late the
    // worker reaches it.
    auto release = platform::CreateEvent(Event::ResetMode::Manual);
    StartWorker(state, [release] { release->Wait(platform::kInfinite); });
    platform::WorkerThreadHandle worker = CurrentWorker(state);
    ASSERT_TRUE(worker);
    platform::EventHandle done = CurrentWorkerDoneEvent(state);
    // Done stays unset while the worker is still blocked on release.
    EXPECT_FALSE(done->IsSet());
    release->Set();
    ASSERT_TRUE(done->Wait(5000));
    // After done is signalled the thread also ends, and the state no longer names any worker.
    EXPECT_TRUE(worker->Wait(5000));
    EXPECT_FALSE(CurrentWorker(state));
}

TEST(StartWorker, AnOldWorkerEndingLeavesTheNewOneInPlace) {
    WizardState state;
    auto releaseFirst = platform::CreateEvent(Event::ResetMode::Manual);
    auto releaseSecond = platform::CreateEvent(Event::ResetMode::Manual);
    StartWorker(state, [releaseFirst] { releaseFirst->Wait(platform::kInfinite); });
    const platform::EventHandle firstDone = CurrentWorkerDoneEvent(state);
    // The second start happens while the first worker is still blocked, so both threads run at
    // once.
    StartWorker(state, [releaseSecond] { releaseSecond->Wait(platform::kInfinite); });
    const platform::WorkerThreadHandle second = CurrentWorker(state);
    releaseFirst->Set();
    ASSERT_TRUE(firstDone->Wait(5000));
    // The first worker's end must clear only state that is still its own, so the slot keeps the
    // second thread.
    EXPECT_EQ(CurrentWorker(state), second);
    releaseSecond->Set();
    // CurrentWorkerDoneEvent now returns the event of the second start.
    EXPECT_TRUE(CurrentWorkerDoneEvent(state)->Wait(5000));
    EXPECT_FALSE(CurrentWorker(state));
}

TEST(StartWorker, EachStartCreatesFreshEvents) {
    WizardState state;
    StartWorker(state, [] {});
    const platform::EventHandle firstCancel = CurrentCancelEvent(state);
    const platform::EventHandle firstDone = CurrentWorkerDoneEvent(state);
    // Waiting for the first done event ensures the first run has ended before the second start.
    ASSERT_TRUE(firstDone->Wait(5000));
    StartWorker(state, [] {});
    // Both handles differ, so a signal left over from the first run is not on the second run's
    // events.
    EXPECT_NE(CurrentCancelEvent(state), firstCancel);
    EXPECT_NE(CurrentWorkerDoneEvent(state), firstDone);
    EXPECT_TRUE(CurrentWorkerDoneEvent(state)->Wait(5000));
}

// One close scenario: whether a worker runs, the ConfirmExit setting, the scripted box answers,
// the box texts expected in order, and whether the page may close.
struct CloseCase : NamedCase {
    bool workerRunning;
    int confirmExit;
    std::vector<int> answers;
    std::vector<std::string> expectedBoxes;
    bool expectClose;
};

class CloseHandlingTest : public ::testing::TestWithParam<CloseCase> {};

TEST_P(CloseHandlingTest, AsksWhatTheSituationNeeds) {
    const CloseCase& c = GetParam();
    WizardState state;
    state.ConfirmExit = c.confirmExit;
    auto release = platform::CreateEvent(Event::ResetMode::Manual);
    if (c.workerRunning) {
        StartCancellableWorker(state, release);
    }
    ScriptedMessageBoxes boxes;
    for (int answer : c.answers) {
        boxes.Answer(answer);
    }
    EXPECT_EQ(ConfirmPageClose(state, boxes), c.expectClose);
    EXPECT_EQ(boxes.texts(), c.expectedBoxes);
    if (c.workerRunning) {
        platform::WorkerThreadHandle worker = CurrentWorker(state);
        // A confirmed close has stopped the worker; a refused one left it running.
        EXPECT_EQ(worker == nullptr, c.expectClose);
        // Releasing ends a worker that a refused close left running. Waiting for it keeps the
        // thread from outliving `state`, which its lambda references.
        release->Set();
        if (worker) {
            EXPECT_TRUE(worker->Wait(5000));
        }
    }
}

// A running worker replaces the leave question: only IDS_CONFIRM_STOP_WORKER is shown, even with
// ConfirmExit 0. Without a worker, ConfirmExit alone decides whether IDS_CONFIRM_LEAVE appears.
INSTANTIATE_TEST_SUITE_P(
    Situations, CloseHandlingTest,
    ::testing::Values(
        CloseCase{"NoWorkerNoConfirmClosesSilently", false, 0, {}, {}, true},
        CloseCase{
            "NoWorkerConfirmYes", false, 1, {kAnswerYes}, {LoadString(IDS_CONFIRM_LEAVE)}, true},
        CloseCase{
            "NoWorkerConfirmNo", false, 1, {kAnswerNo}, {LoadString(IDS_CONFIRM_LEAVE)}, false},
        CloseCase{"WorkerYesCancelsIt",
                  true,
                  1,
                  {kAnswerYes},
                  {LoadString(IDS_CONFIRM_STOP_WORKER)},
                  true},
        CloseCase{"WorkerNoKeepsItRunning",
                  true,
                  1,
                  {kAnswerNo},
                  {LoadString(IDS_CONFIRM_STOP_WORKER)},
                  false},
        CloseCase{"WorkerAsksEvenWithoutConfirmExit",
                  true,
                  0,
                  {kAnswerYes},
                  {LoadString(IDS_CONFIRM_STOP_WORKER)},
                  true}),
    CaseName());

TEST(CloseHandling, ConfirmedCloseStopsTheCopyEngineToo) {
    WizardState state;
    // The event is created set, so the loop below keeps running until something resets
    // CopyStopEvent.
    state.CopyStopEvent = platform::CreateEvent(Event::ResetMode::Manual, true);
    StartWorker(state, [&state] {
        // The copy engine goes on while its stop event stays set.
        while (state.CopyStopEvent->IsSet()) {
            // The cancel wait only paces the loop and its result is ignored, so setting the cancel
            // event alone never ends this worker.
            CurrentCancelEvent(state)->Wait(5);
        }
    });
    ScriptedMessageBoxes boxes;
    boxes.Answer(kAnswerYes);
    EXPECT_TRUE(ConfirmPageClose(state, boxes));
    // Only a worker that saw the stop has ended by the time the close returns.
    EXPECT_FALSE(CurrentWorker(state));
}

TEST(ExitWithWorker, StopsAWorkerThatListens) {
    WizardState state;
    StartCancellableWorker(state, nullptr);
    // A worker that polls its cancel event every 10 ms ends well inside the 5000 wait, so the call
    // reports true.
    EXPECT_TRUE(StopWorkerForExit(state, 5000));
    EXPECT_FALSE(CurrentWorker(state));
}

TEST(ExitWithWorker, ReportsAWorkerThatDoesNotStop) {
    WizardState state;
    auto release = platform::CreateEvent(Event::ResetMode::Manual);
    StartWorker(state, [release] { release->Wait(platform::kInfinite); });
    // This worker blocks on release and ignores the cancel event, so after the 50 wait the call
    // reports false.
    EXPECT_FALSE(StopWorkerForExit(state, 50));
    // Releasing it and waiting for done ends the thread before `state` is destroyed.
    release->Set();
    EXPECT_TRUE(CurrentWorkerDoneEvent(state)->Wait(5000));
}

}  // namespace
