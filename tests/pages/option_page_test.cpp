/*
 * Tests the options page (id 11). Its two image check boxes start from KeepMyPoi and KeepRecent,
 * showing image 340 for 1 and 339 for 0, and clicks flip both the image and what OK stores. An
 * Android package hides the recent box, the boxes follow the skin when the page is resized, Back
 * stays hidden, and Space toggles the focused box.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/page_table.h"
#include "page_harness.h"
#include "pages/CImgCheckButton.h"
#include "pages/COptionDlg.h"

namespace {

// Valid only after Build(11), which makes the page this cast expects.
COptionDlg& Options(PageUnderTest& t) {
    return static_cast<COptionDlg&>(*t.page);
}

TEST(OptionPage, OpensWithTheStoredChoicesAndAClickTogglesTheImage) {
    struct Case {
        int keepMyPoi;
        int keepRecent;
    };
    // Covers every pair of stored choices, each with a fresh state and page.
    for (const Case c : {Case{1, 1}, Case{0, 1}, Case{1, 0}, Case{0, 0}}) {
        PageUnderTest t;
        t.state.KeepMyPoi = c.keepMyPoi;
        t.state.KeepRecent = c.keepRecent;
        t.Build(11);
        CImgCheckButton* poi = Options(t).PoiCheck();
        CImgCheckButton* recent = Options(t).RecentCheck();
        ASSERT_TRUE(poi != nullptr && recent != nullptr);
        EXPECT_EQ(t.page->BackgroundId(), 338);
        EXPECT_EQ(poi->ShownImage(), c.keepMyPoi ? 340 : 339);
        EXPECT_EQ(recent->ShownImage(), c.keepRecent ? 340 : 339);
        const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
            EXPECT_TRUE(poi->isVisible() && recent->isVisible());
            MouseClick(*poi);
            EXPECT_EQ(poi->ShownImage(), c.keepMyPoi ? 339 : 340);
            // Two clicks bring the recent box back to where it started, so OK stores only the poi
            // choice flipped: from {1, 1} it ends as KeepMyPoi 0, KeepRecent 1.
            MouseClick(*recent);
            MouseClick(*recent);
            EXPECT_EQ(recent->ShownImage(), c.keepRecent ? 340 : 339);
            // The image keeps its natural size in the 33 × 33 box.
            EXPECT_EQ(poi->size(), QSize(33, 33));
            EXPECT_EQ(poi->ShownImageSize(), QSize(33, 33));
            Press(page, kControlOk);
        });
        EXPECT_EQ(result, ResultOf(PageEnd::OptionsNext));
        EXPECT_EQ(t.state.KeepMyPoi, c.keepMyPoi ? 0 : 1);
        EXPECT_EQ(t.state.KeepRecent, c.keepRecent);
    }
}

TEST(OptionPage, AnAndroidPackageOffersOneBoxAndNextDropsTheRecentDestinations) {
    PageUnderTest t;
    t.state.AndroidPackage = 1;
    t.Build(11);
    EXPECT_EQ(t.page->BackgroundId(), 354);
    const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
        EXPECT_TRUE(Options(t).PoiCheck()->isVisible());
        EXPECT_FALSE(Options(t).RecentCheck()->isVisible());
        Press(page, kControlOk);
    });
    EXPECT_EQ(result, ResultOf(PageEnd::OptionsNext));
    EXPECT_EQ(t.state.KeepMyPoi, 1);
    EXPECT_EQ(t.state.KeepRecent, 0);
}

TEST(OptionPage, BoxesFollowTheSkinOnAPageTwiceTheBitmapsSize) {
    PageUnderTest t;
    t.Build(11);
    // At its own size (639 × 480 over a 640 × 480 skin) the places truncate.
    EXPECT_EQ(Options(t).PoiCheck()->geometry(), QRect(65, 186, 33, 33));
    EXPECT_EQ(Options(t).RecentCheck()->geometry(), QRect(65, 230, 33, 33));
    RunPage(*t.page, [&](CKioskDialog& page) {
        page.setFixedSize(1280, 960);
        QCoreApplication::processEvents();
        // Twice the skin's size doubles the places exactly: x 66 gives 132 here, while above 66 ×
        // 639 / 640 = 65.9 truncates to 65. Likewise y 186 gives 372 and 230 gives 460.
        EXPECT_EQ(Options(t).PoiCheck()->geometry(), QRect(132, 372, 33, 33));
        EXPECT_EQ(Options(t).RecentCheck()->geometry(), QRect(132, 460, 33, 33));
        EXPECT_EQ(Options(t).PoiCheck()->ShownImageSize(), QSize(33, 33));
        // No button is pressed here, so the page is ended directly and its result ignored.
        page.EndPage(kControlCancel);
    });
}

TEST(OptionPage, BackIsNeverShown) {
    PageUnderTest t;
    t.Build(11);
    RunPage(*t.page, [](CKioskDialog& page) {
        EXPECT_FALSE(page.Control(kControlSecond)->isVisible());
        EXPECT_FALSE(page.Control(kControlSecond)->isEnabled());
        page.EndPage(kControlCancel);
    });
}

TEST(OptionPage, TheSpaceBarTogglesTheFocusedBox) {
    PageUnderTest t;
    t.Build(11);
    RunPage(*t.page, [&](CKioskDialog& page) {
        CImgCheckButton* poi = Options(t).PoiCheck();
        poi->setFocus(Qt::TabFocusReason);
        // A single Space on the focused box clears it.
        Key(*poi, Qt::Key_Space);
        EXPECT_FALSE(poi->Checked());
        page.EndPage(kControlCancel);
    });
}

}  // namespace
