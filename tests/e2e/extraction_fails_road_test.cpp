// The road where the update downloads and verifies but one archive carries a
// wrong CRC: the extraction page says the extraction failed, the wizard ends,
// the card is untouched and only the downloads stay beside the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "demo_layout.h"
#include "demo_road.h"
#include "e2e_support.h"
#include "road_steps.h"
#include "wizard_driver.h"

namespace {

constexpr const char* kExtractionFailedText =
    "很抱歉,更新精靈於解壓縮過程中發生錯誤!\n請您確定所下載的資料包是完整的並且再重試一次，"
    "如果持續遭遇此狀況建議您重新下載完整的更新資料包";
constexpr const char* kExtractionFailedStatus = "解壓縮發生錯誤!!!";
constexpr const char* kCannotUpdateText = "此版本無法更新。";

TEST(ExtractionFailsRoad, SaysTheExtractionFailedEndsAndKeepsOnlyTheDownloads) {
    e2e::DemoRoad road("--bad-crc");
    ASSERT_TRUE(road.service().running()) << road.service().startError();
    wizarddrive::WizardDriver driver(road.options());
    ASSERT_NO_FATAL_FAILURE(e2e::DriveToTheDownload(driver));

    const auto failed = driver.WaitForBox(e2e::kPageWaitMs, "解壓縮過程中發生錯誤");
    ASSERT_TRUE(failed) << driver.error() << driver.Log();
    EXPECT_EQ(failed->text, kExtractionFailedText);
    EXPECT_EQ(failed->icon, "critical");
    const auto page = driver.Page();
    ASSERT_TRUE(page) << driver.error();
    EXPECT_EQ(page->id, 8);
    const auto status = driver.FindControl("ctl1002");
    ASSERT_TRUE(status) << driver.error();
    EXPECT_EQ(status->text, kExtractionFailedStatus);
    const auto log = driver.FindControl("ctl1001");
    ASSERT_TRUE(log) << driver.error();
    EXPECT_NE(log->text.find("3L - CRC_ERROR"), std::string::npos) << log->text;
    // What was extracted before the failure is in the card image for now.
    const std::string key = std::string(demo::kNaviFolder) + "/Maps/TWN_V24_07.key";
    EXPECT_EQ(e2e::ReadFile(road.CardImageFolder() + "/" + key),
              e2e::ReadFile(road.demo().image + "/" + key));
    ASSERT_TRUE(driver.Answer("ok")) << driver.error();

    // The image lacks the navigation program, so it cannot be installed.
    const auto cannot = driver.WaitForBox(e2e::kPageWaitMs, kCannotUpdateText);
    ASSERT_TRUE(cannot) << driver.error() << driver.Log();
    EXPECT_EQ(cannot->text, kCannotUpdateText);
    EXPECT_EQ(cannot->icon, "warning");
    const auto pages = driver.PagesShown();
    ASSERT_TRUE(pages) << driver.error();
    EXPECT_EQ(*pages, (std::vector<int>{1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(e2e::BoxesShown(driver),
              (std::vector<std::string>{kExtractionFailedText, kCannotUpdateText}));
    ASSERT_TRUE(driver.Answer("ok")) << driver.error();
    ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(driver));

    EXPECT_EQ(e2e::FilesOf(road.card()), road.cardBefore());
    // The downloads stay for a later run; the card image and the log go
    // with the wizard's work folder.
    std::vector<std::string> downloads = demo::UpdateFileNames();
    std::sort(downloads.begin(), downloads.end());
    EXPECT_EQ(e2e::EntriesOf(road.DownloadFolder()), downloads);
    EXPECT_FALSE(std::filesystem::exists(road.CardImageFolder()));
    EXPECT_TRUE(road.DataEntries().empty());
}

}  // namespace
