/*
 * Shared gtest steps that carry the wizard driver through pages in a fixed order, each step
 * building on the one before: card page, then download, then install, then the whole update. The
 * steps are void helpers that use ASSERT, so a failure returns only from the helper. Each caller
 * wraps the step it depends on in ASSERT_NO_FATAL_FAILURE, so the chain stops at the first failed
 * step.
 */
#include "road_steps.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace e2e {

namespace {

// Waits for each page in turn and presses its Next.
void PressNextOn(wizarddrive::WizardDriver& driver, std::initializer_list<int> pages) {
    for (const int page : pages) {
        // Waiting before each click keeps a Next press from landing on the previous page. With {1,
        // 2, 3}, page 2 is only awaited after page 1's Next.
        ASSERT_TRUE(driver.WaitForPage(page, kPageWaitMs)) << driver.error() << driver.Log();
        ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
    }
}

}  // namespace

void DriveToCardPage(wizarddrive::WizardDriver& driver, const std::string& pictures) {
    ASSERT_TRUE(driver.Start()) << driver.error();
    if (!pictures.empty()) {
        // Pictures are switched on after Start and before any page is pressed.
        ASSERT_TRUE(driver.AutoShot(pictures)) << driver.error();
    }
    ASSERT_NO_FATAL_FAILURE(PressNextOn(driver, {1, 2, 3}));
}

void DriveToTheDownload(wizarddrive::WizardDriver& driver, const std::string& pictures) {
    ASSERT_NO_FATAL_FAILURE(DriveToCardPage(driver, pictures));
    ASSERT_NO_FATAL_FAILURE(PressNextOn(driver, {4, 6}));
}

void DriveToTheInstall(wizarddrive::WizardDriver& driver, const std::string& pictures) {
    ASSERT_NO_FATAL_FAILURE(DriveToTheDownload(driver, pictures));
    ASSERT_NO_FATAL_FAILURE(PressNextOn(driver, {11}));
}

void DriveWholeUpdate(wizarddrive::WizardDriver& driver, const std::string& pictures,
                      std::vector<wizarddrive::Shown>* history) {
    ASSERT_NO_FATAL_FAILURE(DriveToTheInstall(driver, pictures));
    const auto done = driver.WaitForBox(kPageWaitMs, "更新");
    ASSERT_TRUE(done) << driver.error() << driver.Log();
    // The box found by the wait must then carry exactly this text.
    EXPECT_EQ(done->text, "更新完成");
    ASSERT_TRUE(driver.Answer("ok")) << driver.error();
    ASSERT_TRUE(driver.WaitForPage(13, kPageWaitMs)) << driver.error();
    const auto shown = driver.PagesShown();
    ASSERT_TRUE(shown) << driver.error();
    // Pages 7 and 8 appear between 6 and 11 without a click from these steps.
    EXPECT_EQ(*shown, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 11, 13}));
    if (!pictures.empty()) {
        ASSERT_TRUE(driver.Snapshot("page13-done")) << driver.error();
    }
    ASSERT_TRUE(driver.Click("ctl1000")) << driver.error();
    ASSERT_TRUE(driver.WaitForPage(10, kPageWaitMs)) << driver.error();
    // History is read on page 10, while the wizard is still running and before Finish ends it.
    if (history != nullptr) {
        const auto road = driver.History();
        ASSERT_TRUE(road) << driver.error();
        *history = *road;
    }
    ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
    ASSERT_NO_FATAL_FAILURE(ExpectNormalExit(driver));
}

void ExpectNormalExit(wizarddrive::WizardDriver& driver) {
    const auto ended = driver.WaitForExit(kExitWaitMs);
    // The fields read below need a result, so this check is fatal; exited and code are then both
    // reported.
    ASSERT_TRUE(ended) << driver.error();
    EXPECT_TRUE(ended->exited) << ended->Describe();
    EXPECT_EQ(ended->code, 0);
}

std::vector<std::string> BoxesShown(wizarddrive::WizardDriver& driver) {
    std::vector<std::string> texts;
    const auto history = driver.History();
    EXPECT_TRUE(history) << driver.error();
    // If the history cannot be read, the empty result makes the caller's comparison fail as well.
    if (history) {
        for (const wizarddrive::Shown& shown : *history) {
            if (shown.kind == "box") {
                texts.push_back(shown.text);
            }
        }
    }
    return texts;
}

}  // namespace e2e
