// The road where the driver closes the window while the install copies the
// new data onto the card and confirms: the copy stops, the driver's files are
// back on the card, and the last message says where their backup is kept.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/strings.h"
#include "demo_layout.h"
#include "demo_road.h"
#include "e2e_support.h"
#include "install/copy_brake.h"
#include "road_steps.h"
#include "wizard_driver.h"

namespace {

// Each file of the small demo held back this long, so that the copy onto the
// card lasts well beyond the few exchanges between seeing its progress and
// answering the question.
constexpr const char* kCopyBrakeMs = "300";

// The progress bar's position, or -1 while page 13 or its bar is not shown.
int CopyProgress(wizarddrive::WizardDriver& driver) {
    const auto page = driver.Page();
    if (!page || page->id != 13) {
        return -1;
    }
    const auto bar = driver.FindControl("ctl1003");
    return bar && !bar->text.empty() ? std::stoi(bar->text) : -1;
}

// The top-level folder in the wizard's application data that holds the
// saved POI file; empty when there is none.
std::string BackupFolderOf(e2e::DemoRoad& road) {
    const std::string poi = std::string("/") + demo::kUserPoiFile;
    for (const std::string& entry : road.DataEntries()) {
        if (entry.find('/') == std::string::npos) {
            const std::string folder =
                wizarddrive::FoldersOf(road.options().workFolder).data + "/" + entry;
            if (!e2e::ReadFile(folder + poi).empty()) {
                return folder;
            }
        }
    }
    return std::string();
}

TEST(CloseDuringTheCopyRoad, YesStopsTheCopyPutsTheUserFilesBackAndNamesTheBackupFolder) {
    e2e::DemoRoad road;
    road.options().environment.emplace_back(kCopyBrakeVariable, kCopyBrakeMs);
    ASSERT_TRUE(road.service().running()) << road.service().startError();
    wizarddrive::WizardDriver driver(road.options());
    ASSERT_NO_FATAL_FAILURE(e2e::DriveToTheInstall(driver));

    int progress = -1;
    ASSERT_TRUE(driver.WaitUntil(
        [&] {
            progress = CopyProgress(driver);
            return progress > 0;
        },
        "copy progress on page 13", e2e::kPageWaitMs))
        << driver.error() << driver.Log();
    ASSERT_LT(progress, 100) << "the copy ended before the window could be closed";
    ASSERT_TRUE(driver.Close()) << driver.error();
    const auto question = driver.WaitForBox(e2e::kPageWaitMs);
    ASSERT_TRUE(question) << driver.error();
    EXPECT_EQ(question->text, LoadString(IDS_CONFIRM_STOP_WORKER));
    ASSERT_TRUE(driver.Answer("yes")) << driver.error();

    const auto told = driver.WaitForBox(e2e::kPageWaitMs, "更新已中止");
    ASSERT_TRUE(told) << driver.error() << driver.Log();
    const std::string backup = BackupFolderOf(road);
    ASSERT_FALSE(backup.empty()) << "the backup stays: " << e2e::Join(road.DataEntries(), ", ");
    EXPECT_NE(told->text.find(backup), std::string::npos)
        << "the message names " << backup << ": " << told->text;
    const auto pages = driver.PagesShown();
    ASSERT_TRUE(pages) << driver.error();
    EXPECT_EQ(*pages, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 11, 13}));
    EXPECT_EQ(e2e::BoxesShown(driver),
              (std::vector<std::string>{LoadString(IDS_CONFIRM_STOP_WORKER), told->text}));
    ASSERT_TRUE(driver.Answer("ok")) << driver.error();
    ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(driver));

    // The driver's own files and the card's other files are as they were;
    // the navigation data is only part of the new one.
    const auto after = e2e::FilesOf(road.card());
    const std::string navi = std::string(demo::kNaviFolder) + "/";
    for (const char* file : demo::kUserFiles) {
        const std::string name = navi + file;
        ASSERT_TRUE(after.count(name)) << name << " is back";
        EXPECT_EQ(after.at(name), road.cardBefore().at(name)) << name;
    }
    EXPECT_EQ(after.at(demo::kOtherCardFile), road.cardBefore().at(demo::kOtherCardFile));
    EXPECT_NE(after, road.CardAfterUpdate(true, true)) << "the copy did not finish";
    EXPECT_EQ(e2e::ReadFile(backup + "/" + demo::kUserPoiFile),
              road.cardBefore().at(navi + demo::kUserPoiFile));
}

}  // namespace
