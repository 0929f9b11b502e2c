// The road where every downloaded file fails its digest: the download page
// fetches again within its budget, then tells the driver about the traffic
// and the wizard ends without having touched the card.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_layout.h"
#include "demo_road.h"
#include "e2e_support.h"
#include "road_steps.h"
#include "wizard_driver.h"

namespace {

constexpr const char* kTrafficText =
    "因流量過大造成資料下載緩慢與不穩定!!!!\n\n        建議選擇離峰時段進行更新\n\n"
    "            !!!!更新精靈結束!!!!!";
// Five failures are retried; the sixth ends the wizard.
constexpr uint64_t kAttempts = 6;

TEST(DigestNeverMatchesRoad, FetchesSixTimesThenShowsTheTrafficMessageAndLeavesTheCardAlone) {
    e2e::DemoRoad road("", {"bad-hash"});
    ASSERT_TRUE(road.service().running()) << road.service().startError();
    wizarddrive::WizardDriver driver(road.options());
    ASSERT_NO_FATAL_FAILURE(e2e::DriveToTheDownload(driver));

    const auto box = driver.WaitForBox(e2e::kPageWaitMs, "因流量過大");
    ASSERT_TRUE(box) << driver.error() << driver.Log();
    EXPECT_EQ(box->text, kTrafficText);
    EXPECT_EQ(box->icon, "warning");
    const auto pages = driver.PagesShown();
    ASSERT_TRUE(pages) << driver.error();
    EXPECT_EQ(*pages, (std::vector<int>{1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(e2e::BoxesShown(driver), std::vector<std::string>{kTrafficText})
        << "the failed attempts themselves show nothing";
    ASSERT_TRUE(driver.Answer("ok")) << driver.error();
    ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(driver));

    // The first file took every attempt; the others were never asked for.
    const std::vector<std::string> names = demo::UpdateFileNames();
    EXPECT_EQ(road.service().Stats(names.front()).completed, kAttempts);
    EXPECT_EQ(road.service().Stats(names.front()).gets, kAttempts);
    for (size_t i = 1; i < names.size(); ++i) {
        EXPECT_EQ(road.service().Stats(names[i]).gets, 0u) << names[i];
    }
    EXPECT_EQ(e2e::FilesOf(road.card()), road.cardBefore());
    EXPECT_TRUE(e2e::EntriesOf(road.DownloadFolder()).empty())
        << "a file that fails its digest is not kept: "
        << e2e::Join(e2e::EntriesOf(road.DownloadFolder()), ", ");
    EXPECT_TRUE(road.DataEntries().empty());
}

}  // namespace
