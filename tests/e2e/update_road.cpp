/*
 * Drives the wizard through a full update using fixed page numbers, pressing ctl1 as Next. It
 * accepts the completion box, leaves page 13 with ctl1000 and presses ctl1 on page 10. The run
 * must then end in a normal exit with code 0. Any failed step returns early as a fatal gtest
 * failure.
 */
#include "update_road.h"

#include <gtest/gtest.h>

#include <vector>

namespace e2e {

void DriveToCardPage(wizarddrive::WizardDriver& driver) {
    ASSERT_TRUE(driver.Start()) << driver.error();
    for (const int page : {1, 2, 3}) {
        ASSERT_TRUE(driver.WaitForPage(page, kPageWaitMs)) << driver.error() << driver.Log();
        // After the click on page 3, this returns without waiting for page 4.
        ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
    }
}

void DriveWholeUpdate(wizarddrive::WizardDriver& driver) {
    ASSERT_NO_FATAL_FAILURE(DriveToCardPage(driver));
    for (const int page : {4, 6}) {
        ASSERT_TRUE(driver.WaitForPage(page, kPageWaitMs)) << driver.error() << driver.Log();
        ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
    }
    // Page 11 is awaited on its own, because pages 7 and 8 come in between without any click.
    ASSERT_TRUE(driver.WaitForPage(11, kPageWaitMs)) << driver.error() << driver.Log();
    ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
    const auto done = driver.WaitForBox(kPageWaitMs, "更新");
    ASSERT_TRUE(done) << driver.error() << driver.Log();
    EXPECT_EQ(done->text, "更新完成");
    ASSERT_TRUE(driver.Answer("ok")) << driver.error();
    ASSERT_TRUE(driver.WaitForPage(13, kPageWaitMs)) << driver.error();
    const auto shown = driver.PagesShown();
    ASSERT_TRUE(shown) << driver.error();
    // This checks the exact sequence, so an extra or skipped page fails here.
    EXPECT_EQ(*shown, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 11, 13}));
    ASSERT_TRUE(driver.Click("ctl1000")) << driver.error();
    ASSERT_TRUE(driver.WaitForPage(10, kPageWaitMs)) << driver.error();
    ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
    const auto ended = driver.WaitForExit(kExitWaitMs);
    ASSERT_TRUE(ended) << driver.error();
    EXPECT_TRUE(ended->exited) << ended->Describe();
    EXPECT_EQ(ended->code, 0);
}

}  // namespace e2e
