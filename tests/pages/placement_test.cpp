/*
 * Checks where each simple page puts itself and what it leaves in the shared rectangle. RunAndLook
 * records the position, WA_Moved and a copy of the rectangle from inside the running page, then
 * ends the page with its next control or with Cancel. Pages under the Always rule move even when
 * the rectangle is empty. Pages under WhenSet move only when the rectangle is set.
 */
#include <gtest/gtest.h>

#include "app/page_table.h"
#include "page_harness.h"
#include "support/named_case.h"

namespace {

enum class Rule { Always, WhenSet };

struct PlacementCase : NamedCase {
    int page;
    Rule rule;
    int nextControl;  // a control that ends the page towards a next page, 0 for none
};

class PagePlacement : public testing::TestWithParam<PlacementCase> {};

// Where the page stands while it runs, and what the rectangle holds then.
struct Seen {
    QPoint at;
    bool moved = false;
    SharedRect rect;
};

// The look is taken inside the run, while the page is live, so the rectangle copy shows what the
// page holds before it ends. The result comes back through the out-parameter.
Seen RunAndLook(PageUnderTest& t, int nextControl, uint32_t& result) {
    Seen seen;
    result = RunPage(*t.page, [&](CKioskDialog& page) {
        seen.at = page.frameGeometry().topLeft();
        // Qt sets WA_Moved only when a widget is given an explicit position, which separates a
        // chosen place from one the window system gave.
        seen.moved = page.testAttribute(Qt::WA_Moved);
        seen.rect = t.rect;
        if (nextControl != 0) {
            Press(page, nextControl);
        } else {
            page.EndPage(kControlCancel);
        }
    });
    return seen;
}

TEST_P(PagePlacement, WithAnEmptyRectangle) {
    const PlacementCase& c = GetParam();
    PageUnderTest t;
    t.rect = {0, 0, 0, 0};
    t.Build(c.page);
    uint32_t result = 0;
    const Seen seen = RunAndLook(t, 0, result);
    if (c.rule == Rule::Always) {
        EXPECT_TRUE(seen.moved);
        EXPECT_EQ(seen.at, QPoint(0, 0));
    } else {
        // Left where the windowing system puts a new dialog.
        EXPECT_FALSE(seen.moved);
    }
    // While the page runs the rectangle holds its client area.
    EXPECT_EQ(seen.rect.left, 0);
    EXPECT_EQ(seen.rect.top, 0);
    // 639 by 480 is the page's 284 by 192 dialog units converted to pixels, the same size
    // resources_test expects for a page.
    EXPECT_EQ(seen.rect.right, 639);
    EXPECT_EQ(seen.rect.bottom, 480);
}

TEST_P(PagePlacement, WithASetRectangleAndHandingItsPlaceOn) {
    const PlacementCase& c = GetParam();
    PageUnderTest t;
    t.rect = {120, 80, 759, 560};
    t.Build(c.page);
    uint32_t result = 0;
    const Seen seen = RunAndLook(t, c.nextControl, result);
    EXPECT_TRUE(seen.moved);
    EXPECT_EQ(seen.at, QPoint(120, 80));
    if (c.nextControl != 0) {
        ASSERT_GT(ResultNextPage(result), 0);
        // The next page opens where this one was.
        EXPECT_EQ(t.rect.left, 120);
        EXPECT_EQ(t.rect.top, 80);
        // Size is taken as right minus left and bottom minus top, and it must equal the frame
        // geometry, decoration included, so the next page gets the whole frame.
        EXPECT_EQ(t.rect.right - t.rect.left, t.page->frameGeometry().width());
        EXPECT_EQ(t.rect.bottom - t.rect.top, t.page->frameGeometry().height());
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, PagePlacement,
                         testing::Values(PlacementCase{"Welcome", 1, Rule::WhenSet, 1},
                                         PlacementCase{"Licence", 2, Rule::Always, 1},
                                         PlacementCase{"Notice", 3, Rule::WhenSet, 1000},
                                         PlacementCase{"CardFailure", 5, Rule::WhenSet, 0},
                                         PlacementCase{"UpdateNote", 10, Rule::Always, 0},
                                         PlacementCase{"Options", 11, Rule::Always, 1},
                                         PlacementCase{"InsertCard", 12, Rule::Always, 1},
                                         PlacementCase{"Trv5", 14, Rule::WhenSet, 1000}),
                         CaseName());

}  // namespace
