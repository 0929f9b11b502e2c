// An install killed (SIGKILL) at a point it reaches by itself, then run
// again as the driver is told to: the second run finishes the interrupted
// update from what it recorded, so the card ends with the new image, the
// driver's own files as they were before the update and the files outside
// the navigation folder, and nothing is left of the update's marks.
#include <gtest/gtest.h>
#include <csignal>

#include <algorithm>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "install/update_journal.h"
#include "install_test_support.h"
#include "mounted_install.h"
#include "support/named_case.h"
#include "support/run_command.h"
#include "support/scoped_drive.h"
#include "support/test_folder.h"

namespace {

using Tree = std::map<std::string, std::string>;

constexpr int kImageFiles = 40;
constexpr int kCardNavigationFiles = 20;

Tree CardBefore() {
    Tree card = {{"KT_Way/Navi.exe", "old-exe"},
                 {"KT_Way/ProductID.txt", "KLTRV5"},
                 {"KT_Way/Maps/TWN_V23_01.key", "old key"},
                 {"Music/drive.mp3", "the driver's music"}};
    for (int i = 0; i < kCardNavigationFiles; ++i) {
        card["KT_Way/Maps/old" + std::to_string(i) + ".map"] = "old map " + std::to_string(i);
    }
    for (const UserFilePlace& file : FiveUserFiles()) {
        card[file.card] = "mine:" + file.card;
    }
    // The favourites as large as a long-used unit's.
    card["KT_Way/Save/QVAPOI17.dat"] = std::string(3 << 20, 'F');
    return card;
}

Tree Image() {
    Tree image = {{"KT_Way/Navi.exe", "new-exe"},
                  {"KT_Way/ProductID.txt", "KLTRV5"},
                  {"KT_Way/Maps/TWN_V24_07.key", "new key"},
                  {"KT_Way/Save/QVAPOI17.dat", "factory favourites"},
                  {"KT_Way/Save/Recent17.dat", "factory recent"},
                  {"KT_Way/MGpsInfo.inf", "factory gps"}};
    while (static_cast<int>(image.size()) < kImageFiles) {
        const std::string n = std::to_string(image.size());
        image["KT_Way/Maps/new" + n + ".map"] = std::string(2000 + image.size(), 'm');
    }
    return image;
}

// The card after a finished update: the image, the driver's files over it,
// the files outside the navigation folder.
Tree CardAfter() {
    Tree card = Image();
    const Tree before = CardBefore();
    for (const UserFilePlace& file : FiveUserFiles()) {
        card[file.card] = before.at(file.card);
    }
    card["Music/drive.mp3"] = before.at("Music/drive.mp3");
    return card;
}

// Files only (the tree helpers skip empty folders the delete leaves).
std::vector<std::string> FilesBelow(const std::string& root) {
    std::vector<std::string> names;
    for (const auto& [name, contents] : ReadTree(root)) {
        names.push_back(name);
    }
    return names;
}

struct KillPoint {
    const char* name;
    const char* stopAt;
};

void PrintTo(const KillPoint& point, std::ostream* out) {
    *out << point.name;
}

class InstallKilled : public testing::TestWithParam<KillPoint> {};

TEST_P(InstallKilled, TheNextRunFinishesTheUpdateWithTheDriversFiles) {
    TestFolder folder;
    WriteTree(folder.path() + "/card", CardBefore());
    WriteTree(folder.path() + "/work/SDCard", Image());
    folder.MakeFolder("appdata");

    const CliInstallRun killed = InstallWithCli(folder, GetParam().stopAt);
    // The shell that ran it reports 128 + SIGKILL.
    ASSERT_EQ(killed.exitCode, 128 + SIGKILL) << "the install was to kill itself:\n"
                                              << killed.output;
    const CliInstallRun again = InstallWithCli(folder);

    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("box: 上次更新這張記憶卡時，更新沒有完成"), std::string::npos)
        << "the driver is told the last update was interrupted:\n"
        << again.output;
    EXPECT_NE(again.output.find("box: 更新完成"), std::string::npos) << again.output;
    EXPECT_EQ(Shown(ReadTree(folder.path() + "/card")), Shown(CardAfter()));
    EXPECT_EQ(FilesBelow(folder.path() + "/appdata"), std::vector<std::string>{})
        << "the saved files and the journal go once the update is complete";
}

INSTANTIATE_TEST_SUITE_P(
    Points, InstallKilled,
    testing::Values(
        KillPoint{.name = "AfterTheBackup", .stopAt = "backup-done"},
        KillPoint{.name = "AtTheFirstDelete", .stopAt = "delete:1"},
        KillPoint{.name = "AtAMiddleDelete", .stopAt = "delete:12"},
        KillPoint{.name = "AtTheStartOfTheCopy", .stopAt = "copy:1"},
        KillPoint{.name = "HalfwayThroughTheCopy", .stopAt = "copy:20"},
        KillPoint{.name = "AtTheLastFileOfTheCopy", .stopAt = "copy:40"},
        KillPoint{.name = "AfterTheCopy", .stopAt = "copy-done"},
        KillPoint{.name = "DuringThePutBackOfTheLargeFavourites", .stopAt = "putback:1"},
        KillPoint{.name = "AfterThePutBackBeforeTheMarksGo", .stopAt = "put-back-done"}),
    CaseName());

TEST(InstallKilled, AMarkerCutShortBeforeTheUpdateBeganIsNoInterruptedUpdate) {
    TestFolder folder;
    WriteTree(folder.path() + "/card", CardBefore());
    WriteTree(folder.path() + "/work/SDCard", Image());
    folder.MakeFolder("appdata");
    // Killed between making the marker and recording the update in it.
    folder.WriteFile(std::string("card/") + kUpdateMarkerName, "quorva-update 1\nid={");

    const CliInstallRun run = InstallWithCli(folder);

    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("上次更新"), std::string::npos) << run.output;
    EXPECT_EQ(Shown(ReadTree(folder.path() + "/card")), Shown(CardAfter()));
}

TEST(TwoInstalls, TheSecondIsRefusedAndTouchesNothing) {
    TestFolder folder;
    WriteTree(folder.path() + "/card", CardBefore());
    WriteTree(folder.path() + "/work/SDCard", Image());
    folder.MakeFolder("appdata");
    // The first install holds the card.
    ScopedDrive drive('F', folder.path() + "/card");
    UpdateLock first;
    ASSERT_EQ(first.Take("F:\\"), UpdateLock::Outcome::New);

    const CliInstallRun second = InstallWithCli(folder);

    EXPECT_EQ(second.exitCode, 1) << second.output;
    EXPECT_NE(second.output.find("box: 另一個更新程式正在更新這張記憶卡"), std::string::npos)
        << second.output;
    Tree expected = CardBefore();
    expected[kUpdateMarkerName] = "";
    EXPECT_EQ(Shown(ReadTree(folder.path() + "/card")), Shown(expected));
    EXPECT_EQ(FilesBelow(folder.path() + "/appdata"), std::vector<std::string>{});
    first.Withdraw();
}

}  // namespace
