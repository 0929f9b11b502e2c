// The whole update run twice beside the same program: the second run finds
// the update files of the first in the download folder, checks them and
// uses them, without having their bodies sent again.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "demo_road.h"
#include "e2e_support.h"
#include "road_steps.h"
#include "wizard_driver.h"

namespace {

const char* const kArchives[] = {"TRV5_Maps_Y24_M07.part1.rar", "TRV5_Maps_Y24_M07.part2.rar",
                                 "TRV5_Maps_Y24_M07.part3.rar", "TRV5_Navi_Y24_M07.rar"};
// What the check of a file already there costs: the body's signature.
constexpr uint64_t kSignatureBytes = 4;

TEST(SecondRun, UpdatesAgainWithTheFilesAlreadyDownloaded) {
    e2e::DemoRoad road;
    ASSERT_TRUE(road.service().running()) << road.service().startError();
    {
        wizarddrive::WizardDriver first(road.options());
        ASSERT_NO_FATAL_FAILURE(e2e::DriveWholeUpdate(first));
    }
    ASSERT_EQ(e2e::FilesOf(road.card()), road.CardAfterUpdate(true, true));
    const std::map<std::string, std::string> downloaded = e2e::FilesOf(road.DownloadFolder());
    std::map<std::string, uint64_t> firstBytes;
    for (const char* name : kArchives) {
        ASSERT_TRUE(downloaded.count(name)) << name << " is not beside the program";
        const UpdateServiceProcess::FileStats stats = road.service().Stats(name);
        EXPECT_EQ(stats.completed, 1u) << name;
        firstBytes[name] = stats.bytesSent;
    }

    // The same card once more, as a driver who updates a second unit would.
    road.RestoreCard();
    {
        wizarddrive::WizardDriver second(road.options());
        ASSERT_NO_FATAL_FAILURE(e2e::DriveWholeUpdate(second));
    }

    EXPECT_EQ(e2e::FilesOf(road.card()), road.CardAfterUpdate(true, true));
    EXPECT_TRUE(road.DataEntries().empty());
    EXPECT_FALSE(std::filesystem::exists(road.CardImageFolder()));
    const std::map<std::string, std::string> after = e2e::FilesOf(road.DownloadFolder());
    for (const char* name : kArchives) {
        EXPECT_TRUE(after.count(name) && after.at(name) == downloaded.at(name))
            << name << " is not the file the first run downloaded";
        const UpdateServiceProcess::FileStats stats = road.service().Stats(name);
        EXPECT_EQ(stats.completed, 1u) << name << " was sent again";
        EXPECT_EQ(stats.bytesSent - firstBytes[name], kSignatureBytes) << name;
    }
}

}  // namespace
