// The wizard started with the card reader empty: the card page finds no
// drive and the insert-card page asks for the card; once it is put in, the
// card page comes back by itself and the card can be used.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "demo_road.h"
#include "e2e_support.h"
#include "road_steps.h"
#include "wizard_driver.h"

namespace {

namespace fs = std::filesystem;

TEST(NoRemovableDrive, InsertCardPageWaitsForTheCardAndReturnsToTheCardPage) {
    e2e::DemoRoad road;
    ASSERT_TRUE(road.service().running()) << road.service().startError();
    // Drive E: is a reader whose card is not in yet.
    const std::string reader = road.options().workFolder + "-reader";
    road.options().drives['E'] = reader;
    wizarddrive::WizardDriver driver(road.options());
    ASSERT_NO_FATAL_FAILURE(e2e::DriveToCardPage(driver));

    ASSERT_TRUE(driver.WaitForPage(12, e2e::kPageWaitMs)) << driver.error() << driver.Log();
    const auto waiting = driver.PagesShown();
    ASSERT_TRUE(waiting) << driver.error();
    EXPECT_EQ(*waiting, (std::vector<int>{1, 2, 3, 4, 12}));

    // The card goes in whole: it is copied aside and moved into place.
    const std::string staged = reader + ".copy";
    e2e::CopyTree(road.demo().card, staged);
    fs::rename(staged, reader);

    ASSERT_TRUE(driver.WaitForPage(4, e2e::kPageWaitMs)) << driver.error() << driver.Log();
    const auto radio = driver.FindControl("ctl700");
    ASSERT_TRUE(radio) << driver.error();
    EXPECT_EQ(radio->checked, 1) << "the card's drive is chosen";
    ASSERT_TRUE(driver.Click("ctl1")) << driver.error();
    ASSERT_TRUE(driver.WaitForPage(6, e2e::kPageWaitMs)) << driver.error() << driver.Log();
    const auto shown = driver.PagesShown();
    ASSERT_TRUE(shown) << driver.error();
    EXPECT_EQ(*shown, (std::vector<int>{1, 2, 3, 4, 12, 4, 6}));

    ASSERT_TRUE(driver.Quit()) << driver.error();
    const auto ended = driver.WaitForExit(e2e::kExitWaitMs);
    ASSERT_TRUE(ended) << driver.error();
    EXPECT_EQ(e2e::FilesOf(reader), road.cardBefore());
}

}  // namespace
