/*
 * Exercises the failure page, page 5, which shows a fixed heading and a body chosen by
 * WizardState::FailReason. Each reason value must put its text in the body, and an unknown value
 * must leave the body empty. Three controls stay hidden and disabled, and the second button ends
 * the page with kControlCancel. FailReasonText is also checked directly, and Return or Enter must
 * not end the page.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "app/page_table.h"
#include "page_harness.h"
#include "pages/page_texts.h"

namespace {

struct ReasonCase {
    const char* name;
    int failReason;
    const char* mustSay;  // a part of the reason text; "" for no text
};

// Lets test output name the case.
std::ostream& operator<<(std::ostream& out, const ReasonCase& c) {
    return out << c.name;
}

class CardFailureReason : public testing::TestWithParam<ReasonCase> {};

TEST_P(CardFailureReason, ShowsTheHeadingAndTheReasonOfFailReason) {
    const ReasonCase& c = GetParam();
    PageUnderTest t;
    t.state.FailReason = c.failReason;
    // Build(5) makes the failure page after FailReason is set, so the page reads the reason from
    // the state.
    t.Build(5);
    const uint32_t result = RunPage(*t.page, [&c](CKioskDialog& page) {
        // The reason arrives with the page's own deferred message.
        EXPECT_EQ(Utf8(page.Title()), "此SD卡無法正常更新，其可能原因如下：");
        const std::string body = Utf8(page.Body());
        // An empty mustSay means the body must be empty, as for the unknown value 7.
        if (*c.mustSay == '\0') {
            EXPECT_EQ(body, "");
        } else {
            EXPECT_NE(body.find(c.mustSay), std::string::npos) << body;
        }
        for (int hidden : {1, 1020, 1035}) {
            EXPECT_FALSE(page.Control(hidden)->isVisible()) << hidden;
            EXPECT_FALSE(page.Control(hidden)->isEnabled()) << hidden;
        }
        // The second button is the only way out of this page; the test expects it to end with
        // kControlCancel.
        Press(page, kControlSecond);
    });
    EXPECT_EQ(result, static_cast<uint32_t>(kControlCancel));
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, CardFailureReason,
    testing::Values(ReasonCase{"NoMapData", 0, "沒有QUORVA導航地圖資料"},
                    ReasonCase{"ReadOnly", 1, "卡片唯讀，請排除唯讀狀態才可繼續更新。"},
                    ReasonCase{"EmptyRoot", 3, "沒有QUORVA導航地圖資料"},
                    ReasonCase{"ServiceLedNowhere", 4, "(02)5550-0100"},
                    ReasonCase{"ModelNotSupported", 5, "未支援此型號更新"},
                    ReasonCase{"NoPermission", 6, "您的帳號沒有寫入這張記憶卡的權限"},
                    ReasonCase{"UnknownValue", 7, ""}),
    [](const testing::TestParamInfo<ReasonCase>& param) { return std::string(param.param.name); });

TEST(CardFailureTexts, NoMapDataAndNoUpdatePointToWhereHelpIs) {
    // Reasons 0 and 3 share one text pointing to the help area; reason 4 names both the service
    // line and the help area.
    for (int reason : {0, 3}) {
        EXPECT_NE(std::string(FailReasonText(reason)).find("QUORVA車載式導航更新專區"),
                  std::string::npos);
    }
    const std::string noUpdate = FailReasonText(4);
    EXPECT_NE(noUpdate.find("QUORVA客服專線(02)5550-0100"), std::string::npos);
    EXPECT_NE(noUpdate.find("QUORVA車載式導航更新專區"), std::string::npos);
}

TEST(CardFailurePage, EnterDoesNotContinueTheWizard) {
    PageUnderTest t;
    t.state.FailReason = 1;
    t.Build(5);
    bool stillOpen = false;
    const uint32_t result = RunPage(*t.page, [&](CKioskDialog& page) {
        // Both keys are sent, and processEvents lets queued key handling run before Ended is
        // checked.
        Key(page, Qt::Key_Return);
        Key(page, Qt::Key_Enter);
        QCoreApplication::processEvents();
        stillOpen = !page.Ended();
        Press(page, kControlSecond);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(result, static_cast<uint32_t>(kControlCancel));
}

}  // namespace
