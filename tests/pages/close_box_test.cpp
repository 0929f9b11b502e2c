/*
 * Runs the close path of eight wizard pages, each built by its page number, through four
 * parameterised tests. With no worker, a close asks whether to leave. With ConfirmExit cleared, it
 * closes without a box. With a worker running, it first asks whether to stop that worker. Answers
 * are queued on the box recorder before Build and are used in order, one per box shown.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/page_table.h"
#include "app/strings.h"
#include "page_harness.h"
#include "support/named_case.h"

namespace {

// One row: the page number handed to Build, and the result RunPage must report once the page is
// cancelled.
struct ClosePage : NamedCase {
    int page;
    uint32_t cancelResult;  // what the page's cancel operation ends with
};

// Only Welcome and Licence end with a page-specific cancel result; every other listed page ends
// the wizard.
const ClosePage kPages[] = {
    {"Welcome", 1, ResultOf(PageEnd::WelcomeCancel)},
    {"Licence", 2, ResultOf(PageEnd::LicenceCancel)},
    {"Notice", 3, kResultEndsWizard},
    {"CardFailure", 5, kResultEndsWizard},
    {"UpdateNote", 10, kResultEndsWizard},
    {"Options", 11, kResultEndsWizard},
    {"InsertCard", 12, kResultEndsWizard},
    {"Trv5", 14, kResultEndsWizard},
};

class CloseBox : public testing::TestWithParam<ClosePage> {
  protected:
    void SetUp() override {
        // Every page is built from this state, so it is set here, before any test calls Build.
        t.state.VersionList = {{"TR27", 0}, {"TRV5", 1}};
        t.state.FailReason = 1;
    }
    // Starts a worker that runs until it is told to stop.
    void StartStubbornWorker() {
        // The lambda captures this, so the worker must have ended before the fixture is destroyed;
        // cancelled_ takes the wait's outcome after at most 30000 ms.
        StartWorker(t.state, [this] {
            platform::EventHandle cancel = CurrentCancelEvent(t.state);
            cancelled_ = cancel->Wait(30000);
        });
    }
    PageUnderTest t;
    std::atomic<bool> cancelled_{false};
};

TEST_P(CloseBox, WithoutAWorkerAsksWhetherToLeave) {
    const ClosePage& c = GetParam();
    t.boxes.Answer(kAnswerNo);
    t.boxes.Answer(kAnswerYes);
    t.Build(c.page);
    bool stayedAfterNo = false;
    const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
        page.close();  // answered No
        // Lets events queued by the first close run before the page's state is read.
        QCoreApplication::processEvents();
        stayedAfterNo = !page.Ended() && page.isVisible();
        page.close();  // answered Yes
    });
    EXPECT_TRUE(stayedAfterNo);
    EXPECT_EQ(result, c.cancelResult);
    const auto boxes = t.boxes.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    for (const auto& box : boxes) {
        EXPECT_EQ(box.text, LoadString(IDS_CONFIRM_LEAVE));
        EXPECT_EQ(box.icon, BoxIcon::Question);
        EXPECT_EQ(box.buttons, BoxButtons::YesNo);
    }
}

TEST_P(CloseBox, WithoutAWorkerAndConfirmExitClearedClosesWithoutAQuestion) {
    const ClosePage& c = GetParam();
    t.state.ConfirmExit = 0;
    t.Build(c.page);
    const uint32_t result = RunPage(*t.page, [](CKioskDialog& page) { page.close(); });
    EXPECT_EQ(result, c.cancelResult);
    EXPECT_TRUE(t.boxes.boxes().empty());
}

TEST_P(CloseBox, WithARunningWorkerNoKeepsPageAndWorkerAndYesStopsTheWorker) {
    const ClosePage& c = GetParam();
    t.boxes.Answer(kAnswerNo);
    t.boxes.Answer(kAnswerYes);
    t.Build(c.page);
    StartStubbornWorker();
    bool workerRanOn = false;
    bool pageStayed = false;
    const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
        page.close();  // No
        QCoreApplication::processEvents();
        pageStayed = !page.Ended();
        // True only if a worker still exists and has not yet seen the cancel event, so No left it
        // running.
        workerRanOn = CurrentWorker(t.state) != nullptr && !cancelled_;
        page.close();  // Yes: cancel, wait for the worker, close
    });
    EXPECT_TRUE(pageStayed);
    EXPECT_TRUE(workerRanOn);
    EXPECT_EQ(result, c.cancelResult);
    EXPECT_TRUE(cancelled_);
    // After Yes, the worker has seen the cancel and no worker remains registered once RunPage
    // returns.
    EXPECT_EQ(CurrentWorker(t.state), nullptr);
    const auto boxes = t.boxes.boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, LoadString(IDS_CONFIRM_STOP_WORKER));
    EXPECT_EQ(boxes[0].icon, BoxIcon::Exclamation);
    EXPECT_EQ(boxes[0].buttons, BoxButtons::YesNo);
}

TEST_P(CloseBox, EscapeWithARunningWorkerAsksFirst) {
    const ClosePage& c = GetParam();
    t.boxes.Answer(kAnswerNo);
    t.Build(c.page);
    StartStubbornWorker();
    bool pageStayed = false;
    RunPage(*t.page, [&](CKioskDialog& page) {
        Key(page, Qt::Key_Escape);
        QCoreApplication::processEvents();
        pageStayed = !page.Ended();
        // Ends the page directly with no further box, so the single No answer is enough.
        page.EndPage(kControlCancel);
    });
    EXPECT_TRUE(pageStayed);
    ASSERT_EQ(t.boxes.boxes().size(), 1u);
    EXPECT_EQ(t.boxes.boxes()[0].text, LoadString(IDS_CONFIRM_STOP_WORKER));
    // The worker is still ours to stop.
    CurrentCancelEvent(t.state)->Set();
    // Stops the still-running worker and waits for it before the fixture, which its lambda
    // captures, is destroyed.
    CurrentWorkerDoneEvent(t.state)->Wait(30000);
}

INSTANTIATE_TEST_SUITE_P(Pages, CloseBox, testing::ValuesIn(kPages), CaseName());

}  // namespace
