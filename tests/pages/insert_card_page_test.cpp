#include <gtest/gtest.h>

#include "app/page_table.h"
#include "page_harness.h"
#include "pages/CInsertCardDlg.h"
#include "platform/drive_map.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

// The tests look for a card far more often than the wizard does, so that
// several checks go by in a fraction of a second.
constexpr int kTestWatchMs = 50;

// The insert-card page, looking for a card every kTestWatchMs.
void BuildInsertCardPage(PageUnderTest& t) {
    t.Build(12);
    auto* page = qobject_cast<CInsertCardDlg*>(t.page.get());
    ASSERT_NE(page, nullptr);
    page->SetWatchInterval(kTestWatchMs);
}

// No removable drive while the test starts: every letter but Z: is forgotten.
class InsertCardPage : public testing::Test {
  protected:
    void SetUp() override { platform::ResetDrives(); }
    void TearDown() override { platform::ResetDrives(); }
};

TEST_F(InsertCardPage, GoesBackToTheCardPageByItselfWhenACardAppears) {
    TestFolder card;
    std::unique_ptr<ScopedDrive> drive;
    PageUnderTest t;
    ASSERT_NO_FATAL_FAILURE(BuildInsertCardPage(t));
    const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
        // The card goes in a little after the page has opened.
        Later(page, 3 * kTestWatchMs,
              [&] { drive = std::make_unique<ScopedDrive>('E', card.path()); });
    });
    EXPECT_EQ(result, ResultOf(PageEnd::InsertCardNext));
    EXPECT_TRUE(t.boxes.boxes().empty());
}

TEST_F(InsertCardPage, StaysWhileThereIsNoDriveAndNextStillWorks) {
    PageUnderTest t;
    ASSERT_NO_FATAL_FAILURE(BuildInsertCardPage(t));
    bool stillOpen = false;
    const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
        EXPECT_FALSE(page.Control(kControlSecond)->isVisible());
        // Several checks go by without a drive.
        Later(page, 3 * kTestWatchMs + 100, [&] {
            stillOpen = !page.Ended();
            Press(page, kControlOk);
        });
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, ResultOf(PageEnd::InsertCardNext));
}

TEST_F(InsertCardPage, AFixedDiskDoesNotCountAsACard) {
    TestFolder disk;
    ScopedDrive fixed('C', disk.path(), platform::DriveKind::Fixed);
    PageUnderTest t;
    ASSERT_NO_FATAL_FAILURE(BuildInsertCardPage(t));
    bool stillOpen = false;
    RunPage(*t.page, [&](CKioskDialog& page) {
        Later(page, 2 * kTestWatchMs + 100, [&] {
            stillOpen = !page.Ended();
            page.EndPage(kControlCancel);
        });
    });
    EXPECT_TRUE(stillOpen);
}

}  // namespace
