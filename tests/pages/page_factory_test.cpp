// The page factory builds every page of the wizard as its own class, and the
// page base's shared rectangle and close question hold for real pages.
#include <gtest/gtest.h>

#include <QPushButton>
#include <QTimer>

#include "app/page_table.h"
#include "app/strings.h"
#include "page_harness.h"
#include "pages/PageFactory.h"
#include "working_pages_support.h"

namespace {

TEST(PageFactory, BuildsEveryPageAsItsOwnClassAndNothingForOtherIds) {
    App();
    for (const PageInfo& info : AllPages()) {
        WizardState state;
        ScriptedMessageBoxes boxes;
        boxes.AnswerEveryBoxWith(kAnswerOk);
        SharedRect rect;
        std::unique_ptr<CKioskDialog> page = CreatePage(info.id, PageServices{state, boxes}, &rect);
        ASSERT_NE(page, nullptr) << info.id;
        EXPECT_STREQ(page->metaObject()->className(), info.className);
        EXPECT_EQ(page->objectName(), QStringLiteral("page%1").arg(info.id));
        EXPECT_EQ(page->TemplateId(), info.dialogTemplate) << info.className;
        // A page that started a worker as it opened (the extraction) sees it end.
        const platform::WorkerThreadHandle worker = CurrentWorker(state);
        page.reset();
        EXPECT_TRUE(WaitForWorkerEnd(worker)) << info.className;
    }
    WizardState state;
    ScriptedMessageBoxes boxes;
    SharedRect rect;
    for (int id : {-1, 0, 9, 15}) {
        EXPECT_EQ(CreatePage(id, PageServices{state, boxes}, &rect), nullptr) << id;
    }
}

TEST(PageFactory, APageHandsItsPlaceOnOnlyWhenANextPageFollows) {
    PageUnderTest first;
    first.Build(3);
    first.page->move(120, 80);
    EXPECT_EQ(RunPage(*first.page, [](CKioskDialog& page) { Press(page, kControlOk); }),
              ResultOf(PageEnd::NoticeNext));
    EXPECT_EQ(first.rect.left, 120);
    EXPECT_EQ(first.rect.top, 80);
    EXPECT_GT(first.rect.right, first.rect.left);
    EXPECT_GT(first.rect.bottom, first.rect.top);

    // The next page opens where the last one was, and a page that ends the
    // wizard keeps the rectangle as it found it.
    PageUnderTest second;
    second.rect = first.rect;
    second.boxes.Answer(kAnswerYes);
    second.Build(2);
    EXPECT_EQ(second.page->pos(), QPoint(120, 80));
    const SharedRect opened = second.rect;
    EXPECT_EQ(RunPage(*second.page, [](CKioskDialog& page) { page.close(); }),
              ResultOf(PageEnd::LicenceCancel));
    EXPECT_EQ(second.rect.left, opened.left);
    EXPECT_EQ(second.rect.right, opened.right);
}

TEST(PageFactory, TheCloseBoxAsksBeforeLeavingAndNoKeepsThePage) {
    PageUnderTest t;
    t.boxes.Answer(kAnswerNo);
    t.boxes.Answer(kAnswerYes);
    t.Build(3);
    bool keptAfterNo = false;
    const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
        page.close();
        keptAfterNo = !page.Ended();
        page.close();
    });
    EXPECT_TRUE(keptAfterNo);
    EXPECT_EQ(result, kResultEndsWizard);
    EXPECT_EQ(t.boxes.texts(), (std::vector<std::string>{LoadString(IDS_CONFIRM_LEAVE),
                                                         LoadString(IDS_CONFIRM_LEAVE)}));
}

}  // namespace
