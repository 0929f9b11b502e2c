#include "road_steps.h"

#include <gtest/gtest.h>

namespace e2e {

void DriveToTheDownload(wizarddrive::WizardDriver& driver) {
    ASSERT_TRUE(driver.Start()) << driver.error();
    for (const int page : {1, 2, 3, 4, 6}) {
        ASSERT_TRUE(driver.WaitForPage(page, kPageWaitMs)) << driver.error() << driver.Log();
        ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
    }
}

void DriveToTheInstall(wizarddrive::WizardDriver& driver) {
    ASSERT_NO_FATAL_FAILURE(DriveToTheDownload(driver));
    ASSERT_TRUE(driver.WaitForPage(11, kPageWaitMs)) << driver.error() << driver.Log();
    ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
}

void ExpectNormalExit(wizarddrive::WizardDriver& driver) {
    const auto ended = driver.WaitForExit(kExitWaitMs);
    ASSERT_TRUE(ended) << driver.error();
    EXPECT_TRUE(ended->exited) << ended->Describe();
    EXPECT_EQ(ended->code, 0);
}

std::vector<std::string> BoxesShown(wizarddrive::WizardDriver& driver) {
    std::vector<std::string> texts;
    const auto history = driver.History();
    EXPECT_TRUE(history) << driver.error();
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
