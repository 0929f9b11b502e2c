// The whole update in the real wizard, driven as a person drives it: from the
// welcome page to "更新完成", the release notes and Finish.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_road.h"
#include "e2e_support.h"
#include "wizard_driver.h"

namespace {

constexpr int kPageWaitMs = 60000;
constexpr int kExitWaitMs = 30000;

const char* const kArchives[] = {"TRV5_Maps_Y24_M07.part1.rar", "TRV5_Maps_Y24_M07.part2.rar",
                                 "TRV5_Maps_Y24_M07.part3.rar", "TRV5_Navi_Y24_M07.rar"};

class WholeRoadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(road_.service().running()) << road_.service().startError();
    }

    // Presses what a driver presses; the download and extraction pages move
    // on by themselves. Ends once the wizard has exited.
    void DriveTheUpdate(wizarddrive::WizardDriver& driver) {
        ASSERT_TRUE(driver.Start()) << driver.error();
        for (const int page : {1, 2, 3, 4, 6}) {
            ASSERT_TRUE(driver.WaitForPage(page, kPageWaitMs)) << driver.error() << driver.Log();
            ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
        }
        ASSERT_TRUE(driver.WaitForPage(11, kPageWaitMs)) << driver.error() << driver.Log();
        ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
        const auto done = driver.WaitForBox(kPageWaitMs, "更新");
        ASSERT_TRUE(done) << driver.error() << driver.Log();
        EXPECT_EQ(done->text, "更新完成");
        ASSERT_TRUE(driver.Answer("ok")) << driver.error();
        ASSERT_TRUE(driver.WaitForPage(13, kPageWaitMs)) << driver.error();
        const auto shown = driver.PagesShown();
        ASSERT_TRUE(shown) << driver.error();
        EXPECT_EQ(*shown, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 11, 13}));
        ASSERT_TRUE(driver.Click("ctl1000")) << driver.error();
        ASSERT_TRUE(driver.WaitForPage(10, kPageWaitMs)) << driver.error();
        ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
        const auto ended = driver.WaitForExit(kExitWaitMs);
        ASSERT_TRUE(ended) << driver.error();
        EXPECT_TRUE(ended->exited) << ended->Describe();
        EXPECT_EQ(ended->code, 0);
    }

    // The card holds the new image with the driver's files, no backup is
    // left, and the card image beside the program is gone.
    void ExpectUpdatedCard() {
        EXPECT_EQ(e2e::FilesOf(road_.card()), road_.CardAfterUpdate(true, true));
        EXPECT_TRUE(road_.DataEntries().empty());
        EXPECT_FALSE(std::filesystem::exists(road_.CardImageFolder()));
    }

    e2e::DemoRoad road_;
};

TEST_F(WholeRoadTest, UpdatesTheCardFromWelcomeToFinish) {
    wizarddrive::WizardDriver driver(road_.options());
    ASSERT_NO_FATAL_FAILURE(DriveTheUpdate(driver));
    ExpectUpdatedCard();
    for (const char* name : kArchives) {
        EXPECT_EQ(road_.service().Stats(name).completed, 1u) << name;
    }
}

}  // namespace
