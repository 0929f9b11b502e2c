// The road where the card cannot hold the new data: the install measures the
// card before it deletes anything, says so, and nothing on the card changes.
// The wizard must see a really small card, so the road runs in a child
// process with its own mount namespace, on a small tmpfs that holds the card.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/strings.h"
#include "demo_layout.h"
#include "demo_road.h"
#include "e2e_support.h"
#include "install/card_space_check.h"
#include "road_steps.h"
#include "support/private_tmpfs.h"
#include "support/test_folder.h"
#include "wizard_driver.h"

namespace {

// The card holds the older data (nine tenths of the update's size) but has
// less room than the new data needs even once the old data is gone.
constexpr const char* kDemoSize = "--size 8M";
constexpr const char* kCardSize = "7900k";

constexpr const char* kReportVariable = "QUORVA_SMALL_CARD_REPORT";
constexpr const char* kCardVariable = "QUORVA_SMALL_CARD";
constexpr const char* kDemoCardVariable = "QUORVA_SMALL_CARD_DEMO_CARD";
constexpr const char* kImageVariable = "QUORVA_SMALL_CARD_IMAGE";
constexpr const char* kServiceVariable = "QUORVA_SMALL_CARD_SERVICE";
constexpr const char* kWorkVariable = "QUORVA_SMALL_CARD_WORK";
constexpr const char* kChildTest = "CardTooSmallRoadOnTheMountedCard.DrivesTheWizard";
constexpr const char* kRoadDone = "road=done";

std::string Variable(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
}

uint64_t BytesOf(const std::map<std::string, std::string>& files) {
    uint64_t total = 0;
    for (const auto& [name, contents] : files) {
        total += contents.size();
    }
    return total;
}

TEST(CardTooSmallRoad, TheInstallSaysTheCardIsTooSmallAndDeletesNothing) {
    e2e::DemoRoad road(kDemoSize);
    ASSERT_TRUE(road.service().running()) << road.service().startError();
    TestFolder folder;
    const std::string mountPoint = folder.MakeFolder("card");
    const std::string reportPath = folder.path() + "/report.txt";
    const std::vector<std::pair<std::string, std::string>> environment = {
        {kReportVariable, reportPath},
        {kCardVariable, mountPoint},
        {kDemoCardVariable, road.demo().card},
        {kImageVariable, road.demo().image},
        {kServiceVariable, road.options().serviceBase},
        {kWorkVariable, road.options().workFolder}};
    std::string filter = std::string("--gtest_filter=") + kChildTest;
    char program[] = "e2e_tests";
    char* argv[] = {program, filter.data(), nullptr};

    const pid_t child = fork();
    ASSERT_GE(child, 0) << "no fork";
    if (child == 0) {
        // The wizard this child starts sees the card as mounted here; the
        // mount goes with the child.
        const uint32_t setup = MountPrivateTmpfs(mountPoint, kCardSize, false, [] { return true; });
        if (setup != kReady) {
            _exit(100 + static_cast<int>(setup));
        }
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child status " << status;
    const int code = WEXITSTATUS(status);
    if (code > 100 && code < 127) {
        GTEST_SKIP() << "cannot make a small card: "
                     << SetupText(static_cast<uint32_t>(code - 100));
    }
    EXPECT_EQ(code, 0) << "the road on the small card failed (its output is above)";
    std::vector<std::string> lines;
    std::ifstream in(reportPath, std::ios::binary);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    EXPECT_EQ(lines, std::vector<std::string>{kRoadDone}) << "the child ran the whole road";
}

// Runs only as the child of the test above, inside its mount namespace.
TEST(CardTooSmallRoadOnTheMountedCard, DrivesTheWizard) {
    const std::string reportPath = Variable(kReportVariable);
    if (reportPath.empty()) {
        GTEST_SKIP() << "runs as the child of CardTooSmallRoad";
    }
    const std::string card = Variable(kCardVariable);
    ASSERT_NO_FATAL_FAILURE(e2e::CopyTree(Variable(kDemoCardVariable), card));
    const auto before = e2e::FilesOf(card);
    ASSERT_EQ(before, e2e::FilesOf(Variable(kDemoCardVariable))) << "the card fits the tmpfs";

    wizarddrive::LaunchOptions options;
    options.wizard = QUORVA_WIZARD_PATH;
    options.workFolder = Variable(kWorkVariable);
    options.drives['E'] = card;
    options.serviceBase = Variable(kServiceVariable);
    wizarddrive::WizardDriver driver(options);
    ASSERT_NO_FATAL_FAILURE(e2e::DriveToTheInstall(driver));

    const auto box = driver.WaitForBox(e2e::kPageWaitMs, "儲存卡空間不足");
    ASSERT_TRUE(box) << driver.error() << driver.Log();
    EXPECT_EQ(box->icon, "warning");
    EXPECT_EQ(box->text.rfind("儲存卡空間不足，無法安裝更新資料。\n", 0), 0u) << box->text;
    const uint64_t imageBytes = BytesOf(e2e::FilesOf(Variable(kImageVariable)));
    EXPECT_NE(box->text.find("更新資料需要 " + ByteSizeText(imageBytes)), std::string::npos)
        << "the message names the new data's size: " << box->text;
    const auto pages = driver.PagesShown();
    ASSERT_TRUE(pages) << driver.error();
    EXPECT_EQ(*pages, (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 11, 13}));
    EXPECT_EQ(e2e::BoxesShown(driver), std::vector<std::string>{box->text});
    ASSERT_TRUE(driver.Answer("ok")) << driver.error();

    // The page offers to try again once the card has room.
    ASSERT_TRUE(driver.WaitForPage(13, e2e::kPageWaitMs)) << driver.error();
    const auto update = driver.FindControl("ctl1");
    ASSERT_TRUE(update) << driver.error();
    EXPECT_TRUE(update->visible && update->enabled);
    EXPECT_EQ(e2e::FilesOf(card), before) << "nothing on the card was deleted";
    EXPECT_TRUE(e2e::LeftInDataFolder(driver.folders().data).empty()) << "no backup is left";

    ASSERT_TRUE(driver.Close()) << driver.error();
    const auto leave = driver.WaitForBox(e2e::kPageWaitMs);
    ASSERT_TRUE(leave) << driver.error();
    EXPECT_EQ(leave->text, LoadString(IDS_CONFIRM_LEAVE));
    ASSERT_TRUE(driver.Answer("yes")) << driver.error();
    ASSERT_NO_FATAL_FAILURE(e2e::ExpectNormalExit(driver));
    EXPECT_EQ(e2e::FilesOf(card), before);

    if (!HasFailure()) {
        std::ofstream(reportPath, std::ios::binary) << kRoadDone << "\n";
    }
}

}  // namespace
